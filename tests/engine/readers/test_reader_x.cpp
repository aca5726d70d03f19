#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/readers/ModelReaders.h"
#include "engine/readers/ReaderBytes.h"
#include "engine/readers/ReaderX.h"
#include "support/EngineFixture.h"
#include "support/ModelChecks.h"
#include "support/TempDir.h"
#include "support/XWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <list>
#include <vector>

namespace {

/// Expects the two models' surfaces to hold the same positions and triangles, surface by surface.
void ExpectSameGeometry(const Mesh* m, const Mesh* want) {
    ASSERT_EQ(m->no_surfs, want->no_surfs);
    for (int i = 0; i < m->no_surfs; ++i) {
        EXPECT_EQ(m->surf_list[i]->vert_coords, want->surf_list[i]->vert_coords) << "surface " << i;
        EXPECT_EQ(m->surf_list[i]->tris, want->surf_list[i]->tris) << "surface " << i;
    }
}

class ReaderXTest : public EngineTest {
protected:
    TempDir dir{true};

    Mesh* Load(const std::string& text, Entity* parent = nullptr) {
        dir.Write("model.x", text);
        return LoadXFile("model.x", parent);
    }
    XTree tree;
    std::list<std::string> texts; // the blocks' data are views into these
    XBlock* Parse(const std::string& body) {
        texts.push_back(PreprocessXText(body));
        return ParseXBlocks(tree, texts.back(), nullptr);
    }
};

TEST_F(ReaderXTest, WrongHeaderGivesACubeUnderTheRoot) {
    Pivot* parent = Pivot::CreatePivot();
    for (const char* header : {"xof 0303txt 0032", "xof 0302bin 0032", "XOF 0302txt 0032", "xof 03"}) {
        SCOPED_TRACE(header);
        Mesh* m = Load(XText(XTriangle(), header), parent);
        ASSERT_NE(m, nullptr);
        EXPECT_NE(m->parent, parent);
        ASSERT_EQ(m->no_surfs, 1);
        EXPECT_EQ(m->surf_list[0]->no_verts, 24);
        EXPECT_EQ(m->surf_list[0]->no_tris, 12);
    }
    EXPECT_EQ(LoadXFile("absent.x", nullptr), nullptr);
}

TEST_F(ReaderXTest, ReadsATriangleSkippingLeadingComments) {
    Pivot* parent = Pivot::CreatePivot();
    Mesh* m = Load(XText("\r\n// a comment {\r\n\r\n# another\n\t" + XTriangle(), "xof 0302txt 0064"), parent);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->parent, parent);
    ASSERT_EQ(m->no_surfs, 1);
    const Surface* s = m->surf_list[0];
    EXPECT_EQ(s->no_verts, 3);
    EXPECT_EQ(s->no_tris, 1);
    EXPECT_EQ(s->TriangleVertex(0, 0), 0);
    EXPECT_EQ(s->TriangleVertex(0, 2), 2);
    EXPECT_FLOAT_EQ(s->VertexX(1), 1);
    EXPECT_FLOAT_EQ(s->VertexY(2), 1);
    EXPECT_EQ(ModelFault(m), "");
}

TEST_F(ReaderXTest, BlockTreeShapes) {
    // Sibling frames merge: the second's header and content, both sets of children.
    XBlock* root = Parse("Frame a { Mesh {1;} } Frame b { Mesh {2;} }");
    EXPECT_EQ(root->type, "frame");
    EXPECT_EQ(root->name, "b");
    EXPECT_EQ(root->children.size(), 2u);
    // A tab between keyword and name runs them together; several spaces before the brace do not matter.
    EXPECT_EQ(Parse("Frame\tbody {1;}")->type, "framebody");
    XBlock* spaced = Parse("FRAME body    {1;}");
    EXPECT_EQ(spaced->type, "frame");
    EXPECT_EQ(spaced->name, "body");
    // A block after a plain block lands in its subtree.
    XBlock* f = Parse("Frame a { FrameTransformMatrix {1,0;;} Frame b {} }");
    ASSERT_EQ(f->children.size(), 1u);
    XBlock* inner = f->children[0];
    ASSERT_EQ(inner->type, "frametransformmatrix");
    ASSERT_EQ(inner->children.size(), 1u);
    EXPECT_EQ(inner->children[0]->type, "frame");
    EXPECT_EQ(FindXBlocks(f, "frame").size(), 2u);
    // Mesh content stops at the first letter, so an exponent starts nested blocks.
    EXPECT_EQ(Parse("Mesh {1;2;}")->content, "1;2;");
    EXPECT_EQ(Parse("Mesh {1;2e3;}")->content, "1;2");
    // A mesh is entered only when looking for meshes, unless the search starts at it.
    XBlock* mesh = Parse("Mesh {1; Material m {1;1;1;1;;} }");
    EXPECT_EQ(FindXBlocks(mesh, "material").size(), 1u);
    XBlock* top = Parse("Header {} Mesh {1; Material m {1;1;1;1;;} }");
    EXPECT_TRUE(FindXBlocks(top, "material").empty());
    EXPECT_EQ(FindXBlocks(top, "mesh").size(), 1u);
}

