/*
 * Probes and reports the GL implementation. GetInfo reads the vendor, renderer, version, extension
 * list and three limits from the current context. SetExtensions turns the extension list into the
 * support flags, and HasExtension answers exact-name questions from the same list. ReportLines
 * lays the stored values out as text, and DisplayInfo sends that text to a file or to standard
 * output. InitStatics reads the desktop mode and resets the rest, so every flag is 0 until GetInfo
 * runs with a context.
 */
#include "inc/THardwareInfo.h"
#include "platform/DebugLog.h"
#include "platform/GL.h"
#include "platform/Graphics.h"
#include "platform/Stream.h"

#include <cstdio>
#include <set>

// Each support flag holds 1 or 0. The three limits stay 0 until GetInfo finds a context.
int THardwareInfo::ScreenWidth = 0;
int THardwareInfo::ScreenHeight = 0;
int THardwareInfo::ScreenDepth = 0;
int THardwareInfo::ScreenHertz = 0;
std::string THardwareInfo::Vendor;
std::string THardwareInfo::Renderer;
std::string THardwareInfo::OGLVersion;
std::string THardwareInfo::Extensions;
int THardwareInfo::GLTCSupport = 0;
int THardwareInfo::S3TCSupport = 0;
int THardwareInfo::AnIsoSupport = 0;
int THardwareInfo::MultiTexSupport = 0;
int THardwareInfo::TexBlendSupport = 0;
int THardwareInfo::CubemapSupport = 0;
int THardwareInfo::DepthmapSupport = 0;
int THardwareInfo::VBOSupport = 0;
int THardwareInfo::VPSupport = 0;
int THardwareInfo::FPSupport = 0;
int THardwareInfo::ShaderSupport = 0;
int THardwareInfo::VSSupport = 0;
int THardwareInfo::FSSupport = 0;
int THardwareInfo::SLSupport = 0;
int THardwareInfo::FBOSupport = 0;
int THardwareInfo::DepthStencil = 0;
int THardwareInfo::MaxTextures = 0;
int THardwareInfo::MaxTexSize = 0;
int THardwareInfo::MaxLights = 0;

