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
};
