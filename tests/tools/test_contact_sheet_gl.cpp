// The contact sheet: every generated picture and a render of every model on one PNG beside the data set, so a
// person can look the data over at a glance.
#include "GLFixture.h"

#include "engine/core/Animation.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Texture.h"
#include "engine/geometry/TextureImage.h"
#include "support/TempDir.h"
#include "tools/datagen/DataSet.h"
#include "tools/writers/PngWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kCell = 128, kGap = 4, kColumns = 8;
constexpr unsigned char kClear[3] = {40, 40, 48};

/// One picture of the sheet: kCell x kCell RGB, top row first.
using Cell = std::vector<unsigned char>;

/// The picture scaled to fit the cell (nearest texel), over a checkerboard that shows its alpha.
Cell PictureCell(const RgbaImage& image) {
    Cell cell(kCell * kCell * 3);
    const float scale = std::min(static_cast<float>(kCell) / image.width, static_cast<float>(kCell) / image.height);
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            const int check = ((x / 8) + (y / 8)) % 2 ? 90 : 150;
            unsigned char* out = &cell[(static_cast<size_t>(y) * kCell + x) * 3];
            const int sx = static_cast<int>(x / scale), sy = static_cast<int>(y / scale);
            if (sx >= image.width || sy >= image.height) {
                out[0] = out[1] = out[2] = kClear[0];
                continue;
            }
            const unsigned char* p = &image.pixels[(static_cast<size_t>(sy) * image.width + sx) * 4];
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<unsigned char>((p[c] * p[3] + check * (255 - p[3])) / 255);
        }
    return cell;
}

class ContactSheetGL : public GLTest {
protected:
    /// Renders the scene (already built) through a camera at eye looking at target into a cell; counts the
    /// pixels that are not the clear colour.
    Cell Render(float ex, float ey, float ez, float tx, float ty, float tz, int& covered) {
        Camera* cam = Camera::CreateCamera();
        cam->CameraViewport(0, 0, kCell, kCell);
        cam->CameraClsColor(kClear[0], kClear[1], kClear[2]);
        cam->CameraRange(0.1f, 4000);
        cam->PositionEntity(ex, ey, ez);
        Pivot* target = Pivot::CreatePivot();
        target->PositionEntity(tx, ty, tz);
        if (ex != tx || ey != ty || ez != tz) cam->PointEntity(target);
        cam->HideEntity();
        Texture* t = Texture::CreateTexture(kCell, kCell, 0);
        t->CameraToTex(cam);
        std::vector<unsigned char> rgba(kCell * kCell * 4);
        t->TexToBuffer(rgba.data());
        t->FreeTexture();
        cam->FreeEntity();
        target->FreeEntity();

        // Texture rows run bottom-up; the sheet's run top-down.
        Cell cell(kCell * kCell * 3);
        covered = 0;
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                const unsigned char* p = &rgba[(static_cast<size_t>(kCell - 1 - y) * kCell + x) * 4];
                unsigned char* out = &cell[(static_cast<size_t>(y) * kCell + x) * 3];
                std::copy(p, p + 3, out);
                if (std::abs(p[0] - kClear[0]) + std::abs(p[1] - kClear[1]) + std::abs(p[2] - kClear[2]) > 12)
                    ++covered;
            }
        return cell;
    }
};

