#pragma once
// The object layer's tests start from the module set-up over a fresh engine, and leave both as they found them.
#include "inc/Tessaloom.h"
#include "support/EngineFixture.h"

class IncTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ResetTessaloomModule();
        InitTessaloomModule();
    }
    void TearDown() override {
        // Wrappers go before the engine objects they name.
        ResetTessaloomModule();
        EngineTest::TearDown();
    }
};
