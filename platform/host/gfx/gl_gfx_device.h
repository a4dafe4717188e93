#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/host/framework/device_types.h"
#include "platform/host/gfx/gfx_device.h"

namespace RE50 {

// The graphics device on OpenGL 3.3 with GLSL. It draws into the frame
// buffer that the host makes current (the platform's off-screen back buffer,
// bound through the bindBackBuffer function) with the origin at the top left
// and depth 0..1 (glClipControl), so viewports, scissor rectangles and read
// backs use Direct3D's rows directly; the host presents with a flipped blit.
// Vertices are shifted by half a pixel so that pixel centres fall where
// Direct3D 9 puts them. Every GL call is made on the thread that owns the
// context (the main thread).
class TGlGfxDevice : public TGfxDevice {
 public:
  struct THost {
    std::function<void()> bindBackBuffer;           // makes the back buffer the target
    std::function<TPoint()> backBufferSize;
    std::function<bool(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                       int32_t hotY)>
        setCursorImage;                             // may be empty
    // Whether the back buffer has its depth and stencil planes, giving them
    // with `make` (see TGlDevice::DepthPlanes); may be empty, for a back
    // buffer made with them.
    std::function<TDepthPlanes(bool make)> backBufferDepth;
  };

  explicit TGlGfxDevice(THost host);
  ~TGlGfxDevice() override;
  TGlGfxDevice(const TGlGfxDevice&) = delete;
  TGlGfxDevice& operator=(const TGlGfxDevice&) = delete;

  // Compiles the shaders and makes the buffers; the context must be current.
  // False (with the reason in LastError) when the context lacks what is needed.
  bool Init();
  const char* LastError() const { return error_; }

  uint32_t BeginScene() override;
  uint32_t EndScene() override;
  uint32_t Clear(bool color, bool depth, uint32_t argb, float z) override;
  uint32_t SetViewport(const TGfxViewport& viewport) override;
  uint32_t SetScissorRect(const TRect& rect) override;
  uint32_t SetTransform(TGfxTransform kind, const TMat4& matrix) override;
  uint32_t SetRenderState(TGfxRenderState state, uint32_t value) override;
  uint32_t SetTextureStageState(uint32_t stage, TGfxStageState type, uint32_t value) override;
  uint32_t SetSamplerState(uint32_t sampler, TGfxSamplerState type, uint32_t value) override;
  uint32_t SetTexture(uint32_t stage, TGfxTexture* texture) override;
  uint32_t SetVertexFormat(TGfxVertexFormat format) override;
  uint32_t SetLight(uint32_t index, const TGfxLight& light) override;
  uint32_t LightEnable(uint32_t index, bool enable) override;
  uint32_t SetMaterial(const TGfxMaterial& material) override;
  uint32_t SetProgram(TGfxProgram program) override;
  uint32_t SetShaderConstants(TGfxConstantBank bank, uint32_t start, const TVec4* values,
                              uint32_t count) override;
  uint32_t DrawPrimitiveUP(TGfxPrimitive type, uint32_t primitiveCount, const void* vertices,
                           uint32_t stride) override;
  uint32_t DrawIndexedPrimitiveUP(TGfxPrimitive type, uint32_t minIndex, uint32_t vertexCount,
                                  uint32_t primitiveCount, const uint16_t* indices,
                                  const void* vertices, uint32_t stride) override;
  uint32_t DrawSlottedPrimitiveUP(uint32_t primitiveCount, const void* vertices, uint32_t stride,
                                  const uint8_t* slots, uint32_t slotCount) override;
  void ReleaseTexture(TGfxTexture* texture) override;
  uint32_t SetRenderTarget(TGfxTexture* target) override;
  uint32_t ReadPixels(const TRect& rect, std::vector<uint32_t>& out) override;
  uint32_t ReadTexture(TGfxTexture* texture, std::vector<uint32_t>& out) override;
  TPoint BackBufferSize() const override;
  uint32_t SetCursorImage(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                          int32_t hotY) override;
  uint32_t MaxPrimitiveCount() const override {
    return static_cast<uint32_t>(kGlMaxPrimitiveCount);
  }
  uint32_t MaxTextureSlots() const override { return kMaxSlots; }
  bool NeedsSquareTextures() const override { return false; }
  bool NeedsPow2Textures() const override { return false; }
  // A draw of several textures samples only each vertex's own unit where
  // the driver shades one primitive per call of the shader (on by default
  // there); elsewhere, or off, it samples every unit and keeps one.
  void SelectUnitPerPrimitive(bool on);
  bool SelectsUnitPerPrimitive() const { return selectUnit_; }

