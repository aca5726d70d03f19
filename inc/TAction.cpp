#include "inc/TAction.h"

#include "engine/api/Functions.h"
#include "engine/core/Action.h"
#include "inc/TEntity.h"

#include <algorithm>

TList<TAction> TAction::action_list;
TPtrMap<TAction> TAction::action_map;
int TAction::action_list_id = 0;

TAction::TAction() {
    LogNew("TAction");
}

TAction::~TAction() {
    LogDel("TAction");
}

std::shared_ptr<TAction> TAction::CreateObject(Action* inst) {
    if (!inst) return nullptr;
    auto obj = std::make_shared<TAction>();
    // Registered before InitFields: the mirror step finds the new wrapper through the registry.
    action_map.Insert(inst, obj);
    obj->instance = inst;
    obj->InitFields();
    return obj;
}

int TAction::FreeObject(Action* inst) {
    action_map.Remove(inst);
    return 0;
}

std::shared_ptr<TAction> TAction::GetObject(Action* inst) {
    return action_map.ValueForKey(inst);
}

Action* TAction::GetInstance(const TAction* obj) {
    return obj ? obj->instance : nullptr;
}

void TAction::InitStatics() {
    action_list.Clear();
    action_map.Clear();
    action_list_id = 0;
}

void TAction::InitFields() {
    act = ActionInt_(instance, ACTION_act);
    endact = ActionInt_(instance, ACTION_endact);
    lifetime = ActionInt_(instance, ACTION_lifetime);
    rate = ActionFloat_(instance, ACTION_rate);
    a = ActionFloat_(instance, ACTION_a);
    b = ActionFloat_(instance, ACTION_b);
    c = ActionFloat_(instance, ACTION_c);
    ent = TEntity::GetObject(ActionEntity_(instance, ACTION_ent));
    target = TEntity::GetObject(ActionEntity_(instance, ACTION_target));
    AddList_(action_list);
    exists = 1;
}

void TAction::AddList_(TList<TAction>& list) {
    if (&list != &action_list || StaticListSize_(ACTION_class, ACTION_action_list) == 0) return;
    // Past the end the fetch gives the last action, so a new one is found even after AppendAction shortened
    // the engine list below the mirror's count.
    auto obj = GetObject(StaticIterListAction_(ACTION_class, ACTION_action_list, action_list_id));
    if (obj && !list.Contains(obj.get())) list.AddLast(obj);
}

int TAction::CopyList_(TList<TAction>& list) {
    list.Clear();
    if (&list != &action_list) return 0;
    action_list_id = 0;
    // One walk over the engine list: fetching by index would restart from an end for every element.
    for (Action* action : Action::action_list) {
        ++action_list_id;
        if (auto obj = GetObject(action)) list.AddLast(obj);
    }
    return 0;
}

Action* TAction::Self(const char* function) const {
    Require(exists && instance, function, kNullObjectError);
    return instance;
}

int TAction::AppendAction(const std::shared_ptr<TAction>& act2) {
    Action* inst = Self("TAction.AppendAction");
    Require(act2 && act2->exists, "TAction.AppendAction", kNullObjectError);
    AppendAction_(inst, act2->instance);
    return 0;
}

int TAction::FreeAction() {
    if (!exists || *act != ACT_COMPLETED) return 0;
    Action* inst = instance;
    // Over but not yet finished off: the engine still runs it. With nothing in its delete list the engine
    // only stops it and finishes it off at the next update, so the wrapper stays for a later FreeAction;
    // otherwise the engine takes it off the running list as it releases it.
    const auto& running = Action::action_list;
    const bool in_gap = std::find(running.begin(), running.end(), inst) != running.end();
    const int running_before = StaticListSize_(ACTION_class, ACTION_action_list);
    if (in_gap) {
        FreeAction_(inst);
        if (StaticListSize_(ACTION_class, ACTION_action_list) == running_before) return 0;
    }
    if (action_list.Remove(this) && action_list_id > 0) --action_list_id;
    if (!in_gap) FreeAction_(inst);
    FreeObject(inst);
    exists = 0;
    return 0;
}

int TAction::EndAction() {
    EndAction_(Self("TAction.EndAction"));
    return 0;
}
