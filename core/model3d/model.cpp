/*
 * Loads, draws and saves models built from model-file messages. TModelImpl holds an ordered mesh
 * list and a transform and loads on first access. TSkinnedModel adds its own copy of a skeleton;
 * Render poses that copy from the animation instances, then places each entry at its bone.
 * CreateModelFromMessage builds the skeleton, resolves each mesh entry against meshes already
 * registered under the same file base, and registers the result. SaveTo walks the same data back
 * into a message.
 */
#include "core/model3d/model.h"

#include "core/assets/asset_manager.h"
#include "core/model3d/file_objects.h"
#include "core/model3d/mesh.h"
#include "core/render/effect.h"
#include "core/render/l3d_values.h"
#include "core/render/renderer.h"
#include "proto/model.pb.h"

namespace RE50 {

// ------------------------------------------------------------------- TModel

bool TModel::IsA(TClassId classId) const { return classId == &TModel::ClassId || classId == &TAsset::ClassId; }

// A model with a delegate also answers for the delegate's kinds; a null delegate leaves only the
// own test.
bool TModel::IsKindOf(TClassId classId) const {
  if (IsA(classId)) return true;
  const std::shared_ptr<TAsset> delegate = GetDelegate();
  return delegate && delegate->IsKindOf(classId);
}

// --------------------------------------------------------------- TModelImpl

TModelImpl::TModelImpl(const TString& modelName, const TMeshList& meshes, TMat4 transform)
    : TModel(modelName), m_transform(transform) {
  // The entries are copied into the model's own list, while the meshes and effects they point to
  // stay shared.
  m_meshes.AppendAll(meshes);
}

void TModelImpl::EnsureModelLoaded() {
  // Every accessor calls this first, so a model that is not yet loaded loads on first use.
  if (GetLoadState() != kAssetLoaded) EnsureLoaded();
}

const TMat4& TModelImpl::GetTransform() {
  EnsureModelLoaded();
  return m_transform;
}

TModel::TMeshList& TModelImpl::GetMeshList() {
  EnsureModelLoaded();
  return m_meshes;
}

template <class Draw>
void TModelImpl::DrawEntries(const TMeshList& meshes, const TMat4& world, Draw draw) {
  TRenderer& renderer = TRenderer::Instance();
  // The world matrix is saved and put back after drawing, so the caller's matrix survives any
  // number of models drawn in a row.
  const TMat4 saved = renderer.GetWorldMatrix();
  renderer.SetWorldMatrix(world);
  // The current effect is left as the last entry set it.
  ForEachItem(meshes, [&](const TModelMeshData& entry) {
    renderer.SetEffect(entry.effect);
    draw(entry);
  });
  renderer.SetWorldMatrix(saved);
}

void TModelImpl::Render(const TMeshList& meshes, const TAnimationInstanceList&, const TMat4& world) {
  EnsureModelLoaded();
  // Entries without a mesh are skipped, but DrawEntries has already made their effect current.
  DrawEntries(meshes, world, [](const TModelMeshData& entry) {
    if (entry.mesh) entry.mesh->Draw();
  });
}

TModel::TModelMeshData* TModelImpl::FindMesh(const TString& meshName) {
  EnsureModelLoaded();
  TModelMeshData* found = nullptr;
  TZtLinkList<TModelMeshData>::TIteratorHolder it;
  TZtLinkList<TModelMeshData>::TIteratorHolder end;
  m_meshes.End(end);
  // The found test in the loop condition ends the walk at the first match, so of two entries with
  // the same mesh name the earlier one is returned.
  for (m_meshes.Begin(it); !it->Equals(*end) && found == nullptr; it->Next()) {
    TModelMeshData& entry = it->Get();
    if (entry.mesh && entry.mesh->name.Equals(meshName)) found = &entry;
  }
  return found;
}

void TModelImpl::SaveTo(RuZadidIzu::Model* message) {
  message->set_name(name.CStr());
  Mat4ToMessage(GetTransform(), message->mutable_transform());
  ForEachItem<TModelMeshData>(m_meshes, [message](const TModelMeshData& entry) {
    RuZadidIzu::Model::MeshData* data = message->add_meshes();
    // An entry without a mesh is still written, with an empty name, so the message has one
    // MeshData per list entry.
    data->set_mesh_name(entry.mesh ? entry.mesh->name.CStr() : "");
    data->set_mesh_flag(entry.flag);
    data->set_node_id(entry.nodeId.CStr());
    if (entry.effect) entry.effect->SaveTo(data->mutable_effect());
  });
}

// ------------------------------------------------------------ TSkinnedModel

TSkinnedModel::TSkinnedModel(const TString& modelName, const std::shared_ptr<TSkeleton>& skeleton,
                             const TMeshList& meshes, TMat4 transform)
    : TModelImpl(modelName, meshes, transform),
      m_skeleton(skeleton ? std::make_shared<TSkeleton>(*skeleton) : nullptr) {
  // The model is built from data that is already resolved, so it is marked loaded and
  // EnsureModelLoaded never starts a load.
  SetLoadState(kAssetLoaded);
}

void TSkinnedModel::Render(const TMeshList& meshes, const TAnimationInstanceList& instances, const TMat4& world) {
  EnsureModelLoaded();
  if (!m_skeleton) {
    TModelImpl::Render(meshes, instances, world);
    return;
  }
  // The pose must be set before the bone matrices are rebuilt, because UpdateBoneMatrices reads
  // each bone's pose.
  m_skeleton->UpdatePose(instances);
  m_skeleton->UpdateBoneMatrices();
  DrawEntries(meshes, world, [this](const TModelMeshData& entry) { m_skeleton->DrawMesh(entry.mesh, entry.nodeId); });
}

TMat4 TSkinnedModel::QueryMatrix(intptr_t, intptr_t) {
  EnsureModelLoaded();
  return TMat4();
}

void TSkinnedModel::SaveTo(RuZadidIzu::Model* message) {
  if (m_skeleton) m_skeleton->SaveTo(message->mutable_skeleton());
  TModelImpl::SaveTo(message);
}

// ----------------------------------------------------------- file messages

std::shared_ptr<TMesh> LookupMeshAsset(const TString& fileBase, const TString& meshName) {
  TAssetManager* manager = GetAssetManager();
  if (manager == nullptr) return nullptr;
  std::shared_ptr<TAsset> found = manager->FindAsset(FileObjectKey(fileBase, meshName));
  // A registered asset of another kind under the same key yields null, as if nothing were
  // registered.
  if (!found || !found->IsKindOf(&TMesh::ClassId)) return nullptr;
  return std::static_pointer_cast<TMesh>(found);
}

TZtLinkList<TModel::TModelMeshData> BuildModelMeshList(const TString& fileBase, const RuZadidIzu::Model& message) {
  TZtLinkList<TModel::TModelMeshData> list;
  for (const RuZadidIzu::Model::MeshData& data : message.meshes()) {
    std::shared_ptr<TMesh> mesh = LookupMeshAsset(fileBase, NameFromMessage(data.mesh_name()));
    // An entry whose mesh is not registered is dropped, so the list can be shorter than the
    // message; the remaining entries keep their order.
    if (!mesh) continue;
    TModel::TModelMeshData entry(mesh);
    if (data.has_effect()) entry.effect = CreateEffectFromMessage(fileBase, data.effect());
    entry.flag = data.mesh_flag();
    // Read back too, so that a saved model keeps its meshes on their bones.
    entry.nodeId = NameFromMessage(data.node_id());
    list.PushBack(entry);
  }
  return list;
}

std::shared_ptr<TModel> CreateStaticModel(const TString&, const RuZadidIzu::Model&) { return nullptr; }

std::shared_ptr<TModel> CreateModelFromMessage(const TString& fileBase, const RuZadidIzu::Model& message) {
  if (!message.has_skeleton()) return CreateStaticModel(fileBase, message);
  // A refused skeleton comes back null and the model is still built; Render then draws its entries
  // without posing.
  const std::shared_ptr<TSkeleton> skeleton = CreateSkeleton(fileBase, message.skeleton());
  const TZtLinkList<TModel::TModelMeshData> meshes = BuildModelMeshList(fileBase, message);
  const TString name = NameFromMessage(message.name());
  auto model = std::make_shared<TSkinnedModel>(name, skeleton, meshes, Mat4FromMessage(message.transform()));
  RegisterFileObject(fileBase, name, model);
  return model;
}

}  // namespace RE50
