#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/base/engine_lists.h"
#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/sprite/key_frame_animation.h"
#include "proto/skeleton.pb.h"

namespace RE50 {

class T3dAnimation;
class TMesh;

// An animation instance with a blend weight for skeletons. Instances of
// other classes blend with weight 1.
class TWeightedAnimationInstance : public TAnimationInstance {
 public:
  TWeightedAnimationInstance(const std::shared_ptr<TAnimation>& animation, const std::shared_ptr<TClock>& clock,
                             float blendWeight = 1.0f)
      : TAnimationInstance(animation, clock), weight(blendWeight) {}

  // 0 leaves the instance out (it does not even advance); weights that sum
  // to 0 on a bone leave the bone in its bind pose.
  float weight;
};

float BlendWeightOf(const TAnimationInstance& instance);

// One bone: a bind transform relative to its parent, a pose set by
// animation, and the world matrix made from both (bone matrices are read as
// columns, see bone_matrix.h).
class TBone {
 public:
  TBone(const TString& jointName, const TString& nodeId, int32_t parentIndex, const TMat4& bindMatrix);

  // Back to the bind transform at the next UpdateMatrix.
  void ResetPose();
  void SetPose(const TVec4& rotation, const TVec3& translation, const TVec3& scale);
  bool IsPosed() const;
  // A root is posed without its scale; a child's pose scales its own axes.
  void UpdateMatrix(const TBone* parent);

  const TMat4& GetWorldMatrix() const { return m_world; }
  const TMat4& GetBindMatrix() const { return m_bind; }
  const TVec4& GetRotation() const { return m_rotation; }
  const TVec3& GetTranslation() const { return m_translation; }
  const TVec3& GetScale() const { return m_scale; }
  const TString& GetJointName() const { return m_jointName; }
  const TString& GetNodeId() const { return m_nodeId; }
  int32_t GetParentIndex() const { return m_parentIndex; }

  // The bind transform as translation and rotation; its scale and the pose
  // are not written.
  void SaveTo(RuZadidIzu::Skeleton::Bone* message) const;

 private:
  TMat4 m_world;
  TVec4 m_rotation;
  TVec3 m_translation;
  TVec3 m_scale;
  TMat4 m_bind;
  TString m_jointName;  // what skins bind to
  TString m_nodeId;     // what animation channels and mesh attachments name
  int32_t m_parentIndex;
};

TBone CreateBone(const RuZadidIzu::Skeleton::Bone& message);

using TAnimationInstanceList = TZtList<std::shared_ptr<TAnimationInstance>>;

// A posable bone hierarchy. Parents come before their children, so world
// matrices are made in one forward pass. Each skinned model poses its own
// copy.
class TSkeleton : public std::enable_shared_from_this<TSkeleton> {
 public:
  // Bones whose parent index is below -1 or past the list are drawn as
  // roots; Make refuses them instead.
  TSkeleton(const TString& name, const std::vector<TBone>& bones);
  // Copies the bones with their pose and matrices.
  TSkeleton(const TSkeleton& other);
  TSkeleton& operator=(const TSkeleton&) = delete;
  virtual ~TSkeleton() = default;

  // Empty, with a log line, when a parent index is below -1 or past the bones.
  static std::shared_ptr<TSkeleton> Make(const TString& name, const std::vector<TBone>& bones);

  // Advances the instances and blends their poses bone by bone, weighted.
  void UpdatePose(const TAnimationInstanceList& instances);
  // Returns the number of bones.
  int32_t UpdateBoneMatrices();
  // Skins a skinned mesh to the current pose and draws it; a mesh given a
  // node id the skeleton has draws at that bone, and the renderer's world
  // matrix is restored after.
  void DrawMesh(const std::shared_ptr<TMesh>& mesh, const TString& nodeId);
  void SaveTo(RuZadidIzu::Skeleton* message) const;

  const TString& GetName() const { return m_name; }
  const std::vector<TBone>& GetBones() const { return m_bones; }
  std::vector<TBone>& GetBones() { return m_bones; }
  // -1 when absent; the later bone wins when two share a name.
  int32_t FindJoint(const TString& jointName) const;
  int32_t FindNode(const TString& nodeId) const;

 private:
  struct TActiveInstance {
    std::shared_ptr<T3dAnimation> animation;
    float time;
    float weight;
  };

  TString m_name;
  std::vector<TBone> m_bones;
  std::map<TString, int32_t> m_joints;
  std::map<TString, int32_t> m_nodes;
  // Kept between updates so that posing allocates nothing once it has grown.
  std::vector<TActiveInstance> m_active;
};

// Refuses (empty, logged) a skeleton with a bad parent index.
std::shared_ptr<TSkeleton> CreateSkeleton(const TString& baseName, const RuZadidIzu::Skeleton& message);

// The skeletal animation an animation is or stands in front of (through
// its delegates); empty when there is none.
std::shared_ptr<T3dAnimation> FindSkeletalAnimation(const std::shared_ptr<TAnimation>& animation);

}  // namespace RE50
