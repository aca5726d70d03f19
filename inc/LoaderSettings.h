#pragma once
// The commands that set the model and texture loaders' settings held in TGlobal.
#include <initializer_list>
#include <string>

/// Sets the texture loader, its flags, or a cube-map order from one word; returns 0. For "face"/"faces" each int
/// names the Cubemap_Face entry (0 to 11) that receives one GL face; another index raises RuntimeError.
int TextureLoader(const std::string& texid, int lf0 = 0, int fr1 = 0, int rt2 = 0, int bk3 = 0, int dn4 = 0,
                  int up5 = 0);
/// Sets a model format's axis matrix from its three axes, row by row; returns 0.
int LoaderMatrix(const std::string& ext, float xx, float xy, float xz, float yx, float yy, float yz, float zx, float zy,
                 float zz);

/// The loader words' letter-case-blind form (ASCII).
std::string LoaderWord(std::string text);
/// True when word is one of words.
bool IsOneOf(const std::string& word, std::initializer_list<const char*> words);
