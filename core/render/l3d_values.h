#pragma once
#include <cstdint>

#include "core/base/math_types.h"
#include "core/render/render_state.h"
#include "proto/color.pb.h"
#include "proto/mat.pb.h"
#include "proto/material.pb.h"
#include "proto/vec.pb.h"

// Moves values between the L3D schema's small messages and the engine's math,
// colour and material types. Reading copies floats unchanged and never tests
// presence: an unset field (or a whole unset sub-message, read through its
// default instance) gives zeros. Writing always sets every field.

namespace RE50 {

TVec2 Vec2FromMessage(const RuZadidIzu::Vec2& message);
TVec3 Vec3FromMessage(const RuZadidIzu::Vec3& message);
TVec4 Vec4FromMessage(const RuZadidIzu::Vec4& message);
// An absent matrix reads as sixteen zeros, not as the identity.
TMat4 Mat4FromMessage(const RuZadidIzu::Mat4& message);

void Vec2ToMessage(const TVec2& value, RuZadidIzu::Vec2* message);
void Vec3ToMessage(const TVec3& value, RuZadidIzu::Vec3* message);
void Vec4ToMessage(const TVec4& value, RuZadidIzu::Vec4* message);
void Mat4ToMessage(const TMat4& value, RuZadidIzu::Mat4* message);

// Colours travel as one packed ARGB word; an absent one is transparent black.
uint32_t PackedColorFromMessage(const RuZadidIzu::Color& message);
TColor ColorFromMessage(const RuZadidIzu::Color& message);
void PackedColorToMessage(uint32_t argb, RuZadidIzu::Color* message);
// Each component times 255, truncated; components outside 0..1 saturate.
void ColorToMessage(const TColor& color, RuZadidIzu::Color* message);

// All five fields, both ways; the colours go through the packed form.
void MaterialToMessage(const TMaterial& material, RuZadidIzu::Material* message);
TMaterial MaterialFromMessage(const RuZadidIzu::Material& message);

// The renderer numbers primitives as the graphics device does; the schema's
// PrimitiveType numbers them differently.
enum TRendererPrimitive : int32_t {
  kRendererPointList = 1,
  kRendererLineList = 2,
  kRendererLineStrip = 3,
  kRendererTriangleList = 4,
  kRendererTriangleStrip = 5,
  kRendererTriangleFan = 6,
};

// These two are inverse on the six valid values; anything else becomes a triangle fan.
uint32_t MeshPrimitiveToRenderer(uint32_t meshPrimitive);
uint32_t RendererPrimitiveToMesh(uint32_t rendererPrimitive);

}  // namespace RE50
