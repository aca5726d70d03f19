// The game's B3D models: two weapon view models, the animated test figure and clock, and the sky box.
#include "tools/datagen/DataSet.h"
#include "tools/writers/ModelWriters.h"

#include <array>
#include <cmath>
#include <utility>

namespace datagen {

namespace {

constexpr float kPi = 3.14159265358979f;

using Vec = std::array<float, 3>;

/// Vertices and triangles of one B3D mesh, with the bone each vertex follows (-1: none).
struct MeshBuilder {
    std::vector<B3DWriter::Vertex> verts;
    std::vector<int> corners;
    std::vector<int> bone_of;

    /// A quad wound so that its front faces along normal (the engine's front: edge cross product outward).
    void Quad(std::array<Vec, 4> c, const Vec& normal, const std::array<float, 4>& rgba, int bone,
              const std::array<float, 8>& uv = {0, 1, 1, 1, 1, 0, 0, 0}) {
        const Vec e1 = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
        const Vec e2 = {c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
        const Vec n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const bool flip = n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2] < 0;
        const int first = static_cast<int>(verts.size());
        for (int k = 0; k < 4; ++k) {
            B3DWriter::Vertex v;
            v.x = c[k][0];
            v.y = c[k][1];
            v.z = c[k][2];
            v.nx = normal[0];
            v.ny = normal[1];
            v.nz = normal[2];
            v.r = rgba[0];
            v.g = rgba[1];
            v.b = rgba[2];
            v.a = rgba[3];
            v.uv = {uv[2 * k], uv[2 * k + 1]};
            verts.push_back(v);
            bone_of.push_back(bone);
        }
        if (flip)
            corners.insert(corners.end(), {first, first + 3, first + 2, first, first + 2, first + 1});
        else
            corners.insert(corners.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }

    /// A box round centre c with half sizes h, faces outward (or inward when inward is set).
    void Box(const Vec& c, const Vec& h, const std::array<float, 4>& rgba, int bone = -1, bool inward = false) {
        const float s = inward ? -1.0f : 1.0f;
        const float x0 = c[0] - h[0], x1 = c[0] + h[0], y0 = c[1] - h[1], y1 = c[1] + h[1], z0 = c[2] - h[2],
                    z1 = c[2] + h[2];
        // Each side's corners run from the lower left as seen from outside, so uvs stand upright there.
        Quad({{{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}}, {0, 0, -s}, rgba, bone);
        Quad({{{x1, y0, z1}, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}}}, {0, 0, s}, rgba, bone);
        Quad({{{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}}, {s, 0, 0}, rgba, bone);
        Quad({{{x0, y0, z1}, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}}}, {-s, 0, 0}, rgba, bone);
        Quad({{{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}}, {0, s, 0}, rgba, bone);
        Quad({{{x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}}}, {0, -s, 0}, rgba, bone);
    }

    /// Vertex numbers and weight 1 of every vertex that follows bone.
    std::vector<std::pair<int, float>> Weights(int bone) const {
        std::vector<std::pair<int, float>> w;
        for (size_t i = 0; i < bone_of.size(); ++i)
            if (bone_of[i] == bone) w.emplace_back(static_cast<int>(i), 1.0f);
        return w;
    }

    /// The MESH chunk: vertices with normals, colours and one uv set, all triangles with brush 0.
    void Write(B3DWriter& w) const {
        w.Mesh(0);
        w.Vrts(3, 1, 2, verts);
        w.Tris(0, corners);
        w.End();
    }
};

/// A brush that shows vertex colours (fx 2), with no texture.
void VertexColourBrush(B3DWriter& w, const std::string& name, int fx = 2) {
    B3DWriter::Brus b;
    b.name = name;
    b.fx = fx;
    w.Brushes({b});
}

/// A key at frame with a position and a turn of angle degrees about axis.
B3DWriter::Key TurnKey(int frame, const Vec& pos, const Vec& axis, float degrees) {
    B3DWriter::Key k;
    k.frame = frame;
    k.p[0] = pos[0];
    k.p[1] = pos[1];
    k.p[2] = pos[2];
    const float half = degrees * kPi / 360.0f;
    k.q[0] = std::cos(half);
    k.q[1] = axis[0] * std::sin(half);
    k.q[2] = axis[1] * std::sin(half);
    k.q[3] = axis[2] * std::sin(half);
    return k;
}

/// A weapon view model: the model's anchor sits at the camera, so its vertices lie ahead, right and below.
std::string Weapon(bool shotgun) {
    MeshBuilder m;
    const std::array<float, 4> metal{0.35f, 0.37f, 0.4f, 1}, dark{0.15f, 0.15f, 0.17f, 1}, wood{0.5f, 0.3f, 0.15f, 1};
    if (!shotgun) {
        m.Box({1.5f, -1.25f, 4.0f}, {0.22f, 0.22f, 1.0f}, metal);  // slide
        m.Box({1.5f, -1.75f, 3.35f}, {0.18f, 0.45f, 0.25f}, dark); // grip
        m.Box({1.5f, -1.5f, 3.85f}, {0.05f, 0.12f, 0.2f}, dark);   // trigger guard
        m.Box({1.5f, -1.0f, 4.9f}, {0.04f, 0.05f, 0.05f}, dark);   // front sight
    } else {
        m.Box({1.4f, -1.25f, 4.6f}, {0.12f, 0.12f, 2.0f}, metal); // barrel
        m.Box({1.4f, -1.5f, 4.9f}, {0.18f, 0.13f, 0.6f}, wood);   // pump
        m.Box({1.4f, -1.4f, 2.9f}, {0.22f, 0.25f, 0.45f}, dark);  // receiver
        m.Box({1.4f, -1.65f, 2.0f}, {0.2f, 0.3f, 0.6f}, wood);    // stock
    }
    B3DWriter w;
    w.Header();
    VertexColourBrush(w, shotgun ? "shotgun" : "pistol");
    w.Node(shotgun ? "shotgun" : "pistol");
    m.Write(w);
    w.EndAll();
    return w.bytes;
}

/// The test figure: 16 units tall round its origin, a walk cycle over frames 2 to 41 (42 wraps to 2), on a pelvis
/// with two legs and two arms.
std::string Figure() {
    enum { kPelvis, kLegL, kLegR, kArmL, kArmR };
    MeshBuilder m;
    const std::array<float, 4> suit{0.85f, 0.85f, 0.8f, 1}, skin{0.9f, 0.7f, 0.55f, 1}, trousers{0.2f, 0.25f, 0.4f, 1},
        visor{0.2f, 0.6f, 0.7f, 1};
    m.Box({0, 2.75f, 0}, {2.0f, 2.75f, 1.2f}, suit, kPelvis);
    m.Box({0, 6.9f, 0}, {1.1f, 1.1f, 1.1f}, skin, kPelvis);
    m.Box({0, 7.1f, -1.15f}, {0.8f, 0.3f, 0.1f}, visor, kPelvis);
    m.Box({-1.1f, -4.0f, 0}, {0.8f, 4.0f, 0.8f}, trousers, kLegL);
    m.Box({1.1f, -4.0f, 0}, {0.8f, 4.0f, 0.8f}, trousers, kLegR);
    m.Box({-2.75f, 3.0f, 0}, {0.6f, 2.5f, 0.6f}, suit, kArmL);
    m.Box({2.75f, 3.0f, 0}, {0.6f, 2.5f, 0.6f}, suit, kArmR);

    constexpr int kFrames = 42;
    auto swing = [](int frame) {
        if (frame < 2) return 0.0f;
        return std::sin(2 * kPi * static_cast<float>(frame - 2) / 40.0f);
    };
    struct Joint {
        const char* name;
        Vec at;        ///< relative to the pelvis (the pelvis: to the mesh)
        float degrees; ///< swing at the peak
    };
    const Joint legs_arms[4] = {{"leg_l", {-1.1f, 0, 0}, 30},
                                {"leg_r", {1.1f, 0, 0}, -30},
                                {"arm_l", {-2.75f, 5.5f, 0}, -25},
                                {"arm_r", {2.75f, 5.5f, 0}, 25}};

    B3DWriter w;
    w.Header();
    VertexColourBrush(w, "figure");
    w.Node("sci");
    m.Write(w);
    w.Anim(kFrames, 0, 30);
    w.Node("pelvis");
    w.Bone(m.Weights(kPelvis));
    std::vector<B3DWriter::Key> keys;
    for (int f = 0; f <= kFrames; ++f)
        keys.push_back(TurnKey(f, {0, 0.3f * std::abs(swing(f)), 0}, {0, 1, 0}, 6 * swing(f)));
    w.Keys(5, keys);
    for (int j = 0; j < 4; ++j) {
        const Joint& joint = legs_arms[j];
        w.Node(joint.name, joint.at[0], joint.at[1], joint.at[2]);
        w.Bone(m.Weights(kLegL + j));
        keys.clear();
        for (int f = 0; f <= kFrames; ++f)
            keys.push_back(TurnKey(f, joint.at, {1, 0, 0}, joint.degrees * swing(f)));
        w.Keys(5, keys);
        w.End();
    }
    w.End(); // pelvis
    w.EndAll();
    return w.bytes;
}

/// The clock: a face with twelve marks, and a hand on a bone that turns once from frame 1 to frame 61.
std::string Clock() {
    enum { kHand };
    MeshBuilder m;
    const Vec centre{0, 4, 0};
    const std::array<float, 4> face{0.95f, 0.93f, 0.85f, 1}, rim{0.55f, 0.35f, 0.2f, 1}, mark{0.15f, 0.15f, 0.15f, 1},
        hand{0.8f, 0.1f, 0.1f, 1};
    m.Box({centre[0], centre[1], 0.15f}, {3.0f, 3.0f, 0.15f}, face);
    m.Box({centre[0], centre[1] + 3.1f, 0.15f}, {3.2f, 0.2f, 0.3f}, rim);
    m.Box({centre[0], centre[1] - 3.1f, 0.15f}, {3.2f, 0.2f, 0.3f}, rim);
    m.Box({centre[0] - 3.1f, centre[1], 0.15f}, {0.2f, 3.0f, 0.3f}, rim);
    m.Box({centre[0] + 3.1f, centre[1], 0.15f}, {0.2f, 3.0f, 0.3f}, rim);
    for (int i = 0; i < 12; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 12.0f;
        m.Box({centre[0] + 2.5f * std::sin(a), centre[1] + 2.5f * std::cos(a), -0.05f}, {0.12f, 0.12f, 0.05f}, mark);
    }
    // The hand points up from the centre in the rest pose, just in front of the face.
    m.Box({centre[0], centre[1] + 1.1f, -0.2f}, {0.1f, 1.2f, 0.05f}, hand, kHand);

    constexpr int kFrames = 61;
    B3DWriter w;
    w.Header();
    VertexColourBrush(w, "clock");
    w.Node("clock");
    m.Write(w);
    w.Anim(kFrames, 0, 30);
    w.Node("hand", centre[0], centre[1], centre[2]);
    w.Bone(m.Weights(kHand));
    std::vector<B3DWriter::Key> keys;
    for (int f = 0; f <= kFrames; ++f) {
        const float turn = f < 1 ? 0.0f : 360.0f * static_cast<float>(f - 1) / 60.0f; // clockwise, seen from the front
        keys.push_back(TurnKey(f, centre, {0, 0, 1}, turn));
    }
    w.Keys(5, keys);
    w.EndAll();
    return w.bytes;
}

/// The sky box: a cube of half size 10 seen from inside, each side showing the whole sky picture upright.
std::string Skybox() {
    MeshBuilder m;
    m.Box({0, 0, 0}, {10, 10, 10}, {1, 1, 1, 1}, -1, true);
    B3DWriter w;
    w.Header();
    VertexColourBrush(w, "sky", 1);
    w.Node("skybox");
    m.Write(w);
    w.EndAll();
    return w.bytes;
}

} // namespace

void WriteModels(Output& out) {
    out.Write("data/models/0.b3d", Weapon(false));
    out.Write("data/models/1.b3d", Weapon(true));
    out.Write("data/models/2.b3d", Figure());
    out.Write("data/models/clocktest.b3d", Clock());
    out.Write("data/models/skybox.b3d", Skybox());
}

} // namespace datagen
