#pragma once
#include <memory>

#include "core/assets/asset.h"
#include "core/base/engine_lists.h"
#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/model3d/skeleton.h"

namespace RuZadidIzu {
class Model;
}

namespace RE50 {

class TEffect;
class TMesh;

// A drawable object made of meshes: a name, a transform and an ordered list
// of mesh entries, each with the effect that draws it and the bone it hangs
// from.
class TModel : public TAsset {
 public:
  static const char* ClassId() { return "TModel"; }

  // One entry of a mesh list. Copies share the mesh and the effect.
  struct TModelMeshData {
    TModelMeshData() = default;
    explicit TModelMeshData(const std::shared_ptr<TMesh>& entryMesh) : mesh(entryMesh) {}

    // Only the list's sort reads this order.
    bool operator<(const TModelMeshData& other) const { return mesh.get() < other.mesh.get(); }

    std::shared_ptr<TMesh> mesh;
    TString nodeId;  // the bone's node id; empty: not attached
    std::shared_ptr<TEffect> effect;
    bool flag = true;  // carried to and from the file; nothing reads it
  };
  using TMeshList = TZtList<TModelMeshData>;

  explicit TModel(const TString& modelName) : name(modelName) {}

  const char* GetClassName() const override { return "TModel"; }
  // The own test, then the delegate's answer.
  bool IsKindOf(TClassId classId) const override;
  // The own test alone.
  virtual bool IsA(TClassId classId) const;
  virtual std::shared_ptr<TAsset> GetDelegate() const { return nullptr; }

  virtual const TMat4& GetTransform() = 0;
  // Draws the entries under the world matrix, each through its effect; the
  // instances pose a skinned model's skeleton first. The model's own
  // transform is not applied: a caller that wants it includes it in world.
  virtual void Render(const TMeshList& meshes, const TAnimationInstanceList& instances, const TMat4& world) = 0;
  virtual TMat4 QueryMatrix(intptr_t, intptr_t) { return TMat4(); }
  virtual TMeshList& GetMeshList() = 0;
  // The first entry whose mesh has the name; null when none has.
  virtual TModelMeshData* FindMesh(const TString& meshName) = 0;
  // Sets fields and appends entries; nothing in the message is cleared.
  virtual void SaveTo(RuZadidIzu::Model* message) = 0;

  const TString name;
};

class TModelImpl : public TModel {
 public:
  RE50_CLASS_IDENTITY_TESTED_BY(TModelImpl, TModel, IsA)

  TModelImpl(const TString& modelName, const TMeshList& meshes, TMat4 transform);

  bool Load() override { return GetLoadState() == kAssetLoaded; }

  const TMat4& GetTransform() override;
  void Render(const TMeshList& meshes, const TAnimationInstanceList& instances, const TMat4& world) override;
  TMeshList& GetMeshList() override;
  TModelMeshData* FindMesh(const TString& meshName) override;
  void SaveTo(RuZadidIzu::Model* message) override;

 protected:
  void EnsureModelLoaded();
  // Saves the world matrix, sets world, draws each entry through draw after
  // making its effect current, and restores the world matrix.
  template <class Draw>
  void DrawEntries(const TMeshList& meshes, const TMat4& world, Draw draw);

 private:
  TZtLinkList<TModelMeshData> m_meshes;
  TMat4 m_transform;
};

// The model every file makes: it poses a skeleton of its own (a copy of the
// one given) before drawing, and draws each entry at its bone.
class TSkinnedModel : public TModelImpl {
 public:
  RE50_CLASS_IDENTITY_TESTED_BY(TSkinnedModel, TModelImpl, IsA)

  TSkinnedModel(const TString& modelName, const std::shared_ptr<TSkeleton>& skeleton, const TMeshList& meshes,
                TMat4 transform);

  void Render(const TMeshList& meshes, const TAnimationInstanceList& instances, const TMat4& world) override;
  TMat4 QueryMatrix(intptr_t a, intptr_t b) override;
  // The skeleton first, then the entries.
  void SaveTo(RuZadidIzu::Model* message) override;

  const std::shared_ptr<TSkeleton>& GetSkeleton() const { return m_skeleton; }

 private:
  std::shared_ptr<TSkeleton> m_skeleton;
};

// The mesh registered as fileBase<meshName>, when it is one.
std::shared_ptr<TMesh> LookupMeshAsset(const TString& fileBase, const TString& meshName);
// One entry per MeshData whose mesh is registered, with its effect, flag
// and node id.
TZtLinkList<TModel::TModelMeshData> BuildModelMeshList(const TString& fileBase, const RuZadidIzu::Model& message);
// A skinned model, registered as fileBase<name>; empty (nothing registered)
// for a message without a skeleton. A skeleton that is refused leaves the
// model without one.
std::shared_ptr<TModel> CreateModelFromMessage(const TString& fileBase, const RuZadidIzu::Model& message);
// Files make no static models: always empty.
std::shared_ptr<TModel> CreateStaticModel(const TString& fileBase, const RuZadidIzu::Model& message);

}  // namespace RE50
