#pragma once
// The API type of the engine's particle batch: the point-sprite mesh the engine makes for the particles of one
// texture, blend and order.
#include "inc/TMesh.h"

#include <memory>

/// Wrapper of an engine particle batch; made only when something wraps a batch the engine created.
class TParticleBatch : public TMesh {
public:
    TParticleBatch();
    ~TParticleBatch() override;
    static std::shared_ptr<TParticleBatch> CreateObject(Entity* inst);
    static bool Accepts(int class_id) { return class_id == PARTICLEBATCH_class; }
    void InitFields() override;
};
