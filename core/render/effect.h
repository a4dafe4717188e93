#pragma once
#include <cstdint>
#include <memory>

#include "core/base/class_id.h"
#include "core/base/engine_string.h"
#include "core/render/texture.h"
#include "core/render/vertex_set.h"

namespace RuZadidIzu {
class Effect;
}

namespace RE50 {

class TRendererImpl;
struct TRendererData;

// How the vertices of a draw are rendered: blend mode, write and depth
// switches, culling, alpha test; effects chain through their next effect and
// the renderer draws the same vertices once per effect of the chain.
class TEffect : public std::enable_shared_from_this<TEffect> {
 public:
  static const char* ClassId() { return "TEffect"; }

  TEffect() = default;
  TEffect(const TEffect&) = default;
  TEffect& operator=(const TEffect&) = delete;

  virtual const char* GetClassName() const { return "TEffect"; }
  virtual bool IsKindOf(TClassId classId) const { return classId == &TEffect::ClassId; }
  virtual ~TEffect() = default;
  virtual std::shared_ptr<TEffect> Clone() const;
  // Writes the settings into the back end's pending state; true when the
  // vertices may go to the draw cache, false when DrawOwn draws them.
  virtual bool Apply(TRendererImpl& backEnd, TRendererData& state);
  virtual void DrawOwn(TRendererData& state, int32_t type, const TVertexSet& set,
                       const uint16_t* indices, int32_t indexCount);
  // True once per change: this effect's, else the first changed one down the chain.
  virtual bool TakeChange();
  virtual void ResetDefaults();
  virtual std::shared_ptr<TTexture> GetTexture() const { return nullptr; }
  // Writes the settings and the chain behind this effect into an L3D Effect
  // message; alpha write and the alpha-test reference are not saved.
  virtual void SaveTo(RuZadidIzu::Effect* message) const;
  // Reads them back; an absent field reads as the schema's default, not as
  // this class's. fileName is the model file's, whose folder holds textures.
  virtual void LoadFrom(const TString& fileName, const RuZadidIzu::Effect& message);

  void SetNext(const std::shared_ptr<TEffect>& next);
  const std::shared_ptr<TEffect>& GetNext() const { return next; }
  bool IsChanged() const { return changed; }

  // Settings; whoever changes one in a way an open batch cannot absorb sets `changed`.
  std::shared_ptr<TEffect> next;
  int32_t blendMode = 0;
  int32_t cullMode = 1;
  bool colorWrite = true;
  bool alphaWrite = true;
  bool depthTest = false;
  bool depthWrite = false;
  uint8_t alphaRef = 1;
  bool changed = false;
};

// Adds the texture, its filter and stage-0 addressing.
class TBasicEffect : public TEffect {
 public:
  RE50_CLASS_IDENTITY(TBasicEffect, TEffect)

  std::shared_ptr<TEffect> Clone() const override;
  bool Apply(TRendererImpl& backEnd, TRendererData& state) override;
  void ResetDefaults() override;
  std::shared_ptr<TTexture> GetTexture() const override { return texture; }
  void SaveTo(RuZadidIzu::Effect* message) const override;
  // The texture is looked up in the model file's folder first, then by its
  // bare name.
  void LoadFrom(const TString& fileName, const RuZadidIzu::Effect& message) override;
  // No change flag: the renderer's texture binding decides about batches.
  void SetTexture(const std::shared_ptr<TTexture>& newTexture) { texture = newTexture; }

  std::shared_ptr<TTexture> texture;
  int32_t filter = 1;
  int32_t addressU = 0;
  int32_t addressV = 0;
};

// The renderer's default effect for all 2D drawing.
class T2dEffect : public TBasicEffect {
 public:
  RE50_CLASS_IDENTITY(T2dEffect, TBasicEffect)
  static std::shared_ptr<T2dEffect> Create() { return std::make_shared<T2dEffect>(); }

  std::shared_ptr<TEffect> Clone() const override;
  // Also marks the message as a 2D effect, so that it loads back as one.
  void SaveTo(RuZadidIzu::Effect* message) const override;
  // Modes 1 (opaque) and 5 (copy) switch the alpha test off; the others
  // discard fully transparent pixels.
  void SetBlendMode(int32_t mode);
};

// The effect an L3D Effect message describes, with its chain: inking, toon
// shading, 3D, 2D by the sub-messages present; a plain TEffect for settings
// alone; empty for a bare basic effect (logged) or an empty message.
std::shared_ptr<TEffect> CreateEffectFromMessage(const TString& fileName, const RuZadidIzu::Effect& message);

}  // namespace RE50
