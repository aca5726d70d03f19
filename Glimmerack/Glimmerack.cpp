#include "Glimmerack/Glimmerack.h"