TEST_F(ReaderXTest, FramesBakeTheirMatrix) {
    // A world frame is not built; each inner frame builds its own mesh once with its own matrix.
    Mesh* m =
        Load(XText("Frame WoRlD {\n" + XFrame("a", 10, 0, 0, XTriangle()) + XFrame("b", 0, 5, 0, XTriangle()) + "}\n"));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->no_surfs, 2);
    EXPECT_FLOAT_EQ(m->surf_list[0]->VertexX(1), 11);
    EXPECT_FLOAT_EQ(m->surf_list[1]->VertexY(2), 6);
    // Any other top frame holding a nested frame gives two copies.
    Mesh* twice = Load(XText(XFrame("top", 1, 0, 0, XFrame("in", 2, 0, 0, XTriangle()))));
    ASSERT_NE(twice, nullptr);
    ASSERT_EQ(twice->no_surfs, 2);
    EXPECT_FLOAT_EQ(twice->surf_list[0]->VertexX(0), 1);
    EXPECT_FLOAT_EQ(twice->surf_list[1]->VertexX(0), 2);
}

TEST_F(ReaderXTest, FacesNormalsAndTexCoords) {
    const std::string quad = "Mesh q {4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 4; 0,1,2,3;, 5; 0,1,2,3,0;;\n"
                             "MeshNormals { 2; 0;0;1;, 0;1;0;; 0;; }\n"
                             "MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0.5;0.25;; }\n}";
    Mesh* m = Load(XText(quad));
    ASSERT_NE(m, nullptr);
    const Surface* s = m->surf_list[0];
    ASSERT_EQ(s->no_tris, 2);
    EXPECT_EQ(s->TriangleVertex(1, 0), 2);
    EXPECT_EQ(s->TriangleVertex(1, 1), 3);
    EXPECT_EQ(s->TriangleVertex(1, 2), 0);
    EXPECT_FLOAT_EQ(s->VertexNZ(0), 1);
    EXPECT_FLOAT_EQ(s->VertexNY(1), 1);
    EXPECT_FLOAT_EQ(s->VertexU(3), 0.5f);
    EXPECT_FLOAT_EQ(s->VertexV(3), 0.25f);
}

TEST_F(ReaderXTest, MaterialListSplitsTheSurface) {
    const std::string mesh = "Mesh m {5; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;, 2;2;0;; 3; 3;0,1,2;, 3;1,3,2;, 3;2,3,4;;\n"
                             "MeshMaterialList { 2; 3; 0, 1, 0;;\n"
                             " Material { 1.0; 0.5; 0.0; 0.25;; 1.0; 0;0;0;; 0;0;0;; }\n"
                             " Material { 0; 0; 1; 1;; 1.0; 0;0;0;; 0;0;0;; }\n}\n}";
    Mesh* m = Load(XText(mesh));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->no_surfs, 2);
    EXPECT_EQ(m->surf_list[0]->no_tris, 2);
    EXPECT_EQ(m->surf_list[1]->no_tris, 1);
    const Brush& first = *m->surf_list[0]->brush;
    EXPECT_FLOAT_EQ(first.red, 1);
    EXPECT_FLOAT_EQ(first.green, 0.5f);
    EXPECT_FLOAT_EQ(first.blue, 0);
    EXPECT_FLOAT_EQ(first.alpha, 0.25f);
    EXPECT_FLOAT_EQ(m->surf_list[1]->brush->blue, 1);
    EXPECT_EQ(ModelFault(m), "");
}

TEST_F(ReaderXTest, LongMaterialListsReadEntriesAsTheCLibraryDoes) {
    // Entries far from a list's end are read from masks of its commas and spaces; every form must still name the
    // material strtol reads (those naming none stay on the first surface).
    const std::vector<std::string> forms = {"0", "1", " 1", "   0", "1 ", " 1 ", "+1", "-1", "01", "2", "", " ", "10"};
    std::string mesh = "Mesh m {3; 0;0;0;, 1;0;0;, 0;1;0;; 260; ";
    for (int f = 0; f < 260; ++f)
        mesh += f + 1 < 260 ? "3;0,1,2;," : "3;0,1,2;;";
    mesh += "MeshMaterialList { 2; 260; ";
    int named[2] = {0, 0};
    for (int f = 0; f < 260; ++f) {
        const std::string& form = forms[static_cast<size_t>(f) % forms.size()];
        mesh += form + (f + 1 < 260 ? "," : ";;");
        const long material = std::strtol(form.c_str(), nullptr, 10);
        if (material == 0 || material == 1) ++named[material];
    }
    mesh += " Material { 1; 0; 0; 1;; 1.0; 0;0;0;; 0;0;0;; }\n Material { 0; 0; 1; 1;; 1.0; 0;0;0;; 0;0;0;; }\n}\n}";
    Mesh* m = LoadXBytes(XText(mesh), "m.x", nullptr);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->no_surfs, 3);
    EXPECT_EQ(m->surf_list[0]->no_tris, 260 - named[0] - named[1]);
    EXPECT_EQ(m->surf_list[1]->no_tris, named[0]);
    EXPECT_EQ(m->surf_list[2]->no_tris, named[1]);
    EXPECT_EQ(ModelFault(m), "");
}

