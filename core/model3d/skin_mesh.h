#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/model3d/mesh.h"

namespace RuZadidIzu {
class Skin;
}

namespace RE50 {

class TSkeleton;

// Up to four weighted influences of skin bones on one vertex, ending at the
// first zero weight. A slot is an index into the skin's bones; kNoBone
// stands for no bone and weighs the position through the skin's bind shape.
struct TSkinVertex {
  static constexpr uint16_t kNoBone = 0xFFFF;
  static constexpr int kMaxInfluences = 4;

  uint16_t slots[kMaxInfluences] = {kNoBone, kNoBone, kNoBone, kNoBone};
  float weights[kMaxInfluences] = {1.0f, 0.0f, 0.0f, 0.0f};
};

// One skin bone's matrices, all read as columns (bone_matrix.h).
struct TSkinBone {
  TMat4 inverseBind;  // bind-pose mesh space into the bone's space
  TMat4 skinning;     // bound bone's world matrix x inverse bind
  TMat4 normal;       // transpose of the skinning matrix's inverse
};

// A mesh deformed by a skeleton on the CPU: an inner mesh holds the bind
// pose, and Skin writes the deformed positions (and normals) into the
// skin's own copy of the vertices, which Draw then shows.
class TSkinMesh : public TMesh {
 public:
  RE50_CLASS_IDENTITY_TESTED_BY(TSkinMesh, TMesh, IsA)

  // Refuses (empty, with a log line) a skin whose influences the skinning
  // loop could not read safely: more than four pairs, fewer weights than
  // bone indices, a slot past the inverse bind matrices, fewer bone names
  // than matrices, or no inner mesh. The influence list is fitted to the
  // inner mesh's vertex count: missing entries get the default record,
  // extra ones are dropped. The bind shape places the inner mesh's
  // positions in the skin's bind pose for the no-bone slot (the bones carry
  // it in their inverse bind matrices).
  static std::shared_ptr<TSkinMesh> Make(const TString& name, const std::shared_ptr<TMeshImpl>& inner,
                                         std::vector<TSkinVertex> skinVertices,
                                         const std::vector<TMat4>& inverseBindMatrices,
                                         const std::vector<TString>& boneNames, const TMat4& bindShape = TMat4());
  // From a Skin message, registered as baseName<name> (its inner mesh as
  // baseName<mesh name>).
  static std::shared_ptr<TSkinMesh> Create(const TString& baseName, const RuZadidIzu::Skin& message);

  // Deforms every vertex by the skeleton's current bone matrices.
  void Skin(const TSkeleton& skeleton);
  // Fills the skinning and normal matrices from the skeleton's bones. A
  // bone name the skeleton lacks skins as the identity (logged once per
  // skeleton name).
  void BindToSkeleton(const TSkeleton& skeleton);

  // Never skinned: the inner mesh draws itself in the bind pose.
  void Draw() override;
  const uint16_t* GetIndices() const override { return m_inner->GetIndices(); }
  int32_t GetIndexCount() const override { return m_inner->GetIndexCount(); }
  TMeshVertex* GetLitVertices() override;
  TMeshColorVertex* GetColorVertices() override;
  int32_t GetVertexCount() const override { return m_inner->GetVertexCount(); }
  using TMesh::SaveTo;
  // The bind pose, not the skinned positions.
  // The bind shape, which the message has no field for, is folded into the
  // written mesh and inverse bind matrices.
  void SaveTo(RuZadidIzu::Skin* message) const;

  const std::shared_ptr<TMeshImpl>& GetInnerMesh() const { return m_inner; }
  const std::vector<TSkinVertex>& GetSkinVertices() const { return m_skinVertices; }
  const std::vector<TSkinBone>& GetSkinBones() const { return m_bones; }
  const std::vector<TString>& GetBoneNames() const { return m_boneNames; }

 private:
  // A skin bone whose name the skeleton lacks.
  static constexpr uint32_t kUnbound = 0xFFFFFFFFu;

  TSkinMesh(const TString& name, const std::shared_ptr<TMeshImpl>& inner, std::vector<TSkinVertex> skinVertices,
            const std::vector<TMat4>& inverseBindMatrices, const std::vector<TString>& boneNames,
            const TMat4& bindShape);
  void EnsureSkinnedVertices();
  // The cache entry for the skeleton, rebuilt when it does not fit this
  // skeleton (another skeleton of the same name with other bones).
  const std::vector<uint32_t>& Binding(const TSkeleton& skeleton);
  bool BindingFits(const std::vector<uint32_t>& binding, const TSkeleton& skeleton) const;
  void SkinLitVertices();
  void FoldBindShape(RuZadidIzu::Mesh& mesh) const;
  void SkinColorVertices();

  std::shared_ptr<TMeshImpl> m_inner;
  std::vector<TSkinVertex> m_skinVertices;
  std::vector<TMeshVertex> m_skinnedLit;
  std::vector<TMeshColorVertex> m_skinnedColored;
  bool m_hasSkinned = false;
  std::vector<TSkinBone> m_bones;
  // What the no-bone slot skins with: the bind shape and its normal matrix.
  TSkinBone m_bindShape;
  // Skin bones by skeleton name: the skeleton bone index of each bone name.
  std::map<TString, std::vector<uint32_t>> m_bindings;
  std::vector<TString> m_boneNames;
};

}  // namespace RE50
