#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/base/math_types.h"

namespace RE50 {

// Our graphics device: the small set of operations the renderer back end
// sends, with the meaning the engine was written for (Direct3D 9's fixed
// function pipeline): origin top left, pixel centres on integers, depth
// 0..1, row-vector matrices, packed ARGB vertex colours, one texture stage
// combining texture and diffuse. Two implementations: OpenGL (gl_gfx_device.h)
// and a recorder without any GL (recording_gfx_device.h) for exact tests.
//
// Every operation that can fail answers a result code (core/log/dx_error_text.h
// values; 0 is success). All calls come from the main thread except the
// texture pixel upload, which any thread may make.
//
// The 3D path is Direct3D 9's fixed-function lighting with its default
// switches: lit vertices (kFormatLit) with lighting on are lit in view space
// from the material alone (the vertices carry no colour), with the global
// ambient colour (kRsAmbient), up to kGfxLights lights, a local viewer,
// normals used as transformed (not normalised again), colours clamped per
// vertex, and the specular colour added after the texture stage while
// kRsSpecularEnable is on. Flat shading takes the first vertex's colours.
// Beside it there is one program, the toon shader (kProgramToon).

// Render states. The numbers index the back end's state cache (< 256).
constexpr uint32_t kGfxRenderStates = 256;
enum TGfxRenderState : uint32_t {
  kRsZEnable = 7,
  kRsFillMode = 8,
  kRsShadeMode = 9,
  kRsZWriteEnable = 14,
  kRsAlphaTestEnable = 15,
  kRsSrcBlend = 19,
  kRsDestBlend = 20,
  kRsCullMode = 22,
  kRsZFunc = 23,
  kRsAlphaRef = 24,
  kRsAlphaFunc = 25,
  kRsAlphaBlendEnable = 27,
  kRsSpecularEnable = 29,
  kRsTextureFactor = 60,
  kRsClipping = 136,
  kRsLighting = 137,
  kRsAmbient = 139,
  kRsScissorTestEnable = 174,
  kRsAntialiasedLineEnable = 176,
  kRsSeparateAlphaBlendEnable = 206,
  kRsSrcBlendAlpha = 207,
  kRsDestBlendAlpha = 208,
};

enum TGfxBlend : uint32_t {
  kBlendZero = 1,
  kBlendOne = 2,
  kBlendSrcColor = 3,
  kBlendInvSrcColor = 4,
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
  kBlendDestAlpha = 7,
  kBlendInvDestAlpha = 8,
  kBlendDestColor = 9,
  kBlendInvDestColor = 10,
  kBlendSrcAlphaSat = 11,
};

enum TGfxCompare : uint32_t {
  kCmpNever = 1,
  kCmpLess = 2,
  kCmpEqual = 3,
  kCmpLessEqual = 4,
  kCmpGreater = 5,
  kCmpNotEqual = 6,
  kCmpGreaterEqual = 7,
  kCmpAlways = 8,
};

enum TGfxCull : uint32_t { kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3 };
enum TGfxShade : uint32_t { kShadeFlat = 1, kShadeGouraud = 2 };
enum TGfxFill : uint32_t { kFillPoint = 1, kFillWireframe = 2, kFillSolid = 3 };

// Texture stage states and their values.
enum TGfxStageState : uint32_t {
  kTssColorOp = 1,
  kTssColorArg1 = 2,
  kTssColorArg2 = 3,
  kTssAlphaOp = 4,
  kTssAlphaArg1 = 5,
  kTssAlphaArg2 = 6,
};
enum TGfxStageOp : uint32_t { kOpDisable = 1, kOpSelectArg1 = 2, kOpSelectArg2 = 3, kOpModulate = 4 };
enum TGfxStageArg : uint32_t { kArgDiffuse = 0, kArgCurrent = 1, kArgTexture = 2, kArgTFactor = 3 };

// Sampler states and their values.
enum TGfxSamplerState : uint32_t {
  kSampAddressU = 1,
  kSampAddressV = 2,
  kSampMagFilter = 5,
  kSampMinFilter = 6,
  kSampMipFilter = 7,
};
enum TGfxAddress : uint32_t { kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3 };
enum TGfxFilter : uint32_t { kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2 };

enum TGfxLightType : uint32_t { kLightPoint = 1, kLightSpot = 2, kLightDirectional = 3 };

// The number of lights the device holds and texture units it binds.
constexpr uint32_t kGfxLights = 8;
constexpr uint32_t kGfxStages = 4;

// A light as Direct3D 9 takes it: position and direction in world space,
// theta and phi the full inner and outer cone angles of a spot light.
struct TGfxLight {
  TGfxLightType type = kLightDirectional;
  TColor diffuse;
  TColor specular;
  TColor ambient;
  TVec3 position;
  TVec3 direction;
  float range = 0.0f;
  float falloff = 0.0f;
  float attenuation0 = 0.0f;
  float attenuation1 = 0.0f;
  float attenuation2 = 0.0f;
  float theta = 0.0f;
  float phi = 0.0f;
};

struct TGfxMaterial {
  TColor diffuse;
  TColor ambient;
  TColor specular;
  TColor emissive;
  float power = 0.0f;
};

// Programs beside the fixed function. Setting a vertex format returns to
// the fixed function, as clearing Direct3D's shaders before it does.
enum TGfxProgram : uint32_t { kProgramFixed = 0, kProgramToon = 1 };

// The toon program's constant registers (four floats each):
//   vertex c0-c3: the transposed world x view x projection (one output
//     coordinate per register); c4-c6: rows of the inverse world matrix,
//     which turn the normal into world space; c7, c8: the two directions the
//     normal is measured against (xyz).
//   pixel c2, c3: colours multiplied into the result.
// The textures: unit 0 a cube map looked up with the world normal (a
// normalisation cube map), unit 2 the ramp looked up at the clamped dot
// products of the unpacked normal with c7 and c8, unit 3 the surface
// texture at the vertex's u, v. Output: c3 x c2 x texture x ramp, alpha 1.
enum TGfxConstantBank : uint32_t { kVertexConstants = 0, kPixelConstants = 1 };
constexpr uint32_t kGfxConstants = 16;

enum TGfxTransform : uint32_t { kTransformView = 2, kTransformProjection = 3, kTransformWorld = 256 };

// Primitive types, as the engine numbers them.
enum TGfxPrimitive : int32_t {
  kPrimPointList = 1,
  kPrimLineList = 2,
  kPrimLineStrip = 3,
  kPrimTriangleList = 4,
  kPrimTriangleStrip = 5,
  kPrimTriangleFan = 6,
};

// Vertex layouts the device draws. Colours are packed ARGB words.
enum TGfxVertexFormat : uint32_t {
  kFormatNone = 0,
  kFormatLit = 0x112,          // x y z, normal, u v (32 bytes)
  kFormatColored = 0x142,      // x y z, colour, u v (24 bytes)
  kFormatTransformed = 0x144,  // x y z rhw, colour, u v (28 bytes)
};

struct TGfxViewport {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  float minZ = 0.0f;
  float maxZ = 1.0f;

