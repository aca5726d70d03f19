#pragma once
#include <list>

class Entity;
class Mesh;

/// A mask built from meshes drawn into the stencil buffer only, each counting up or down. Using it clears
/// colour and depth where the count meets the chosen test and leaves the test on, so later drawing stays
/// inside the same region until the stencil is switched off.
class Stencil {
public:
    /// The mask meshes in the order added; not owned.
    std::list<Mesh*> meshes;
    /// One stencil mode per mesh, same order.
    std::list<int> modes;
    float cls_r = 0, cls_g = 0, cls_b = 0;
    unsigned char cls_color = 1;
    unsigned char cls_zbuffer = 1;
    float alpha = 1.0f;
    /// Reference count of the test, counted from stencil_mid.
    int stencil_ref = 1;
    /// 0 not equal, 1 equal, 2 less or equal, 3 greater or equal; other values leave the test at "always".
    int stencil_func = 1;

    /// The base value of the counts, shared by every stencil.
    static int stencil_mid;

    static Stencil* CreateStencil();
    /// Releases the stencil and its lists; the meshes stay.
    static void FreeStencil(Stencil* stencil);
    /// Takes mesh out of the scene walk and adds it to the mask with mode.
    static void StencilMesh(Stencil* stencil, Mesh* mesh, int mode = 1);
    void StencilClsColor(float red, float green, float blue);
    void StencilClsMode(int color, int zbuffer);
    void StencilAlpha(float alpha);
    void StencilMode(int ref, int func);
    /// Null switches the stencil test off; a stencil draws its mask, clears the region and keeps the test on.
    static void UseStencil(Stencil* stencil);

    /// An entity is being freed: no stencil keeps it as a mask mesh or as a mask mesh's parent.
    static void ForgetEntity(Entity* entity);
    /// Frees every stencil (scene teardown).
    static void ClearStencils();

private:
    /// Every live stencil, so that a freed mesh can be taken out of their masks.
    static std::list<Stencil*> live;
};