TEST_F(ReaderXTest, FacesWithoutAMaterialStayOnTheFirstSurfaceWithWholeVertices) {
    // The list names no usable material for the middle face, and stops before the last.
    const std::string mesh = "Mesh m {5; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;, 2;2;0;; 3; 3;0,1,2;, 3;1,3,2;, 3;2,3,4;;\n"
                             "MeshMaterialList { 1; 2; 0, 5;;\n"
                             " Material { 0; 0; 1; 1;; 1.0; 0;0;0;; 0;0;0;; }\n}\n}";
    Mesh* m = LoadXBytes(XText(mesh), "m.x", nullptr);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->no_surfs, 2);
    const Surface* kept = m->surf_list[0];
    EXPECT_EQ(kept->no_tris, 2);
    EXPECT_EQ(kept->no_verts, 5);
    EXPECT_EQ(kept->vert_col, std::vector<float>(20, 1.0f));
    EXPECT_EQ(kept->vert_tex_coords1, std::vector<float>(10, 0.0f));
    EXPECT_EQ(m->surf_list[1]->no_tris, 1);
    EXPECT_EQ(m->surf_list[1]->vert_col, std::vector<float>(12, 1.0f));
    EXPECT_EQ(ModelFault(m), "");
}

TEST_F(ReaderXTest, ReferencesMatchTopMaterialsByExactName) {
    auto file = [](const std::string& ref) {
        return XText("Material Red { 1; 0; 0; 1;; 1; 0;0;0;; 0;0;0;; }\n" +
                     XTriangle("MeshMaterialList { 1; 1; 0;; {" + ref + "} }\n"));
    };
    Mesh* m = Load(file("Red"));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->no_surfs, 1);
    EXPECT_FLOAT_EQ(m->surf_list[0]->brush->green, 0);
    Mesh* other = Load(file("red"));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->no_surfs, 1);
    EXPECT_FLOAT_EQ(other->surf_list[0]->brush->green, 1);
}

TEST_F(ReaderXTest, MalformedTextStaysInsideItsArrays) {
    const std::string cases[] = {
        "",
        "no braces at all",
        "Mesh {",
        "Mesh {}",
        "Mesh {;;;;}",
        "Mesh {99999999999; 1;2;3;; 5; 3;0,1,2;;}",
        "Mesh {3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;;}",
        "Mesh {3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals {900; 1;;} MeshTextureCoords {-5; 1;;}}",
        "Mesh {3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList {2000000000; 99; 7, -1, 0;; {a}{b}}}",
        "MeshMaterialList { 1; 1; 0;; }",
        "Material { 1e999; nan; ;;",
        "Frame a { FrameTransformMatrix { 1e999, x } " + XTriangle() + "}",
        std::string(5000, '{') + XTriangle(),
        "Frame " + std::string(300, ' ') + "{" + std::string(5000, '}'),
    };
    for (const std::string& body : cases) {
        SCOPED_TRACE(body.substr(0, 60));
        Mesh* m = Load(XText(body));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ModelFault(m), "");
    }
}

TEST_F(ReaderXTest, DeepNestingIsCut) {
    std::string body = XTriangle();
    for (int i = 0; i < 500; ++i)
        body = "Frame f" + std::to_string(i) + " {" + body + "}";
    Mesh* m = LoadXBytes(XText(body), "deep.x", nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ModelFault(m), "");
    EXPECT_TRUE(Logged("nested more than"));
}

TEST_F(ReaderXTest, QuadraticInputsEndWithinTheirAllowance) {
    const std::string inputs[] = {XText(std::string(100000, 'a') + std::string(100000, '{')), XText([] {
                                      std::string s;
                                      for (int i = 0; i < 50000; ++i)
                                          s += "Material{";
                                      return s;
                                  }())};
    for (const std::string& text : inputs) {
        SCOPED_TRACE(text.substr(0, 40));
        log_lines.clear();
        Mesh* m = LoadXBytes(text, "big.x", nullptr);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ModelFault(m), "");
        EXPECT_TRUE(Logged("too much work"));
    }
}

TEST_F(ReaderXTest, AFullMaterialSurfaceGoesOnInAnotherWithTheSameBrush) {
    // 28,800 faces of one material need 86,400 vertices of their own: more than one surface holds.
    const int side = 120, verts = (side + 1) * (side + 1), faces = 2 * side * side;
    std::string mesh = "Mesh grid {" + std::to_string(verts) + ";";
    for (int v = 0; v < verts; ++v)
        mesh += std::to_string(v % (side + 1)) + ";" + std::to_string(v / (side + 1)) + ";0;" +
                (v + 1 == verts ? ";" : ",");
    mesh += std::to_string(faces) + ";";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            mesh += "3;" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ";,3;" +
                    std::to_string(b) + "," + std::to_string(d) + "," + std::to_string(c) + ";" +
                    (y + 1 == side && x + 1 == side ? ";" : ",");
        }
    mesh += "MeshMaterialList {1;" + std::to_string(faces) + ";";
    for (int f = 0; f < faces; ++f)
        mesh += f + 1 == faces ? "0;;" : "0,";
    mesh += "Material {0;1;0;1;; 1.0; 0;0;0;; 0;0;0;; }}}";
    log_lines.clear();
    Mesh* m = LoadXBytes(XText(mesh), "grid.x", nullptr);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->no_surfs, 2);
    EXPECT_EQ(m->surf_list[0]->no_tris, 21845);
    EXPECT_EQ(m->surf_list[1]->no_tris, faces - 21845);
    for (const Surface* s : m->surf_list) {
        EXPECT_EQ(s->no_verts, 3 * s->no_tris);
        EXPECT_FLOAT_EQ(s->brush->red, 0);
        EXPECT_FLOAT_EQ(s->brush->green, 1);
    }
    // The last face, corners in file order.
    const Surface* last = m->surf_list[1];
    const int t = last->no_tris - 1;
    EXPECT_FLOAT_EQ(last->VertexX(last->TriangleVertex(t, 0)), side);
    EXPECT_FLOAT_EQ(last->VertexY(last->TriangleVertex(t, 1)), side);
    EXPECT_FLOAT_EQ(last->VertexX(last->TriangleVertex(t, 2)), side - 1);
    EXPECT_LE(log_lines.size(), 1u);
    EXPECT_EQ(ModelFault(m), "");
}

