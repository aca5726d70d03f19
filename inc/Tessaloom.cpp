/*
 * Sets the API layer up once and can put it back: InitTessaloomModule is guarded by module_ready,
 * runs the member-id start-up, resets every type's statics and starts the mesh loader chain.
 * ResetTessaloomModule repeats the statics reset, resets the chain and clears the flag, so the
 * next Init runs in full again.
 */
#include "inc/Tessaloom.h"

#include "engine/api/ClassMemberIds.h"
#include "inc/TAction.h"
#include "inc/TAnimationKeys.h"
#include "inc/TBrush.h"
#include "inc/TCamera.h"
#include "inc/TEntity.h"
#include "inc/TGlobal.h"
#include "inc/TLight.h"
#include "inc/TMatrix.h"
#include "inc/TMeshLoader.h"
#include "inc/TOcTree.h"
#include "inc/TPick.h"
#include "inc/TPostFX.h"
#include "inc/TQuaternion.h"
#include "inc/TShader.h"
#include "inc/TShaderObject.h"
#include "inc/TShadowObject.h"
#include "inc/TStencil.h"
#include "inc/TSurface.h"
#include "inc/TTerrain.h"
#include "inc/TTexture.h"

namespace {

// Set before any start-up step runs, so a call made during those steps returns at once.
bool module_ready = false;

/// Every static of the API types back to its start value. Each type of the layer adds its own line.
void StartValues() {
    TGlobal::InitStatics();
    TEntity::InitStatics();
    TCamera::InitStatics();
    TLight::InitStatics();
    TPick::InitStatics();
    TAnimationKeys::InitStatics();
    TSurface::InitStatics();
    TBrush::InitStatics();
    TTexture::InitStatics();
    TShader::InitStatics();
    TShaderObject::InitStatics();
    TTerrain::InitStatics();
    TOcTree::InitStatics();
    TShadowObject::InitStatics();
    TStencil::InitStatics();
    TAction::InitStatics();
#if !GRELMOTH_EARLIER_REVISION
    TPostFX::InitStatics(); // the earlier revision had no post effects
#endif
    // The matrix and quaternion registries are emptied directly, not through an InitStatics of
    // their own.
    TMatrix::matrix_map.clear();
    TQuaternion::quaternion_map.clear();
}

} // namespace

int InitTessaloomModule() {
    if (module_ready) return 0;
    module_ready = true;
    ClassMemberIdsInit();
    StartValues();
    TMeshLoader::InitChain();
    return 0;
}

void ResetTessaloomModule() {
    StartValues();
    TMeshLoader::ResetChain();
    module_ready = false;
}
