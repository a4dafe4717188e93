/*
 * Finds a sphere that holds every vertex a model draws, for the viewer's camera. FrameModel
 * gathers positions through EntryPoints, asking each skin mesh to Skin against the skeleton before
 * its vertices are read and moving meshes hung on a bone by that bone's world matrix. It then puts
 * the centre on the y axis at the middle of the y range and takes the farthest point as the
 * radius. FramingView turns that sphere into a view translation and near and far planes.
 */
#include "tools/model_viewer/model_framing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/model3d/bone_matrix.h"
#include "core/model3d/mesh.h"
#include "core/model3d/model.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"

namespace RE50 {

namespace {

// The positions an entry draws, in the model's space.
void EntryPoints(const TModel::TModelMeshData& entry, TSkeleton* skeleton, std::vector<TVec3>& points) {
  TMesh* mesh = entry.mesh.get();
  if (mesh == nullptr) return;
  // A negative index, whether from no skeleton, an empty nodeId or FindNode, leaves the points in
  // mesh space.
  const int32_t bone = skeleton && entry.nodeId.NotEmpty() ? skeleton->FindNode(entry.nodeId) : -1;
  if (skeleton != nullptr) {
    if (auto* skin = dynamic_cast<TSkinMesh*>(mesh)) skin->Skin(*skeleton);
  }
  auto add = [&](float x, float y, float z) {
    const TVec3 point(x, y, z);
    points.push_back(bone >= 0 ? ThroughBoneMatrix(skeleton->GetBones()[static_cast<size_t>(bone)].GetWorldMatrix(),
                                                   point)
                               : point);
  };
  const int32_t count = mesh->GetVertexCount();
  // Lit vertices win when a mesh has both kinds; a mesh with neither adds no point.
  if (const TMeshVertex* lit = mesh->GetLitVertices()) {
    for (int32_t i = 0; i < count; ++i) add(lit[i].x, lit[i].y, lit[i].z);
  } else if (const TMeshColorVertex* colored = mesh->GetColorVertices()) {
    for (int32_t i = 0; i < count; ++i) add(colored[i].x, colored[i].y, colored[i].z);
  }
}

}  // namespace

bool FrameModel(TModel& model, TModelFraming& framing) {
  TSkeleton* skeleton = nullptr;
  if (model.IsA(&TSkinnedModel::ClassId)) skeleton = static_cast<TSkinnedModel&>(model).GetSkeleton().get();
  std::vector<TVec3> points;
  ForEachItem(model.GetMeshList(), [&](const TModel::TModelMeshData& entry) { EntryPoints(entry, skeleton, points); });
  float low = std::numeric_limits<float>::max();
  // Starting low above high means low > high afterwards exactly when no point was finite, which
  // the check below turns into false.
  float high = -low;
  for (const TVec3& point : points) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) continue;
    low = std::min(low, point.y);
    high = std::max(high, point.y);
  }
  if (low > high) return false;
  // x and z stay 0 because the model turns about the y axis through the origin.
  framing.centre = TVec3(0.0f, (low + high) * 0.5f, 0.0f);
  float radius = 0.0f;
  for (const TVec3& point : points) {
    const float x = point.x, y = point.y - framing.centre.y, z = point.z;
    const float distance = std::sqrt(x * x + y * y + z * z);
    if (std::isfinite(distance)) radius = std::max(radius, distance);
  }
  framing.radius = radius;
  // The cap leaves room for FramingView, which multiplies the radius, for example by about 4.5 for
  // the far plane at a 0.9 rad field of view.
  return radius > 0.0f && std::isfinite(radius) && radius < std::numeric_limits<float>::max() / 16.0f;
}

void FramingView(const TModelFraming& framing, float fieldOfView, TMat4& view, float& nearZ, float& farZ) {
  // A tenth to spare around the sphere.
  const float distance = 1.1f * framing.radius / std::sin(fieldOfView * 0.5f);
  view = TMat4();
  // With row vectors, row 3 is the translation, so the centre lands at (0, 0, distance), straight
  // ahead along +z.
  view.Row(3) = TVec4(-framing.centre.x, -framing.centre.y, distance - framing.centre.z, 1.0f);
  // With distance 2.53 and radius 1, near = 0.5 × 1.53 ≈ 0.76, half way to the sphere's front, and
  // far = 4.53, one radius beyond its back.
  nearZ = 0.5f * (distance - framing.radius);
  farZ = distance + 2.0f * framing.radius;
}

}  // namespace RE50
