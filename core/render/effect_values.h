#pragma once
#include <cstdint>

#include "proto/effect.pb.h"

// The effect messages' enumerations against the engine's effect settings.
// Value 1 of every enumeration means "not set" and reads as the engine's -1;
// the other values are the engine's settings shifted by one or two. Writing
// turns a setting without a message value (-1, the separate-alpha blend
// modes 5 and 6, anything out of range) into 1; reading turns a value
// without an engine partner into -1.

namespace RE50 {

// Renderer blend modes 0 to 4 (normal, opaque, additive alpha, subtractive,
// multiplicative) are 2 to 6.
RuZadidIzu::BlendMode BlendModeToMessage(int32_t blendMode);
int32_t BlendModeFromMessage(int value);

// Cull settings 1 (none), 2 (clockwise), 3 (counter-clockwise) are 2 to 4.
RuZadidIzu::CullMode CullModeToMessage(int32_t cullMode);
int32_t CullModeFromMessage(int value);

// Filters 0 (point) and 1 (linear) are 2 and 3.
RuZadidIzu::FilterMode FilterModeToMessage(int32_t filter);
int32_t FilterModeFromMessage(int value);

// Address modes 0 (clamp), 1 (wrap), 2 (mirror) are 2 to 4.
RuZadidIzu::AddressMode AddressModeToMessage(int32_t addressMode);
int32_t AddressModeFromMessage(int value);

// Shade modes 1 (flat) and 2 (Gouraud) are 2 and 3.
RuZadidIzu::ShadeMode ShadeModeToMessage(int32_t shadeMode);
int32_t ShadeModeFromMessage(int value);

// The effect class an Effect message makes, chosen by the sub-messages
// present in this order: inking, toon shading, 3D, 2D; basic alone is refused
// (no effect), abstract alone makes a plain effect, none makes no effect.
enum class TEffectMessageKind {
  kNone,
  kRefusedBasic,
  kPlain,
  k2d,
  k3d,
  kToonShading,
  kInking,
};

TEffectMessageKind EffectMessageKind(const RuZadidIzu::Effect& message);
// "TInkingEffect", "TToonShadingEffect", "T3dEffect", "T2dEffect",
// "TBasicEffect" (refused), "TEffect", or "" for none.
const char* EffectMessageClassName(TEffectMessageKind kind);

}  // namespace RE50
