#pragma once
// The object layer's off-screen tests start from a small display, the module set-up with the engine's globals
// bound, and the image loader registered, with no texture filter left (the graphics set-up's filters would add
// their flags to the tests' file names). TearDown leaves everything as SetUp found it.
#include "engine/core/Global.h"
#include "inc/TGlobal.h"
#include "inc/Tessaloom.h"
#include "inc/functions/TextureCommands.h"
#include "stbimageloader/StbImageLoader.h"
#include "support/EngineFixture.h"

class IncGLTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Global::width = 64;
        Global::height = 48;
        Global::Graphics3D();
        ResetTessaloomModule();
        InitTessaloomModule();
        TGlobal::InitGlobals();
        InitStbImageLoaderModule();
        ClearTextureFilters();
    }
    void TearDown() override {
        ResetStbImageLoaderModule();
        ResetTessaloomModule();
        EngineTest::TearDown();
    }
};
