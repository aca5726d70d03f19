#pragma once
// The one way engine and platform code reach OpenGL: GLEW's header must come before any other GL header.
#include <GL/glew.h>
