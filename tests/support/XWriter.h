#pragma once
// DirectX text model files for tests and fuzz seeds: a header and a body written as text.
#include <string>

/// The text header (version 0302, float size 0032), then body.
inline std::string XText(const std::string& body, const std::string& header = "xof 0302txt 0032") {
    return header + "\n" + body;
}

/// A mesh block of one triangle (0,0,0) (1,0,0) (0,1,0), with more blocks inside it when given.
inline std::string XTriangle(const std::string& inside = "") {
    return "Mesh tri {\n 3;\n 0.0; 0.0; 0.0;,\n 1.0; 0.0; 0.0;,\n 0.0; 1.0; 0.0;;\n 1;\n 3; 0, 1, 2;;\n" + inside +
           "}\n";
}

/// A frame holding a transform matrix that moves by (x, y, z), then body.
inline std::string XFrame(const std::string& name, float x, float y, float z, const std::string& body) {
    return "Frame " + name + " {\n FrameTransformMatrix {\n  1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, " +
           "0.0, " + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + ", 1.0;;\n }\n" + body +
           "}\n";
}
