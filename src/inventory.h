#pragma once
// The inventory switch: Tab opens and closes it; while open, the game slows to a quarter and the picture greys.

/// The inventory's state; static members only.
struct Inventory {
    static inline int IsInInventory = 0;
    /// 1 full colour, 0 full grey: the alpha of the colour quad Game::BackBufferL2.
    static inline float SepiaFade = 1;

    static void InitStatics();
    /// Once a frame while the world runs, after the player.
    static void Update();
    /// Update with or without a player in the world.
    static void UpdateWith(bool player);
};
