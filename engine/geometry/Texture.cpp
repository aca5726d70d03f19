#include "engine/geometry/Texture.h"

std::list<Texture*> Texture::tex_list;
std::list<Texture*> Texture::tex_list_all;
