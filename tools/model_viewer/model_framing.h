#pragma once
#include "core/base/math_types.h"

namespace RE50 {

class TModel;

// Where the viewer's camera stands so that a model of any size fills the
// picture: the model turns about the y axis through the origin, so what it
// sweeps is a sphere about the point on that axis at its middle height.
struct TModelFraming {
  TVec3 centre;
  float radius = 0.0f;
};

// The sphere the model's drawn vertices sweep in its bind pose (skins
// skinned, meshes on bones placed by their bones); false for a model that
// draws no vertex or one of unusable size.
bool FrameModel(TModel& model, TModelFraming& framing);

// The viewer's view matrix (row vectors, looking along +z) and its near and
// far planes for a vertical field of view: the sphere fits the picture.
void FramingView(const TModelFraming& framing, float fieldOfView, TMat4& view, float& nearZ, float& farZ);

}  // namespace RE50
