#pragma once
// The switch between the engine's 3D GL state and the 2D drawing state, done every frame around the 2D
// layer. One saved state lies on the GL attribute, client-attribute and matrix stacks between an End2D and the
// next Begin2D; Begin2D pops it and End2D pushes the current one again.
#include "inc/TList.h"
#include "inc/TObject.h"
#include "platform/BuildVariant.h"

#include <memory>

class TEntity;
class TMesh;
class TSurface;
class TTexture;

/// Holder of the 2D/3D switch; it has no instances.
class TFlensk2D : public TObject {
public:
#if !GRELMOTH_EARLIER_REVISION
    /// Version 0 restores the saved 2D state; version 1 also sets clean 2D drawing over the whole window; any
    /// other version does nothing. Returns 0.
    static int Begin2D(int version);
    /// Versions 0 and 1 save the 2D state and bring back the engine's 3D state; any other does nothing.
    static int End2D(int version);
#else
    // The earlier revision had no version argument; these and the Ex forms do what version 1 does.
    static int Begin2D();
    static int End2D();
    static int Begin2DEx();
    static int End2DEx();
#endif

    /// Pushes the current state as the saved 2D state. A state already saved stays and the call is logged, so
    /// unpaired calls never grow the stacks. True when it pushed.
    static bool SaveState();
    /// Pops the saved 2D state; with none saved it logs and does nothing. True when it popped.
    static bool RestoreState();
    /// 1 while a saved 2D state lies on the stacks, else 0.
    static int SavedStates();
    /// Forgets the saved state without popping, and nothing is saved until DisplayOpened: a new GL context
    /// starts with empty stacks, and a failed one has none.
    static void ForgetSavedState();
    /// The display's GL context is current and set up: states may be saved on its stacks from now on.
    static void DisplayOpened();
};

/// The commands the game calls around its 2D drawing.
int Begin2D(int version = 1);
int End2D(int version = 1);

/// Module commands that forward to the API types; each returns 0.
/// TGlobal.CopyList: refreshes one of the global mirrored lists from the engine.
int CopyList(TList<TEntity>& list);
#if !GRELMOTH_EARLIER_REVISION
/// The texture's Mipmaps (the earlier revision's texture type has none).
int Mipmaps(const std::shared_ptr<TTexture>& tex);
#endif
/// Adds surf to the mesh's animation surfaces when anim_surf is not 0, else to its surfaces, on both sides.
int AddSurface(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TSurface>& surf, int anim_surf);
