/*
 * Sprites are meshes carrying one two-triangle quad that are turned to face a camera before they
 * are drawn. CreateSprite builds the quad and lists the sprite. Setters store angle, scale, handle
 * and modes, which FaceCamera later folds into mat_sp, the matrix the sprite is drawn with.
 * PlaceSprite picks by render mode whether the camera orients the sprite or a batch hook takes it,
 * and AppendTransformedQuad writes the finished quad's corners into a shared surface. Copies share
 * the quad surface, so FreeEntity leaves it to any mesh that still lists it.
 */
#include "engine/geometry/Sprite.h"
#include "engine/core/Camera.h"
#include "engine/core/PrintMessage.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"

#include <algorithm>

namespace {

constexpr int FX_FULLBRIGHT = 1;
constexpr int FX_VERTEX_COLORS = 2;
constexpr int FX_VERTEX_ALPHA = 32;

/// True when some mesh other than self still lists surface.
bool HeldByAnotherMesh(const Surface* surface, const Entity* self) {
    // Scans every listed entity, so the cost grows with the scene.
    for (Entity* e : Entity::entity_list) {
        if (e == self) continue;
        const Mesh* m = dynamic_cast<const Mesh*>(e);
        if (!m) continue;
        if (std::find(m->surf_list.begin(), m->surf_list.end(), surface) != m->surf_list.end()) return true;
        if (std::find(m->anim_surf_list.begin(), m->anim_surf_list.end(), surface) != m->anim_surf_list.end())
            return true;
    }
    return false;
}

} // namespace

Sprite* Sprite::CreateSprite(Entity* parent) {
    Sprite* s = new Sprite();
    s->class_name = "Sprite";
    s->sprite_matrix = true;
    s->AddParent(parent);
    entity_list.push_back(s);
    s->UpdateMat(parent == nullptr);
    Surface* quad = s->CreateSurface(nullptr);
    // Corners span -1 to 1 in x and y, with v running top to bottom: (-1,-1) takes (0,1) and
    // (-1,1) takes (0,0).
    quad->AddVertex(-1, -1, 0, 0, 1);
    quad->AddVertex(-1, 1, 0, 0, 0);
    quad->AddVertex(1, 1, 0, 1, 0);
    quad->AddVertex(1, -1, 0, 1, 1);
    quad->AddTriangle(0, 1, 2);
    quad->AddTriangle(0, 2, 3);
    s->EntityFX(FX_FULLBRIGHT, 0);
    return s;
}

Sprite* Sprite::LoadSprite(const std::string& tex_file, int tex_flag, Entity* parent) {
    Sprite* s = CreateSprite(parent);
    Texture* t = Texture::LoadTexture(tex_file, tex_flag, nullptr);
    s->EntityTexture(t, 0, 0);
    // Without tex_flag bit 2 or 4, the sprite gets blend 3.
    if (!(tex_flag & (2 | 4))) s->EntityBlend(3, 0);
    return s;
}

Entity* Sprite::CopyEntity(Entity* parent) {
    Sprite* s = new Sprite();
    s->sprite_matrix = true;
    s->CopyEntityPart(*this, parent);
    s->brush.CopyFrom(brush);
    s->no_surfs = no_surfs;
    // Copies draw the same quad, so texture coordinates or colours set on one show on all of them.
    s->surf_list = surf_list; // the same quad, not a duplicate
    s->mat_sp = mat_sp;
    s->reset_bounds = 1;
    s->angle = angle;
    s->scale_x = scale_x;
    s->scale_y = scale_y;
    s->handle_x = handle_x;
    s->handle_y = handle_y;
    s->view_mode = view_mode;
    s->render_mode = render_mode;
    return s;
}

void Sprite::FreeEntity() {
    // Copies share the quad: a surface another mesh still lists stays for it, and the last holder frees it.
    std::erase_if(surf_list, [this](Surface* surf) { return HeldByAnotherMesh(surf, this); });
    std::erase_if(anim_surf_list, [this](Surface* surf) { return HeldByAnotherMesh(surf, this); });
    no_surfs = static_cast<int>(surf_list.size());
    Mesh::FreeEntity();
}

void Sprite::RotateSprite(float a) {
    angle = a;
}

void Sprite::ScaleSprite(float x, float y) {
    scale_x = x;
    scale_y = y;
}

void Sprite::HandleSprite(float x, float y) {
    handle_x = x;
    handle_y = y;
}

void Sprite::SpriteViewMode(int mode) {
    view_mode = mode;
}
void Sprite::SpriteRenderMode(int mode) {
    render_mode = mode;
}

void Sprite::SpriteTexCoords(int cell_x, int cell_y, int cell_w, int cell_h, int tex_w, int tex_h, int uv_set) {
    Surface* quad = GetSurface(1);
    if (!quad || quad->no_verts < 4) {
        PrintMessage("SpriteTexCoords: the sprite has no quad");
        return;
    }
    // For example, cell_x 32, cell_w 32 and tex_w 128 give left 0.25 and right 0.5.
    float left = static_cast<float>(cell_x) / tex_w;
    float right = static_cast<float>(cell_x + cell_w) / tex_w;
    float top = static_cast<float>(cell_y) / tex_h;
    float bottom = static_cast<float>(cell_y + cell_h) / tex_h;
    // Vertices 0 and 3 are the quad's lower corners and take the bottom coordinate, matching
    // CreateSprite's layout.
    quad->VertexTexCoords(0, left, bottom, 0, uv_set);
    quad->VertexTexCoords(1, left, top, 0, uv_set);
    quad->VertexTexCoords(2, right, top, 0, uv_set);
    quad->VertexTexCoords(3, right, bottom, 0, uv_set);
}

