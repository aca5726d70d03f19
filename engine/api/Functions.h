#pragma once
// The engine's flat function set, one header per family.
#include "engine/api/FunctionsCollision.h"
#include "engine/api/FunctionsEffects.h"
#include "engine/api/FunctionsInner.h"
#include "engine/api/FunctionsMaterial.h"
#include "engine/api/FunctionsMesh.h"
#include "engine/api/FunctionsScene.h"
#include "engine/api/FunctionsShader.h"