TEST_F(ContactSheetGL, ShowsEveryPictureAndModel) {
    TempDir dir;
    datagen::GenerateAll(dir.path(), GRELMOTH_GLSL_DIR);
    std::vector<Cell> cells;

    // Every picture, in path order.
    std::vector<std::string> pictures;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        if (entry.path().extension() == ".png") pictures.push_back(entry.path().string());
    std::sort(pictures.begin(), pictures.end());
    EXPECT_EQ(pictures.size(), 17u);
    for (const std::string& path : pictures) {
        std::vector<unsigned char> bytes;
        std::string error;
        RgbaImage image;
        ASSERT_TRUE(ReadWholeFile(path, bytes, error)) << error;
        ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), image, error)) << path << ": " << error;
        cells.push_back(PictureCell(image));
    }

    // Every model, lit from above and in front, each alone in the scene.
    Global::AmbientLight(110, 110, 110);
    Light* sun = Light::CreateLight(1);
    sun->RotateEntity(-40, 30, 0);
    const struct {
        const char* file;
        float eye[3], target[3];
        float frame; ///< posed at this frame; negative for none
        const char* sky;
        float min_cover; ///< least share of the cell the model must cover
    } models[] = {
        // The weapon view models as the game shows them: from their anchor, the camera.
        {"data/models/0.b3d", {0, 0, 0}, {0, 0, 0}, -1, nullptr, 0.01f},
        {"data/models/1.b3d", {0, 0, 0}, {0, 0, 0}, -1, nullptr, 0.01f},
        {"data/models/2.b3d", {0, 2, -13}, {0, 0, 0}, 2, nullptr, 0.1f},
        {"data/models/2.b3d", {6, 2, -12}, {0, 0, 0}, 12, nullptr, 0.1f},
        {"data/models/clocktest.b3d", {0, 4, -7}, {0, 4, 0}, 16, nullptr, 0.2f},
        {"data/models/skybox.b3d", {0, 0, 0}, {0, 3, 10}, -1, "data/maps/skies/test.png", 0.99f},
        {"data/maps/test.3ds", {0, 300, 330}, {0, 0, -40}, -1, nullptr, 0.3f},
    };
    for (const auto& m : models) {
        SCOPED_TRACE(std::string(m.file) + " at frame " + std::to_string(m.frame));
        Entity* e = Mesh::LoadAnimMesh(dir / m.file);
        Mesh* mesh = dynamic_cast<Mesh*>(e);
        ASSERT_NE(mesh, nullptr);
        if (std::string(m.file).ends_with(".3ds")) {
            // The game's map transform: pitch -90 at the API reaches the engine as +90.
            mesh->RotateEntity(90, 0, 0);
            mesh->ScaleEntity(-16, 16, 16);
            mesh->FlipMesh();
        }
        if (m.frame >= 0) Animation::AnimateMesh(mesh, m.frame, 0, mesh->AnimLength());
        Texture* sky = nullptr;
        if (m.sky) {
            sky = Texture::LoadTexture(dir / m.sky, 3);
            ASSERT_NE(sky, nullptr);
            mesh->EntityTexture(sky);
            mesh->EntityFX(1);
        }
        int covered = 0;
        cells.push_back(Render(m.eye[0], m.eye[1], m.eye[2], m.target[0], m.target[1], m.target[2], covered));
        EXPECT_GE(covered, static_cast<int>(m.min_cover * kCell * kCell)) << "the model is not in view";
        mesh->FreeEntity();
        if (sky) sky->FreeTexture();
    }

    // The sheet: cells in rows, on a dark ground.
    const int rows = (static_cast<int>(cells.size()) + kColumns - 1) / kColumns;
    const int w = kColumns * (kCell + kGap) + kGap, h = rows * (kCell + kGap) + kGap;
    std::vector<unsigned char> sheet(static_cast<size_t>(w) * h * 3, 20);
    for (size_t i = 0; i < cells.size(); ++i) {
        const int ox = kGap + static_cast<int>(i % kColumns) * (kCell + kGap);
        const int oy = kGap + static_cast<int>(i / kColumns) * (kCell + kGap);
        for (int y = 0; y < kCell; ++y)
            std::copy_n(&cells[i][static_cast<size_t>(y) * kCell * 3], kCell * 3,
                        &sheet[(static_cast<size_t>(oy + y) * w + ox) * 3]);
    }
    const std::string png = writers::PngRGB(w, h, sheet);
    std::string out = GRELMOTH_BINARY_DIR;
    out += "/contact_sheet.png";
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(png.data(), static_cast<std::streamsize>(png.size()));
    EXPECT_TRUE(file.good()) << out;
}

} // namespace