TEST_F(ReaderXTest, AMeshWithoutNormalsSmoothsTheSurfacesBuiltBeforeIt) {
    // Normals given as +x; smoothing a triangle in the xy plane gives z.
    const std::string with_normals = "MeshNormals { 3; 1;0;0;, 1;0;0;, 1;0;0;; 1; 3;0,1,2;; }\n";
    Mesh* m = Load(XText(XTriangle(with_normals) + XTriangle() + XTriangle(with_normals)));
    ASSERT_NE(m, nullptr);
    // Sibling meshes merge into one block, so build three frames instead when they do.
    if (m->no_surfs != 3) {
        m = Load(XText(XFrame("a", 0, 0, 0, XTriangle(with_normals)) + XFrame("b", 0, 0, 0, XTriangle()) +
                       XFrame("c", 0, 0, 0, XTriangle(with_normals))));
        ASSERT_NE(m, nullptr);
    }
    ASSERT_GE(m->no_surfs, 3);
    const int n = m->no_surfs;
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const Surface* s = m->surf_list[i];
        // The last surface keeps the normals of its file; every one before it was smoothed.
        EXPECT_FLOAT_EQ(s->VertexNX(0), i + 1 == n ? 1 : 0);
        EXPECT_FLOAT_EQ(std::fabs(s->VertexNZ(0)), i + 1 == n ? 0 : 1);
    }
}

TEST_F(ReaderXTest, ManySmallMeshesWithoutNormalsAreAllBuilt) {
    std::string body;
    for (int i = 0; i < 2000; ++i)
        body += XFrame("f" + std::to_string(i), float(i), 0, 0, XTriangle());
    log_lines.clear();
    Mesh* m = LoadXBytes(XText(body), "many.x", nullptr);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->no_surfs, 2000);
    EXPECT_FLOAT_EQ(m->surf_list[1999]->VertexX(1), 2000);
    EXPECT_FLOAT_EQ(std::fabs(m->surf_list[0]->VertexNZ(0)), 1);
    EXPECT_FALSE(Logged("too much work"));
}

TEST_F(ReaderXTest, NumbersReadAsTheCLibraryReadsThem) {
    // Plain decimals, long digit runs, signs, blanks and exponents in blocks that may hold letters.
    const std::string uv = "MeshTextureCoords { 3; 0.1;-0.30000000000000004;, 12345678901234567890.5;+7;, "
                           " 1e-3;.5;; }\n";
    Mesh* m = Load(XText("Mesh t {3; -0.1;2.5;-0;, 1.;0.333333343;0;, 0;1;0;; 1; 3;0,1,2;;" + uv + "}"));
    ASSERT_NE(m, nullptr);
    const Surface* s = m->surf_list[0];
    EXPECT_EQ(s->VertexX(0), static_cast<float>(std::strtod("-0.1", nullptr)));
    EXPECT_EQ(s->VertexY(1), static_cast<float>(std::strtod("0.333333343", nullptr)));
    EXPECT_EQ(s->VertexX(1), 1.0f);
    EXPECT_EQ(s->VertexU(0), 0.1f);
    EXPECT_EQ(s->VertexV(0), static_cast<float>(-0.30000000000000004));
    EXPECT_EQ(s->VertexU(1), static_cast<float>(12345678901234567890.5));
    EXPECT_EQ(s->VertexV(1), 7.0f);
    EXPECT_EQ(s->VertexU(2), 0.001f);
    EXPECT_EQ(s->VertexV(2), 0.5f);
}

