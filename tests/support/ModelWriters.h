#pragma once
// The model byte writers are shared with the data generator.
#include "tools/writers/ModelWriters.h"