namespace {
std::string GLText(GLenum name) {
    const GLubyte* text = glGetString(name);
    // A null from glGetString becomes the empty string, which GetInfo reads as no current context.
    return text ? reinterpret_cast<const char*>(text) : "";
}

int GLInt(GLenum name) {
    // The value starts at 0, so a query that GL rejects, and so leaves unwritten, gives 0.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}
} // namespace

void THardwareInfo::InitStatics() {
    ScreenWidth = platform::DesktopWidth();
    ScreenHeight = platform::DesktopHeight();
    ScreenDepth = platform::DesktopDepth();
    ScreenHertz = platform::DesktopHertz();
    Vendor.clear();
    Renderer.clear();
    OGLVersion.clear();
    // An empty list clears every support flag, since no name is found in it.
    SetExtensions("");
    MaxTextures = MaxTexSize = MaxLights = 0;
}

void THardwareInfo::SetExtensions(const std::string& list) {
    Extensions = list;
    // A plain substring search: a longer name that begins with the searched one counts too.
    auto has = [&list](const char* name) { return list.find(name) != std::string::npos ? 1 : 0; };
    GLTCSupport = has("GL_ARB_texture_compression");
    S3TCSupport = has("GL_EXT_texture_compression_s3tc");
    AnIsoSupport = has("GL_EXT_texture_filter_anisotropic");
    MultiTexSupport = has("GL_ARB_multitexture");
    TexBlendSupport = has("GL_EXT_texture_env_combine");
    CubemapSupport = has("GL_ARB_texture_cube_map");
    DepthmapSupport = has("GL_ARB_depth_texture");
    VBOSupport = has("GL_ARB_vertex_buffer_object");
    VPSupport = has("GL_ARB_vertex_program");
    FPSupport = has("GL_ARB_fragment_program");
    VSSupport = has("GL_ARB_vertex_shader");
    FSSupport = has("GL_ARB_fragment_shader");
    // Shaders count only when the program objects and both shader stages are there.
    ShaderSupport = has("GL_ARB_shader_objects") && VSSupport && FSSupport ? 1 : 0;
    SLSupport = has("GL_ARB_shading_language_100");
    FBOSupport = has("GL_EXT_framebuffer_object");
    DepthStencil = has("GL_EXT_packed_depth_stencil");
    // The EXT form is checked first. The ARB form is tried only when the EXT form is absent, and
    // either one sets the flag to 1.
    if (!TexBlendSupport) TexBlendSupport = has("GL_ARB_texture_env_combine");
}

bool THardwareInfo::HasExtension(const std::string& name) {
    if (name.empty()) return false;
    // A name with a space in it can only match a run of neighbouring entries: searched in the text itself.
    if (name.find(' ') != std::string::npos) {
        // A hit is accepted only when it starts at the text's start or after a space and ends at
        // the text's end or before a space; otherwise the search moves one character on. For
        // example, "B C" in "AB C B C" fails at 1 and matches at 5.
        for (size_t at = Extensions.find(name); at != std::string::npos; at = Extensions.find(name, at + 1)) {
            const size_t end = at + name.size();
            if ((at == 0 || Extensions[at - 1] == ' ') && (end == Extensions.size() || Extensions[end] == ' '))
                return true;
        }
        return false;
    }
    // The 2D passes ask on every frame: the entries are split once per list (a new context brings a new one)
    // and looked up by name after that.
    static std::string splitFrom;
    static std::set<std::string, std::less<>> names;
    // The lists are compared by content, so a SetExtensions call with the same list keeps the set,
    // and any change rebuilds it.
    if (splitFrom != Extensions) {
        splitFrom = Extensions;
        names.clear();
        for (size_t pos = 0; pos < Extensions.size();) {
            size_t space = Extensions.find(' ', pos);
            if (space == std::string::npos) space = Extensions.size();
            // Empty pieces from doubled spaces are skipped, so the set holds names only.
            if (space > pos) names.insert(Extensions.substr(pos, space - pos));
            pos = space + 1;
        }
    }
    // This is an exact match, unlike the substring test in SetExtensions: a name here never
    // matches a longer entry that begins with it.
    return names.count(name) != 0;
}

int THardwareInfo::GetInfo() {
    // glGetString gives null without a current context; then nothing is claimed.
    Vendor = GLText(GL_VENDOR);
    Renderer = GLText(GL_RENDERER);
    OGLVersion = GLText(GL_VERSION);
    if (OGLVersion.empty()) {
        // Without a context, every flag and limit goes back to 0, so nothing found in an earlier
        // context is still claimed.
        SetExtensions("");
        MaxTextures = MaxTexSize = MaxLights = 0;
        platform::DebugLog("THardwareInfo.GetInfo: no GL context is current");
        return 0;
    }
    SetExtensions(GLText(GL_EXTENSIONS));
    MaxTextures = GLInt(GL_MAX_TEXTURE_UNITS);
    MaxTexSize = GLInt(GL_MAX_TEXTURE_SIZE);
    MaxLights = GLInt(GL_MAX_LIGHTS);
    return 0;
}

std::vector<std::string> THardwareInfo::ReportLines() {
    std::vector<std::string> lines = {
        "Hardwareinfo:",
        "",
        "Width:  " + std::to_string(ScreenWidth),
        "Height: " + std::to_string(ScreenHeight),
        "Depth:  " + std::to_string(ScreenDepth),
        "Hertz:  " + std::to_string(ScreenHertz),
        "",
        "Vendor:         " + Vendor,
        "Renderer:       " + Renderer,
        "OpenGL-Version: " + OGLVersion,
        "",
        "Max Texture Units: " + std::to_string(MaxTextures),
        "Max Texture Size:  " + std::to_string(MaxTexSize),
        "Max Lights:        " + std::to_string(MaxLights),
        "",
        "OpenGL Extensions:",
    };
    // One name per space-separated piece; the last name counts even without a space after it.
    size_t pos = 0;
    while (pos < Extensions.size()) {
        size_t space = Extensions.find(' ', pos);
        if (space == std::string::npos) space = Extensions.size();
        // Doubled spaces give empty lines here, which HasExtension's set never holds. A trailing
        // space adds no line, since pos then equals the size. "A  B" gives "A", "" and "B".
        lines.push_back(Extensions.substr(pos, space - pos));
        pos = space + 1;
    }
    lines.push_back("");
    lines.push_back("- Ready -");
    return lines;
}

int THardwareInfo::DisplayInfo(int LogFile) {
    const std::vector<std::string> lines = ReportLines();
    // A nonzero LogFile writes the lines to HardwareInfo.txt; otherwise they go to standard
    // output. Either way the result is 0.
    if (LogFile) {
        platform::StreamPtr file = platform::WriteStream("HardwareInfo.txt");
        if (!file) {
            platform::DebugLog("THardwareInfo.DisplayInfo: HardwareInfo.txt could not be opened for writing");
            return 0;
        }
        // A failed write ends the loop at that line. The lines before it stay written, and the
        // file is still closed below.
        try {
            for (const std::string& line : lines)
                file->WriteLine(line);
        } catch (const platform::TStreamWriteException&) {
            platform::DebugLog("THardwareInfo.DisplayInfo: HardwareInfo.txt could not be written");
        }
        file->Close();
        return 0;
    }
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    // The flush makes the report appear at once even when stdout is buffered.
    std::fflush(stdout);
    return 0;
}