void Sprite::SpriteVertexColor(int v, float r, float g, float b) {
    Surface* quad = GetSurface(1);
    if (!quad) {
        PrintMessage("SpriteVertexColor: the sprite has no quad");
        return;
    }
    // Alpha is always set to 1.
    quad->VertexColor(v, r, g, b, 1);
}

bool Sprite::PlaceSprite(Entity* mesh, Camera* camera) {
    Sprite* s = dynamic_cast<Sprite*>(mesh);
    if (!s) return false;
    // Returns true only when the batch hook takes the sprite; modes 1 and 2 are oriented here and
    // then drawn normally.
    switch (s->render_mode) {
    case 1:
    case 2:
        Camera::UpdateSprite(camera, s);
        return false;
    case 3:
        if (WorldHooks::batch_sprite) WorldHooks::batch_sprite(s, camera);
        return true;
    default:
        return false; // drawn with mat_sp as it stands
    }
}

// The camera's two sprite operations live here, beside what they work on.
void Camera::UpdateSprite(Camera* camera, Sprite* sprite) {
    if (camera && sprite) sprite->FaceCamera(*camera);
}

void Camera::AddTransformedSpriteToSurface(Sprite* sprite, Surface* surface) {
    if (sprite) sprite->AppendTransformedQuad(surface);
}

void Sprite::FaceCamera(const Entity& camera) {
    // The position is saved so that the orientation changes below keep it.
    const float px = mat.grid[3][0], py = mat.grid[3][1], pz = mat.grid[3][2];
    switch (view_mode) {
    case 1:
        // Mode 1 copies the camera's rotation rows and the last entry, then puts the sprite's own
        // position back.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                mat.grid[i][j] = camera.mat.grid[i][j];
        mat.grid[3][3] = camera.mat.grid[3][3];
        break;
    case 3:
    case 4:
        // Modes 3 and 4 follow the camera's yaw; mode 3 also follows its pitch.
        mat.LoadIdentity();
        mat.RotateYaw(camera.EntityYaw(true));
        if (view_mode == 3) mat.RotatePitch(camera.EntityPitch(true));
        break;
    default:
        break;
    }
    mat.grid[3][0] = px;
    mat.grid[3][1] = py;
    mat.grid[3][2] = pz;

    // mat stays unscaled and unrotated by the sprite's settings; only mat_sp, the drawn matrix,
    // takes roll, scale and handle.
    mat_sp.Overwrite(mat);
    if (angle != 0) mat_sp.RotateRoll(angle);
    if (scale_x != 1 || scale_y != 1) {
        for (int j = 0; j < 3; ++j) {
            // Scales the x and y axes, so the quad's -1 to 1 corners span scale_x and scale_y
            // either way.
            mat_sp.grid[0][j] *= scale_x;
            mat_sp.grid[1][j] *= scale_y;
        }
    }
    if (handle_x != 0 || handle_y != 0) {
        for (int j = 0; j < 3; ++j)
            mat_sp.grid[3][j] -= handle_x * mat_sp.grid[0][j] + handle_y * mat_sp.grid[1][j];
    }
}

void Sprite::AppendTransformedQuad(Surface* surface) const {
    if (!surface) return;
    const float* t = mat_sp.grid[3];
    const float* x = mat_sp.grid[0];
    const float* y = mat_sp.grid[1];
    const float corner[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    // Index of the first new vertex, used by the triangles and the per-corner attributes.
    int first = surface->no_verts;
    for (const auto& c : corner) {
        float gx = t[0] + c[0] * x[0] + c[1] * y[0];
        float gy = t[1] + c[0] * x[1] + c[1] * y[1];
        float gz = t[2] + c[0] * x[2] + c[1] * y[2];
        // The surface takes API coordinates: z negated.
        if (surface->AddVertex(gx, gy, -gz) < 0) return;
    }
    surface->AddTriangle(first, first + 1, first + 2);
    surface->AddTriangle(first, first + 2, first + 3);

    const Surface* quad = GetSurface(1);
    bool from_quad = quad && quad->no_verts >= 4;
    for (int i = 0; i < 4; ++i) {
        if (from_quad) surface->VertexTexCoords(first + i, quad->VertexU(i), quad->VertexV(i));
        // With FX 2, colours come from the quad's vertices, and alpha comes from them too only
        // with FX 32; otherwise the brush colour times 255 and the brush alpha are used.
        if ((brush.fx & FX_VERTEX_COLORS) && from_quad) {
            float a = (brush.fx & FX_VERTEX_ALPHA) ? quad->VertexAlpha(i) : brush.alpha;
            surface->VertexColor(first + i, quad->VertexRed(i), quad->VertexGreen(i), quad->VertexBlue(i), a);
        } else {
            surface->VertexColor(first + i, brush.red * 255, brush.green * 255, brush.blue * 255, brush.alpha);
        }
    }
}
