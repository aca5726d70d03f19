#pragma once
#include <list>
#include <string>
#include <vector>

/// The engine's handle on one GL texture (or one per frame of a strip) and how surfaces apply it.
/// Members are in their binding order.
class Texture {
public:
    unsigned int texture = 0;
    static std::list<Texture*> tex_list;
    std::string file;
    std::vector<unsigned int> frames; ///< one GL name per frame, filled only for strips of two or more frames
    int flags = 0;
    int blend = 2;
    int coords = 0;
    float u_scale = 1;
    float v_scale = 1;
    float u_pos = 0;
    float v_pos = 0;
    float angle = 0;
    std::string file_abs;
    int width = 0;
    int height = 0;
    int no_frames = 1;
    std::vector<unsigned int> framebuffer;
    int cube_face = 0;
    int cube_mode = 1;
    int env_target[12] = {};
    int env_pname[12] = {};
    int env_int[12] = {};
    float env_float[12] = {};
    int no_env = 0;
    float multitex_factor = 0.5f;
    static std::list<Texture*> tex_list_all;
};
