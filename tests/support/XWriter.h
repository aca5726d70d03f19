#pragma once
// DirectX text model files for tests and fuzz seeds: a header and a body written as text.
#include <algorithm>
#include <cstdio>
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

/// A text model of the geometry MakeGridB3D writes: a grid of about `triangles` triangles with normals and one
/// uv set, its two halves under two materials. Grids past a surface's 65,536 vertices are written as several
/// meshes of at most 100,000 triangles each.
inline std::string MakeGridX(int triangles) {
    std::string out = "xof 0302txt 0032\n";
    char line[160];
    for (int done = 0, n = 0; done < triangles; ++n) {
        const int part = std::min(triangles - done, 100000);
        done += part;
        int side = 1;
        while (2 * side * side < part)
            ++side;
        const int verts = (side + 1) * (side + 1), faces = 2 * side * side;
        out += "Frame part" + std::to_string(n) + " {\n Mesh grid {\n  " + std::to_string(verts) + ";\n";
        for (int y = 0; y <= side; ++y)
            for (int x = 0; x <= side; ++x) {
                std::snprintf(line, sizeof line, "  %d.000000;0.000000;%d.000000;%s\n", x, y,
                              y == side && x == side ? ";" : ",");
                out += line;
            }
        out += "  " + std::to_string(faces) + ";\n";
        for (int y = 0, f = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
                f += 2;
                std::snprintf(line, sizeof line, "  3;%d,%d,%d;,\n  3;%d,%d,%d;%s\n", a, c, b, b, c, d,
                              f == faces ? ";" : ",");
                out += line;
            }
        out += "  MeshNormals {\n   " + std::to_string(verts) + ";\n";
        for (int v = 0; v < verts; ++v)
            out += v + 1 == verts ? "   0.000000;1.000000;0.000000;;\n" : "   0.000000;1.000000;0.000000;,\n";
        out += "   " + std::to_string(faces) + ";\n";
        for (int f = 0; f < faces; ++f)
            out += f + 1 == faces ? "   3;0,0,0;;\n" : "   3;0,0,0;,\n";
        out += "  }\n  MeshTextureCoords {\n   " + std::to_string(verts) + ";\n";
        for (int y = 0; y <= side; ++y)
            for (int x = 0; x <= side; ++x) {
                std::snprintf(line, sizeof line, "   %.6f;%.6f;%s\n", double(x) / side, double(y) / side,
                              y == side && x == side ? ";" : ",");
                out += line;
            }
        out += "  }\n  MeshMaterialList {\n   2;\n   " + std::to_string(faces) + ";\n";
        for (int f = 0; f < faces; ++f)
            out += std::string("   ") + (f < faces / 2 ? "0" : "1") + (f + 1 == faces ? ";;\n" : ",\n");
        out += "   Material a {\n    1.0;1.0;1.0;1.0;;\n    0.0;\n    0.0;0.0;0.0;;\n    0.0;0.0;0.0;;\n   }\n";
        out += "   Material b {\n    1.0;0.0;0.0;1.0;;\n    0.0;\n    0.0;0.0;0.0;;\n    0.0;0.0;0.0;;\n   }\n";
        out += "  }\n }\n}\n";
    }
    return out;
}
