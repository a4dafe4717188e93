/*
 * Lets scene containers find their cameras, meshes, models and animations by name and load them on
 * demand. TContainerFileImpl holds the four lists and loads the container the first time any list
 * is asked for. TL3dFile fills the lists from a parsed L3D document. LoadContainerFile returns the
 * registered container for a name, or makes, registers and loads (or requests a load of) a new
 * one. The "l3d" asset kind routes both making and "file<object>" lookups through these functions.
 */
#include "core/model3d/container_file.h"

#include "core/assets/asset_manager.h"
#include "core/assets/asset_names.h"
#include "core/model3d/camera.h"
#include "core/model3d/file_objects.h"
#include "core/model3d/l3d_reader.h"
#include "core/model3d/mesh.h"
#include "core/model3d/model.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skin_mesh.h"

namespace RE50 {

namespace {

// Walks from Begin until the iterator equals the End holder and returns the first non-null object
// whose name, taken by nameOf, equals the one given. Null entries are skipped rather than
// dereferenced, and a list with no match gives null.
template <class T, class NameOf>
std::shared_ptr<T> FindByName(const TZtList<std::shared_ptr<T>>& list, const TString& name, NameOf nameOf) {
  typename TZtList<std::shared_ptr<T>>::TIteratorHolder it;
  typename TZtList<std::shared_ptr<T>>::TIteratorHolder end;
  list.End(end);
  for (list.Begin(it); !it->Equals(*end); it->Next()) {
    const std::shared_ptr<T>& object = it->Get();
    if (object && nameOf(*object).Equals(name)) return object;
  }
  return nullptr;
}

template <class T, class NameOf>
void RegisterAll(TContainerFileImpl& container, const TZtList<std::shared_ptr<T>>& list, NameOf nameOf) {
  typename TZtList<std::shared_ptr<T>>::TIteratorHolder it;
  typename TZtList<std::shared_ptr<T>>::TIteratorHolder end;
  list.End(end);
  for (list.Begin(it); !it->Equals(*end); it->Next()) {
    if (const std::shared_ptr<T>& object = it->Get()) {
      RegisterFileObject(container.GetBaseName(), nameOf(*object), object);
    }
  }
}

const TString& CameraName(const TCamera& camera) { return camera.name; }
const TString& MeshName(const TMesh& mesh) { return mesh.name; }
const TString& ModelName(const TModel& model) { return model.name; }
const TString& AnimationName(const TAnimation& animation) { return animation.GetName(); }

// Drops a trailing extension when the name ends in it exactly.
void DropEnding(TString& name, const char* extension) {
  const TString ending(extension);
  // Negative when the name is shorter than the extension, which skips the compare: "a" against
  // ".l3d" gives 1 - 4 = -3. The compare ignores case, so "HOUSE.L3D" becomes "HOUSE".
  const int32_t start = name.Length() - ending.Length();
  if (start >= 0 && name.Substring(start).Compare(ending, kCaseInsensitive) == 0) name = name.Substring(0, start);
}

template <class T>
void Append(TZtList<std::shared_ptr<T>>& list, const std::shared_ptr<T>& object) {
  if (object) list.PushBack(object);
}

}  // namespace

// ----------------------------------------------------------- TContainerFile

std::shared_ptr<TCamera> TContainerFile::FindCamera(const TString& name) {
  return FindByName(GetCameras(), name, CameraName);
}

std::shared_ptr<TMesh> TContainerFile::FindMesh(const TString& name) {
  return FindByName(GetMeshes(), name, MeshName);
}

std::shared_ptr<TModel> TContainerFile::FindModel(const TString& name) {
  return FindByName(GetModels(), name, ModelName);
}

std::shared_ptr<TAnimation> TContainerFile::FindAnimation(const TString& name) {
  return FindByName(GetAnimations(), name, AnimationName);
}

std::shared_ptr<TAsset> TContainerFile::FindAny(const TString& name) {
  // When objects of two kinds share a name, the earlier kind wins, so a mesh named like a camera
  // is reachable only through FindMesh.
  if (std::shared_ptr<TAsset> found = FindCamera(name)) return found;
  if (std::shared_ptr<TAsset> found = FindMesh(name)) return found;
  if (std::shared_ptr<TAsset> found = FindModel(name)) return found;
  return FindAnimation(name);
}

// ------------------------------------------------------- TContainerFileImpl

void TContainerFileImpl::EnsureContainerLoaded() {
  // Only the not-loaded state starts a load, so the list getters never read a container whose
  // state is already loaded or failed.
  if (GetLoadState() == kAssetNotLoaded) EnsureLoaded();
}

TZtList<std::shared_ptr<TCamera>>& TContainerFileImpl::GetCameras() {
  EnsureContainerLoaded();
  return m_cameras;
}

TZtList<std::shared_ptr<TMesh>>& TContainerFileImpl::GetMeshes() {
  EnsureContainerLoaded();
  return m_meshes;
}

TZtList<std::shared_ptr<TModel>>& TContainerFileImpl::GetModels() {
  EnsureContainerLoaded();
  return m_models;
}

TZtList<std::shared_ptr<TAnimation>>& TContainerFileImpl::GetAnimations() {
  EnsureContainerLoaded();
  return m_animations;
}

TString TContainerFileImpl::GetBaseName() const {
  // Each ending is tried once, in this order: "house.l3d.dae" loses both endings, but
  // "house.dae.l3d" keeps ".dae".
  TString name = SplitAssetName(GetFileName()).file;
  DropEnding(name, ".dae");
  DropEnding(name, ".l3d");
  return name;
}

void TContainerFileImpl::RegisterAssets() {
  RegisterAll(*this, m_cameras, CameraName);
  RegisterAll(*this, m_meshes, MeshName);
  RegisterAll(*this, m_models, ModelName);
  RegisterAll(*this, m_animations, AnimationName);
}

// ------------------------------------------------------------------ TL3dFile

bool TL3dFile::Load() {
  const int32_t state = GetLoadState();
  // Any state other than not-loaded, including failed, ends the call here, and only the loaded
  // state gives true.
  if (state != kAssetNotLoaded) return state == kAssetLoaded;
  // An empty name gives false without changing the state, so the container stays not loaded.
  if (m_fileName.IsEmpty()) return false;
  TL3dDocument document;
  // The reader logs why a file is refused.
  if (!document.Read(m_fileName)) {
    SetLoadState(kAssetFailed);
    return false;
  }
  const RuZadidIzu::L3dFile& file = document.File();
  const TString base = GetBaseName();
  for (const auto& message : file.animations()) {
    Append<TAnimation>(m_animations, CreateSkeletalAnimation(base, message));
  }
  for (const auto& message : file.cameras()) Append(m_cameras, CreateCamera(base, message));
  // TMeshImpl::Create returns shared_ptr<TMeshImpl>, which template deduction would not convert to
  // shared_ptr<TMesh>. Naming TMesh makes the conversion happen at the call.
  for (const auto& message : file.meshes()) Append<TMesh>(m_meshes, TMeshImpl::Create(base, message));
  for (const auto& message : file.skins()) Append<TMesh>(m_meshes, TSkinMesh::Create(base, message));
  // Models look their meshes up by the names registered above.
  for (const auto& message : file.models()) {
    Append(m_models, message.has_skeleton() ? CreateModelFromMessage(base, message)
                                            : CreateStaticModel(base, message));
  }
  // The state is set to loaded even when every factory refused its message, so a readable file may
  // leave all four lists empty.
  SetLoadState(kAssetLoaded);
  return true;
}

// --------------------------------------------------------- LoadContainerFile

std::shared_ptr<TContainerFile> LoadContainerFile(const TString& name, bool loadNow) {
  TAssetManager* manager = GetAssetManager();
  if (manager == nullptr) return nullptr;
  if (std::shared_ptr<TAsset> found = manager->FindAsset(name)) {
    // Another kind of asset under the name is no container, whatever the name says.
    if (!found->IsKindOf(&TContainerFile::ClassId)) return nullptr;
    if (loadNow && found->GetLoadState() == kAssetNotLoaded) found->EnsureLoaded();
    return std::static_pointer_cast<TContainerFile>(found);
  }
  std::shared_ptr<TContainerFile> container;
  // In any case, as the asset manager knows the kind: otherwise its kind
  // would come back here.
  if (name.FindString(".l3d", kCaseInsensitive) >= 0) {
    container = std::make_shared<TL3dFile>(name);
  } else {
    // Other containers (COLLADA files) come from the kind their library
    // registers with the asset manager.
    std::shared_ptr<TAsset> made = manager->LoadAsset(name, loadNow, false);
    if (!made || !made->IsKindOf(&TContainerFile::ClassId)) return nullptr;
    container = std::static_pointer_cast<TContainerFile>(made);
  }
  // The container is registered before any load starts, so a later FindAsset with this name
  // returns this object instead of making another.
  manager->RegisterAsset(name, container, false);
  if (loadNow) {
    if (container->GetLoadState() == kAssetNotLoaded) container->EnsureLoaded();
  } else {
    container->RequestLoad(false);
  }
  return container;
}

TString SubAssetObjectName(const TString& subAsset) {
  TString name = subAsset;
  // "<roof>" and "roof>" both give "roof", "roof" stays as it is, and "<a<b>" gives "a<b", because
  // only the first character and the first '>' are looked at.
  if (name.NotEmpty() && name.CharAt(0) == '<') name = name.Substring(1);
  const int32_t close = name.Find('>');
  if (close >= 0) name = name.Substring(0, close);
  return name;
}

std::shared_ptr<TAsset> FindContainerPart(const std::shared_ptr<TAsset>& container, const TString& subAsset) {
  if (!container || !container->IsKindOf(&TContainerFile::ClassId)) return nullptr;
  // FindAny goes through the list getters, so finding a part loads a container that is not loaded
  // yet.
  return std::static_pointer_cast<TContainerFile>(container)->FindAny(SubAssetObjectName(subAsset));
}

void RegisterContainerAssetKinds(TAssetManager& manager) {
  TAssetKind kind;
  kind.make = [](const TString& fileWithOptions) -> std::shared_ptr<TAsset> {
    return LoadContainerFile(fileWithOptions, false);
  };
  kind.findPart = FindContainerPart;
  manager.RegisterAssetKind("l3d", std::move(kind));
}

}  // namespace RE50
