#pragma once
// The head-up display: crosshair, health and stamina bars, the inventory's tint and a new map's fading picture.
#include "platform/Graphics.h"

#include <string>

/// The HUD's pictures and its per-frame drawing; static state only.
struct HUD {
    static inline platform::ImagePtr Crosshair;
    static inline platform::ImagePtr Health_b;
    static inline platform::ImagePtr Health_f;
    static inline platform::ImagePtr Stamina_b;
    static inline platform::ImagePtr Stamina_f;

    /// No pictures until LoadData.
    static void InitStatics();
    /// Loads the five pictures, unfiltered, once at start-up; a picture that cannot be loaded stays none.
    static void LoadData();
    /// Draws the HUD for this frame in the 2D pass.
    static void UpdateHUD();

    /// What UpdateHUD reads of the other parts this frame.
    struct View {
        bool player = false;
        float health = 0, stamina = 0;
        bool inventory = false;
        int width = 0, height = 0;
    };
    /// UpdateHUD over the given state; the map picture and its fade are eased in place.
    static void Draw(const View& view, platform::ImagePtr& thumb, float& fade);

    /// Draws a bar picture filled from the bottom to TMP_Percentage.
    static void DrawTopBar(const platform::ImagePtr& TMP_Image, int TMP_X, int TMP_Y, float TMP_Percentage);
    /// Rows DrawTopBar leaves out at the top of a bar height rows high: -1 when nothing is drawn.
    static int TopBarCut(int height, float TMP_Percentage);
};