  bool operator==(const TGfxViewport& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height && minZ == o.minZ &&
           maxZ == o.maxZ;
  }
};

// The depth clears a target was asked for before it had depth planes (a
// device makes them only when first needed), to be done in order when they
// are made, which start at the far plane. A clear hides the earlier ones
// inside its area, and one to the far plane over nothing kept is not kept;
// past kMax the planes are wanted now.
class TPendingDepthClears {
 public:
  static constexpr size_t kMax = 8;
  struct TClear {
    TRect area;
    float depth = 1.0f;
  };
  // False, keeping nothing, when there is no room.
  bool Add(const TRect& area, float depth);
  const std::vector<TClear>& Clears() const { return clears_; }
  void Reset() { clears_.clear(); }

 private:
  std::vector<TClear> clears_;
};

// A device texture. Its pixels live on the CPU (32-bit, bytes blue, green,
// red, alpha) until the device first draws with it, so that a loader thread
// can fill a texture without touching the device; after that every change is
// uploaded again before the next draw. A render target has no CPU pixels: it
// is drawn into and read back through the device.
//
// A texture whose owner can make it again without the device (a picture
// loaded from its file, which the owner loads again after a device loss)
// need not keep its CPU pixels once the device holds them: under a software
// renderer the device's copy is in the same memory, so a kept copy doubles
// it. Such a texture hands its pixels to the device at the upload and keeps
// none; a later write is kept as a patch of its rectangle until the next
// upload, and its pixels are read back through the device.
class TGfxTexture {
 public:
  TGfxTexture(int32_t width, int32_t height, bool renderTarget, bool alpha);
  // A cube map of six square faces (+x, -x, +y, -y, +z, -z), without alpha.
  static TGfxTexture* NewCube(int32_t edge);
  ~TGfxTexture();
  TGfxTexture(const TGfxTexture&) = delete;
  TGfxTexture& operator=(const TGfxTexture&) = delete;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool IsRenderTarget() const { return renderTarget_; }
  bool HasAlpha() const { return alpha_; }
  bool IsCube() const { return faces_ == 6; }
  int32_t Faces() const { return faces_; }

