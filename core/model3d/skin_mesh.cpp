/*
 * Builds meshes that a skeleton deforms on the CPU, and checks their influence data before use.
 * Create reads a Skin message and passes its parts to Make, which refuses bad data and fits the
 * influence list to the inner mesh's vertex count. Skin first copies the inner vertices once.
 * BindToSkeleton then maps each bone name to a skeleton joint, using a cache keyed by skeleton
 * name, and builds the skinning and normal matrices. Last, the lit or the colour copy is blended.
 * Draw shows that copy once it exists and the inner mesh before then. SaveTo writes the bind pose
 * and folds a non-identity bind shape into the written mesh and matrices.
 */
#include "core/model3d/skin_mesh.h"

#include <utility>

#include "core/log/log.h"
#include "core/model3d/bone_matrix.h"
#include "core/model3d/file_objects.h"
#include "core/render/l3d_values.h"
#include "core/model3d/skeleton.h"
#include "core/render/renderer.h"
#include "proto/skin.pb.h"

namespace RE50 {

namespace {

// Calls visit(bone, weight) for the vertex's influences up to the first
// zero weight: files written by other tools end a vertex's list with it and
// may leave anything in the pairs behind. The no-bone slot skins with the
// bind shape. Weights are used as stored, not renormalised.
template <typename Visit>
inline void ForEachInfluence(const TSkinVertex& influences, const std::vector<TSkinBone>& bones,
                             const TSkinBone& bindShape, Visit visit) {
  // The loop stops after four pairs or at the first zero weight. With weights {0.7, 0.3, 0, 0.5},
  // only the first two pairs are visited and the 0.5 is never read.
  for (int k = 0; k < TSkinVertex::kMaxInfluences; ++k) {
    const float weight = influences.weights[k];
    if (weight == 0.0f) break;
    const uint16_t slot = influences.slots[k];
    // Make has bounded every slot other than kNoBone below the inverse bind matrix count, which is
    // also the size of m_bones, so this index stays in range.
    visit(slot == TSkinVertex::kNoBone ? bindShape : bones[slot], weight);
  }
}

// Compares exactly with a default TMat4, the identity this file also gives unbound bones. A matrix
// off by any rounding counts as not the identity, and SaveTo then folds it.
bool IsIdentity(const TMat4& matrix) {
  const TMat4 identity;
  for (int r = 0; r < 4; ++r) {
    const TVec4& a = matrix.rows[r];
    const TVec4& b = identity.rows[r];
    if (a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w) return false;
  }
  return true;
}

void LogRefusedSkin(const TString& name, const TString& why) {
  LogFormat("ERROR: TSkinMesh : skin %s is refused: %s", name, why);
}

}  // namespace

TSkinMesh::TSkinMesh(const TString& skinName, const std::shared_ptr<TMeshImpl>& inner,
                     std::vector<TSkinVertex> skinVertices, const std::vector<TMat4>& inverseBindMatrices,
                     const std::vector<TString>& boneNames, const TMat4& bindShape)
    : TMesh(skinName), m_inner(inner), m_skinVertices(std::move(skinVertices)), m_boneNames(boneNames) {
  m_bindShape.skinning = bindShape;
  // The normal matrix is the inverse transpose, so normals stay perpendicular to surfaces under
  // non-uniform scale.
  m_bindShape.normal = bindShape.Inverse().Transposed();
  // The skin bones are sized by the inverse bind matrices. Bone names may outnumber them; names
  // past that count take no part in binding but are still saved.
  m_bones.resize(inverseBindMatrices.size());
  for (size_t i = 0; i < inverseBindMatrices.size(); ++i) m_bones[i].inverseBind = inverseBindMatrices[i];
  SetLoadState(kAssetLoaded);
}

std::shared_ptr<TSkinMesh> TSkinMesh::Make(const TString& skinName, const std::shared_ptr<TMeshImpl>& inner,
                                           std::vector<TSkinVertex> skinVertices,
                                           const std::vector<TMat4>& inverseBindMatrices,
                                           const std::vector<TString>& boneNames, const TMat4& bindShape) {
  if (!inner) {
    LogRefusedSkin(skinName, "it has no mesh");
    return nullptr;
  }
  // Binding reads m_boneNames[i] for each skin bone, so fewer names than matrices would index past
  // the list.
  if (boneNames.size() < inverseBindMatrices.size()) {
    LogRefusedSkin(skinName, FormatValues("%d bone names for %d inverse bind matrices",
                                          static_cast<int32_t>(boneNames.size()),
                                          static_cast<int32_t>(inverseBindMatrices.size())));
    return nullptr;
  }
  // Every one of the four slots is checked, including those after the first zero weight.
  for (size_t v = 0; v < skinVertices.size(); ++v) {
    for (uint16_t slot : skinVertices[v].slots) {
      if (slot != TSkinVertex::kNoBone && slot >= inverseBindMatrices.size()) {
        LogRefusedSkin(skinName, FormatValues("vertex %d names bone %d of %d", static_cast<int32_t>(v),
                                              static_cast<int32_t>(slot),
                                              static_cast<int32_t>(inverseBindMatrices.size())));
        return nullptr;
      }
    }
  }
  // New entries get the default record: slot kNoBone with weight 1, so those vertices skin through
  // the bind shape alone. The skinning loops index this list by inner vertex, so it must match the
  // inner mesh's vertex count.
  skinVertices.resize(static_cast<size_t>(inner->GetVertexCount()));
  return std::shared_ptr<TSkinMesh>(
      new TSkinMesh(skinName, inner, std::move(skinVertices), inverseBindMatrices, boneNames, bindShape));
}

std::shared_ptr<TSkinMesh> TSkinMesh::Create(const TString& baseName, const RuZadidIzu::Skin& message) {
  const TString skinName = NameFromMessage(message.name());
  // A vertex whose message lists no bone indices keeps the default record. One that lists two
  // keeps weights 0 in pairs three and four, so its influence list ends there.
  std::vector<TSkinVertex> skinVertices(static_cast<size_t>(message.vertex_skin_data_size()));
  for (int v = 0; v < message.vertex_skin_data_size(); ++v) {
    const RuZadidIzu::Skin::VertexSkinData& data = message.vertex_skin_data(v);
    // Extra weights beyond the bone indices are ignored; fewer weights would leave an index
    // without a weight.
    if (data.bone_indices_size() > TSkinVertex::kMaxInfluences || data.weights_size() < data.bone_indices_size()) {
      LogRefusedSkin(skinName, FormatValues("vertex %d has %d bone indices and %d weights", v,
                                            data.bone_indices_size(), data.weights_size()));
      return nullptr;
    }
    for (int k = 0; k < data.bone_indices_size(); ++k) {
      const uint32_t index = data.bone_indices(k);
      // Checked whole, so 0x1FFFF cannot pass as the no-bone slot.
      if (index != TSkinVertex::kNoBone && index >= static_cast<uint32_t>(message.inverse_bind_matrices_size())) {
        LogRefusedSkin(skinName, FormatValues("vertex %d names bone %u of %d", v, index,
                                              message.inverse_bind_matrices_size()));
        return nullptr;
      }
      // After the check, the value is either kNoBone or below the matrix count.
      skinVertices[v].slots[k] = static_cast<uint16_t>(index);
      skinVertices[v].weights[k] = data.weights(k);
    }
  }
  // If this yields no mesh, Make refuses the skin.
  std::shared_ptr<TMeshImpl> inner = TMeshImpl::Create(baseName, message.mesh());
  std::vector<TString> boneNames;
  for (const std::string& boneName : message.bone_names()) boneNames.push_back(NameFromMessage(boneName));
  std::vector<TMat4> inverseBindMatrices;
  for (const RuZadidIzu::Mat4& matrix : message.inverse_bind_matrices()) {
    inverseBindMatrices.push_back(Mat4FromMessage(matrix));
  }
  // No bind shape is passed, so the default TMat4 applies; the message has no field for one.
  std::shared_ptr<TSkinMesh> skin = Make(skinName, inner, std::move(skinVertices), inverseBindMatrices, boneNames);
  // Only an accepted skin is registered.
  if (skin) RegisterFileObject(baseName, skinName, skin);
  return skin;
}

void TSkinMesh::EnsureSkinnedVertices() {
  // The copies are made once. Later Skin calls overwrite positions and normals in place in the
  // same buffers.
  if (m_hasSkinned) return;
  // Colours and texture coordinates keep these copied values; skinning
  // rewrites positions and normals only.
  m_skinnedLit = m_inner->LitVertices();
  m_skinnedColored = m_inner->ColorVertices();
  m_hasSkinned = true;
}

TMeshVertex* TSkinMesh::GetLitVertices() {
  EnsureSkinnedVertices();
  // Returns null rather than a pointer into an empty buffer when the inner mesh has no vertices of
  // this kind. Either getter also creates the copies, so Draw shows the copy from then on, even
  // before any Skin.
  return m_skinnedLit.empty() ? nullptr : m_skinnedLit.data();
}

TMeshColorVertex* TSkinMesh::GetColorVertices() {
  EnsureSkinnedVertices();
  return m_skinnedColored.empty() ? nullptr : m_skinnedColored.data();
}

// A cached binding still fits when each bound index names a skeleton bone with the same joint
// name, and each unbound name is still missing from the skeleton.
bool TSkinMesh::BindingFits(const std::vector<uint32_t>& binding, const TSkeleton& skeleton) const {
  const std::vector<TBone>& bones = skeleton.GetBones();
  for (size_t i = 0; i < binding.size(); ++i) {
    if (binding[i] == kUnbound) {
      // A name that was missing but is found now means another skeleton under the same name, so
      // the cache entry is rebuilt.
      if (skeleton.FindJoint(m_boneNames[i]) >= 0) return false;
    } else if (binding[i] >= bones.size() || bones[binding[i]].GetJointName() != m_boneNames[i]) {
      return false;
    }
  }
  return true;
}

const std::vector<uint32_t>& TSkinMesh::Binding(const TSkeleton& skeleton) {
  const auto found = m_bindings.find(skeleton.GetName());
  if (found != m_bindings.end() && BindingFits(found->second, skeleton)) return found->second;

  // Missing bones are logged only when the entry is first built, so rebuilds for a changed
  // skeleton do not repeat the message.
  const bool first = found == m_bindings.end();
  // operator[] creates the entry or reuses it. std::map does not move its nodes, so the returned
  // reference stays valid.
  std::vector<uint32_t>& binding = m_bindings[skeleton.GetName()];
  binding.assign(m_bones.size(), kUnbound);
  for (size_t i = 0; i < m_bones.size(); ++i) {
    const int32_t joint = skeleton.FindJoint(m_boneNames[i]);
    if (joint >= 0) {
      binding[i] = static_cast<uint32_t>(joint);
    } else if (first) {
      LogFormat("ERROR: TSkinMesh : skin %s: skeleton %s has no bone %s; it skins as the identity", name,
                skeleton.GetName(), m_boneNames[i]);
    }
  }
  return binding;
}

void TSkinMesh::BindToSkeleton(const TSkeleton& skeleton) {
  const std::vector<uint32_t>& binding = Binding(skeleton);
  const std::vector<TBone>& bones = skeleton.GetBones();
  for (size_t i = 0; i < m_bones.size(); ++i) {
    TSkinBone& bone = m_bones[i];
    if (binding[i] == kUnbound) {
      // An unbound bone passes its influence's position and normal through unchanged.
      bone.skinning = TMat4();
      bone.normal = TMat4();
      continue;
    }
    // Read as columns: a bind-pose vertex goes into bone space through the inverse bind, then into
    // the posed world through the bone's world matrix.
    bone.skinning = TMat4::Multiply(bones[binding[i]].GetWorldMatrix(), bone.inverseBind);
    bone.normal = bone.skinning.Inverse().Transposed();
  }
}

void TSkinMesh::Skin(const TSkeleton& skeleton) {
  EnsureSkinnedVertices();
  BindToSkeleton(skeleton);
  // Lit vertices take precedence: a mesh with both kinds skins only its lit copy, matching the set
  // Draw picks.
  if (!m_skinnedLit.empty()) {
    SkinLitVertices();
  } else {
    SkinColorVertices();
  }
}

void TSkinMesh::SkinLitVertices() {
  const std::vector<TMeshVertex>& source = m_inner->LitVertices();
  for (size_t i = 0; i < source.size(); ++i) {
    const TMeshVertex& in = source[i];
    const TSkinVertex& influences = m_skinVertices[i];
    const TVec3 position(in.x, in.y, in.z);
    const TVec3 normal(in.nx, in.ny, in.nz);
    TVec3 skinnedPosition;
    TVec3 skinnedNormal;
    // Weights are not renormalised. A position (10,0,0) under a single identity bone with weight
    // 0.8 comes out as (8,0,0).
    ForEachInfluence(influences, m_bones, m_bindShape, [&](const TSkinBone& bone, float weight) {
      skinnedPosition += ThroughBoneMatrix(bone.skinning, position) * weight;
      TVec3 boneNormal = ThroughBoneMatrix(bone.normal, normal);
      // Each bone's normal is normalised before weighting, because normal matrices can scale. The
      // weighted sum is normalised again below.
      boneNormal.Normalize();
      skinnedNormal += boneNormal * weight;
    });
    skinnedNormal.Normalize();
    TMeshVertex& out = m_skinnedLit[i];
    out.x = skinnedPosition.x;
    out.y = skinnedPosition.y;
    out.z = skinnedPosition.z;
    out.nx = skinnedNormal.x;
    out.ny = skinnedNormal.y;
    out.nz = skinnedNormal.z;
  }
}

// Colour vertices carry no normal, so only positions are blended.
void TSkinMesh::SkinColorVertices() {
  const std::vector<TMeshColorVertex>& source = m_inner->ColorVertices();
  for (size_t i = 0; i < source.size(); ++i) {
    const TMeshColorVertex& in = source[i];
    const TSkinVertex& influences = m_skinVertices[i];
    const TVec3 position(in.x, in.y, in.z);
    TVec3 skinnedPosition;
    ForEachInfluence(influences, m_bones, m_bindShape, [&](const TSkinBone& bone, float weight) {
      skinnedPosition += ThroughBoneMatrix(bone.skinning, position) * weight;
    });
    TMeshColorVertex& out = m_skinnedColored[i];
    out.x = skinnedPosition.x;
    out.y = skinnedPosition.y;
    out.z = skinnedPosition.z;
  }
}

void TSkinMesh::Draw() {
  // Before the copies exist, the inner mesh draws itself in the bind pose.
  if (!m_hasSkinned) {
    m_inner->Draw();
    return;
  }
  // With no indices there is nothing to draw.
  if (m_inner->GetIndexCount() == 0) return;
  // The vertex kind follows the same choice Skin makes: lit if the lit copy is not empty.
  const TVertexSet set = m_skinnedLit.empty()
                             ? TVertexSet::MakeKind1(m_skinnedColored.data(), GetVertexCount())
                             : TVertexSet::MakeKind0(m_skinnedLit.data(), GetVertexCount());
  TRenderer::Instance().DrawIndexedVertices(m_inner->GetPrimitive(), set, m_inner->GetIndices(),
                                            m_inner->GetIndexCount());
}

void TSkinMesh::SaveTo(RuZadidIzu::Skin* message) const {
  message->set_name(name.CStr());
  for (const TSkinVertex& vertex : m_skinVertices) {
    RuZadidIzu::Skin::VertexSkinData* data = message->add_vertex_skin_data();
    // Up to the first zero weight, where skinning stops as well.
    for (int k = 0; k < TSkinVertex::kMaxInfluences && vertex.weights[k] != 0.0f; ++k) {
      data->add_bone_indices(vertex.slots[k]);
      data->add_weights(vertex.weights[k]);
    }
  }
  m_inner->SaveTo(message->mutable_mesh());
  for (const TString& boneName : m_boneNames) message->add_bone_names(boneName.CStr());
  // A skin message has no bind shape. Folded into the written mesh, and
  // taken back out of the inverse bind matrices (which carry it), every
  // vertex skins as it does here: the no-bone slot through the bind shape,
  // a bone through its matrix after the bind shape.
  const bool foldBindShape = !IsIdentity(m_bindShape.skinning) && m_bindShape.skinning.Determinant() != 0.0f;
  const TMat4 unbind = foldBindShape ? m_bindShape.skinning.Inverse() : TMat4();
  for (const TSkinBone& bone : m_bones) {
    // On reload the bind shape is the identity, and a bone gives world × inverseBind × unbind ×
    // (bindShape × v), which equals world × inverseBind × v, as here.
    Mat4ToMessage(foldBindShape ? TMat4::Multiply(bone.inverseBind, unbind) : bone.inverseBind,
                  message->add_inverse_bind_matrices());
  }
  // Folding runs after the inner mesh is written, over the message's copy of its vertices.
  if (foldBindShape) FoldBindShape(*message->mutable_mesh());
}

void TSkinMesh::FoldBindShape(RuZadidIzu::Mesh& mesh) const {
  for (RuZadidIzu::Vertex& vertex : *mesh.mutable_vertices()) {
    // Positions go through the bind shape and normals through its normal matrix, then are
    // renormalised. Vertices without a normal keep none.
    Vec3ToMessage(ThroughBoneMatrix(m_bindShape.skinning, Vec3FromMessage(vertex.position())),
                  vertex.mutable_position());
    if (vertex.has_normal()) {
      TVec3 normal = ThroughBoneMatrix(m_bindShape.normal, Vec3FromMessage(vertex.normal()));
      normal.Normalize();
      Vec3ToMessage(normal, vertex.mutable_normal());
    }
  }
}

}  // namespace RE50
