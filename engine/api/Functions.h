#pragma once
// The engine's flat function set, one header per family: the API layer's only way into the engine.
//
// Rules of the whole set:
// - A function named X_ serves the engine operation X and forwards to it with its arguments in order; only
//   the functions whose comment says more do work of their own.
// - The object acted on comes first; a null one, or an index outside the array it names, raises RuntimeError
//   naming the function. A function documented to accept null does nothing for it (or gives 0 or null).
// - Creators take the parent last; a null parent is the root pivot.
// - Flags are FlatFlag: only the low byte counts, so 256 reads as off.
// - C strings are copied before the engine sees them; returned names stay valid until the name changes or its
//   object is freed.
// - Objects made here belong to the engine and go only by the engine's Free functions or ClearWorld_.
#include "engine/api/FunctionsCollision.h"
#include "engine/api/FunctionsEffects.h"
#include "engine/api/FunctionsInner.h"
#include "engine/api/FunctionsMaterial.h"
#include "engine/api/FunctionsMesh.h"
#include "engine/api/FunctionsScene.h"
#include "engine/api/FunctionsShader.h"
#include "engine/api/FunctionsTerrain.h"
