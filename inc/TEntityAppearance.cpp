// The entity's appearance, visibility and names.
#include "engine/api/Functions.h"
#include "inc/TBrush.h"
#include "inc/TCamera.h"
#include "inc/TEntity.h"
#include "inc/TGlobal.h"
#include "inc/TTexture.h"

// Every call here first resolves the receiver through Self, so a freed or unbound entity raises
// the null-object error before the engine is touched.
void TEntity::EntityColor(float red, float green, float blue) {
    EntityColor_(Self("TEntity.EntityColor"), red, green, blue);
}

void TEntity::EntityAlpha(float alpha) {
    EntityAlpha_(Self("TEntity.EntityAlpha"), alpha);
}

void TEntity::EntityShininess(float shine) {
    EntityShininess_(Self("TEntity.EntityShininess"), shine);
}

void TEntity::EntityBlend(int blend) {
    EntityBlend_(Self("TEntity.EntityBlend"), blend);
}

void TEntity::EntityFX(int fx) {
    EntityFX_(Self("TEntity.EntityFX"), fx);
}

void TEntity::EntityTexture(const std::shared_ptr<TTexture>& tex, int frame, int index) {
    const char* const fn = "TEntity.EntityTexture";
    Entity* self = Self(fn);
    // A Null tex is let through to empty the slot; only a texture that was freed is refused, with
    // the same null-object error as a freed receiver.
    Require(!tex || tex->exists, fn, kNullObjectError);
    EntityTexture_(self, TTexture::GetInstance(tex), frame, index);
    // The brush mirrors hold the slot textures as wrappers: the receiver's and its direct children's follow.
    if (brush) brush->InitFields();
    for (const std::shared_ptr<TEntity>& child : child_list)
        if (child->brush) child->brush->InitFields();
}

void TEntity::PaintEntity(const std::shared_ptr<TBrush>& bru) {
    const char* const fn = "TEntity.PaintEntity";
    Entity* self = Self(fn);
    // Unlike EntityTexture, a Null brush is refused too; afterwards only the receiver's own brush
    // mirror is refreshed, not its children's.
    Require(bru && bru->exists, fn, kNullObjectError);
    PaintEntity_(self, TBrush::GetInstance(bru));
    if (brush) brush->InitFields();
}

std::shared_ptr<TBrush> TEntity::GetEntityBrush() {
    // Each call gives a new engine copy, so a new wrapper the caller owns.
    return TBrush::Wrap(GetEntityBrush_(Self("TEntity.GetEntityBrush")));
}

void TEntity::EntityOrder(int order_no) {
    EntityOrder_(Self("TEntity.EntityOrder"), order_no);
}

void TEntity::ShowEntity() {
    Entity* self = Self("TEntity.ShowEntity");
    // Self runs first, so a freed camera raises before it can become camera_in_use; the cast picks
    // out cameras and leaves other entity types untouched.
    if (auto cam = std::dynamic_pointer_cast<TCamera>(shared_from_this())) TGlobal::camera_in_use = cam;
    ShowEntity_(self);
}

void TEntity::HideEntity() {
    HideEntity_(Self("TEntity.HideEntity"));
}

int TEntity::Hidden() {
    return Hidden_(Self("TEntity.Hidden"));
}

void TEntity::MeshCullRadius(float radius) {
    MeshCullRadius_(Self("TEntity.MeshCullRadius"), radius);
}

void TEntity::NameEntity(const std::string& new_name) {
    NameEntity_(Self("TEntity.NameEntity"), new_name.c_str());
    // The engine text may have moved: the field follows it.
    name = EntityString_(instance, ENTITY_name);
}

std::string TEntity::EntityName() {
    // A null engine text becomes "", since building a std::string from a null pointer is
    // undefined.
    const char* text = EntityString_(Self("TEntity.EntityName"), ENTITY_name);
    return text ? text : "";
}

std::string TEntity::EntityClass() {
    const char* text = EntityString_(Self("TEntity.EntityClass"), ENTITY_class_name);
    return text ? text : "";
}

std::string TEntity::GetString(const char* strPtr) {
    Entity* self = Self("TEntity.GetString");
    const char* text = nullptr;
    // Fields are matched by pointer identity, not by text: strPtr must be the very pointer now in
    // name or class_name, so one kept from before the text moved matches neither and gives "". The
    // null check keeps a null strPtr from matching a field that is still unbound.
    if (strPtr && strPtr == name)
        text = EntityString_(self, ENTITY_name);
    else if (strPtr && strPtr == class_name)
        text = EntityString_(self, ENTITY_class_name);
    return text ? text : "";
}

void TEntity::SetString(const char* strPtr, const std::string& strValue) {
    Entity* self = Self("TEntity.SetString");
    if (!strPtr) return;
    // Text crosses as 8-bit characters: each character's low byte.
    if (strPtr == name) {
        EntitySetString_(self, ENTITY_name, strValue.c_str());
        // The field is rebound because the engine text may move; the new pointer is the one later
        // GetString or SetString calls must pass.
        name = EntityString_(self, ENTITY_name);
    } else if (strPtr == class_name) {
        EntitySetString_(self, ENTITY_class_name, strValue.c_str());
        class_name = EntityString_(self, ENTITY_class_name);
    }
}
