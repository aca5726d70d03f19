#include "inc/TCamera.h"

#include "engine/core/Camera.h"

TList<TEntity> TCamera::cam_list;
int TCamera::cam_list_id = 0;
float* TCamera::projected_x = nullptr;
float* TCamera::projected_y = nullptr;
float* TCamera::projected_z = nullptr;

TCamera::TCamera() {
    LogNew("TCamera");
}

TCamera::~TCamera() {
    LogDel("TCamera");
}

std::shared_ptr<TCamera> TCamera::CreateObject(Entity* inst) {
    return CreateAs<TCamera>(inst, "TCamera.CreateObject");
}

int TCamera::InitGlobals() {
    projected_x = StaticFloat_(CAMERA_class, CAMERA_projected_x);
    projected_y = StaticFloat_(CAMERA_class, CAMERA_projected_y);
    projected_z = StaticFloat_(CAMERA_class, CAMERA_projected_z);
    return 0;
}

void TCamera::InitStatics() {
    cam_list.Clear();
    cam_list_id = 0;
    projected_x = projected_y = projected_z = nullptr;
}

void TCamera::InitFields() {
    TEntity::InitFields();
    // The camera API binds its pointer fields here.
    AddList_(cam_list);
}

void TCamera::AddList_(TList<TEntity>& list) {
    TEntity::AddList_(list);
    if (&list != &cam_list || StaticListSize_(CAMERA_class, CAMERA_cam_list) == 0) return;
    auto obj = GetObject(StaticIterListCamera_(CAMERA_class, CAMERA_cam_list, cam_list_id));
    if (obj && !list.Contains(obj.get())) list.AddLast(obj);
}

int TCamera::CopyList_(TList<TEntity>& list) {
    list.Clear();
    if (&list != &cam_list) return 0;
    cam_list_id = 0;
    for (Entity* camera : StaticListEntities_(CAMERA_class, CAMERA_cam_list)) {
        ++cam_list_id;
        if (auto obj = GetObject(camera)) list.AddLast(obj);
    }
    return 0;
}

void TCamera::LeaveTypeLists() {
    if (cam_list.Remove(this) && cam_list_id > 0) --cam_list_id;
}
