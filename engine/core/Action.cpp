#include "engine/core/Action.h"
#include "engine/core/Entity.h"
#include "engine/core/Maths.h"
#include "engine/core/PrintMessage.h"

#include <algorithm>
#include <cmath>

std::list<Action*> Action::action_list;
std::list<Action*> Action::delete_list;
std::vector<Action*> Action::live_actions;

Action* Action::CreateAction(Entity* ent, int act, Entity* target, float a, float b, float c, float rate) {
    Action* action = new Action();
    action->act = act;
    action->ent = ent;
    action->target = target;
    action->a = a;
    action->b = b;
    action->c = c;
    action->rate = rate;
    action_list.push_back(action);
    live_actions.push_back(action);
    return action;
}

void Action::AppendAction(Action* first, Action* next) {
    if (!first || !next) {
        PrintMessage("AppendAction: no action given; ignored");
        return;
    }
    action_list.remove(next);
    first->nextActions.push_back(next);
}

void Action::EndAction(Action* action) {
    if (action && action->endact == 0) action->endact = 2;
}

void Action::FreeAction(Action* action) {
    if (!action) return;
    action->act = ACT_COMPLETED;
    // With nothing finished yet the action is only stopped; the next pass finishes it off.
    if (delete_list.empty()) return;
    delete_list.remove(action);
    // Released while still running or waiting, it must not stay where a pass would reach it.
    action_list.remove(action);
    for (Action* other : live_actions)
        other->nextActions.remove(action);
    // Only the chain's links go; the chained actions themselves are neither freed nor started.
    action->nextActions.clear();
    std::erase(live_actions, action);
    delete action;
}

std::list<Action*>::iterator Action::FinishOff(std::list<Action*>::iterator it) {
    Action* action = *it;
    // The chained actions join the end of the list, so they take their first step later in this same pass.
    action_list.splice(action_list.end(), action->nextActions);
    it = action_list.erase(it);
    delete_list.push_back(action);
    action->lifetime = 0;
    if (action->endact == 0) action->endact = 1;
    action->act = ACT_COMPLETED;
    return it;
}

void Action::UpdateActions() {
    // Actions appended while the pass runs are reached by the same pass.
    for (auto it = action_list.begin(); it != action_list.end();) {
        Action* action = *it;
        ++action->lifetime;
        if (action->act == ACT_COMPLETED) {
            it = FinishOff(it);
            continue;
        }
        action->Step();
        if (action->endact != 0) action->act = ACT_COMPLETED;
        ++it;
    }
}

void Action::EntityFreed(Entity* gone) {
    for (Action* action : live_actions) {
        if (action->ent != gone && action->target != gone) continue;
        if (action->ent == gone) action->ent = nullptr;
        if (action->target == gone) action->target = nullptr;
        if (action->endact == 0) action->endact = 2;
        action->act = ACT_COMPLETED;
        // A running one is finished off at once; a waiting one is finished off as soon as its turn comes.
        for (auto it = std::find(action_list.begin(), action_list.end(), action); it != action_list.end();
             it = std::find(it, action_list.end(), action))
            it = FinishOff(it);
    }
}