  // Copies rows into the CPU surface (of a cube map: one face); pitch counts
  // pixels. Clipped to the surface. Any thread.
  void WritePixels(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels,
                   int32_t pitch);
  void WriteFacePixels(int32_t face, int32_t x, int32_t y, int32_t width, int32_t height,
                       const uint32_t* pixels, int32_t pitch);
  // Copies the CPU surface out (all of it, face after face; pitch = Width()).
  // False, with out empty, when the pixels are on the device only.
  bool ReadPixels(std::vector<uint32_t>& out) const;

  // Whether the CPU surface is given up once the device holds the pixels
  // (see above); kept by default. Set before the first upload.
  void SetKeepPixelsAfterUpload(bool keep);
  // False once the pixels went to the device and no CPU copy is kept.
  bool HasCpuPixels() const;

  // Device side, main thread only: the device's handle for this texture and
  // whether the CPU surface changed since the last upload.
  uint32_t DeviceHandle() const { return handle_; }
  void SetDeviceHandle(uint32_t handle) { handle_ = handle; }
  uint32_t FrameBuffer() const { return frameBuffer_; }
  uint32_t DepthBuffer() const { return depthBuffer_; }
  void SetTargetBuffers(uint32_t frameBuffer, uint32_t depthBuffer) {
    frameBuffer_ = frameBuffer;
    depthBuffer_ = depthBuffer;
  }
  // Depth clears asked before the target had its depth planes, and whether
  // making them failed (they are not tried again).
  TPendingDepthClears& PendingDepthClears() { return pendingDepthClears_; }
  bool DepthPlanesFailed() const { return depthPlanesFailed_; }
  void SetDepthPlanesFailed() { depthPlanesFailed_ = true; }
  // Hands out the pixels when they changed since the last call; a texture
  // that keeps no CPU copy gives its surface away.
  bool TakeDirtyPixels(std::vector<uint32_t>& out);
  // Changes whenever the pixels may have changed (written, or the device
  // objects forgotten); no two textures ever share a stamp.
  uint64_t Stamp() const;
  // Rectangles written since the pixels went to the device, in the order
  // written, for a texture that keeps no CPU copy (empty otherwise).
  struct TPatch {
    int32_t face = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // pitch = width
  };
  bool TakePatches(std::vector<TPatch>& out);
  // After a device loss: the device objects are gone; upload again. A
  // texture that kept no CPU copy comes back cleared (its owner loads it
  // again).
  void ForgetDevice();

 private:
  TGfxTexture(int32_t edge, int32_t faces);