TEST_F(ReaderXTest, LongListsReadNumbersAsTheCLibraryDoes) {
    // Numbers far from a list's end are read several digits at a time; every kind must still read as strtod
    // and strtol read it. Each vertex repeats one number in x, y and z, in a list long enough on both sides.
    const std::vector<std::string> named = {
        "0.000000", "-0.000000", "1.000000", "0.523810", "-12.5", "+7", ".5", "1.", "1234567", "12345678",
        "123456789.25", "0.1234567", "0.12345678", "1234567.8", ".12345678", "12345678.", "3.141592653589793",
        "-98765432.123456789", "9007199254740993", "-.25", "+0.0000001", "0", "00000000001.5", "4 2",
        "99999999999999999999", "-", "7.25.5",
        // At and near the midpoints between floats.
        "8388608.5", "8388609.5", "-4194304.25", "4194304.75", "16777217.0", "16777217.000001", "33554434.00",
        "8388608.499999", "1.00000005960464", "1.00000005960465", "999999999999999", "99999999999999.9",
        ".000000000000001", "847804.53125", "-865437.65625", "60959.712890625", "92.8079490661621", "23.9429235458374",
        // Whole numbers as printed with six zeros, and near forms.
        "123.000000", "12345678.000000", "123456789.000000", "0012.000000", "1.0000000", "1.00000", "1.000001",
        "+5.000000", ".000000", "-.000000", "-12.000000", "--7.000000", "-+7.000000", "1-7.000000", "87654321.000000"};
    // And decimals of every length, with the point anywhere.
    std::vector<std::string> numbers = named;
    uint64_t seed = 12345;
    auto next = [&seed](uint64_t below) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return (seed >> 33) % below;
    };
    for (int i = 0; i < 400; ++i) {
        std::string n = next(4) == 0 ? "-" : "";
        const int digits = 1 + static_cast<int>(next(15)), point = static_cast<int>(next(digits + 1));
        for (int d = 0; d < digits; ++d)
            n += (d == point ? "." : "") + std::to_string(next(10));
        numbers.push_back(n);
    }
    const int pad = 40;
    std::string mesh = "Mesh m {" + std::to_string(numbers.size() + 2 * pad) + ";";
    auto vertex = [](const std::string& n, bool last) { return n + ";" + n + ";" + n + ";" + (last ? ";" : ","); };
    for (int i = 0; i < pad; ++i)
        mesh += vertex("0.5", false);
    for (const std::string& n : numbers)
        mesh += vertex(n, false);
    for (int i = 0; i < pad; ++i)
        mesh += vertex("0.5", i + 1 == pad);
    // Faces with indexes of every length; those past the vertices are left out, the rest wrap at 16 bits.
    const std::vector<std::string> indexes = {"1", "12", "65537", "1234567", "12345678", "-65535", "+3", "0001"};
    mesh += std::to_string(indexes.size() + 2 * pad) + ";";
    for (int i = 0; i < pad; ++i)
        mesh += "3;0,1,2;,";
    for (const std::string& i : indexes)
        mesh += "3;" + i + ",0," + i + ";,";
    for (int i = 0; i < pad; ++i)
        mesh += i + 1 == pad ? "3;0,1,2;;" : "3;0,1,2;,";
    Mesh* m = LoadXBytes(XText(mesh + "}"), "long.x", nullptr);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->no_surfs, 1);
    const Surface* s = m->surf_list[0];
    ASSERT_EQ(s->no_verts, static_cast<int>(numbers.size()) + 2 * pad);
    for (size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE(numbers[i]);
        // Spaces play no part in a mesh's numbers.
        std::string n = numbers[i];
        n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
        const float want = static_cast<float>(std::strtod(n.c_str(), nullptr));
        const int v = pad + static_cast<int>(i);
        EXPECT_EQ(s->VertexX(v), want);
        EXPECT_EQ(s->VertexY(v), want);
        EXPECT_EQ(s->VertexZ(v), want);
    }
    int t = pad;
    for (const std::string& i : indexes) {
        SCOPED_TRACE(i);
        const long read = std::strtol(i.c_str(), nullptr, 10);
        const int wrapped = static_cast<int>(std::clamp<long>(read, INT_MIN, INT_MAX)) & 0xffff;
        if (wrapped >= s->no_verts) continue;
        ASSERT_LT(t, s->no_tris);
        EXPECT_EQ(s->TriangleVertex(t, 0), wrapped);
        ++t;
    }
    EXPECT_EQ(s->no_tris, t + pad);
}

TEST_F(ReaderXTest, LongListsEndWhereTheirCountsAndSeparatorsSay) {
    // Long lists that plainly hold the numbers their counts give are read without being measured first; every
    // list must still end at its count or its first ";;", whichever comes first, and a list without ";;" at the
    // end of its block. Entry i of each list is i + 0.5 (then -i and 0.25 for a vertex, 0.25 for a uv).
    auto entries = [](int n, int width, const std::string& end, const std::string& odd = "") {
        std::string list;
        for (int i = 0; i < n; ++i) {
            list += (i == n / 2 && !odd.empty() ? odd : std::to_string(i) + ".5") + ";";
            if (width == 3) list += "-" + std::to_string(i) + ";0.25;";
            if (width == 2) list += "0.25;";
            list += i + 1 < n ? "," : end;
        }
        return list;
    };
    struct Case {
        std::string vertices;              // the count and its list, up to and with its ";;"
        std::string normals;               // the MeshNormals block's data
        std::string uvs;                   // the MeshTextureCoords block's data
        int verts, normal_count, uv_count; // as read
    };
    const Case cases[] = {
        {"60;" + entries(60, 3, ";"), "60;" + entries(60, 3, ";"), "60;" + entries(60, 2, ";"), 60, 60, 60},
        // Counts past their lists, and lists past their counts.
        {"70;" + entries(60, 3, ";"), "70;" + entries(60, 3, ";"), "61;" + entries(60, 2, ";"), 60, 60, 60},
        {"50;" + entries(60, 3, ";"), "45;" + entries(60, 3, ";"), "40;" + entries(60, 2, ";"), 50, 45, 40},
        // Lists ended by their block without ";;", and a uv list whose last entry stops short.
        {"60;" + entries(60, 3, ";"), "60;" + entries(60, 3, ""), "60;" + entries(60, 2, "").substr(0, 500), 60, 60,
         46},
        // A number of another form in the middle of each list.
        {"60;" + entries(60, 3, ";", "00000000000000000030"), "60;" + entries(60, 3, ";", "+.5e2"),
         "60;" + entries(60, 2, ";", "4 0"), 60, 60, 60},
        // A ";;" in the middle of each list ends it there.
        {"60;" + entries(30, 3, ";") + entries(30, 3, ";"), "60;" + entries(20, 3, ";") + entries(40, 3, ";"),
         "60;" + entries(10, 2, ";") + entries(50, 2, ";"), 30, 20, 10},
        // Empty lists, and counts no list holds.
        {"0;;", "0;" + entries(60, 3, ";"), "-3;" + entries(60, 2, ";"), 0, 0, 0},
        {"2;" + entries(1, 3, ";"), "60;;", "60;", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        const std::string mesh =
            "Mesh m {" + c.vertices + "1;3;0,1,2;;MeshNormals {" + c.normals + "}MeshTextureCoords {" + c.uvs + "}}";
        Mesh* m = LoadXBytes(XText(mesh), "lists.x", nullptr);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ModelFault(m), "");
        ASSERT_EQ(m->no_surfs, 1);
        const Surface* s = m->surf_list[0];
        ASSERT_EQ(s->no_verts, c.verts);
        for (int i = 0; i < s->no_verts; ++i) {
            SCOPED_TRACE(i);
            const float odd =
                i == 30 && c.vertices.find("00000000000000000030") != std::string::npos ? 30.0f : i + 0.5f;
            EXPECT_EQ(s->VertexX(i), odd);
            EXPECT_EQ(s->VertexY(i), static_cast<float>(-i));
            EXPECT_EQ(s->VertexZ(i), 0.25f);
            const float normal = i == 30 && c.normals.find("+.5e2") != std::string::npos ? 50.0f : i + 0.5f;
            EXPECT_EQ(s->VertexNX(i), i < c.normal_count ? normal : 0.0f);
            const float uv = i == 30 && c.uvs.find("4 0") != std::string::npos ? 4.0f : i + 0.5f;
            EXPECT_EQ(s->VertexU(i), i < c.uv_count ? uv : 0.0f);
            EXPECT_EQ(s->VertexV(i), i < c.uv_count ? 0.25f : 0.0f);
        }
    }
    // Lists one entry short of their counts, each followed by more numbers near its block's end and moved by
    // leading spaces, so that the reading stops to find the list's end at every place: the entries read are
    // those listed.
    std::string more;
    for (int i = 0; i < 6; ++i)
        more += "7.5;8.5;";
    for (int pad = 0; pad < 64; ++pad) {
        SCOPED_TRACE(pad);
        const int n = 50;
        const std::string mesh = "Mesh m {70;" + entries(70, 3, ";") + "1;3;0,1,2;;MeshTextureCoords {51;" +
                                 std::string(pad, ' ') + entries(n, 2, ";") + more + "}}";
        Mesh* m = LoadXBytes(XText(mesh), "lists.x", nullptr);
        ASSERT_NE(m, nullptr);
        const Surface* s = m->surf_list[0];
        ASSERT_EQ(s->no_verts, 70);
        for (int i = 0; i < 70; ++i) {
            EXPECT_EQ(s->VertexU(i), i < n ? i + 0.5f : 0.0f) << i;
            EXPECT_EQ(s->VertexV(i), i < n ? 0.25f : 0.0f) << i;
        }
    }
}

