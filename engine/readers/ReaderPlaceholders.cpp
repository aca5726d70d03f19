// Stand-ins for the model readers until each is written: they read nothing and say so.
#include "engine/core/PrintMessage.h"
#include "engine/readers/ModelReaders.h"

Mesh* LoadB3DFile(const std::string& path, Entity*) {
    PrintMessage("LoadB3DFile: no B3D reader yet, '%s' not loaded", path.c_str());
    return nullptr;
}

Mesh* Load3DSFile(const std::string& path, Entity*) {
    PrintMessage("Load3DSFile: no 3DS reader yet, '%s' not loaded", path.c_str());
    return nullptr;
}

Mesh* LoadXFile(const std::string& path, Entity*) {
    PrintMessage("LoadXFile: no DirectX text reader yet, '%s' not loaded", path.c_str());
    return nullptr;
}

Mesh* LoadMD2File(const std::string& path, Entity*) {
    PrintMessage("LoadMD2File: no MD2 reader yet, '%s' not loaded", path.c_str());
    return nullptr;
}
