#pragma once
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/particles/particle_collection.h"
#include "core/render/vertex_set.h"

namespace RE50 {

class TTexture;

// The drawing side of a particle system: which members it needs (as a Lua
// allocation script), their default values, its texture and options, and
// drawing the live records.
class TParticleRenderer {
 public:
  virtual ~TParticleRenderer() = default;
  virtual void Draw(const TVec3& offset, float alpha, const TParticleRecordList& live, int32_t capacity) = 0;
  virtual void SetTexture(const std::shared_ptr<TTexture>& texture) = 0;
  // values holds at least four floats.
  virtual void SetOption(const TString& name, const float* values) = 0;
  virtual const float* GetDefaults() const = 0;
  virtual int32_t FloatsPerParticle() const = 0;
  virtual TString GetInitString() const = 0;
};

// Draws each particle as one textured, coloured, rotated quad in 2D through
// the renderer's default 2D effect. Its members open every record:
// pPosition (2), pUp (2), pScale (1), pColor (4), pFrame (1).
class T2dParticleRenderer : public TParticleRenderer {
 public:
  static constexpr int32_t kFloats = 10;
  // The most quads one draw call carries: their vertices stay addressable by
  // 16-bit indices and fit the renderer's draw cache.
  static constexpr int32_t kMaxBatchQuads = 8192;

  T2dParticleRenderer();
  ~T2dParticleRenderer() override;

  void Draw(const TVec3& offset, float alpha, const TParticleRecordList& live, int32_t capacity) override;
  void SetTexture(const std::shared_ptr<TTexture>& texture) override;
  void SetOption(const TString& name, const float* values) override;
  const float* GetDefaults() const override { return defaults; }
  int32_t FloatsPerParticle() const override { return kFloats; }
  TString GetInitString() const override;

  // The four corners of a record's quad (see the .cpp for the geometry).
  void BuildQuad(TColorVertex out[4], const float* record, const TVec3& offset, float alpha) const;

  int32_t GetBlendMode() const { return blendMode; }
  TVec2 GetTextureSize() const { return textureSize; }
  void SetTextureSize(const TVec2& size) { textureSize = size; }

 private:
  // Draws the first quads of the shared vertex array.
  void DrawBatch(int32_t quads);

  int32_t blendMode = 0;
  TVec2 textureSize{1.0f, 1.0f};
  float defaults[kFloats] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 0};
  std::shared_ptr<TTexture> texture;
  bool unindexed = false;
};

}  // namespace RE50
