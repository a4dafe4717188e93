/*
 * Poses and draws skeletons: bones with bind matrices and parent indices, posed by blending what
 * several animation instances give each bone, then turned into world matrices parent by parent.
 * UpdatePose must run before UpdateBoneMatrices, and DrawMesh reads the matrices
 * UpdateBoneMatrices leaves. Make and CreateSkeleton refuse a skeleton whose parent indices fall
 * outside the bone list. FindSkeletalAnimation follows delegates to the animation that holds bone
 * keys.
 */
#include "core/model3d/skeleton.h"

#include <cfloat>

#include "core/log/log.h"
#include "core/model3d/bone_matrix.h"
#include "core/model3d/file_objects.h"
#include "core/render/l3d_values.h"
#include "core/model3d/mesh.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skin_mesh.h"
#include "core/render/renderer.h"

namespace RE50 {

namespace {

// Delegates stand behind animations one level deep in practice; a longer
// chain is a cycle.
constexpr int kMaxDelegateDepth = 16;

bool ParentFits(int32_t parent, size_t boneCount) {
  // -1 means no parent. With 3 bones, parents -1, 0, 1 and 2 fit, while -2 and 3 do not.
  return parent >= -1 && (parent < 0 || static_cast<size_t>(parent) < boneCount);
}

}  // namespace

float BlendWeightOf(const TAnimationInstance& instance) {
  const auto* weighted = dynamic_cast<const TWeightedAnimationInstance*>(&instance);
  // An instance that carries no weight counts fully.
  return weighted != nullptr ? weighted->weight : 1.0f;
}

// ---------------------------------------------------------------- TBone

TBone::TBone(const TString& jointName, const TString& nodeId, int32_t parentIndex, const TMat4& bindMatrix)
    : m_bind(bindMatrix), m_jointName(jointName), m_nodeId(nodeId), m_parentIndex(parentIndex) {
  ResetPose();
}

// Not posed is told by the translation alone, so the pose needs no flag.
void TBone::ResetPose() {
  m_rotation = TVec4(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
  m_translation = TVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  m_scale = TVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

void TBone::SetPose(const TVec4& rotation, const TVec3& translation, const TVec3& scale) {
  m_rotation = rotation;
  m_translation = translation;
  m_scale = scale;
}

bool TBone::IsPosed() const { return m_translation.x != -FLT_MAX; }

void TBone::UpdateMatrix(const TBone* parent) {
  if (parent == nullptr) {
    // A root takes only rotation and translation, while a posed child also takes its scale; an
    // unposed bone falls back to its bind matrix.
    m_world = IsPosed() ? BoneMatrix(m_rotation, m_translation) : m_bind;
    return;
  }
  const TMat4 local = IsPosed() ? ScaledBoneMatrix(m_rotation, m_translation, m_scale) : m_bind;
  m_world = TMat4::Multiply(parent->m_world, local);
}

void TBone::SaveTo(RuZadidIzu::Skeleton::Bone* message) const {
  message->set_name(m_jointName.CStr());
  message->set_node_id(m_nodeId.CStr());
  // Parent index 0 is left unset, so it reads back as the field's default.
  if (m_parentIndex != 0) message->set_parent_index(m_parentIndex);
  Vec3ToMessage(BoneMatrixTranslation(m_bind), message->mutable_translation());
  // Only the bind's translation and rotation are written; CreateBone rebuilds the bind matrix from
  // those two.
  Vec4ToMessage(QuatFromMatrix(m_bind), message->mutable_rotation()->mutable_value());
}

TBone CreateBone(const RuZadidIzu::Skeleton::Bone& message) {
  // An absent rotation reads as (0, 0, 0, 0), which QuatToMatrix turns into
  // the identity.
  const TVec4 rotation = Vec4FromMessage(message.rotation().value());
  const TVec3 translation = Vec3FromMessage(message.translation());
  return TBone(NameFromMessage(message.name()), NameFromMessage(message.node_id()), message.parent_index(),
               BoneMatrix(rotation, translation));
}

// ---------------------------------------------------------------- TSkeleton

TSkeleton::TSkeleton(const TString& name, const std::vector<TBone>& bones) : m_name(name), m_bones(bones) {
  for (size_t i = 0; i < m_bones.size(); ++i) {
    // A joint name or node id used twice maps to its last bone.
    m_joints[m_bones[i].GetJointName()] = static_cast<int32_t>(i);
    m_nodes[m_bones[i].GetNodeId()] = static_cast<int32_t>(i);
  }
  // Gives each bone a world matrix before any pose is applied.
  UpdateBoneMatrices();
}

// Bones are copied with their current pose and matrices; the per-update list of active instances
// starts empty.
TSkeleton::TSkeleton(const TSkeleton& other)
    : std::enable_shared_from_this<TSkeleton>(),
      m_name(other.m_name),
      m_bones(other.m_bones),
      m_joints(other.m_joints),
      m_nodes(other.m_nodes) {}

std::shared_ptr<TSkeleton> TSkeleton::Make(const TString& name, const std::vector<TBone>& bones) {
  for (size_t i = 0; i < bones.size(); ++i) {
    if (!ParentFits(bones[i].GetParentIndex(), bones.size())) {
      LogFormat("ERROR: TSkeleton : skeleton %s is refused: bone %d names parent %d of %d bones", name,
                static_cast<int32_t>(i), bones[i].GetParentIndex(), static_cast<int32_t>(bones.size()));
      // One bad parent refuses the whole skeleton.
      return nullptr;
    }
  }
  return std::make_shared<TSkeleton>(name, bones);
}

int32_t TSkeleton::FindJoint(const TString& jointName) const {
  const auto found = m_joints.find(jointName);
  return found == m_joints.end() ? -1 : found->second;
}

int32_t TSkeleton::FindNode(const TString& nodeId) const {
  const auto found = m_nodes.find(nodeId);
  return found == m_nodes.end() ? -1 : found->second;
}

void TSkeleton::UpdatePose(const TAnimationInstanceList& instances) {
  // One walk advances the instances and resolves what they play, so the
  // per-bone blend below reads a flat array.
  m_active.clear();
  TAnimationInstanceList::TIteratorHolder it;
  TAnimationInstanceList::TIteratorHolder end;
  instances.End(end);
  for (instances.Begin(it); !it->Equals(*end); it->Next()) {
    const std::shared_ptr<TAnimationInstance>& instance = it->Get();
    if (!instance) continue;
    const float weight = BlendWeightOf(*instance);
    // Instances with weight 0 or no animation are neither advanced nor blended.
    if (weight == 0.0f || !instance->GetAnimation()) continue;
    instance->Update();
    std::shared_ptr<T3dAnimation> animation = FindSkeletalAnimation(instance->GetAnimation());
    // An instance whose animation has no bone keys behind it is still advanced, but it contributes
    // nothing.
    if (animation) m_active.push_back(TActiveInstance{std::move(animation), instance->GetProgress(), weight});
  }

  for (TBone& bone : m_bones) {
    TVec4 rotationSum;
    TVec3 translationSum;
    TVec3 scaleSum;
    float weightSum = 0.0f;
    for (const TActiveInstance& active : m_active) {
      TVec4 rotation;
      TVec3 translation;
      TVec3 scale;
      if (!active.animation->GetBoneTransform(bone.GetNodeId(), active.time, rotation, translation, scale)) {
        continue;
      }
      // Only instances that move this bone add to the weight, so a bone moved by a single instance
      // of weight 0.5 takes that instance's pose fully.
      weightSum += active.weight;
      // A plain weighted sum: no hemisphere alignment, no slerp.
      QuatAdd(rotationSum, QuatScale(active.weight, rotation));
      translationSum += translation * active.weight;
      scaleSum += scale * active.weight;
    }
    // When no instance moves the bone, it returns to its bind matrix.
    if (weightSum == 0.0f) {
      bone.ResetPose();
      continue;
    }
    // The rotation is normalized rather than divided. Example: weights 1 and 3 with x translations
    // 0 and 4 give (0 + 12) / 4 = 3.
    rotationSum.Normalize();
    translationSum /= weightSum;
    scaleSum /= weightSum;
    bone.SetPose(rotationSum, translationSum, scaleSum);
  }
  m_active.clear();
}

int32_t TSkeleton::UpdateBoneMatrices() {
  for (TBone& bone : m_bones) {
    const int32_t parent = bone.GetParentIndex();
    // Bones are updated in list order, so a parent's world matrix is from this update only when
    // the parent comes before its child.
    bone.UpdateMatrix(ParentFits(parent, m_bones.size()) && parent >= 0 ? &m_bones[parent] : nullptr);
  }
  return static_cast<int32_t>(m_bones.size());
}

void TSkeleton::DrawMesh(const std::shared_ptr<TMesh>& mesh, const TString& nodeId) {
  if (!mesh) return;
  TRenderer& renderer = TRenderer::Instance();
  // An empty or unknown node id gives -1, and the mesh then draws at the current world matrix,
  // which is left untouched.
  const int32_t bone = nodeId.IsEmpty() ? -1 : FindNode(nodeId);
  TMat4 savedWorld;
  if (bone >= 0) {
    savedWorld = renderer.GetWorldMatrix();
    renderer.SetWorldMatrix(RendererWorldAtBone(m_bones[bone].GetWorldMatrix(), savedWorld));
  }
  // The kind test may answer for a delegate; only a skin itself is skinned.
  if (auto* skin = dynamic_cast<TSkinMesh*>(mesh.get())) skin->Skin(*this);
  mesh->Draw();
  if (bone >= 0) renderer.SetWorldMatrix(savedWorld);
}

void TSkeleton::SaveTo(RuZadidIzu::Skeleton* message) const {
  message->set_name(m_name.CStr());
  for (const TBone& bone : m_bones) bone.SaveTo(message->add_bones());
}

std::shared_ptr<TSkeleton> CreateSkeleton(const TString&, const RuZadidIzu::Skeleton& message) {
  std::vector<TBone> bones;
  bones.reserve(static_cast<size_t>(message.bones_size()));
  for (const RuZadidIzu::Skeleton::Bone& bone : message.bones()) bones.push_back(CreateBone(bone));
  return TSkeleton::Make(NameFromMessage(message.name()), bones);
}

std::shared_ptr<T3dAnimation> FindSkeletalAnimation(const std::shared_ptr<TAnimation>& animation) {
  std::shared_ptr<TAnimation> current = animation;
  for (int depth = 0; current && depth < kMaxDelegateDepth; ++depth) {
    // Each step tests the animation's own kind, not its delegate's. After 16 steps the search
    // gives up and returns null.
    if (current->IsKindOfOwn(&T3dAnimation::ClassId)) return std::static_pointer_cast<T3dAnimation>(current);
    current = current->GetDelegate();
  }
  return nullptr;
}

}  // namespace RE50
