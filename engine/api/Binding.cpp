/*
 * Exposes engine object fields to a wrapper layer by numeric class id and member id. Each exported
 * accessor takes an object, or a class id for statics, plus a member id, and hands back an
 * address, a held pointer, a string, a list element, a list size or a whole list. The accessor
 * picks a functor that says what to do with the member and passes it to Member or Static. These
 * run a switch generated from the id table, where only rows marked Served get a case, and they
 * call the functor only when the row's kind matches the accessor's kind. Any other combination
 * comes back as a zero value with a log line from Refuse, and entity arguments are first narrowed
 * with As. Addresses point straight into the objects, so writes through them change engine state,
 * and the resize, append and renew calls can move a vector's storage.
 */
#include "engine/api/Binding.h"

#include "engine/api/RuntimeError.h"
#include "engine/collision/Geosphere.h"
#include "engine/collision/OcTree.h"
#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Action.h"
#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/core/Camera.h"
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Maths.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Fluid.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Particle.h"
#include "engine/geometry/Shadow.h"
#include "engine/geometry/Sprite.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "engine/geometry/VoxelSprite.h"
#include "platform/DebugLog.h"

#include <climits>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>

namespace {

// Always false, but it depends on its type argument, so a static_assert that uses it fires only
// when the branch holding it is instantiated. That happens only for a member type that no earlier
// branch matched.
template <class> [[maybe_unused]] inline constexpr bool kNever = false;

// --- the dispatch, generated from the id table ---
// A visitor runs a functor on the member an id names when the member is served and of kind K. The functor
// answers nullopt when the member is not one it hands out; so does the visitor for any other id.

#define GRELMOTH_IV(WORD, TYPE, MEM, NUM, KIND, WHERE, SERVE) GRELMOTH_IV_##WHERE##_##SERVE(MEM, NUM, KIND)
// Each table row expands through GRELMOTH_IV into one of four shapes chosen by its WHERE and SERVE
// words, and only a served instance row becomes a case. The kind test is if constexpr, so f is
// instantiated only for members whose kind equals K. A functor therefore needs to compile only for
// the member types of its own kind, and a row of another kind falls through to the nullopt return.
#define GRELMOTH_IV_Instance_Served(MEM, NUM, KIND)                                                                    \
    case NUM:                                                                                                          \
        if constexpr (K == MemberKind::KIND) return f(obj->MEM);                                                       \
        return std::nullopt;
// Unserved rows and static rows produce no case, so their ids reach default and the visitor
// answers nullopt, which Member turns into a refusal.
#define GRELMOTH_IV_Instance_Unserved(MEM, NUM, KIND)
#define GRELMOTH_IV_Static_Served(MEM, NUM, KIND)
#define GRELMOTH_IV_Static_Unserved(MEM, NUM, KIND)

// Defines one ClassIdOf overload and one VisitMembers overload per engine type, chosen by the
// pointer type. Member can therefore find the right switch from its Obj argument alone. ClassIdOf
// is used only by Refuse, which needs the class id for its message.
#define GRELMOTH_INSTANCE_VISITOR(WORD, TYPE)                                                                          \
    [[maybe_unused]] constexpr int ClassIdOf(const TYPE*) {                                                            \
        return WORD##_class;                                                                                           \
    }                                                                                                                  \
    template <MemberKind K, class R, class F> std::optional<R> VisitMembers(TYPE* obj, int id, F&& f) {                \
        switch (id) { GRELMOTH_##WORD##_MEMBERS(GRELMOTH_IV) default : break; }                                        \
        return std::nullopt;                                                                                           \
    }

// Ordinary overload resolution on the static pointer type chooses among these. The object's
// dynamic class plays no part in which table is read.
GRELMOTH_INSTANCE_VISITOR(ACTION, Action)
GRELMOTH_INSTANCE_VISITOR(ANIMATIONKEYS, AnimationKeys)
GRELMOTH_INSTANCE_VISITOR(BONE, Bone)
GRELMOTH_INSTANCE_VISITOR(BRUSH, Brush)
GRELMOTH_INSTANCE_VISITOR(CAMERA, Camera)
GRELMOTH_INSTANCE_VISITOR(ENTITY, Entity)
GRELMOTH_INSTANCE_VISITOR(LIGHT, Light)
GRELMOTH_INSTANCE_VISITOR(MATRIX, Matrix)
GRELMOTH_INSTANCE_VISITOR(MESH, Mesh)
GRELMOTH_INSTANCE_VISITOR(QUATERNION, Quaternion)
GRELMOTH_INSTANCE_VISITOR(SHADOWOBJECT, ShadowObject)
GRELMOTH_INSTANCE_VISITOR(SPRITE, Sprite)
GRELMOTH_INSTANCE_VISITOR(SURFACE, Surface)
GRELMOTH_INSTANCE_VISITOR(TERRAIN, Terrain)
GRELMOTH_INSTANCE_VISITOR(TEXTURE, Texture)

#define GRELMOTH_SV(WORD, TYPE, MEM, NUM, KIND, WHERE, SERVE) GRELMOTH_SV_##WHERE##_##SERVE(TYPE, MEM, NUM, KIND)
#define GRELMOTH_SV_Static_Served(TYPE, MEM, NUM, KIND)                                                                \
    case NUM:                                                                                                          \
        if constexpr (K == MemberKind::KIND) return f(TYPE::MEM);                                                      \
        return std::nullopt;
#define GRELMOTH_SV_Static_Unserved(TYPE, MEM, NUM, KIND)
#define GRELMOTH_SV_Instance_Served(TYPE, MEM, NUM, KIND)
#define GRELMOTH_SV_Instance_Unserved(TYPE, MEM, NUM, KIND)

#define GRELMOTH_STATIC_VISITOR(WORD)                                                                                  \
    template <MemberKind K, class R, class F> std::optional<R> VisitStatics_##WORD(int id, [[maybe_unused]] F& f) {    \
        switch (id) { GRELMOTH_##WORD##_MEMBERS(GRELMOTH_SV) default : break; }                                        \
        return std::nullopt;                                                                                           \
    }
GRELMOTH_MEMBER_TABLES(GRELMOTH_STATIC_VISITOR)

template <MemberKind K, class R, class F> std::optional<R> VisitStatics(int class_id, int id, F f) {
    // Static members have no object to choose an overload from, so the class id selects one of the
    // VisitStatics_ functions, one per table listed in GRELMOTH_MEMBER_TABLES. f is taken by value
    // here and passed on as an lvalue.
    switch (class_id) {
#define GRELMOTH_STATIC_CLASS(WORD)                                                                                    \
    case WORD##_class:                                                                                                 \
        return VisitStatics_##WORD<K, R>(id, f);
        // Expands to one case per table, each forwarding to that table's static switch.
        GRELMOTH_MEMBER_TABLES(GRELMOTH_STATIC_CLASS)
#undef GRELMOTH_STATIC_CLASS
    default:
        // An unknown class id answers nullopt, just like an unknown member, and Static then logs
        // the not-in-table message.
        return std::nullopt;
    }
}

// --- functors: what an accessor does with the member ---

/// The address a scalar, fixed array, matrix or growable array hands out as T*.
template <class T> struct AddressOf {
    // Each branch matches one shape of member storage against the requested element type T. A
    // member whose kind promises a shape none of these match stops the build at the static_assert
    // rather than failing at run time.
    template <class M> std::optional<T*> operator()(M& m) const {
        // Scalars need T and the member type to be identical; int and unsigned do not mix except
        // in the array branch below.
        if constexpr (std::is_same_v<M, T>) {
            return &m;
        } else if constexpr (std::is_array_v<M> && std::rank_v<M> == 1 && std::is_same_v<std::remove_extent_t<M>, T>) {
            // A fixed array hands out its first element, so the caller indexes the whole array
            // from one pointer.
            return &m[0];
        } else if constexpr (std::is_array_v<M> && std::rank_v<M> == 2 &&
                             std::is_same_v<std::remove_all_extents_t<M>, T>) {
            // A two-dimensional array is handed out flat: with float m[4][4] the caller sees
            // sixteen floats in row order.
            return &m[0][0];
        } else if constexpr (std::is_same_v<T, int> && std::is_array_v<M> &&
                             std::is_same_v<std::remove_extent_t<M>, unsigned>) {
            // GL light names are unsigned in the engine and read as Int above it; the two may alias.
            return reinterpret_cast<int*>(&m[0]);
        } else if constexpr (std::is_same_v<M, std::vector<T>>) {
            // This is the vector's current storage. A later resize or push on the same member can
            // move it, so the pointer is good only until then.
            return m.data();
        } else if constexpr (std::is_same_v<T, float> && std::is_same_v<M, Matrix>) {
            // A Matrix read as floats goes through its own data() rather than by array shape.
            return m.data();
        } else {
            static_assert(kNever<M>, "the id table gives this member a kind its type does not have");
        }
    }
};

/// The object a pointer member holds, when it is a T*.
template <class T> struct ValueOf {
    // The pointer itself is returned, even when null. A served member that holds no object gives a
    // present optional, so nothing is logged.
    template <class M> std::optional<T*> operator()(M& m) const {
        // Exact type only. An Entity request on a member declared Camera* does not upcast and is
        // refused, as is any pointee type other than T.
        if constexpr (std::is_same_v<M, T*>) return m;
        return std::nullopt;
    }
};

/// The address of an object held inside another.
template <class T> struct EmbeddedOf {
    template <class M> std::optional<T*> operator()(M& m) const {
        // Matrix and Brush members are held by value, so a kind that names the wrong type fails
        // the build instead of giving a nullopt at run time.
        static_assert(std::is_same_v<M, T>, "the id table gives this member a kind its type does not have");
        return &m;
    }
};

// Only a std::string member fits the call operator. The returned pointer stays valid until that
// string changes, for example through SetString on the same member, or until its owner goes away.
struct StringOf {
    std::optional<const char*> operator()(std::string& m) const { return m.c_str(); }
};

// Every caller Requires a non-null text before using this, since assigning a null char pointer to
// a std::string is undefined.
struct SetString {
    const char* text;
    std::optional<bool> operator()(std::string& m) const {
        // Assignment copies the characters, so the caller's buffer may be released as soon as this
        // returns.
        m = text;
        return true;
    }
};

/// A growable array of T itself.
template <class T> struct VectorOf {
    // Hands out the vector itself rather than its data, so SurfaceArrayCopy_ can copy one whole
    // vector over another, length included.
    template <class M> std::optional<std::vector<T>*> operator()(M& m) const {
        if constexpr (std::is_same_v<M, std::vector<T>>) return &m;
        return std::nullopt;
    }
};

// Hands out a whole container of exactly type C for callers that walk or change it directly. Any
// other container type answers nullopt and is refused.
template <class C> struct ContainerOf {
    template <class M> std::optional<C*> operator()(M& m) const {
        if constexpr (std::is_same_v<M, C>) return &m;
        return std::nullopt;
    }
};

/// Every element of a list of entity pointers (any entity class), in order.
struct ListEntities {
    template <class C> std::optional<std::vector<Entity*>> operator()(C& c) const {
        using V = typename C::value_type;
        // The iterator-range constructor converts each derived pointer to Entity*, so a camera or
        // mesh list comes back as plain entities. A list of non-entity pointers is refused.
        if constexpr (std::is_pointer_v<V> && std::is_base_of_v<Entity, std::remove_pointer_t<V>>)
            return std::vector<Entity*>(c.begin(), c.end());
        return std::nullopt;
    }
};

struct ListSize {
    // The size is narrowed to int. Every served container of kind List is counted, whatever its
    // element type.
    template <class C> std::optional<int> operator()(C& c) const { return static_cast<int>(c.size()); }
};

/// The element at index, or the last one when index is outside the list; index moves on by one either way.
template <class E> struct ListIter {
    // The caller's cursor: it is read to choose the element and stepped afterwards, so a caller
    // loops by passing the same variable on each call.
    int& index;
    template <class C> std::optional<E*> operator()(C& c) const {
        // Only a list of exactly E: each iterator serves its own lists, so the entity iterator does not answer
        // for the camera, light or terrain lists (their own iterators do).
        if constexpr (std::is_same_v<typename C::value_type, E*>) {
            E* result = nullptr;
            if (!c.empty()) {
                const int size = static_cast<int>(c.size());
                // An out-of-range index, negative or past the end, returns the last element rather
                // than null. Only an empty list gives null.
                if (index < 0 || index >= size)
                    result = c.back();
                else if (index < size / 2)
                    result = *std::next(c.begin(), index);
                else // from the tail: a mirror step fetches the element just appended
                    result = *std::prev(c.end(), size - index);
            }
            // Stops at INT_MAX so the step never overflows a signed int. Further calls then keep
            // returning the back element.
            if (index < INT_MAX) ++index;
            return result;
        }
        // A list of any other element type answers nullopt, which becomes a refusal and a null
        // return.
        return std::nullopt;
    }
};

// Appends at the end and keeps duplicates: adding the same pointer twice leaves two entries.
template <class E> struct ListAdd {
    E* element;
    template <class C> std::optional<bool> operator()(C& c) const {
        if constexpr (std::is_same_v<typename C::value_type, E*>) {
            c.push_back(element);
            return true;
        }
        return std::nullopt;
    }
};

/// Removes every entry equal to element.
template <class E> struct ListRemove {
    E* element;
    template <class C> std::optional<bool> operator()(C& c) const {
        if constexpr (std::is_same_v<typename C::value_type, E*>) {
            // std::erase works on both vector and list. Removing an element that is absent still
            // reports success, so nothing is logged.
            std::erase(c, element);
            return true;
        }
        return std::nullopt;
    }
};

// --- refusals ---

void Refuse(const char* accessor, int class_id, int member_id) {
    // Builds one log line. If the row is in the id table, the accessor could not use it: it is
    // unserved, of another kind, or of a type the functor does not take. Otherwise the id pair is
    // simply unknown.
    std::string what;
    if (const MemberIdInfo* row = FindMemberId(class_id, member_id)) {
        what = std::string(row->name) + " is not served by this accessor";
    } else {
        what = "member id " + std::to_string(member_id) + " of class id " + std::to_string(class_id) +
               " is not in the id table";
    }
    // Refusals only log; callers receive a zero value and carry on.
    platform::DebugLog(std::string(accessor) + ": " + what);
}

/// The entity as a C, or null (with a log line) when it is another class; a null entity raises RuntimeError.
template <class C> C* As(Entity* entity, const char* accessor, const char* class_name) {
    // Runs before the cast, so a null entity never reaches dynamic_cast.
    RequireObject(entity, accessor);
    C* object = dynamic_cast<C*>(entity);
    // A wrong class is not raised. The null result flows into Member, which returns R{} without a
    // second log line.
    if (!object) platform::DebugLog(std::string(accessor) + ": the object is not a " + class_name);
    return object;
}

/// Runs f on the member of obj that id names; R{} and a log line when the pair is not served.
template <MemberKind K, class R, class Obj, class F> R Member(const char* accessor, Obj* obj, int id, F f) {
    // Catches As's null for a wrong class. R{} is nullptr for pointer results, 0 for sizes, false
    // for setters and an empty vector for ListEntities.
    if (!obj) return R{};
    // A present optional is returned as it is, even when it holds a null pointer.
    if (std::optional<R> result = VisitMembers<K, R>(obj, id, f)) return *result;
    Refuse(accessor, ClassIdOf(obj), id);
    return R{};
}

// Works like Member but is keyed by class id. There is no object to check, and the id pair alone
// picks the static.
template <MemberKind K, class R, class F> R Static(const char* accessor, int class_id, int id, F f) {
    if (std::optional<R> result = VisitStatics<K, R>(class_id, id, f)) return *result;
    Refuse(accessor, class_id, id);
    return R{};
}

// Returns the object it checked, so the check can sit inline as an argument. A null object stops
// at RequireObject before any list or member is touched.
template <class T> T* Need(T* object, const char* accessor) {
    return RequireObject(object, accessor);
}

} // namespace

// --- statics ---

int* StaticInt_(int class_id, int member_id) {
    // The class id comes from the caller, so one function serves the static ints of every class. A
    // row that is an instance member is refused here even if it is served.
    return Static<MemberKind::Int, int*>("StaticInt_", class_id, member_id, AddressOf<int>{});
}
float* StaticFloat_(int class_id, int member_id) {
    return Static<MemberKind::Float, float*>("StaticFloat_", class_id, member_id, AddressOf<float>{});
}
uint8_t* StaticByte_(int class_id, int member_id) {
    return Static<MemberKind::Byte, uint8_t*>("StaticByte_", class_id, member_id, AddressOf<uint8_t>{});
}
// Returns the pointer the static holds, not its address, so the caller can read which pivot is set
// but cannot reseat it through this call.
Pivot* StaticPivot_(int class_id, int member_id) {
    return Static<MemberKind::Object, Pivot*>("StaticPivot_", class_id, member_id, ValueOf<Pivot>{});
}
Camera* StaticCamera_(int class_id, int member_id) {
    return Static<MemberKind::Object, Camera*>("StaticCamera_", class_id, member_id, ValueOf<Camera>{});
}
// Only a static declared exactly Entity* matches. A static of a derived pointer type is refused,
// as ValueOf requires.
Entity* StaticEntity_(int class_id, int member_id) {
    return Static<MemberKind::Object, Entity*>("StaticEntity_", class_id, member_id, ValueOf<Entity>{});
}
Surface* StaticSurface_(int class_id, int member_id) {
    return Static<MemberKind::Object, Surface*>("StaticSurface_", class_id, member_id, ValueOf<Surface>{});
}

// --- static lists ---

int StaticListSize_(int class_id, int member_id) {
    // Counts any served static list of the class, whatever its element type.
    return Static<MemberKind::List, int>("StaticListSize_", class_id, member_id, ListSize{});
}
// Each StaticIterList accessor reads only lists whose element type is exactly its own, so passing
// a camera list's id to the action iterator is refused.
Action* StaticIterListAction_(int class_id, int member_id, int& index) {
    return Static<MemberKind::List, Action*>("StaticIterListAction_", class_id, member_id, ListIter<Action>{index});
}
Camera* StaticIterListCamera_(int class_id, int member_id, int& index) {
    return Static<MemberKind::List, Camera*>("StaticIterListCamera_", class_id, member_id, ListIter<Camera>{index});
}
Entity* StaticIterListEntity_(int class_id, int member_id, int& index) {
    return Static<MemberKind::List, Entity*>("StaticIterListEntity_", class_id, member_id, ListIter<Entity>{index});
}
ShadowObject* StaticIterListShadowObject_(int class_id, int member_id, int& index) {
    return Static<MemberKind::List, ShadowObject*>("StaticIterListShadowObject_", class_id, member_id,
                                                   ListIter<ShadowObject>{index});
}
Terrain* StaticIterListTerrain_(int class_id, int member_id, int& index) {
    return Static<MemberKind::List, Terrain*>("StaticIterListTerrain_", class_id, member_id, ListIter<Terrain>{index});
}
Texture* StaticIterListTexture_(int class_id, int member_id, int& index) {
    return Static<MemberKind::List, Texture*>("StaticIterListTexture_", class_id, member_id, ListIter<Texture>{index});
}
Light* StaticIterListLight_(int class_id, int member_id, int& index) {
    return Static<MemberKind::List, Light*>("StaticIterListLight_", class_id, member_id, ListIter<Light>{index});
}
// The class is fixed to Texture, so only the member id chooses the list. The container is handed
// out for direct walking.
std::list<Texture*>* TextureStaticList_(Texture*, int member_id) {
    return Static<MemberKind::List, std::list<Texture*>*>("TextureStaticList_", TEXTURE_class, member_id,
                                                          ContainerOf<std::list<Texture*>>{});
}
// Need is evaluated as an argument before Static runs, so a null camera stops there and never
// enters the list.
void CameraListAdd_(int member_id, Camera* camera) {
    Static<MemberKind::List, bool>("CameraListAdd_", CAMERA_class, member_id,
                                   ListAdd<Camera>{Need(camera, "CameraListAdd_")});
}
// Every entry equal to camera is removed. A camera not in the list leaves it unchanged and logs
// nothing.
void CameraListRemove_(int member_id, Camera* camera) {
    Static<MemberKind::List, bool>("CameraListRemove_", CAMERA_class, member_id, ListRemove<Camera>{camera});
}
// The class is fixed by ENTITY_class, and the list must hold exactly Entity* for ListAdd to accept
// it.
void EntityStaticListAdd_(int member_id, Entity* entity) {
    Static<MemberKind::List, bool>("EntityStaticListAdd_", ENTITY_class, member_id,
                                   ListAdd<Entity>{Need(entity, "EntityStaticListAdd_")});
}
void EntityStaticListRemove_(int member_id, Entity* entity) {
    Static<MemberKind::List, bool>("EntityStaticListRemove_", ENTITY_class, member_id, ListRemove<Entity>{entity});
}
// As with the other adders, the element type must equal the list's, so a list of another pointer
// type is refused.
void TextureListAdd_(int member_id, Texture* texture) {
    Static<MemberKind::List, bool>("TextureListAdd_", TEXTURE_class, member_id,
                                   ListAdd<Texture>{Need(texture, "TextureListAdd_")});
}
void TextureListRemove_(int member_id, Texture* texture) {
    Static<MemberKind::List, bool>("TextureListRemove_", TEXTURE_class, member_id, ListRemove<Texture>{texture});
}

// --- members of one object ---

#define GRELMOTH_ENTITY_AS(TYPE, ARG, NAME) As<TYPE>(ARG, NAME, #TYPE)

// Non-entity objects are passed as their own type and only checked for null. Nothing narrows them,
// so the parameter type decides which table is read.
int* ActionInt_(Action* action, int member_id) {
    return Member<MemberKind::Int, int*>("ActionInt_", Need(action, "ActionInt_"), member_id, AddressOf<int>{});
}
float* ActionFloat_(Action* action, int member_id) {
    return Member<MemberKind::Float, float*>("ActionFloat_", Need(action, "ActionFloat_"), member_id,
                                             AddressOf<float>{});
}
Entity* ActionEntity_(Action* action, int member_id) {
    return Member<MemberKind::Object, Entity*>("ActionEntity_", Need(action, "ActionEntity_"), member_id,
                                               ValueOf<Entity>{});
}
int* AnimationKeysInt_(AnimationKeys* keys, int member_id) {
    return Member<MemberKind::Int, int*>("AnimationKeysInt_", Need(keys, "AnimationKeysInt_"), member_id,
                                         AddressOf<int>{});
}
float* AnimationKeysFloat_(AnimationKeys* keys, int member_id) {
    return Member<MemberKind::Float, float*>("AnimationKeysFloat_", Need(keys, "AnimationKeysFloat_"), member_id,
                                             AddressOf<float>{});
}
// Bones arrive as Entity* and are narrowed with As, so a non-bone logs and gives null.
float* BoneFloat_(Entity* bone, int member_id) {
    return Member<MemberKind::Float, float*>("BoneFloat_", GRELMOTH_ENTITY_AS(Bone, bone, "BoneFloat_"), member_id,
                                             AddressOf<float>{});
}
AnimationKeys* BoneAnimationKeys_(Entity* bone, int member_id) {
    return Member<MemberKind::Object, AnimationKeys*>("BoneAnimationKeys_",
                                                      GRELMOTH_ENTITY_AS(Bone, bone, "BoneAnimationKeys_"), member_id,
                                                      ValueOf<AnimationKeys>{});
}
// The Matrix is held inside the bone, so this is its address, and writes go straight into the
// bone's matrix.
Matrix* BoneMatrix_(Entity* bone, int member_id) {
    return Member<MemberKind::Matrix, Matrix*>("BoneMatrix_", GRELMOTH_ENTITY_AS(Bone, bone, "BoneMatrix_"), member_id,
                                               EmbeddedOf<Matrix>{});
}
int* BrushInt_(Brush* brush, int member_id) {
    return Member<MemberKind::Int, int*>("BrushInt_", Need(brush, "BrushInt_"), member_id, AddressOf<int>{});
}
unsigned* BrushUInt_(Brush* brush, int member_id) {
    return Member<MemberKind::UInt, unsigned*>("BrushUInt_", Need(brush, "BrushUInt_"), member_id,
                                               AddressOf<unsigned>{});
}
float* BrushFloat_(Brush* brush, int member_id) {
    return Member<MemberKind::Float, float*>("BrushFloat_", Need(brush, "BrushFloat_"), member_id, AddressOf<float>{});
}
const char* BrushString_(Brush* brush, int member_id) {
    return Member<MemberKind::String, const char*>("BrushString_", Need(brush, "BrushString_"), member_id, StringOf{});
}
// The functor's parameter binds only to an array of exactly eight texture pointers. The pointer
// held in the slot is returned, null included.
Texture* BrushTextureField_(Brush* brush, int member_id, int index) {
    struct Slot {
        int index;
        std::optional<Texture*> operator()(Texture* (&tex)[8]) const {
            // The bounds match the extent of eight in the parameter type, so index 8 or -1 fails
            // here instead of reading outside the array.
            Require(index >= 0 && index < 8, "BrushTextureField_", "texture index out of range");
            return tex[index];
        }
    };
    return Member<MemberKind::TexSlot, Texture*>("BrushTextureField_", Need(brush, "BrushTextureField_"), member_id,
                                                 Slot{index});
}
uint8_t* CameraByte_(Entity* camera, int member_id) {
    return Member<MemberKind::Byte, uint8_t*>("CameraByte_", GRELMOTH_ENTITY_AS(Camera, camera, "CameraByte_"),
                                              member_id, AddressOf<uint8_t>{});
}
int* CameraInt_(Entity* camera, int member_id) {
    return Member<MemberKind::Int, int*>("CameraInt_", GRELMOTH_ENTITY_AS(Camera, camera, "CameraInt_"), member_id,
                                         AddressOf<int>{});
}
float* CameraFloat_(Entity* camera, int member_id) {
    return Member<MemberKind::Float, float*>("CameraFloat_", GRELMOTH_ENTITY_AS(Camera, camera, "CameraFloat_"),
                                             member_id, AddressOf<float>{});
}
// Reads only rows of the entity table, even when the entity is a camera or mesh, because the
// Entity* overload of VisitMembers is the one chosen.
int* EntityInt_(Entity* entity, int member_id) {
    return Member<MemberKind::Int, int*>("EntityInt_", Need(entity, "EntityInt_"), member_id, AddressOf<int>{});
}
float* EntityFloat_(Entity* entity, int member_id) {
    return Member<MemberKind::Float, float*>("EntityFloat_", Need(entity, "EntityFloat_"), member_id,
                                             AddressOf<float>{});
}
const char* EntityString_(Entity* entity, int member_id) {
    return Member<MemberKind::String, const char*>("EntityString_", Need(entity, "EntityString_"), member_id,
                                                   StringOf{});
}
Entity* EntityEntity_(Entity* entity, int member_id) {
    return Member<MemberKind::Object, Entity*>("EntityEntity_", Need(entity, "EntityEntity_"), member_id,
                                               ValueOf<Entity>{});
}
// The Brush is embedded in the entity, so a served member never gives null, and the result aliases
// the entity's own brush.
Brush* EntityBrush_(Entity* entity, int member_id) {
    return Member<MemberKind::Brush, Brush*>("EntityBrush_", Need(entity, "EntityBrush_"), member_id,
                                             EmbeddedOf<Brush>{});
}
Matrix* EntityMatrixField_(Entity* entity, int member_id) {
    return Member<MemberKind::Matrix, Matrix*>("EntityMatrixField_", Need(entity, "EntityMatrixField_"), member_id,
                                               EmbeddedOf<Matrix>{});
}
// Reads through the Light table after narrowing, so LightByte_ on a camera logs and gives null.
uint8_t* LightByte_(Entity* light, int member_id) {
    return Member<MemberKind::Byte, uint8_t*>("LightByte_", GRELMOTH_ENTITY_AS(Light, light, "LightByte_"), member_id,
                                              AddressOf<uint8_t>{});
}
float* LightFloat_(Entity* light, int member_id) {
    return Member<MemberKind::Float, float*>("LightFloat_", GRELMOTH_ENTITY_AS(Light, light, "LightFloat_"), member_id,
                                             AddressOf<float>{});
}
// Matrix and Quaternion are not entities, so only a null check runs before the lookup.
float* MatrixFloat_(Matrix* matrix, int member_id) {
    return Member<MemberKind::Float, float*>("MatrixFloat_", Need(matrix, "MatrixFloat_"), member_id,
                                             AddressOf<float>{});
}
int* MeshInt_(Entity* mesh, int member_id) {
    return Member<MemberKind::Int, int*>("MeshInt_", GRELMOTH_ENTITY_AS(Mesh, mesh, "MeshInt_"), member_id,
                                         AddressOf<int>{});
}
float* MeshFloat_(Entity* mesh, int member_id) {
    return Member<MemberKind::Float, float*>("MeshFloat_", GRELMOTH_ENTITY_AS(Mesh, mesh, "MeshFloat_"), member_id,
                                             AddressOf<float>{});
}
Matrix* MeshMatrix_(Entity* mesh, int member_id) {
    return Member<MemberKind::Matrix, Matrix*>("MeshMatrix_", GRELMOTH_ENTITY_AS(Mesh, mesh, "MeshMatrix_"), member_id,
                                               EmbeddedOf<Matrix>{});
}
float* QuaternionFloat_(Quaternion* quaternion, int member_id) {
    return Member<MemberKind::Float, float*>("QuaternionFloat_", Need(quaternion, "QuaternionFloat_"), member_id,
                                             AddressOf<float>{});
}
uint8_t* ShadowObjectByte_(ShadowObject* shadow, int member_id) {
    return Member<MemberKind::Byte, uint8_t*>("ShadowObjectByte_", Need(shadow, "ShadowObjectByte_"), member_id,
                                              AddressOf<uint8_t>{});
}
int* ShadowObjectInt_(ShadowObject* shadow, int member_id) {
    return Member<MemberKind::Int, int*>("ShadowObjectInt_", Need(shadow, "ShadowObjectInt_"), member_id,
                                         AddressOf<int>{});
}
// A served Mesh* member is returned as held, null included; a member of another pointer type is
// refused.
Mesh* ShadowObjectMesh_(ShadowObject* shadow, int member_id) {
    return Member<MemberKind::Object, Mesh*>("ShadowObjectMesh_", Need(shadow, "ShadowObjectMesh_"), member_id,
                                             ValueOf<Mesh>{});
}
Surface* ShadowObjectSurface_(ShadowObject* shadow, int member_id) {
    return Member<MemberKind::Object, Surface*>("ShadowObjectSurface_", Need(shadow, "ShadowObjectSurface_"), member_id,
                                                ValueOf<Surface>{});
}
int* SpriteInt_(Entity* sprite, int member_id) {
    return Member<MemberKind::Int, int*>("SpriteInt_", GRELMOTH_ENTITY_AS(Sprite, sprite, "SpriteInt_"), member_id,
                                         AddressOf<int>{});
}
float* SpriteFloat_(Entity* sprite, int member_id) {
    return Member<MemberKind::Float, float*>("SpriteFloat_", GRELMOTH_ENTITY_AS(Sprite, sprite, "SpriteFloat_"),
                                             member_id, AddressOf<float>{});
}
// 16-bit members use the Short kind. AddressOf serves a scalar, a fixed array or a vector of
// uint16_t.
uint16_t* SurfaceShort_(Surface* surface, int member_id) {
    return Member<MemberKind::Short, uint16_t*>("SurfaceShort_", Need(surface, "SurfaceShort_"), member_id,
                                                AddressOf<uint16_t>{});
}
int* SurfaceInt_(Surface* surface, int member_id) {
    return Member<MemberKind::Int, int*>("SurfaceInt_", Need(surface, "SurfaceInt_"), member_id, AddressOf<int>{});
}
unsigned* SurfaceUInt_(Surface* surface, int member_id) {
    return Member<MemberKind::UInt, unsigned*>("SurfaceUInt_", Need(surface, "SurfaceUInt_"), member_id,
                                               AddressOf<unsigned>{});
}
float* SurfaceFloat_(Surface* surface, int member_id) {
    return Member<MemberKind::Float, float*>("SurfaceFloat_", Need(surface, "SurfaceFloat_"), member_id,
                                             AddressOf<float>{});
}
Brush* SurfaceBrush_(Surface* surface, int member_id) {
    return Member<MemberKind::Object, Brush*>("SurfaceBrush_", Need(surface, "SurfaceBrush_"), member_id,
                                              ValueOf<Brush>{});
}
Shader* SurfaceMaterial_(Surface* surface, int member_id) {
    return Member<MemberKind::Object, Shader*>("SurfaceMaterial_", Need(surface, "SurfaceMaterial_"), member_id,
                                               ValueOf<Shader>{});
}

float* TerrainFloat_(Entity* terrain, int member_id) {
    // t is null when the entity is not a terrain. Member then returns null, so out is null too,
    // and the hand-out below is skipped.
    Terrain* t = GRELMOTH_ENTITY_AS(Terrain, terrain, "TerrainFloat_");
    float* out = Member<MemberKind::Float, float*>("TerrainFloat_", t, member_id, AddressOf<float>{});
    // The caller may write heights through this at any time from now on.
    if (out && t && member_id == TERRAIN_height) t->HeightsHandedOut();
    return out;
}
// Only a served member holding exactly a Camera* answers; any other member type is refused and
// null is returned.
Camera* TerrainEntity_(Entity* terrain, int member_id) {
    return Member<MemberKind::Object, Camera*>("TerrainEntity_", GRELMOTH_ENTITY_AS(Terrain, terrain, "TerrainEntity_"),
                                               member_id, ValueOf<Camera>{});
}
Shader* TerrainMaterial_(Entity* terrain, int member_id) {
    return Member<MemberKind::Object, Shader*>(
        "TerrainMaterial_", GRELMOTH_ENTITY_AS(Terrain, terrain, "TerrainMaterial_"), member_id, ValueOf<Shader>{});
}

int* TextureInt_(Texture* texture, int member_id) {
    return Member<MemberKind::Int, int*>("TextureInt_", Need(texture, "TextureInt_"), member_id, AddressOf<int>{});
}
// If the member is a vector, TextureArrayNew_ on the same id reassigns it, and pointers taken here
// may no longer point into it.
unsigned* TextureUInt_(Texture* texture, int member_id) {
    return Member<MemberKind::UInt, unsigned*>("TextureUInt_", Need(texture, "TextureUInt_"), member_id,
                                               AddressOf<unsigned>{});
}
float* TextureFloat_(Texture* texture, int member_id) {
    return Member<MemberKind::Float, float*>("TextureFloat_", Need(texture, "TextureFloat_"), member_id,
                                             AddressOf<float>{});
}
const char* TextureString_(Texture* texture, int member_id) {
    return Member<MemberKind::String, const char*>("TextureString_", Need(texture, "TextureString_"), member_id,
                                                   StringOf{});
}

// --- lists and arrays of one object ---

namespace {

/// Resizes a growable array of T (new elements zero); hands out its data.
template <class T> struct Resize {
    // Shrinking drops trailing elements. The returned data pointer reflects the new storage, and
    // pointers handed out earlier for this member may no longer be valid.
    unsigned length;
    // Only vectors resize. A fixed-array or scalar member of the right kind answers nullopt and is
    // refused.
    template <class M> std::optional<T*> operator()(M& m) const {
        if constexpr (std::is_same_v<M, std::vector<T>>) {
            m.resize(length);
            return m.data();
        }
        return std::nullopt;
    }
};

// Pushes one value. This may reallocate, so pointers handed out earlier for the member can go
// stale.
template <class T> struct Append {
    T value;
    template <class M> std::optional<bool> operator()(M& m) const {
        if constexpr (std::is_same_v<M, std::vector<T>>) {
            m.push_back(value);
            return true;
        }
        return std::nullopt;
    }
};

struct ResizeBones {
    unsigned length;
    template <class C> std::optional<std::vector<Bone*>*> operator()(C& c) const {
        if constexpr (std::is_same_v<C, std::vector<Bone*>>) {
            // Growing fills the new slots with nullptr, and SetBone then fills them one index at a
            // time.
            c.resize(length, nullptr);
            return &c;
        }
        return std::nullopt;
    }
};

struct SetBone {
    int index;
    Bone* bone;
    template <class C> std::optional<bool> operator()(C& c) const {
        if constexpr (std::is_same_v<C, std::vector<Bone*>>) {
            // The range is the current size, so MeshArrayResize_ must run before setting past the
            // old end. The log name is fixed because MeshArraySet_ is the only user.
            Require(index >= 0 && index < static_cast<int>(c.size()), "MeshArraySet_", "bone index out of range");
            c[index] = bone;
            return true;
        }
        return std::nullopt;
    }
};

// The count replaces the whole content: every element becomes zero whatever it held, and the
// returned pointer is the new data.
struct Renew {
    unsigned count;
    template <class M> std::optional<unsigned*> operator()(M& m) const {
        if constexpr (std::is_same_v<M, std::vector<unsigned>>) {
            // The array owns its names' storage, so the one it replaces is released here.
            m.assign(count, 0u);
            return m.data();
        }
        return std::nullopt;
    }
};

} // namespace

int EntityListSize_(Entity* entity, int member_id) {
    return Member<MemberKind::List, int>("EntityListSize_", Need(entity, "EntityListSize_"), member_id, ListSize{});
}
// Only lists of exactly Entity* are read here. A list of another element type, such as cameras, is
// refused, so it must be walked with the matching accessor.
Entity* EntityIterList_(Entity* entity, int member_id, int& index) {
    return Member<MemberKind::List, Entity*>("EntityIterList_", Need(entity, "EntityIterList_"), member_id,
                                             ListIter<Entity>{index});
}
// Both pointers are checked. C++ leaves the order of the two checks unspecified, but either null
// stops the call before ListAdd runs.
void EntityListAdd_(Entity* entity, int member_id, Entity* child) {
    Member<MemberKind::List, bool>("EntityListAdd_", Need(entity, "EntityListAdd_"), member_id,
                                   ListAdd<Entity>{Need(child, "EntityListAdd_")});
}
void EntityListRemove_(Entity* entity, int member_id, Entity* child) {
    Member<MemberKind::List, bool>("EntityListRemove_", Need(entity, "EntityListRemove_"), member_id,
                                   ListRemove<Entity>{child});
}
// Counts a mesh list after narrowing; a non-mesh logs and gives 0.
int MeshListSize_(Entity* mesh, int member_id) {
    return Member<MemberKind::List, int>("MeshListSize_", GRELMOTH_ENTITY_AS(Mesh, mesh, "MeshListSize_"), member_id,
                                         ListSize{});
}
Surface* MeshIterList_(Entity* mesh, int member_id, int& index) {
    return Member<MemberKind::List, Surface*>("MeshIterList_", GRELMOTH_ENTITY_AS(Mesh, mesh, "MeshIterList_"),
                                              member_id, ListIter<Surface>{index});
}
// Uses ListIter<Bone>, so the list must hold exactly Bone*.
Bone* MeshIterBones_(Entity* mesh, int member_id, int& index) {
    return Member<MemberKind::List, Bone*>("MeshIterBones_", GRELMOTH_ENTITY_AS(Mesh, mesh, "MeshIterBones_"),
                                           member_id, ListIter<Bone>{index});
}
// Hands out the bone vector itself; a list member of any other container type is refused.
std::vector<Bone*>* MeshBoneVector_(Entity* mesh, int member_id) {
    return Member<MemberKind::List, std::vector<Bone*>*>("MeshBoneVector_",
                                                         GRELMOTH_ENTITY_AS(Mesh, mesh, "MeshBoneVector_"), member_id,
                                                         ContainerOf<std::vector<Bone*>>{});
}
void MeshListAdd_(Entity* mesh, int member_id, Surface* surface) {
    Member<MemberKind::List, bool>("MeshListAdd_", GRELMOTH_ENTITY_AS(Mesh, mesh, "MeshListAdd_"), member_id,
                                   ListAdd<Surface>{Need(surface, "MeshListAdd_")});
}
void MeshListRemove_(Entity* mesh, int member_id, Surface* surface) {
    Member<MemberKind::List, bool>("MeshListRemove_", GRELMOTH_ENTITY_AS(Mesh, mesh, "MeshListRemove_"), member_id,
                                   ListRemove<Surface>{surface});
}
// Appends a bone even if it is already present; MeshBonesRemove_ later drops every copy.
void MeshBonesAdd_(Entity* mesh, int member_id, Bone* bone) {
    Member<MemberKind::List, bool>("MeshBonesAdd_", GRELMOTH_ENTITY_AS(Mesh, mesh, "MeshBonesAdd_"), member_id,
                                   ListAdd<Bone>{Need(bone, "MeshBonesAdd_")});
}
void MeshBonesRemove_(Entity* mesh, int member_id, Bone* bone) {
    Member<MemberKind::List, bool>("MeshBonesRemove_", GRELMOTH_ENTITY_AS(Mesh, mesh, "MeshBonesRemove_"), member_id,
                                   ListRemove<Bone>{bone});
}
// Returns the vector rather than its data, so the caller sees the new size directly.
std::vector<Bone*>* MeshArrayResize_(Entity* mesh, int member_id, unsigned length) {
    return Member<MemberKind::List, std::vector<Bone*>*>(
        "MeshArrayResize_", GRELMOTH_ENTITY_AS(Mesh, mesh, "MeshArrayResize_"), member_id, ResizeBones{length});
}
void MeshArraySet_(Entity* mesh, int member_id, int index, Bone* bone) {
    Member<MemberKind::List, bool>("MeshArraySet_", GRELMOTH_ENTITY_AS(Mesh, mesh, "MeshArraySet_"), member_id,
                                   SetBone{index, bone});
}
// The Float kind covers vector members here. A fixed float array of the same kind is refused by
// Resize and gives null.
float* SurfaceFloatArrayResize_(Surface* surface, int member_id, unsigned length) {
    return Member<MemberKind::Float, float*>("SurfaceFloatArrayResize_", Need(surface, "SurfaceFloatArrayResize_"),
                                             member_id, Resize<float>{length});
}
int* SurfaceIntArrayResize_(Surface* surface, int member_id, unsigned length) {
    return Member<MemberKind::Int, int*>("SurfaceIntArrayResize_", Need(surface, "SurfaceIntArrayResize_"), member_id,
                                         Resize<int>{length});
}
// Pointers from SurfaceFloat_ or the resize calls for the same member may be stale after this
// append.
void SurfaceFloatArrayAdd_(Surface* surface, int member_id, float value) {
    Member<MemberKind::Float, bool>("SurfaceFloatArrayAdd_", Need(surface, "SurfaceFloatArrayAdd_"), member_id,
                                    Append<float>{value});
}
float* SurfaceArrayCopy_(Surface* surface, int member_id, Surface* other) {
    // Both surfaces are checked before any lookup, so a null other stops the copy before the
    // target changes.
    Need(surface, "SurfaceArrayCopy_");
    Need(other, "SurfaceArrayCopy_");
    // Only the per-vertex arrays a surface copy carries over: coordinates to colours.
    if (member_id < SURFACE_vert_coords || member_id > SURFACE_vert_col) {
        Refuse("SurfaceArrayCopy_", SURFACE_class, member_id);
        return nullptr;
    }
    // Both lookups always run. If the id is not a float vector, each one logs its own refusal
    // before the null check below.
    std::vector<float>* from =
        Member<MemberKind::Float, std::vector<float>*>("SurfaceArrayCopy_", other, member_id, VectorOf<float>{});
    std::vector<float>* to =
        Member<MemberKind::Float, std::vector<float>*>("SurfaceArrayCopy_", surface, member_id, VectorOf<float>{});
    if (!from || !to) return nullptr;
    // Copying a surface onto itself would assign a vector to itself, so the address test skips
    // that work and still returns the data.
    if (from != to) *to = *from;
    // The target's data now has the same length and values as the source's.
    return to->data();
}
float* AnimationKeysFloatArrayResize_(AnimationKeys* keys, int member_id, unsigned length) {
    return Member<MemberKind::Float, float*>("AnimationKeysFloatArrayResize_",
                                             Need(keys, "AnimationKeysFloatArrayResize_"), member_id,
                                             Resize<float>{length});
}
int* AnimationKeysIntArrayResize_(AnimationKeys* keys, int member_id, unsigned length) {
    return Member<MemberKind::Int, int*>("AnimationKeysIntArrayResize_", Need(keys, "AnimationKeysIntArrayResize_"),
                                         member_id, Resize<int>{length});
}
// Discards the old names and hands out count zeroed ones. Fixed unsigned arrays of the same kind
// are refused by Renew.
unsigned* TextureArrayNew_(Texture* texture, int member_id, unsigned count) {
    return Member<MemberKind::UInt, unsigned*>("TextureArrayNew_", Need(texture, "TextureArrayNew_"), member_id,
                                               Renew{count});
}

// --- string setters ---

void BrushSetString_(Brush* brush, int member_id, const char* text) {
    // Checked before the member lookup, so a null text stops the call even for an id that would be
    // refused.
    Require(text != nullptr, "BrushSetString_", "null text");
    Member<MemberKind::String, bool>("BrushSetString_", Need(brush, "BrushSetString_"), member_id, SetString{text});
}
void EntitySetString_(Entity* entity, int member_id, const char* text) {
    Require(text != nullptr, "EntitySetString_", "null text");
    Member<MemberKind::String, bool>("EntitySetString_", Need(entity, "EntitySetString_"), member_id, SetString{text});
}
void TextureSetString_(Texture* texture, int member_id, const char* text) {
    Require(text != nullptr, "TextureSetString_", "null text");
    Member<MemberKind::String, bool>("TextureSetString_", Need(texture, "TextureSetString_"), member_id,
                                     SetString{text});
}

// --- whole lists and class ids ---

std::vector<Entity*> StaticListEntities_(int class_id, int member_id) {
    // Returns a copy of the list as Entity*, so later changes to the list do not show in the
    // vector.
    return Static<MemberKind::List, std::vector<Entity*>>("StaticListEntities_", class_id, member_id, ListEntities{});
}
std::vector<Entity*> EntityListEntities_(Entity* entity, int member_id) {
    return Member<MemberKind::List, std::vector<Entity*>>("EntityListEntities_", Need(entity, "EntityListEntities_"),
                                                          member_id, ListEntities{});
}

int EntityClassId_(Entity* entity) {
    // A null entity gives 0 rather than raising, unlike the accessors.
    if (!entity) return 0;
    // Most derived classes first: a sprite is also a mesh.
    if (dynamic_cast<Sprite*>(entity)) return SPRITE_class;
    // The first cast that succeeds wins, so each class must be tested before any class it derives
    // from.
    if (dynamic_cast<Fluid*>(entity)) return FLUID_class;
    if (dynamic_cast<VoxelSprite*>(entity)) return VOXELSPRITE_class;
    if (dynamic_cast<ParticleBatch*>(entity)) return PARTICLEBATCH_class;
    if (dynamic_cast<Mesh*>(entity)) return MESH_class;
    if (dynamic_cast<Camera*>(entity)) return CAMERA_class;
    if (dynamic_cast<Light*>(entity)) return LIGHT_class;
    if (dynamic_cast<Pivot*>(entity)) return PIVOT_class;
    if (dynamic_cast<Bone*>(entity)) return BONE_class;
    if (dynamic_cast<Blob*>(entity)) return BLOB_class;
    if (dynamic_cast<FieldArray*>(entity)) return FIELDARRAY_class;
    if (dynamic_cast<ParticleEmitter*>(entity)) return PARTICLEEMITTER_class;
    // The terrain kinds: a geosphere and an octree are also terrains.
    if (dynamic_cast<Geosphere*>(entity)) return GEOSPHERE_class;
    if (dynamic_cast<OcTree*>(entity)) return OCTREE_class;
    if (dynamic_cast<Terrain*>(entity)) return TERRAIN_class;
    // Anything no test matched falls through to ENTITY_class, so a plain Entity and any untested
    // subclass both report it.
    return ENTITY_class;
}

// --- creators ---

AnimationKeys* NewAnimationKeys_(Entity* bone) {
    // With no bone, the set is created unattached and given to the caller.
    if (!bone) return new AnimationKeys();
    Bone* owner = dynamic_cast<Bone*>(bone);
    // A non-bone logs and gives null, as As does, while a null argument here asks for a free set
    // rather than being an error.
    if (!owner) {
        platform::DebugLog("NewAnimationKeys_: the object is not a Bone");
        return nullptr;
    }
    // The set the bone held is not released (a wrapper may still read it): the new set keeps it, and both go
    // with the bone.
    auto* keys = new AnimationKeys();
    keys->Replace(owner->keys);
    owner->keys = keys;
    return keys;
}

Matrix* NewMatrix_() {
    // Nothing here keeps the pointer, so what the caller does with it decides its lifetime.
    return new Matrix();
}

Quaternion* NewQuaternion_() {
    // All four components start at zero, and nothing here keeps the pointer.
    return new Quaternion{0, 0, 0, 0};
}
