#pragma once
// The API type of the engine's action: a timed behaviour of one entity that the world update steps.
#include "inc/TList.h"
#include "inc/TObject.h"
#include "inc/TPtrMap.h"

#include <memory>

class Action;
class TEntity;

// The action kinds ACT_COMPLETED (0) to ACT_NEWTONIAN (11) are the module's constants (inc/Tessaloom.h).

/// Wrapper of one engine action; registered in action_map and mirrored in action_list.
class TAction : public TObject {
public:
    // Live engine members, bound once by InitFields.
    int* act = nullptr;
    int* endact = nullptr;
    int* lifetime = nullptr;
    float* rate = nullptr;
    float *a = nullptr, *b = nullptr, *c = nullptr;
    /// Wrappers of the acting and the target entity, looked up once at binding (target Null when none).
    std::shared_ptr<TEntity> ent;
    std::shared_ptr<TEntity> target;

    Action* instance = nullptr;
    /// 1 from binding until FreeAction.
    int exists = 0;

    static TList<TAction> action_list;
    static TPtrMap<TAction> action_map;
    static int action_list_id;

    TAction();
    ~TAction() override;

    // --- binding ---
    static std::shared_ptr<TAction> CreateObject(Action* inst);
    static int FreeObject(Action* inst);
    static std::shared_ptr<TAction> GetObject(Action* inst);
    static Action* GetInstance(const TAction* obj);
    static Action* GetInstance(const std::shared_ptr<TAction>& obj) { return GetInstance(obj.get()); }
    static void InitStatics();
    void InitFields();
    /// One mirror step of action_list over the engine's running actions; other lists are left alone.
    void AddList_(TList<TAction>& list);
    /// Rebuilds action_list from the engine in one pass; any other list is only emptied.
    static int CopyList_(TList<TAction>& list);

    /// Chains act2 after this action in the engine; act2's wrapper stays in action_list.
    int AppendAction(const std::shared_ptr<TAction>& act2);
    /// Releases an action that is over; a running one, or a second call, does nothing.
    int FreeAction();
    /// Asks the action to end at its next step (endact 2 when it was 0).
    int EndAction();

private:
    Action* Self(const char* function) const;
};
