#pragma once
#include "inc/TEntity.h"

#include <vector>

class Light;

/// Wrapper of an engine light; mirrors the engine's light list.
class TLight : public TEntity {
public:
    // Pointers into the engine light, bound once by InitFields.
    uint8_t* cast_shadow = nullptr;
    /// 1 directional, 2 point, 3 spot.
    uint8_t* light_type = nullptr;
    /// Stored as 1 / range.
    float* Range = nullptr;
    float* red = nullptr;
    float* green = nullptr;
    float* blue = nullptr;
    /// Half the given cone angles, in degrees.
    float* inner_ang = nullptr;
    float* outer_ang = nullptr;

    static TList<TEntity> light_list;
    static int light_list_id;
    static int* light_no;
    static int* no_lights;
    static int* max_lights;
    /// The first of the engine's 8 GL light names.
    static int* gl_light;

    /// One row per GL light (8 rows); row i holds what GL reports for GL_LIGHT0 + i.
    using LightTable = std::vector<std::vector<float>>;
    static LightTable ambient, diffuse, specular, position, spotDirection, spotExponent, spotCutoff, constantAtt,
        linearAtt, quadraticAtt;

    TLight();
    ~TLight() override;
    static std::shared_ptr<TLight> CreateObject(Entity* inst);
    static bool Accepts(int class_id) { return class_id == LIGHT_class; }
    /// Binds light_no, no_lights, max_lights and gl_light to the engine statics.
    static int InitGlobals();
    static void InitStatics();
    void InitFields() override;
    /// Also steps light_list.
    void AddList_(TList<TEntity>& list) override;
    /// Rebuilds light_list from the engine in one pass; any other list is only emptied.
    static int CopyList_(TList<TEntity>& list);

    /// A new light under parent (the root for Null); Null when the engine already has its 8 lights.
    static std::shared_ptr<TLight> CreateLight(int light_type, const std::shared_ptr<TEntity>& parent = nullptr);
    /// A copy of the light under parent, in the engine's light list.
    std::shared_ptr<TLight> CopyEntity(const std::shared_ptr<TEntity>& parent = nullptr);
    int LightRange(float Range);
    /// Colour in 0-255.
    int LightColor(float red, float green, float blue);
    /// Full cone angles in degrees.
    int LightConeAngles(float inner_ang, float outer_ang);
    /// Applies the light to the next GL light slot.
    int Update() override;
    /// Reads the parameters of every GL light in use into the tables.
    static int GetLightValues();
    /// Writes the tables back to the GL lights in use.
    static int SetLightValues();

protected:
    void LeaveTypeLists() override;

private:
    /// The live engine light; RuntimeError naming operation when the wrapper no longer has one.
    Light* Live(const char* operation) const;
};
