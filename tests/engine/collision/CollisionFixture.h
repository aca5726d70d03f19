#pragma once
// A fixture for collision-pass and pick tests: entities as spheres, boxes and hand-made meshes, and the
// per-frame bookkeeping a camera's render walk would do.

#include "CollisionTestUtil.h"
#include "engine/collision/CollisionPair.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "support/EngineFixture.h"

#include <cstdio>

class CollisionPassTest : public EngineTest {
protected:
    /// What a camera's render walk does for the next pass: every entity starts its next move where it is.
    static void RecordFrame() {
        for (Entity* e : Entity::entity_list) {
            e->old_x = e->EntityX(true);
            e->old_y = e->EntityY(true);
            e->old_z = e->EntityZ(true);
            e->old_mat.Overwrite(e->mat);
        }
    }

    /// One frame: the moves already made, the collision pass, then the render walk's bookkeeping.
    static void Frame() {
        Global::UpdateCollisions();
        RecordFrame();
    }

    /// Moves e straight to height to_y (local) and runs the pass, from a freshly recorded frame.
    static void Drop(Entity* e, float to_y) {
        RecordFrame();
        e->PositionEntity(e->EntityX(), to_y, e->EntityZ());
        Global::UpdateCollisions();
    }

    static Pivot* Ball(float x, float y, float z, float r, int type) {
        Pivot* p = Pivot::CreatePivot();
        p->PositionEntity(x, y, z);
        p->EntityRadius(r);
        p->EntityType(type);
        return p;
    }

    /// A box-shaped block, 4 wide and deep and 2 high, with its top at y = 1 (before any scale or turn).
    static Pivot* Block(int type) {
        Pivot* p = Pivot::CreatePivot();
        p->EntityBox(-2, -1, -2, 4, 2, 4);
        p->EntityType(type);
        return p;
    }

    /// Appends a surface holding the triangles (front faces as given) to mesh.
    static Surface* AddSurface(Mesh* mesh, const std::vector<Tri>& tris) {
        Surface* s = mesh->CreateSurface();
        for (const Tri& t : tris) {
            const int a = s->AddVertex(t[0].x, t[0].y, t[0].z);
            const int b = s->AddVertex(t[1].x, t[1].y, t[1].z);
            const int c = s->AddVertex(t[2].x, t[2].y, t[2].z);
            s->AddTriangle(a, b, c);
        }
        return s;
    }

    static Mesh* MeshOf(const std::vector<Tri>& tris, int type, Entity* parent = nullptr) {
        Mesh* m = Mesh::CreateMesh(parent);
        AddSurface(m, tris);
        m->EntityType(type);
        return m;
    }

    /// The numbers of a text file of collision data, in order; none when it cannot be read.
    static std::vector<float> ReadNumbers(const char* path) {
        std::vector<float> numbers;
        if (FILE* f = std::fopen(path, "r")) {
            float v;
            while (std::fscanf(f, "%f", &v) == 1)
                numbers.push_back(v);
            std::fclose(f);
        }
        return numbers;
    }

    /// A terrain of the given size whose stored heights are listed x by x, z by z (ModifyTerrain's order).
    static Terrain* TerrainOf(int size, const std::vector<float>& heights) {
        Terrain* t = Terrain::CreateTerrain(size);
        for (int x = 0; x <= size; ++x)
            for (int z = 0; z <= size; ++z)
                t->ModifyTerrain(x, z, heights[size_t(x) * (size + 1) + z]);
        return t;
    }

    static std::vector<Tri> Quad(const Vector& a, const Vector& b, const Vector& c, const Vector& d) {
        std::vector<Tri> tris;
        AddQuad(tris, a, b, c, d);
        return tris;
    }
};
