/*
 * Converts between the engine's integer effect settings and the message enumerations. Each
 * converter pair is one TEnumShift: a valid engine range plus a fixed offset, with out-of-range
 * values sent to the unset values on either side.
 */
#include "core/render/effect_values.h"

namespace RE50 {

namespace {

// Message value 1 and engine value -1 are the unset values the two directions fall back to.
constexpr int kUnsetMessageValue = 1;
constexpr int32_t kNoEngineValue = -1;

// The engine settings first..last are the message values first + offset to
// last + offset; every enumeration of the effect messages has this shape.
struct TEnumShift {
  int32_t first;
  int32_t last;
  int32_t offset;

  int ToMessage(int32_t engineValue) const {
    // Example with blend (0..4, +2): engine 2 writes 4, while 5 and -1 both write 1.
    return engineValue >= first && engineValue <= last ? engineValue + offset : kUnsetMessageValue;
  }
  int32_t FromMessage(int messageValue) const {
    // Widened so that subtracting the offset from an extreme message value cannot overflow.
    // Example with cull (1..3, +1): message 4 reads 3, and message 1 reads 0, below first, so -1.
    const int64_t engineValue = static_cast<int64_t>(messageValue) - offset;
    return engineValue >= first && engineValue <= last ? static_cast<int32_t>(engineValue)
                                                       : kNoEngineValue;
  }
};

constexpr TEnumShift kBlendShift{0, 4, 2};
constexpr TEnumShift kCullShift{1, 3, 1};
constexpr TEnumShift kFilterShift{0, 1, 2};
constexpr TEnumShift kAddressShift{0, 2, 2};
constexpr TEnumShift kShadeShift{1, 2, 1};

}  // namespace

RuZadidIzu::BlendMode BlendModeToMessage(int32_t blendMode) {
  return static_cast<RuZadidIzu::BlendMode>(kBlendShift.ToMessage(blendMode));
}

int32_t BlendModeFromMessage(int value) { return kBlendShift.FromMessage(value); }

RuZadidIzu::CullMode CullModeToMessage(int32_t cullMode) {
  return static_cast<RuZadidIzu::CullMode>(kCullShift.ToMessage(cullMode));
}

int32_t CullModeFromMessage(int value) { return kCullShift.FromMessage(value); }

RuZadidIzu::FilterMode FilterModeToMessage(int32_t filter) {
  return static_cast<RuZadidIzu::FilterMode>(kFilterShift.ToMessage(filter));
}

int32_t FilterModeFromMessage(int value) { return kFilterShift.FromMessage(value); }

RuZadidIzu::AddressMode AddressModeToMessage(int32_t addressMode) {
  return static_cast<RuZadidIzu::AddressMode>(kAddressShift.ToMessage(addressMode));
}

int32_t AddressModeFromMessage(int value) { return kAddressShift.FromMessage(value); }

RuZadidIzu::ShadeMode ShadeModeToMessage(int32_t shadeMode) {
  return static_cast<RuZadidIzu::ShadeMode>(kShadeShift.ToMessage(shadeMode));
}

int32_t ShadeModeFromMessage(int value) { return kShadeShift.FromMessage(value); }

TEffectMessageKind EffectMessageKind(const RuZadidIzu::Effect& message) {
  // A saved 2D effect carries basic, abstract and effect2d parts; it reaches k2d here before the
  // basic-only check would refuse it.
  if (message.has_inking_effect()) return TEffectMessageKind::kInking;
  if (message.has_toon_shading_effect()) return TEffectMessageKind::kToonShading;
  if (message.has_effect3d()) return TEffectMessageKind::k3d;
  if (message.has_effect2d()) return TEffectMessageKind::k2d;
  if (message.has_basic_effect()) return TEffectMessageKind::kRefusedBasic;
  if (message.has_abstract_effect()) return TEffectMessageKind::kPlain;
  return TEffectMessageKind::kNone;
}

const char* EffectMessageClassName(TEffectMessageKind kind) {
  switch (kind) {
    case TEffectMessageKind::kInking: return "TInkingEffect";
    case TEffectMessageKind::kToonShading: return "TToonShadingEffect";
    case TEffectMessageKind::k3d: return "T3dEffect";
    case TEffectMessageKind::k2d: return "T2dEffect";
    case TEffectMessageKind::kRefusedBasic: return "TBasicEffect";
    case TEffectMessageKind::kPlain: return "TEffect";
    case TEffectMessageKind::kNone: break;
  }
  // kNone, or a value outside the enumeration, gives the empty string.
  return "";
}

}  // namespace RE50
