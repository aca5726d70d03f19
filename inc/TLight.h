#pragma once
#include "inc/TEntity.h"

/// Wrapper of an engine light; mirrors the engine's light list.
class TLight : public TEntity {
public:
    static TList<TEntity> light_list;
    static int light_list_id;
    static int* light_no;
    static int* no_lights;
    static int* max_lights;
    /// The first of the engine's 8 GL light names.
    static int* gl_light;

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

protected:
    void LeaveTypeLists() override;
};