TEST_F(ReaderXTest, FaceListsEndWhereTheirCountsAndSeparatorsSay) {
    // Face lists that plainly hold the faces their counts give are read without being measured first; each must
    // still end at its count or its first ";;", whichever comes first, and a list without ";;" at the end of its
    // block. Face i is (i, i * 7 + 1, i * 13 + 2) modulo the 60 vertices.
    std::string vertices = "60;";
    for (int i = 0; i < 60; ++i)
        vertices += std::to_string(i) + ".5;0;0;" + (i + 1 < 60 ? "," : ";");
    auto face = [](int i) { return std::vector<int>{i % 60, (i * 7 + 1) % 60, (i * 13 + 2) % 60}; };
    auto faces = [&](int from, int n, const std::string& end, const std::string& odd = "") {
        std::string list;
        for (int i = from; i < from + n; ++i) {
            const std::vector<int> f = face(i);
            list += i == from + n / 2 && !odd.empty()
                        ? odd
                        : "3;" + std::to_string(f[0]) + "," + std::to_string(f[1]) + "," + std::to_string(f[2]) + ";";
            list += i + 1 < from + n ? "," : end;
        }
        return list;
    };
    struct Case {
        std::string list; // the count and its faces
        int read;         // faces read
    };
    const std::string odd = "3; 20 ,021,000000022;"; // face 20 with spaces, and indexes led by zeros
    const Case cases[] = {
        {"40;" + faces(0, 40, ";"), 40},
        {"50;" + faces(0, 40, ";"), 40},
        {"30;" + faces(0, 40, ";"), 30},
        {"40;" + faces(0, 40, ""), 40},
        {"40;" + faces(0, 40, ";", odd), 40},
        {"40;" + faces(0, 20, ";") + faces(20, 20, ";"), 20},
        {"40;" + faces(0, 20, ",") + ";" + faces(20, 20, ";"), 20},
        {"40;" + faces(0, 20, ",") + "," + faces(20, 20, ";"), 40},
        {"40;;" + faces(0, 40, ";"), 0},
        {"0;" + faces(0, 40, ";"), 0},
        {"-4;" + faces(0, 40, ";"), 0},
        {"400000;" + faces(0, 40, ";"), 40},
    };
    auto check = [&](const std::string& list, int read) {
        Mesh* m =
            LoadXBytes(XText("Mesh m {" + vertices + list + "MeshNormals {1;0;1;0;;1;3;0,0,0;;}}"), "f.x", nullptr);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ModelFault(m), "");
        ASSERT_EQ(m->no_surfs, 1);
        const Surface* s = m->surf_list[0];
        ASSERT_EQ(s->no_tris, read);
        for (int t = 0; t < read; ++t) {
            const std::vector<int> f = face(t);
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(s->TriangleVertex(t, k), f[k]) << t << " " << k;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        check(c.list, c.read);
    }
    // Lists near their block's end, moved by leading spaces so that the reading stops to find the list's end at
    // every place: one face short of its count, holding it, and holding more.
    for (int pad = 0; pad < 64; ++pad) {
        SCOPED_TRACE(pad);
        for (const int count : {9, 8, 7})
            check(std::to_string(count) + ";" + std::string(pad, ' ') + faces(0, 8, ";"), std::min(count, 8));
    }
}

