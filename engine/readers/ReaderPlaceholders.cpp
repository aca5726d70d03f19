// Stand-ins for the model readers until each is written: they read nothing and say so.
#include "engine/core/PrintMessage.h"
#include "engine/readers/ModelReaders.h"

Mesh* LoadXFile(const std::string& path, Entity*) {
    PrintMessage("LoadXFile: no DirectX text reader yet, '%s' not loaded", path.c_str());
    return nullptr;
}