  const int32_t width_;
  const int32_t height_;
  const bool renderTarget_;
  const bool alpha_;
  const int32_t faces_ = 1;
  mutable std::mutex mutex_;
  std::vector<uint32_t> pixels_;
  bool dirty_ = true;
  uint64_t stamp_ = 0;
  bool keepPixels_ = true;
  // The pixels went to the device and pixels_ is empty.
  bool onDeviceOnly_ = false;
  std::vector<TPatch> patches_;
  uint32_t handle_ = 0;
  uint32_t frameBuffer_ = 0;
  uint32_t depthBuffer_ = 0;
  TPendingDepthClears pendingDepthClears_;
  bool depthPlanesFailed_ = false;
};

class TGfxDevice {
 public:
  virtual ~TGfxDevice() = default;

  // Scene.
  virtual uint32_t BeginScene() = 0;
  virtual uint32_t EndScene() = 0;
  // Clears the current viewport of the current target.
  virtual uint32_t Clear(bool color, bool depth, uint32_t argb, float z) = 0;

  // Rectangles and transforms.
  virtual uint32_t SetViewport(const TGfxViewport& viewport) = 0;
  TGfxViewport GetViewport() const { return viewport_; }
  virtual uint32_t SetScissorRect(const TRect& rect) = 0;
  virtual uint32_t SetTransform(TGfxTransform kind, const TMat4& matrix) = 0;
  TMat4 GetTransform(TGfxTransform kind) const;

  // States.
  virtual uint32_t SetRenderState(TGfxRenderState state, uint32_t value) = 0;
  virtual uint32_t SetTextureStageState(uint32_t stage, TGfxStageState type, uint32_t value) = 0;
  virtual uint32_t SetSamplerState(uint32_t sampler, TGfxSamplerState type, uint32_t value) = 0;
  // Units 0 to kGfxStages - 1 bind textures; others are accepted and unused.
  virtual uint32_t SetTexture(uint32_t stage, TGfxTexture* texture) = 0;
  virtual uint32_t SetVertexFormat(TGfxVertexFormat format) = 0;

  // Lighting. A light is refused (kInvalidCall) for a number outside
  // 0..kGfxLights-1 and for what Direct3D 9 refuses: a zero direction of a
  // directional or spot light, a negative or too large range, negative or
  // all-zero attenuation of a point or spot light, spot cones outside
  // 0 <= theta <= phi <= pi.
  virtual uint32_t SetLight(uint32_t index, const TGfxLight& light) = 0;
  virtual uint32_t LightEnable(uint32_t index, bool enable) = 0;
  virtual uint32_t SetMaterial(const TGfxMaterial& material) = 0;
  TGfxMaterial GetMaterial() const { return material_; }
  // Null for a light never set.
  const TGfxLight* GetLight(uint32_t index) const;
  bool IsLightEnabled(uint32_t index) const;

  // Programs and their constants (see kProgramToon).
  virtual uint32_t SetProgram(TGfxProgram program) = 0;
  TGfxProgram GetProgram() const { return program_; }
  virtual uint32_t SetShaderConstants(TGfxConstantBank bank, uint32_t start, const TVec4* values,
                                      uint32_t count) = 0;
  TVec4 GetShaderConstant(TGfxConstantBank bank, uint32_t index) const;
  TGfxTexture* GetTexture(uint32_t stage) const {
    return stage < kGfxStages ? textures_[stage] : nullptr;
  }

