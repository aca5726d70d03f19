#pragma once
#include <list>
#include <vector>

class Entity;

/// The kinds of action, by number.
enum ActionKind : int {
    ACT_COMPLETED = 0,
    ACT_MOVEBY = 1,
    ACT_TURNBY = 2,
    ACT_VECTOR = 3,
    ACT_MOVETO = 4,
    ACT_TURNTO = 5,
    ACT_SCALETO = 6,
    ACT_FADETO = 7,
    ACT_TINTTO = 8,
    ACT_TRACK_BY_POINT = 9,
    ACT_TRACK_BY_DISTANCE = 10,
    ACT_NEWTONIAN = 11,
};

/// A small scripted behaviour of one entity, stepped once per world update: move, turn, scale, fade or tint
/// toward a goal at a fixed rate, follow another entity, or drift on. Actions chain: the next ones start when
/// one is finished off. Members are in their binding order.
class Action {
public:
    static std::list<Action*> action_list;
    int act = ACT_COMPLETED;
    Entity* ent = nullptr;
    Entity* target = nullptr;
    float rate = 0;
    float a = 0, b = 0, c = 0;
    std::list<Action*> nextActions;
    static std::list<Action*> delete_list;
    /// 0 running; 1 finished by itself; 2 ended from outside.
    int endact = 0;
    int lifetime = 0;

    /// Every action not yet released, wherever it waits; freeing an entity ends the actions that name it.
    static std::vector<Action*> live_actions;

    /// A new running action at the end of action_list.
    static Action* CreateAction(Entity* ent, int act, Entity* target, float a, float b, float c, float rate);
    /// Chains next after first: next leaves action_list and starts when first is finished off.
    static void AppendAction(Action* first, Action* next);
    /// Asks the action to end; the next pass finishes it off.
    static void EndAction(Action* action);
    /// Releases a finished action; with nothing waiting in delete_list it only stops the action.
    static void FreeAction(Action* action);
    /// The per-frame pass over action_list.
    static void UpdateActions();
    /// Ends, and takes off the running list, every action whose entity or target is ent (ent is being freed).
    static void EntityFreed(Entity* ent);

private:
    /// Runs one step of the action's kind; an action that reaches its goal sets act to 0.
    void Step();
    /// Moves the action from action_list (at it) to delete_list and starts its chained actions.
    static std::list<Action*>::iterator FinishOff(std::list<Action*>::iterator it);
};