TEST_F(ReaderXTest, CleaningTheTextMatchesItsPlainDefinition) {
    // Control codes deleted, then spaces around braces removed by repeated replacing, as the format describes it;
    // texts of many lengths and mixes, so every chunk boundary is crossed, cleaned in place and into a copy; every
    // other text has few braces, so long runs without them are cleaned too.
    auto plain = [](std::string s) {
        s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }), s.end());
        for (const char* pair : {" {", "{ ", " }", "} "})
            for (size_t at; (at = s.find(pair)) != std::string::npos;)
                s.erase(at + (pair[0] == ' ' ? 0 : 1), 1);
        return s;
    };
    const std::string pieces[] = {" ",    "  ", "\t",       "\r\n", "{", "}",
                                  "1.5;", "ab", "\x80\xff", " \n ", ",", std::string(1, '\0')};
    unsigned seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const bool long_runs = round % 2;
        const int n = static_cast<int>(next() % (long_runs ? 400 : 120));
        for (int i = 0; i < n; ++i) {
            const std::string& piece = pieces[next() % std::size(pieces)];
            text += long_runs && (piece == "{" || piece == "}") && next() % 16 ? "1.5;" : piece;
        }
        SCOPED_TRACE(round);
        const std::string want = plain(text);
        EXPECT_EQ(PreprocessXText(text), want);
        std::string in_place = text;
        in_place.resize(PreprocessXTextInPlace(in_place.data(), in_place.size()));
        EXPECT_EQ(in_place, want);
        // The same model read from memory and from a file (whose read buffer is cleaned in place).
        const std::string file = XText(text + XTriangle());
        Mesh* a = LoadXBytes(file, "a.x", nullptr);
        Mesh* b = Load(file);
        ASSERT_TRUE(a && b);
        ExpectSameGeometry(a, b);
        a->FreeEntity();
        b->FreeEntity();
    }
}

TEST_F(ReaderXTest, SpacesInAMeshReadAsIfTakenOut) {
    // Spaces leading numbers are skipped where they stand; anywhere else the numbers are read as if they were gone.
    const std::string cases[] = {
        "Mesh {3; 0.5; -1; 2;,  1; 0; +.25;, 0; 1; 0;; 2; 3; 0, 1, 2;,  3; 2, 1, 0;;}",
        "Mesh {3; 1.0,  2.5; 0;0;, 1;0;0;, 0;1;0;; 1; 3;0,  1,2;;}",
        "Mesh {3; 1 .5; - 1; 1 2;, 1;0;0;, 0;1;0;; 1; 3;0,1 ,2;;}",
        "Mesh {3; 0 ;0;0;, 1;0 ,0;, 0;1;0; ; 1; 3;0,1,2; ,3;2,1,0;;}",
        "Mesh {3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2; , 3 ;1,2,0;;}",
        "Mesh { 3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;  }",
    };
    for (const std::string& body : cases) {
        SCOPED_TRACE(body);
        std::string packed = body;
        packed.erase(std::remove(packed.begin(), packed.end(), ' '), packed.end());
        Mesh* m = LoadXBytes(XText(body), "spaced.x", nullptr);
        Mesh* want = LoadXBytes(XText(packed), "packed.x", nullptr);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(want, nullptr);
        ExpectSameGeometry(m, want);
        EXPECT_EQ(ModelFault(m), "");
        m->FreeEntity();
        want->FreeEntity();
    }
}

TEST_F(ReaderXTest, AFaceListTakesNoMoreRoomThanItsTriangles) {
    // The faces are read into room for the count's triangles: the last one, read far from the text's end or near
    // it, must not grow the array.
    std::string vertices, faces;
    for (int i = 0; i < 60; ++i)
        vertices += std::to_string(i) + ".0;0.0;0.0;" + (i == 59 ? ";" : ",");
    for (int i = 0; i < 58; ++i)
        faces += "3;" + std::to_string(i) + "," + std::to_string(i + 1) + "," + std::to_string(i + 2) + ";" +
                 (i == 57 ? ";" : ",");
    for (const std::string& after : {std::string(), " MeshTextureCoords { 1; 0.0;0.0;; }" + std::string(200, ' ')}) {
        Mesh* m = LoadXBytes(XText("Mesh {60;" + vertices + "58;" + faces + after + "}"), "faces.x", nullptr);
        ASSERT_EQ(m->no_surfs, 1);
        const Surface* s = m->surf_list[0];
        EXPECT_EQ(s->no_tris, 58);
        EXPECT_EQ(s->tris.capacity(), s->tris.size());
        m->FreeEntity();
    }
}

