#pragma once
// The game's shared state: the main program's globals (Game) and its fixed vocabulary and settings (DEFS).
// Every game class keeps its globals as static members with an InitStatics that gives them their start values,
// so tests can put the whole game back to its start with ResetGameState.
#include <array>
#include <memory>
#include <string>

class TCamera;
class TEntity;
class TMesh;
class TShader;
class TTexture;

/// The main program's globals, shared by nearly every game file.
struct Game {
    static inline int EnableWorld = 1;
    static inline int DebugMode = 0;
    static inline int VSync = 1;
    static inline std::shared_ptr<TCamera> Camera;
    static inline std::shared_ptr<TCamera> CameraHigh;
    static inline std::shared_ptr<TEntity> LeftEar;
    static inline std::shared_ptr<TEntity> RightEar;
    static inline int VirtualWidth = 640;
    static inline int VirtualHeight = 480;
    static inline int EnableHD = 0;
    static inline std::shared_ptr<TTexture> BackBufferTex;
    static inline std::shared_ptr<TMesh> BackBuffer;
    static inline std::shared_ptr<TMesh> BackBufferL2;
    static inline int FreeCam = 0;
    static inline std::shared_ptr<TMesh> SpawnBoi;
    static inline std::shared_ptr<TEntity> World;
    static inline std::shared_ptr<TEntity> InFront;
    static inline std::array<int, 3> ScreenColour{0, 0, 0};
    static inline std::string SubtitleText;
    static inline float SubtitleFade = 0;
    static inline std::shared_ptr<TShader> Shader_GreyScale;

    /// The start values above.
    static void InitStatics();

    // The low-resolution render pipeline and the free camera.
    /// Builds the cameras, the frame's texture, the two screen quads, the pivots, the marker and the shader.
    static void Init();
    /// A camera-facing quad that shows the frame's texture upright over the whole window.
    static std::shared_ptr<TMesh> CreateScreenQuad(int lowWidth, int lowHeight);
    /// The three passes: world, view model, and the upscale to the window (left out in HD).
    static void LowResRenderWorld();
    /// Clamps each screen tint component to 0..255.
    static void RepairScreenColor();
    /// Draws one invisible character so the 2D pass starts from a known state.
    static void Fix2D();
    /// Darkens every other window row over the upscaled picture.
    static void RenderScanlines();
    /// Turns the camera by the mouse and flies it with the keys.
    static void UpdateFreeCam();

    /// Shows the crash screen with the reason, waits for a key and ends the program with a failure status.
    [[noreturn]] static void Crash(const std::string& TMP_CrashReason);
};

/// The game's fixed texts, folders, collision types and the player's size, and six user settings.
struct DEFS {
    static inline const std::string STR_BadCMD = "Bad command or filename.";
    static inline const std::string STR_BadVarCMD = "Unknown Variable '";
    static inline const std::string STR_NoOBJCMD = "No object has been created as of yet.";
    static inline const std::string STR_MissingArgsCMD = "Missing args: ";
    static inline const std::string STR_GetVar1CMD = "Variable '";
    static inline const std::string STR_GetVar2CMD = "' = ";
    static inline const std::string STR_SetVarCMD = "' set to = ";
    static inline const std::string STR_EndQuoteCMD = "'.";
    static inline const std::string STR_TextureDir = "data\\textures\\";
    static inline const std::string STR_ModelDir = "data\\models\\";
    static inline const std::string STR_MapDir = "data\\maps\\";
    static inline const std::string STR_SkiesDir = "data\\maps\\skies\\";
    static inline const std::string STR_MThumbsDir = "data\\maps\\thumb\\";
    static inline const std::string STR_MusicDir = "data\\music\\";
    static inline const std::string STR_SoundDir = "data\\sounds\\";
    static inline const std::string STR_BatDir = "data\\bat\\";
    static inline const std::string STR_MapBatDir = "maps\\";
    static inline const std::string STR_ScreenShotDir = "data\\screenshots\\";
    static inline const std::string STR_FMVDir = "data\\fmv\\";
    static constexpr int Collision_Map = 1;
    static constexpr int Collision_Player = 2;
    static constexpr int Collision_CrouchHelper = 3;
    static constexpr int Collision_Bullet = 4;
    static constexpr int Collision_NPC = 5;
    static constexpr float PlayerThiccnessX = 2.4f;
    static constexpr float PlayerThiccnessY = 8.0f;

    static inline float MouseSensitivity = 0.1f;
    static inline int InvertMouse = -1;
    static inline int EnableScanlines = 1;
    static inline float ScanlineThickness = 0.25f;
    static inline float SoundVolume = 1.0f;
    static inline float MusicVolume = 0.5f;

    /// The settings' start values.
    static void InitStatics();
};

/// Gives every game class's globals their start values (start-up, and tests between cases). Each game file
/// with globals adds its InitStatics call here.
void ResetGameState();
