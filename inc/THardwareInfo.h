#pragma once
// What the GL driver and the desktop offer: the capability probe and its report.
#include "inc/TObject.h"

#include <string>
#include <vector>

/// Static record of the desktop mode and the GL capabilities; it has no instances.
class THardwareInfo : public TObject {
public:
    static int ScreenWidth, ScreenHeight, ScreenDepth, ScreenHertz;
    static std::string Vendor, Renderer, OGLVersion, Extensions;
    // Extension flags, each exactly 0 or 1.
    static int GLTCSupport, S3TCSupport, AnIsoSupport, MultiTexSupport, TexBlendSupport, CubemapSupport,
        DepthmapSupport, VBOSupport, VPSupport, FPSupport, ShaderSupport, VSSupport, FSSupport, SLSupport, FBOSupport,
        DepthStencil;
    static int MaxTextures, MaxTexSize, MaxLights;

    /// The probe: reads the GL strings, flags and limits of the current context. Without a current context the
    /// strings are empty and every flag and limit is 0. Returns 0.
    static int GetInfo();
    /// Writes the report to "HardwareInfo.txt" in the current folder (CR LF lines) when LogFile is non-zero,
    /// else prints it line by line. Returns 0.
    static int DisplayInfo(int LogFile);

    /// Stores list in Extensions and sets the extension flags from it (the probe's own steps, without GL).
    static void SetExtensions(const std::string& list);
    /// True when name is one whole entry of Extensions (the flags above match prefixes too).
    static bool HasExtension(const std::string& name);
    /// The report's lines, in order.
    static std::vector<std::string> ReportLines();
    /// Start values: the desktop mode, empty strings, every flag and limit 0.
    static void InitStatics();
};