TEST_F(ReaderXTest, ASpaceAnywhereInALongMeshReadsAsIfTakenOut) {
    // Long lists are read a window at a time, each window vouching for the spaces it holds; one space that does more
    // than lead a number, wherever it stands, must still give the numbers of the text without it.
    std::string vertices, faces;
    for (int i = 0; i < 90; ++i)
        vertices += ",  " + std::to_string(i) + ".000000;0.5" + std::to_string(i % 10) + "0000;-" +
                    std::to_string(i % 7) + ".000000;";
    for (int i = 0; i < 88; ++i)
        faces += ",  3;" + std::to_string(i) + "," + std::to_string(i + 1) + "," + std::to_string(i + 2) + ";";
    const std::string content = "90;" + vertices.substr(1) + ";  88;" + faces.substr(1) + ";  ";
    std::vector<std::string> texts;
    for (size_t at = 0; at <= content.size(); at += 7)
        for (const char* space : {" ", "1 "})
            texts.push_back(content.substr(0, at) + space + content.substr(at));
    // A face's index count that is only a space: without it, the list ends there.
    for (size_t at = content.find(",  3;"); at != std::string::npos; at = content.find(",  3;", at + 200))
        texts.push_back(content.substr(0, at) + " ;" + content.substr(at + 5));
    for (const std::string& spaced : texts) {
        std::string packed = spaced;
        packed.erase(std::remove(packed.begin(), packed.end(), ' '), packed.end());
        SCOPED_TRACE(spaced);
        Mesh* m = LoadXBytes(XText("Mesh {" + spaced + "}"), "spaced.x", nullptr);
        Mesh* want = LoadXBytes(XText("Mesh {" + packed + "}"), "packed.x", nullptr);
        ExpectSameGeometry(m, want);
        m->FreeEntity();
        want->FreeEntity();
    }
}

TEST_F(ReaderXTest, TextScansMatchPlainLoops) {
    unsigned seed = 777;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int n = static_cast<int>(next() % 100);
        for (int i = 0; i < n; ++i)
            text += "; ,x"[next() % 4];
        SCOPED_TRACE(text);
        const size_t from = text.empty() ? 0 : next() % (text.size() + 2);
        const size_t pair = text.find(";;", from);
        const size_t want = pair == std::string::npos ? text.size() : pair;
        EXPECT_EQ(XFindPair(text, from, ';'), want);
        size_t count = 0;
        EXPECT_EQ(XFindPairCounting(text, from, ';', count), want);
        EXPECT_EQ(count,
                  from < want ? static_cast<size_t>(std::count(text.begin() + from, text.begin() + want, ';')) : 0);
        EXPECT_EQ(XCount(text, ','), static_cast<size_t>(std::count(text.begin(), text.end(), ',')));
        std::string without = text;
        without.erase(std::remove(without.begin(), without.end(), ' '), without.end());
        std::string out(text.size(), '\0');
        out.resize(XCopyWithout(text, ' ', out.data()));
        EXPECT_EQ(out, without);
        // Spaces leading numbers: each follows a separator or space and comes before a number's first byte.
        std::string numbers;
        for (int i = 0; i < n; ++i)
            numbers += "; ,x1.-"[next() % 7];
        bool lead = true;
        for (size_t i = 0; i < numbers.size(); ++i)
            if (numbers[i] == ' ')
                lead = lead && (i == 0 || std::string("; ,").find(numbers[i - 1]) != std::string::npos) &&
                       (i + 1 == numbers.size() || std::string(" 1.-").find(numbers[i + 1]) != std::string::npos);
        EXPECT_EQ(XSpacesOnlyLeadNumbers(numbers), lead) << numbers;
        // The same over a stretch, each space judged by its neighbours in the whole text.
        std::string mixed;
        for (int i = 0; i < n; ++i)
            mixed += round % 2 ? "; ,1.-"[next() % 6] : "; ,1.-+/*:09@[`{x"[next() % 17];
        const size_t first = next() % (mixed.size() + 2), to = first + next() % (mixed.size() + 2);
        bool stretch_lead = true;
        for (size_t i = first; i < std::min(to, mixed.size()); ++i)
            if (mixed[i] == ' ')
                stretch_lead =
                    stretch_lead && (i == 0 || std::string("; ,").find(mixed[i - 1]) != std::string::npos) &&
                    (i + 1 == mixed.size() || std::string(" 0123456789.-+").find(mixed[i + 1]) != std::string::npos);
        EXPECT_EQ(XSpacesLeadNumbersIn(mixed, first, to), stretch_lead) << mixed << " from " << first << " to " << to;
    }
}

TEST_F(ReaderXTest, CountsAboveWhatAListHoldsKeepNoRoomForTheirClaim) {
    // Each mesh claims a surface's worth of vertices, faces, normals and coordinates but holds one triangle: what
    // the reader keeps follows the text, not the counts, however many such meshes a file holds.
    std::string body;
    for (int i = 0; i < 20; ++i)
        body += "Mesh m {\n 65535;\n 0.0; 0.0; 0.0;,\n 1.0; 0.0; 0.0;,\n 0.0; 1.0; 0.0;;\n 65535;\n 3; 0, 1, 2;;\n"
                " MeshNormals { 65535; 0.0;0.0;1.0;, 0.0;0.0;1.0;, 0.0;0.0;1.0;; 65535; 3;0,1,2;; }\n"
                " MeshTextureCoords { 65535; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;; }\n}\n";
    Mesh* m = LoadXBytes(XText(body), "claims.x", nullptr);
    ASSERT_TRUE(m);
    ASSERT_FALSE(m->surf_list.empty());
    for (const Surface* s : m->surf_list) {
        EXPECT_LT(s->vert_coords.capacity(), 4096u);
        EXPECT_LT(s->vert_norm.capacity(), 4096u);
        EXPECT_LT(s->vert_tex_coords0.capacity(), 4096u);
        EXPECT_LT(s->tris.capacity(), 4096u);
    }
}

} // namespace
