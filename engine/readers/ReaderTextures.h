#pragma once
#include <string>

class Texture;

/// Loads a texture named inside a model file: file is resolved in place (backslashes become slashes, a name
/// missing as written is looked for in the model's folder). Returns `into` filled in and listed, an already
/// loaded texture of the same file, flags and blend (then `into`, when given, still belongs to the caller), or
/// null when the file cannot be found or holds no picture.
Texture* ReaderLoadTexture(std::string& file, int flags, Texture* into);
