#pragma once
// The command set: the flat, procedural face of the API layer. Each family of commands lives in its own file
// under inc/functions/; this header gives callers the whole set.
#include "inc/functions/EffectObjectCommands.h"
#include "inc/functions/EntityCommands.h"
#include "inc/functions/LoaderCommands.h"
#include "inc/functions/LowLevelCommands.h"
#include "inc/functions/MeshCommands.h"
#include "inc/functions/ShaderTerrainCommands.h"
#include "inc/functions/TextureCommands.h"