void Action::Step() {
    if (!ent || ((act == ACT_TRACK_BY_POINT || act == ACT_TRACK_BY_DISTANCE) && !target)) {
        act = ACT_COMPLETED;
        return;
    }
    const float x = ent->EntityX(true), y = ent->EntityY(true), z = ent->EntityZ(true);
    // "Ends" means act 0 with no movement this update: the last fraction below rate is never applied. A goal
    // already reached ends too, whatever the rate, so no step ever divides by a zero distance.
    auto ends = [this](double left) {
        if (rate > left || left == 0) {
            act = ACT_COMPLETED;
            return true;
        }
        return false;
    };
    switch (act) {
    case ACT_MOVEBY: {
        const double len = std::sqrt(double(a) * a + double(b) * b + double(c) * c);
        if (ends(len)) break;
        const float k = static_cast<float>(rate / len);
        const float dx = a * k, dy = b * k, dz = c * k;
        a -= dx;
        b -= dy;
        c -= dz;
        ent->MoveEntity(dx, dy, dz);
        break;
    }
    case ACT_TURNBY: {
        const double len = std::fabs(a) + std::fabs(b) + std::fabs(c);
        if (ends(len)) break;
        const float k = static_cast<float>(rate / len);
        const float dp = a * k, dy = b * k, dr = c * k;
        a -= dp;
        b -= dy;
        c -= dr;
        ent->TurnEntity(dp, dy, dr, false);
        break;
    }
    case ACT_VECTOR:
        ent->PositionEntity(x + a, y + b, z + c, true);
        break;
    case ACT_MOVETO: {
        const double dx = double(a) - x, dy = double(b) - y, dz = double(c) - z;
        const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (ends(len)) break;
        const double k = rate / len;
        ent->TranslateEntity(float(dx * k), float(dy * k), float(dz * k), true);
        break;
    }
    case ACT_TURNTO: {
        const float pitch = ent->EntityPitch(true), yaw = ent->EntityYaw(true), roll = ent->EntityRoll(true);
        // Angles are compared as they are, with no wrapping at 360 degrees.
        const double dp = double(a) - pitch, dy = double(b) - yaw, dr = double(c) - roll;
        const double len = std::fabs(dp) + std::fabs(dy) + std::fabs(dr);
        if (ends(len)) break;
        const double k = rate / len;
        ent->RotateEntity(float(pitch + dp * k), float(yaw + dy * k), float(roll + dr * k), true);
        break;
    }
    case ACT_SCALETO: {
        const double dx = double(a) - ent->sx, dy = double(b) - ent->sy, dz = double(c) - ent->sz;
        const double len = std::fabs(dx) + std::fabs(dy) + std::fabs(dz);
        if (ends(len)) break;
        const double k = rate / len;
        ent->ScaleEntity(float(ent->sx + dx * k), float(ent->sy + dy * k), float(ent->sz + dz * k), false);
        break;
    }
    case ACT_FADETO: {
        const double alpha = ent->brush.alpha;
        const double len = std::fabs(a - alpha);
        if (ends(len)) break;
        ent->EntityAlpha(float(alpha + rate * (a - alpha) / len), 0);
        break;
    }
    case ACT_TINTTO: {
        const double r = 255.0 * ent->brush.red, g = 255.0 * ent->brush.green, bl = 255.0 * ent->brush.blue;
        const double len = std::fabs(a - r) + std::fabs(b - g) + std::fabs(c - bl);
        if (ends(len)) break;
        const double k = rate / len;
        ent->EntityColor(float(r + (a - r) * k), float(g + (b - g) * k), float(bl + (c - bl) * k), 0);
        break;
    }
    case ACT_TRACK_BY_POINT: {
        const Matrix& m = target->mat;
        // The point in the target's space, in world coordinates; its z comes out in the drawing orientation.
        const double pz = -double(c);
        const double wx = m.grid[0][0] * a + m.grid[1][0] * b + m.grid[2][0] * pz + m.grid[3][0];
        const double wy = m.grid[0][1] * a + m.grid[1][1] * b + m.grid[2][1] * pz + m.grid[3][1];
        const double wz = m.grid[0][2] * a + m.grid[1][2] * b + m.grid[2][2] * pz + m.grid[3][2];
        const double dx = wx - x, dy = wy - y, dz = -wz - z;
        const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (len >= rate && len > 0) {
            const double k = rate / len;
            ent->TranslateEntity(float(dx * k), float(dy * k), float(dz * k), true);
        }
        const double tp = -ATan2Deg(
            m.grid[2][1], std::sqrt(double(m.grid[2][0]) * m.grid[2][0] + double(m.grid[2][2]) * m.grid[2][2]));
        const double ty = ATan2Deg(m.grid[2][0], m.grid[2][2]);
        const double tr = ATan2Deg(m.grid[0][1], m.grid[1][1]);
        const float pitch = ent->EntityPitch(true), yaw = ent->EntityYaw(true), roll = ent->EntityRoll(true);
        const double dp = tp - pitch, dyaw = ty - yaw, dr = tr - roll;
        const double w = std::fabs(dp) + std::fabs(dyaw) + std::fabs(dr);
        if (w >= rate && w > 0) {
            const double k = rate / w;
            ent->RotateEntity(float(pitch + dp * k), float(yaw + dyaw * k), float(roll + dr * k), true);
        }
        break;
    }
    case ACT_TRACK_BY_DISTANCE: {
        const double e = double(ent->EntityDistance(target)) - a;
        ent->PointEntity(target, 0);
        if (std::fabs(e) >= rate && e != 0) ent->MoveEntity(0, 0, float(rate * (e > 0 ? 1 : -1)));
        break;
    }
    case ACT_NEWTONIAN: {
        const float vx = x - a, vy = y - b, vz = z - c;
        a = x;
        b = y;
        c = z;
        ent->TranslateEntity(vx * rate, vy * rate, vz * rate, true);
        break;
    }
    default:
        break;
    }
}
