#pragma once
#include "inc/TEntity.h"

/// Wrapper of an engine camera; mirrors the engine's camera list.
class TCamera : public TEntity {
public:
    static TList<TEntity> cam_list;
    static int cam_list_id;
    static float* projected_x;
    static float* projected_y;
    static float* projected_z;

    TCamera();
    ~TCamera() override;
    static std::shared_ptr<TCamera> CreateObject(Entity* inst);
    static bool Accepts(int class_id) { return class_id == CAMERA_class; }
    /// Binds projected_x, projected_y and projected_z to the engine statics.
    static int InitGlobals();
    static void InitStatics();
    void InitFields() override;
    /// Also steps cam_list.
    void AddList_(TList<TEntity>& list) override;
    /// Rebuilds cam_list from the engine in one pass; any other list is only emptied.
    static int CopyList_(TList<TEntity>& list);

protected:
    void LeaveTypeLists() override;
};