  // Draws from the caller's memory.
  virtual uint32_t DrawPrimitiveUP(TGfxPrimitive type, uint32_t primitiveCount,
                                   const void* vertices, uint32_t stride) = 0;
  virtual uint32_t DrawIndexedPrimitiveUP(TGfxPrimitive type, uint32_t minIndex,
                                          uint32_t vertexCount, uint32_t primitiveCount,
                                          const uint16_t* indices, const void* vertices,
                                          uint32_t stride) = 0;
  // A triangle list drawn with several textures at once: vertex i takes its
  // texture from stage slots[i] (0 to slotCount - 1), every stage sampled
  // as stage 0's sampler states say; otherwise as DrawPrimitiveUP. A device
  // whose MaxTextureSlots is 1 refuses it.
  virtual uint32_t DrawSlottedPrimitiveUP(uint32_t primitiveCount, const void* vertices,
                                          uint32_t stride, const uint8_t* slots,
                                          uint32_t slotCount);

  // Textures and targets. A texture is made without the device (any thread,
  // `new TGfxTexture`); the device makes its own objects for it when it is
  // first drawn or drawn into, and frees them in ReleaseTexture, which also
  // deletes the texture (main thread). A null target is the back buffer.
  virtual void ReleaseTexture(TGfxTexture* texture) = 0;
  virtual uint32_t SetRenderTarget(TGfxTexture* target) = 0;
  TGfxTexture* GetRenderTarget() const { return target_; }
  // Reads a rectangle of the current target, rows top down, bytes blue,
  // green, red, alpha; pitch = rect width.
  virtual uint32_t ReadPixels(const TRect& rect, std::vector<uint32_t>& out) = 0;
  // Reads a texture's pixels as the device holds them (all faces, face after
  // face; pitch = width), after uploading what is pending. Main thread.
  virtual uint32_t ReadTexture(TGfxTexture* texture, std::vector<uint32_t>& out) = 0;
  virtual TPoint BackBufferSize() const = 0;

  // The pointer image (null pixels: the arrow).
  virtual uint32_t SetCursorImage(const uint32_t* pixels, int32_t width, int32_t height,
                                  int32_t hotX, int32_t hotY) = 0;

  // Capabilities.
  virtual uint32_t MaxPrimitiveCount() const = 0;
  // How many stages one DrawSlottedPrimitiveUP may take its textures from.
  virtual uint32_t MaxTextureSlots() const { return 1; }
  virtual bool NeedsSquareTextures() const = 0;
  virtual bool NeedsPow2Textures() const = 0;

 protected:
  // Keeps a transform for GetTransform; false for a kind there is none of.
  bool StoreTransform(TGfxTransform kind, const TMat4& matrix);
  // Check and keep what the 3D calls set; each answers the call's result.
  uint32_t StoreLight(uint32_t index, const TGfxLight& light);
  uint32_t StoreLightEnable(uint32_t index, bool enable);
  uint32_t StoreShaderConstants(TGfxConstantBank bank, uint32_t start, const TVec4* values,
                                uint32_t count);
  void StoreTexture(uint32_t stage, TGfxTexture* texture) {
    if (stage < kGfxStages) textures_[stage] = texture;
  }
  // A texture the device frees is held by no unit any more.
  void ForgetTexture(TGfxTexture* texture);
  // The size of a target (null: the back buffer); a device set to a new
  // target gets a viewport of all of it, as Direct3D gives it.
  TPoint TargetSize(TGfxTexture* target) const;

  // What every device keeps as last set and answers back; each device
  // updates it from its own Set calls.
  TGfxViewport viewport_;
  TMat4 world_;
  TMat4 view_;
  TMat4 projection_;
  TGfxTexture* textures_[kGfxStages] = {};
  TGfxTexture* target_ = nullptr;  // null: the back buffer
  TGfxVertexFormat format_ = kFormatNone;
  TGfxProgram program_ = kProgramFixed;
  TGfxLight lights_[kGfxLights];
  bool lightSet_[kGfxLights] = {};
  bool lightEnabled_[kGfxLights] = {};
  TGfxMaterial material_;
  TVec4 constants_[2][kGfxConstants];
};

// Primitives of a type for a number of vertices (or indices), and back.
uint32_t PrimitiveCount(TGfxPrimitive type, uint32_t count);
uint32_t VertexCountFor(TGfxPrimitive type, uint32_t primitives);

}  // namespace RE50
