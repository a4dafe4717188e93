/*
 * Implements the header's conversions as field-by-field copies between schema messages and engine
 * values. Matrices go row by row through the Vec4 helpers. Colours pass through a TPackedColor
 * between the float TColor and the message's single ARGB word. Materials apply that colour
 * conversion to each of their four colours. Primitive numbers are switched between the schema's
 * enum and the renderer's.
 */
#include "core/render/l3d_values.h"

#include "proto/mesh.pb.h"

namespace RE50 {

TVec2 Vec2FromMessage(const RuZadidIzu::Vec2& message) {
  return TVec2(message.x(), message.y());
}

TVec3 Vec3FromMessage(const RuZadidIzu::Vec3& message) {
  return TVec3(message.x(), message.y(), message.z());
}

TVec4 Vec4FromMessage(const RuZadidIzu::Vec4& message) {
  return TVec4(message.x(), message.y(), message.z(), message.w());
}

// Message row0 becomes the matrix's first row, and Mat4ToMessage writes Row(0) back to row0, so a
// round trip keeps the layout.
TMat4 Mat4FromMessage(const RuZadidIzu::Mat4& message) {
  return TMat4(Vec4FromMessage(message.row0()), Vec4FromMessage(message.row1()),
               Vec4FromMessage(message.row2()), Vec4FromMessage(message.row3()));
}

void Vec2ToMessage(const TVec2& value, RuZadidIzu::Vec2* message) {
  message->set_x(value.x);
  message->set_y(value.y);
}

void Vec3ToMessage(const TVec3& value, RuZadidIzu::Vec3* message) {
  message->set_x(value.x);
  message->set_y(value.y);
  message->set_z(value.z);
}

void Vec4ToMessage(const TVec4& value, RuZadidIzu::Vec4* message) {
  message->set_x(value.x);
  message->set_y(value.y);
  message->set_z(value.z);
  message->set_w(value.w);
}

void Mat4ToMessage(const TMat4& value, RuZadidIzu::Mat4* message) {
  Vec4ToMessage(value.Row(0), message->mutable_row0());
  Vec4ToMessage(value.Row(1), message->mutable_row1());
  Vec4ToMessage(value.Row(2), message->mutable_row2());
  Vec4ToMessage(value.Row(3), message->mutable_row3());
}

uint32_t PackedColorFromMessage(const RuZadidIzu::Color& message) {
  return message.argb();
}

// The raw word is loaded into a packed colour and the float colour is expanded from that. A colour
// written and read back therefore keeps only the precision of the packed components and may differ
// slightly from the floats it started as.
TColor ColorFromMessage(const RuZadidIzu::Color& message) {
  TPackedColor packed;
  packed.FromRaw(PackedColorFromMessage(message));
  TColor color;
  color.FromPacked(packed);
  return color;
}

void PackedColorToMessage(uint32_t argb, RuZadidIzu::Color* message) {
  message->set_argb(argb);
}

void ColorToMessage(const TColor& color, RuZadidIzu::Color* message) {
  TPackedColor packed;
  packed.FromColor(color);
  PackedColorToMessage(packed.value, message);
}

// Power is copied as a plain float; only the four colours lose precision through the packed form.
void MaterialToMessage(const TMaterial& material, RuZadidIzu::Material* message) {
  ColorToMessage(material.ambient, message->mutable_ambient());
  ColorToMessage(material.emissive, message->mutable_emissive());
  ColorToMessage(material.diffuse, message->mutable_diffuse());
  ColorToMessage(material.specular, message->mutable_specular());
  message->set_power(material.power);
}

TMaterial MaterialFromMessage(const RuZadidIzu::Material& message) {
  TMaterial material;
  material.ambient = ColorFromMessage(message.ambient());
  material.emissive = ColorFromMessage(message.emissive());
  material.diffuse = ColorFromMessage(message.diffuse());
  material.specular = ColorFromMessage(message.specular());
  material.power = message.power();
  return material;
}

// TRIANGLE_FAN has no case of its own; it and any unknown value fall to the default. Example:
// LINE_STRIP gives kRendererLineStrip (3), and RendererPrimitiveToMesh turns 3 back into
// LINE_STRIP.
uint32_t MeshPrimitiveToRenderer(uint32_t meshPrimitive) {
  switch (meshPrimitive) {
    case RuZadidIzu::TRIANGLE_LIST: return kRendererTriangleList;
    case RuZadidIzu::TRIANGLE_STRIP: return kRendererTriangleStrip;
    case RuZadidIzu::LINE_LIST: return kRendererLineList;
    case RuZadidIzu::LINE_STRIP: return kRendererLineStrip;
    case RuZadidIzu::POINT_LIST: return kRendererPointList;
    default: return kRendererTriangleFan;
  }
}

// Renderer numbers outside 1..6, such as 0, also come out as TRIANGLE_FAN, so this mapping cannot
// report an invalid primitive.
uint32_t RendererPrimitiveToMesh(uint32_t rendererPrimitive) {
  switch (rendererPrimitive) {
    case kRendererPointList: return RuZadidIzu::POINT_LIST;
    case kRendererLineList: return RuZadidIzu::LINE_LIST;
    case kRendererLineStrip: return RuZadidIzu::LINE_STRIP;
    case kRendererTriangleList: return RuZadidIzu::TRIANGLE_LIST;
    case kRendererTriangleStrip: return RuZadidIzu::TRIANGLE_STRIP;
    default: return RuZadidIzu::TRIANGLE_FAN;
  }
}

}  // namespace RE50
