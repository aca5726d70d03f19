#pragma once
#include "inc/TEntity.h"

/// Wrapper of an engine pivot (the root pivot included).
class TPivot : public TEntity {
public:
    TPivot();
    ~TPivot() override;
    /// Wraps a pivot; Null for null; RuntimeError for an engine object of another class.
    static std::shared_ptr<TPivot> CreateObject(Entity* inst);
    static bool Accepts(int class_id) { return class_id == PIVOT_class; }
    /// A new pivot under parent (the root for Null).
    static std::shared_ptr<TPivot> CreatePivot(const std::shared_ptr<TEntity>& parent = nullptr);
    /// A copy of the pivot and its subtree under parent.
    std::shared_ptr<TPivot> CopyEntity(const std::shared_ptr<TEntity>& parent = nullptr);
    /// A pivot has nothing to update.
    int Update() override { return 0; }
};