 private:
  struct TProgram {
    uint32_t id = 0;
    int32_t matrix = -1, transformed = -1, viewport = -1, guard = -1, colorOp = -1,
            colorArg1 = -1, colorArg2 = -1, alphaOp = -1, alphaArg1 = -1, alphaArg2 = -1,
            textureFactor = -1, alphaFunc = -1, alphaRef = -1, sampler = -1;
    int32_t units = -1;  // u_units, a batch's units from 0
    // The lit variants'.
    int32_t worldView = -1, normalMatrix = -1, globalAmbient = -1, materialDiffuse = -1,
            materialAmbient = -1, materialSpecular = -1, materialEmissive = -1,
            materialPower = -1, specularOn = -1, lightCount = -1, lightType = -1,
            lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightPosition = -1,
            lightDirection = -1, lightAttenuation = -1, lightCone = -1;
  };
  struct TToonProgram {
    uint32_t id = 0;
    int32_t vertexConstants = -1, pixelConstants = -1, guard = -1, cube = -1, ramp = -1,
            texture = -1;
  };
  // flat 1, textured 2, alpha test 4, lit 8, two texture slots 16, four 32,
  // the vertex's unit alone sampled 64
  static constexpr int kVariants = 128;
  static constexpr int kMaxSlots = static_cast<int>(kGfxStages);
  static constexpr int kLitVariant = 8;
  static constexpr int kSelectVariant = 64;
  TProgram& ProgramFor(int variant, uint64_t stageKey);
  // Whether the driver runs the fragment shader for one primitive at a time,
  // so that a flat per-triangle value may index the samplers.
  static bool ShadesOnePrimitivePerCall();
  // stageKey 0: the stage's state comes as uniforms; else it is compiled in.
  bool BuildProgram(TProgram& program, int variant, uint64_t stageKey = 0);
  // The stage's current state as one number for the programs built for it
  // (0 when a value is beyond what the key holds).
  uint64_t StageKey() const;
  // The alpha test's function as draws apply it: 0 when the test is off, or
  // when it could not change a pixel (it only drops pixels whose alpha is
  // below one step of the 8-bit target, blending leaves the target as it is
  // for those, and no depth is written), so that its per-pixel cost is saved.
  uint32_t AlphaFuncInEffect() const;
  bool BuildToonProgram();
  // A program a draw needs does not build (the reason in LastError): the
  // draw fails. Always false.
  bool FailProgram(uint32_t& id);
  void FreeDevice();
  // slots: each vertex's unit, for a draw of slotCount textures (null for one).
  bool PrepareDraw(const void* vertices, uint32_t vertexBytes, uint32_t stride,
                   const uint8_t* slots = nullptr, uint32_t slotCount = 1);
  void SetVertexLayout(uint32_t stride);
  void SetSlotLayout(const uint8_t* slots, uint32_t vertexCount, uint32_t slotCount);
  // Binds units 1 to units - 1 for a draw of several textures.
  void BindSlotTextures(const TProgram& program, int units);
  void DrawList(TGfxPrimitive type, uint32_t count);
  // Draws of this many vertices or more are flushed at once, and larger
  // triangle lists go in parts of this size, each flushed: a software
  // rasteriser then starts on their pixels on its own threads while this one
  // shades and bins what follows, where it would otherwise start only when
  // the frame ends.
  static constexpr uint32_t kLargeDraw = 6144;  // whole triangles
  void FlushIfLarge(uint32_t count);
  void SetLightUniforms(const TProgram& program);
  void PrepareToonDraw();
  // Binds a texture (2D or cube) to a unit, making and filling its GL
  // object when needed; null unbinds the unit's 2D texture.
  void BindTexture(uint32_t unit, TGfxTexture* texture);
  bool MakeTargetBuffers(TGfxTexture* texture);
  // The current target's depth and stencil planes, made when first needed
  // (see EnsureDepthPlanes in the source); false when they cannot be made.
  bool EnsureDepthPlanes();
  TDepthPlanes TargetDepthPlanes(bool make);
  TDepthPlanes MakeTargetDepth(TGfxTexture* texture);  // one that has none
  TPendingDepthClears& PendingDepthClears();
  // The GL viewport with its margins, and the scissor box that keeps
  // drawing inside Direct3D's viewport (see shaders/fixed_function_vertex.glsl).
  void ApplyViewport();
  void ApplyScissor();
  TPoint GuardMargins() const;
  void SetGuardUniform(int32_t location) const;
  // Where draws and clears reach: the viewport, within the scissor
  // rectangle when that test is on.
  TRect DrawArea() const;
  void ApplyBlend();
  void ApplyCull();
  uint32_t CheckError();

  THost host_;
  TPendingDepthClears backBufferDepthClears_;
  bool depthPlanesFailureLogged_ = false;
  const char* error_ = "";
  bool ready_ = false;
  TProgram programs_[kVariants];
  // Programs built for one state of the stage, by stage key and variant.
  std::map<uint64_t, TProgram> stagePrograms_;
  uint32_t vertexArray_ = 0;
  uint32_t vertexBuffer_ = 0;
  uint32_t indexBuffer_ = 0;
  uint32_t slotBuffer_ = 0;
  bool samplersShared_ = false;  // units 1 and up hold unit 0's sampler
  bool unitSelectable_ = false;  // see SelectUnitPerPrimitive
  bool selectUnit_ = false;
  TToonProgram toon_;
  bool programFailed_ = false;
  uint32_t samplers_[kGfxStages] = {};
  std::array<uint32_t, kGfxRenderStates> renderStates_{};
  std::array<uint32_t, 8> stage0_{};
  TRect scissor_;
  TPoint maxViewport_;  // GL_MAX_VIEWPORT_DIMS
  bool blendDirty_ = true;
  bool cullDirty_ = true;
  std::vector<uint32_t> upload_;
};

}  // namespace RE50
