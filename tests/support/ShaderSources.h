#pragma once
// Shader sources the GL tests of the engine and of the object layer draw with.

/// A vertex shader in the shape the demo's shaders take: the position through the fixed matrices and the first
/// texture coordinate passed on.
inline const char* const kPassVertex = R"(
varying vec2 uv;
void main() {
    uv = gl_MultiTexCoord0.xy;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
)";
