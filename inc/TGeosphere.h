#pragma once
// A terrain mapped onto a sphere.
#include "inc/TTerrain.h"

/// Wrapper of an engine geosphere.
class TGeosphere : public TTerrain {
public:
    TGeosphere();
    ~TGeosphere() override;
    static std::shared_ptr<TGeosphere> CreateObject(Entity* inst);
    static bool Accepts(int class_id) { return class_id == GEOSPHERE_class; }
    void InitFields() override;
    static std::shared_ptr<TGeosphere> CreateGeosphere(int size, const std::shared_ptr<TEntity>& parent = nullptr);
    static std::shared_ptr<TGeosphere> LoadGeosphere(const std::string& file,
                                                     const std::shared_ptr<TEntity>& parent = nullptr);
    /// x runs 0 to 4q round the equator, z 0 to 2q pole to pole (q a quarter of the size); outside is the run-time
    /// error.
    int ModifyGeosphere(int x, int z, float new_height);
    /// The vertical scale of the heights.
    int GeosphereHeight(float h);
};
