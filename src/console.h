#pragma once
// The developer console: the input line with its cursor, the scroll-back, the command history, key handling,
// drawing, command files, and the interpreter that runs one line (console_commands.cpp, console_vars.cpp).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TEntity;

/// Where the console reads its keys. The frame loop leaves the platform's polled input here; tests put a
/// scripted keyboard in its place.
struct ConsoleKeys {
    std::function<int(int)> KeyHit;
    std::function<int(int)> KeyDown;
    std::function<int()> GetChar;
};

/// What the console's commands reach in the game's other parts. Each member is wired to its part by
/// Console::WireTargets; an empty member makes its command answer as an unknown word, and tests replace members
/// to watch the calls without a display.
struct ConsoleTargets {
    std::function<void()> Exit;
    std::function<void(const std::string&)> Crash;
    std::function<void(float)> SetFOV;
    std::function<void(float)> SetTimeScale;
    std::function<void(const std::string&)> LoadMap;
    /// The map's model and its collision model (none before a map is loaded).
    std::function<std::shared_ptr<TEntity>()> MapMesh;
    std::function<std::shared_ptr<TEntity>()> CollisionMap;
    std::function<std::shared_ptr<TEntity>(float, float, float, float)> CreatePlayer;
    std::function<void()> RemovePlayer;
    std::function<std::shared_ptr<TEntity>(int, float, float, float, float, float, int, int, int)> CreateLight;
    std::function<void(int)> DeleteLight;
    std::function<std::shared_ptr<TEntity>(float, float, float)> CreateNode;
    std::function<void(int, int)> LinkNode;
    std::function<void(const std::string&)> PlayMovie;
    /// SND.LoadMus with the dynamic flag, then the idle and intense track counts and their prefixes.
    std::function<void(int)> LoadMusic;
    std::function<int()> MusicCount;
    std::function<int()> IntenseCount;
    std::function<std::string()> MusicPrefix;
    std::function<std::string()> IntensePrefix;
    std::function<void()> UnloadMusic;
    /// Saves a screenshot of the 3D view into a file whose name it puts in path; false when the file could not
    /// be written whole.
    std::function<bool(std::string& path)> Screenshot;
};

/// The developer console; static state only.
struct Console {
    static constexpr int StrHistoryLength = 21;
    static constexpr int CmdHistoryLength = 128;
    static constexpr int FontSpacing = 16;
    /// The input line holds at most this many characters, so the 8-bit cursor reaches all of it.
    static constexpr size_t MaxLineLength = 255;
    /// How deep command files may run each other before a further one is refused.
    static constexpr int MaxExecDepth = 16;
    /// Most command file lines one typed line (or one outermost command file) may run in all, nested files
    /// included: files that each run others several times would otherwise multiply their work without end.
    static constexpr int MaxExecLines = 10000;

    static inline uint8_t Enable = 0;
    static inline std::array<std::string, StrHistoryLength> StrHistory{};
    static inline uint8_t StrHistorySize = 0;
    static inline std::array<std::string, CmdHistoryLength> CmdHistory{};
    static inline uint8_t CmdHistorySize = 0;
    static inline uint8_t RepeatHistoryPos = 0;
    static inline std::string CurrentLine;
    static inline uint8_t CursorPos = 0;
    static inline uint8_t CharFlashTmr = 0;
    static inline std::string CharFlash = "|";
    static inline uint8_t KeyRepeat = 0;
    static inline std::shared_ptr<TEntity> LatestMesh;
    /// Command files now running, one inside the other.
    static inline int ExecDepth = 0;
    /// The files now running (outermost first), by the path each resolves to: one of them is not started again.
    static inline std::vector<std::string> ExecRunning;
    /// Command file lines run since the outermost file started, and whether the line limit stopped them.
    static inline int ExecLines = 0;
    static inline bool ExecStopped = false;

    static inline ConsoleKeys Keys;
    static inline ConsoleTargets Targets;

    /// The start values, the platform's keyboard and the game's parts as targets.
    static void InitStatics();
    /// Points every target at the game part that serves it.
    static void WireTargets();

    /// Appends one line to the scroll-back.
    static void AddText(const std::string& TMP_Text);
    /// Appends the line to the scroll-back and to the command history.
    static void AddCmd(const std::string& TMP_Text);
    /// Advances the cursor flash and returns the character typed since the last call, or "".
    static std::string LastKey();
    /// Key handling for one frame; nothing while the console is closed.
    static void Update();

    /// One line of text as the console draws it.
    struct DrawnLine {
        std::string text;
        int x, y;
        int red, green, blue;
    };
    /// The input line (with the cursor glyph) and the scroll-back, newest first, where Draw puts them.
    static std::vector<DrawnLine> DrawLines();
    /// Draws DrawLines in the 2D pass.
    static void Draw();

    /// Runs a command file line by line; false when the file cannot be read (the console says so).
    static bool Execute(const std::string& TMP_FilePath);
    /// Runs CurrentLine and leaves it empty with the cursor at 0.
    static void Forward();

    /// The runtime's text-to-integer reading: blanks, a sign, then decimal digits, or hexadecimal after "$",
    /// binary after "%"; 0 without digits.
    static int ToInt(const std::string& text);
    /// The runtime's text-to-float reading: blanks, a sign, digits with a point and an exponent; 0 otherwise.
    static float ToFloat(const std::string& text);
    /// A float as the runtime writes it ("%#.9g").
    static std::string FloatText(float value);
};
