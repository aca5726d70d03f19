#pragma once
// The one run-time error of the engine's flat functions and the object layer above them: a null object, an
// index outside an array, an argument that would reach outside what it names. The game's top level catches it,
// shows its message and exits with a non-zero status.
#include <stdexcept>
#include <string>

/// A run-time error raised by a flat function or an API operation; what() names the function and the fault.
class RuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Throws RuntimeError("<function>: <what>") when condition is false.
inline void Require(bool condition, const char* function, const char* what) {
    if (!condition) throw RuntimeError(std::string(function) + ": " + what);
}

/// Throws RuntimeError("<function>: null object") when object is null; returns it otherwise.
template <class T> inline T* RequireObject(T* object, const char* function) {
    if (!object) throw RuntimeError(std::string(function) + ": null object");
    return object;
}
