#pragma once
#include "core/base/math_types.h"

// Bone, skinning, normal and inverse bind matrices are TMat4 values read as
// columns: a point p goes to (m00 px + m01 py + m02 pz + m03, ...), the
// translation sits in elements 3, 7 and 11, and parent x child applies the
// child first. The renderer's matrices read the same storage as rows. The two
// readings meet only in RendererWorldAtBone; everything that reads a bone
// matrix goes through the functions here, so the convention lives in one
// place.
//
// The rotation part of a bone matrix is QuatToMatrix of the bone's
// quaternion taken unchanged, and QuatFromMatrix of a bone matrix gives that
// quaternion back: the model files and the scene importer store rotations
// this way, so neither side may be "corrected" alone.

namespace RE50 {

// QuatToMatrix(rotation) with the translation in elements 3, 7 and 11.
TMat4 BoneMatrix(const TVec4& rotation, const TVec3& translation);
// As BoneMatrix, with rotation columns 0, 1 and 2 scaled by scale.x, .y, .z
// (the axes of the bone's own frame).
TMat4 ScaledBoneMatrix(const TVec4& rotation, const TVec3& translation, const TVec3& scale);
// Elements 3, 7 and 11.
TVec3 BoneMatrixTranslation(const TMat4& matrix);
// A point through a bone matrix (row 3 is not read). Inline, because
// skinning runs it eight times per vertex.
inline TVec3 ThroughBoneMatrix(const TMat4& m, const TVec3& p) {
  const TVec4* r = m.rows;
  return TVec3(r[0].x * p.x + r[0].y * p.y + r[0].z * p.z + r[0].w,
               r[1].x * p.x + r[1].y * p.y + r[1].z * p.z + r[1].w,
               r[2].x * p.x + r[2].y * p.y + r[2].z * p.z + r[2].w);
}
// The renderer's world matrix that draws at a bone: the bone matrix turned
// into the row reading, then the renderer's own world matrix.
TMat4 RendererWorldAtBone(const TMat4& boneWorld, const TMat4& rendererWorld);

}  // namespace RE50
