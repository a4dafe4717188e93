/*
 * Builds and reads bone matrices in the column reading: the rotation comes from the quaternion,
 * the translation sits in the w element of rows 0 to 2, and an optional scale multiplies the
 * rotation columns.
 */
#include "core/model3d/bone_matrix.h"

namespace RE50 {

TMat4 BoneMatrix(const TVec4& rotation, const TVec3& translation) {
  TMat4 matrix = QuatToMatrix(rotation);
  matrix.rows[0].w = translation.x;
  matrix.rows[1].w = translation.y;
  matrix.rows[2].w = translation.z;
  return matrix;
}

TMat4 ScaledBoneMatrix(const TVec4& rotation, const TVec3& translation, const TVec3& scale) {
  TMat4 matrix = BoneMatrix(rotation, translation);
  for (int row = 0; row < 3; ++row) {
    matrix.rows[row].x *= scale.x;
    matrix.rows[row].y *= scale.y;
    matrix.rows[row].z *= scale.z;
  }
  return matrix;
}

TVec3 BoneMatrixTranslation(const TMat4& matrix) {
  return TVec3(matrix.rows[0].w, matrix.rows[1].w, matrix.rows[2].w);
}

TMat4 RendererWorldAtBone(const TMat4& boneWorld, const TMat4& rendererWorld) {
  // Transposing moves the translation in elements 3, 7 and 11 into row 3, where the renderer's row
  // reading expects it, before the renderer's world matrix follows.
  return TMat4::Multiply(boneWorld.Transposed(), rendererWorld);
}

}  // namespace RE50
