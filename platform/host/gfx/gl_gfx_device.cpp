/*
 * Carries out the device interface on an OpenGL 3.3 context, with Direct3D 9's fixed-function
 * behaviour copied in GLSL shaders built on demand. Set calls mostly record state (render states,
 * stage 0, transforms, lights, textures). Each draw then goes through PrepareDraw, which uploads
 * the caller's vertices, picks or builds the shader variant for the current states, sets its
 * uniforms and binds textures, and applies blend and cull only when their states changed.
 * Textures, framebuffers and depth planes are made lazily the first time a draw or target needs
 * them. Init must succeed before any call that touches GL, and FreeDevice undoes it.
 */
#include "platform/host/gfx/gl_gfx_device.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/log/dx_error_text.h"
#include "core/log/log.h"

// The shaders' GLSL, compiled in from shaders/ at build time.
extern const char kFixedFunctionVertexShader[];
// Each is one whole GLSL body; CompileShader puts the version and variant defines in front of the
// fixed-function pair, and uses the toon pair as they stand.
extern const char kFixedFunctionFragmentShader[];
extern const char kToonVertexShader[];
extern const char kToonFragmentShader[];

namespace RE50 {

namespace {

// Maps a TGfxBlend value to its GL factor; any value outside the enum (0 included) becomes GL_ONE.
GLenum BlendFactor(uint32_t factor) {
  switch (factor) {
    case kBlendZero:
      return GL_ZERO;
    case kBlendOne:
      return GL_ONE;
    case kBlendSrcColor:
      return GL_SRC_COLOR;
    case kBlendInvSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha:
      return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha:
      return GL_DST_ALPHA;
    case kBlendInvDestAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor:
      return GL_DST_COLOR;
    case kBlendInvDestColor:
      return GL_ONE_MINUS_DST_COLOR;
    case kBlendSrcAlphaSat:
      return GL_SRC_ALPHA_SATURATE;
  }
  return GL_ONE;
}

// Maps a TGfxCompare value to its GL function; anything else, including the 0 of an unset state,
// becomes GL_ALWAYS.
GLenum CompareFunc(uint32_t func) {
  switch (func) {
    case kCmpNever:
      return GL_NEVER;
    case kCmpLess:
      return GL_LESS;
    case kCmpEqual:
      return GL_EQUAL;
    case kCmpLessEqual:
      return GL_LEQUAL;
    case kCmpGreater:
      return GL_GREATER;
    case kCmpNotEqual:
      return GL_NOTEQUAL;
    case kCmpGreaterEqual:
      return GL_GEQUAL;
  }
  return GL_ALWAYS;
}

// An unknown primitive type draws as a triangle list.
GLenum PrimitiveMode(TGfxPrimitive type) {
  switch (type) {
    case kPrimPointList:
      return GL_POINTS;
    case kPrimLineList:
      return GL_LINES;
    case kPrimLineStrip:
      return GL_LINE_STRIP;
    case kPrimTriangleList:
      return GL_TRIANGLES;
    case kPrimTriangleStrip:
      return GL_TRIANGLE_STRIP;
    case kPrimTriangleFan:
      return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

// Variants: flat or smooth colours, with or without a texture, with or
// without the alpha test, lit or not; the work of each draw is only its own.
// Variant -1 is a whole shader of its own (the toon program's).
// The stage's state may come as defines too (FIXED_STAGE and its values).
GLuint CompileShader(GLenum kind, const char* body, int variant, const std::string& stage,
                     const char*& error) {
  // Nine source strings in order: version, the optional unit-selection extension (bit 64), shading
  // (bit 1), texturing (bit 2), alpha test (bit 4), lighting (bit 8), the slot count (bit 32 gives
  // 4, else bit 16 gives 2, else 1), the stage defines and the body. Variant 6, for example, gives
  // smooth shading with TEXTURED, ALPHA_TEST and TEXTURE_SLOTS 1.
  const char* parts[9] = {"#version 330\n",
                          (variant & 64) != 0
                              ? "#extension GL_ARB_gpu_shader5 : require\n#define SELECT_UNIT\n"
                              : "\n",
                          (variant & 1) != 0 ? "#define SHADE flat\n" : "#define SHADE\n",
                          (variant & 2) != 0 ? "#define TEXTURED\n" : "\n",
                          (variant & 4) != 0 ? "#define ALPHA_TEST\n" : "\n",
                          (variant & 8) != 0 ? "#define LIT\n" : "\n",
                          (variant & 32) != 0   ? "#define TEXTURE_SLOTS 4\n"
                          : (variant & 16) != 0 ? "#define TEXTURE_SLOTS 2\n"
                                                : "#define TEXTURE_SLOTS 1\n",
                          stage.c_str(), body};
  const GLuint shader = glCreateShader(kind);
  // The toon shader carries its own version line, so none of the prefix strings go in front of it.
  if (variant < 0) {
    glShaderSource(shader, 1, &body, nullptr);
  } else {
    glShaderSource(shader, 9, parts, nullptr);
  }
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  // A failed shader is deleted at once and 0 returned; the caller sees the failure by that 0, and
  // error names which stage failed.
  if (!ok) {
    error = kind == GL_VERTEX_SHADER ? "vertex shader does not compile"
                                     : "fragment shader does not compile";
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Fixed attribute indices, bound by name before every link, so SetVertexLayout and SetSlotLayout
// can point at them without asking each program.
enum : GLuint {
  kAttribPosition = 0,
  kAttribColor = 1,
  kAttribUv = 2,
  kAttribNormal = 3,
  kAttribSlot = 4
};

void SetColorUniform(GLint location, const TColor& color) {
  glUniform4f(location, color.r, color.g, color.b, color.a);
}

// Packed ARGB word to a colour in 0..1; 0x80FF0000 gives r 1, g 0, b 0 and a 128/255, about 0.502.
TColor UnpackColor(uint32_t argb) {
  return TColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
}

// Direction through the upper 3x3 of a row-vector transform.
TVec3 TransformDirection(const TVec3& v, const TMat4& m) {
  // Only the upper 3x3 is used, so the translation row has no effect: a direction moves with
  // rotation and scale alone.
  return TVec3(v.x * m.rows[0].x + v.y * m.rows[1].x + v.z * m.rows[2].x,
               v.x * m.rows[0].y + v.y * m.rows[1].y + v.z * m.rows[2].y,
               v.x * m.rows[0].z + v.y * m.rows[1].z + v.z * m.rows[2].z);
}

TVec3 Normalised(const TVec3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector has no direction and comes back unchanged instead of dividing by zero.
  return length > 0.0f ? TVec3(v.x / length, v.y / length, v.z / length) : v;
}

// Checks the extensions one by one through glGetStringi, the GL 3 way of listing them.
bool HasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
    if (extension != nullptr && std::strcmp(extension, name) == 0) {
      return true;
    }
  }
  return false;
}

// What this device needs of the context beyond shaders that build: GL 3.3
// (vertex arrays, samplers, GLSL 3.30) and clip control for Direct3D's
// window space. A context may offer newer shaders than its version allows
// (a driver told to report an older version), so the version decides.
const char* MissingContextFeature() {
  GLint major = 0;
  GLint minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);  // stays 0 before GL 3.0
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // GL 3.3 gives 33 and 4.6 gives 46; a context that leaves both at 0 (older than 3.0) gives 0 and
  // fails.
  const int version = major * 10 + minor;
  if (version < 33) {
    return "OpenGL 3.3 is needed";
  }
  // Clip control is core from 4.5, so only older versions need the extension.
  if (version < 45 && !HasExtension("GL_ARB_clip_control")) {
    return "OpenGL clip control (4.5 or GL_ARB_clip_control) is needed";
  }
  return nullptr;
}

}  // namespace

// The stage defaults select modulate of texture and current for colour and the texture's alpha.
// Every render state not named here starts at 0, so blending, the alpha test, the scissor test and
// specular start off.
TGlGfxDevice::TGlGfxDevice(THost host) : host_(std::move(host)) {
  // The states of a freshly made Direct3D 9 device.
  renderStates_.fill(0);
  renderStates_[kRsZEnable] = 1;
  renderStates_[kRsZWriteEnable] = 1;
  renderStates_[kRsZFunc] = kCmpLessEqual;
  renderStates_[kRsFillMode] = kFillSolid;
  renderStates_[kRsShadeMode] = kShadeGouraud;
  renderStates_[kRsSrcBlend] = kBlendOne;
  renderStates_[kRsDestBlend] = kBlendZero;
  renderStates_[kRsSrcBlendAlpha] = kBlendOne;
  renderStates_[kRsDestBlendAlpha] = kBlendZero;
  renderStates_[kRsCullMode] = kCullCounterClockwise;
  renderStates_[kRsAlphaFunc] = kCmpAlways;
  renderStates_[kRsTextureFactor] = 0xFFFFFFFFu;
  renderStates_[kRsLighting] = 1;
  renderStates_[kRsClipping] = 1;
  stage0_.fill(0);
  stage0_[kTssColorOp] = kOpModulate;
  stage0_[kTssColorArg1] = kArgTexture;
  stage0_[kTssColorArg2] = kArgCurrent;
  stage0_[kTssAlphaOp] = kOpSelectArg1;
  stage0_[kTssAlphaArg1] = kArgTexture;
  stage0_[kTssAlphaArg2] = kArgCurrent;
}

// Frees only what Init made; GL names of 0 are skipped, so this is harmless after a failed or
// repeated FreeDevice.
TGlGfxDevice::~TGlGfxDevice() {
  FreeDevice();
}

namespace {

// Compiles and links a vertex and a fragment shader with the attribute
// locations of every program; the program's name, or 0 with the reason in
// error when the context cannot build them. A linked program is returned
// even when its link failed, so the caller frees it with the others.
GLuint LinkProgram(const char* vertexBody, const char* fragmentBody, int variant,
                   const std::string& stage, const char*& error, bool& linked) {
  // The second CompileShader may overwrite error, so a pair that both fail reports the fragment
  // shader.
  linked = false;
  const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexBody, variant, stage, error);
  const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentBody, variant, stage, error);
  // glDeleteShader ignores 0, so whichever shader did compile is freed without a test.
  if (vertex == 0 || fragment == 0) {
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return 0;
  }
  const GLuint id = glCreateProgram();
  glAttachShader(id, vertex);
  glAttachShader(id, fragment);
  // Bound before linking, since attribute locations bound later take effect only at the next link.
  glBindAttribLocation(id, kAttribPosition, "a_position");
  glBindAttribLocation(id, kAttribColor, "a_color");
  glBindAttribLocation(id, kAttribUv, "a_uv");
  glBindAttribLocation(id, kAttribNormal, "a_normal");
  glBindAttribLocation(id, kAttribSlot, "a_slot");
  glLinkProgram(id);
  // Attached shaders are only flagged for deletion here; GL frees them with the program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    error = "shaders do not link";
    return id;
  }
  linked = true;
  return id;
}

// The defines of a stage key (StageKey): each of the stage's choices as a constant.
std::string StageDefines(uint64_t key) {
  // Key 0 means the stage does not fit a key; the program then reads the stage from uniforms and
  // gets no FIXED_STAGE defines.
  if (key == 0) {
    return "\n";
  }
  static const char* const kNames[7] = {"COLOR_OP",   "COLOR_ARG1", "COLOR_ARG2", "ALPHA_OP",
                                        "ALPHA_ARG1", "ALPHA_ARG2", "ALPHA_FUNC"};
  std::string defines = "#define FIXED_STAGE\n";
  // One define per byte of the key, lowest byte first: COLOR_OP from bits 0..7 up to ALPHA_FUNC
  // from bits 48..55. A colour op of 4 becomes "#define COLOR_OP 4". The marker bit above them is
  // not written out.
  for (int i = 0; i < 7; ++i) {
    defines += "#define " + std::string(kNames[i]) + " " +
               std::to_string((key >> (8 * i)) & 0xFF) + "\n";
  }
  return defines;
}

}  // namespace

// Builds one fixed-function variant into program and looks up its uniforms. A name the variant's
// GLSL lacks gets location -1, and GL ignores uniform calls at -1, so every draw can set all of
// them whatever the variant.
bool TGlGfxDevice::BuildProgram(TProgram& program, int variant, uint64_t stageKey) {
  bool linked = false;
  program.id = LinkProgram(kFixedFunctionVertexShader, kFixedFunctionFragmentShader, variant,
                           StageDefines(stageKey), error_, linked);
  if (!linked) {
    return false;
  }
  const GLuint id = program.id;
  program.matrix = glGetUniformLocation(id, "u_matrix");
  program.transformed = glGetUniformLocation(id, "u_transformed");
  program.viewport = glGetUniformLocation(id, "u_viewport");
  program.guard = glGetUniformLocation(id, "u_guard");
  program.colorOp = glGetUniformLocation(id, "u_colorOp");
  program.colorArg1 = glGetUniformLocation(id, "u_colorArg1");
  program.colorArg2 = glGetUniformLocation(id, "u_colorArg2");
  program.alphaOp = glGetUniformLocation(id, "u_alphaOp");
  program.alphaArg1 = glGetUniformLocation(id, "u_alphaArg1");
  program.alphaArg2 = glGetUniformLocation(id, "u_alphaArg2");
  program.textureFactor = glGetUniformLocation(id, "u_textureFactor");
  program.alphaFunc = glGetUniformLocation(id, "u_alphaFunc");
  program.alphaRef = glGetUniformLocation(id, "u_alphaRef");
  program.sampler = glGetUniformLocation(id, "u_texture");
  program.units = glGetUniformLocation(id, "u_units");
  program.worldView = glGetUniformLocation(id, "u_worldView");
  program.normalMatrix = glGetUniformLocation(id, "u_normalMatrix");
  program.globalAmbient = glGetUniformLocation(id, "u_globalAmbient");
  program.materialDiffuse = glGetUniformLocation(id, "u_materialDiffuse");
  program.materialAmbient = glGetUniformLocation(id, "u_materialAmbient");
  program.materialSpecular = glGetUniformLocation(id, "u_materialSpecular");
  program.materialEmissive = glGetUniformLocation(id, "u_materialEmissive");
  program.materialPower = glGetUniformLocation(id, "u_materialPower");
  program.specularOn = glGetUniformLocation(id, "u_specularOn");
  program.lightCount = glGetUniformLocation(id, "u_lightCount");
  program.lightType = glGetUniformLocation(id, "u_lightType");
  program.lightDiffuse = glGetUniformLocation(id, "u_lightDiffuse");
  program.lightSpecular = glGetUniformLocation(id, "u_lightSpecular");
  program.lightAmbient = glGetUniformLocation(id, "u_lightAmbient");
  program.lightPosition = glGetUniformLocation(id, "u_lightPosition");
  program.lightDirection = glGetUniformLocation(id, "u_lightDirection");
  program.lightAttenuation = glGetUniformLocation(id, "u_lightAttenuation");
  program.lightCone = glGetUniformLocation(id, "u_lightCone");
  return true;
}

bool TGlGfxDevice::BuildToonProgram() {
  bool linked = false;
  // Variant -1 keeps the toon sources free of the fixed-function defines.
  toon_.id = LinkProgram(kToonVertexShader, kToonFragmentShader, -1, std::string(), error_, linked);
  if (!linked) {
    return false;
  }
  toon_.vertexConstants = glGetUniformLocation(toon_.id, "u_vertexConstants");
  toon_.pixelConstants = glGetUniformLocation(toon_.id, "u_pixelConstants");
  toon_.guard = glGetUniformLocation(toon_.id, "u_guard");
  toon_.cube = glGetUniformLocation(toon_.id, "u_cube");
  toon_.ramp = glGetUniformLocation(toon_.id, "u_ramp");
  toon_.texture = glGetUniformLocation(toon_.id, "u_texture");
  return true;
}

bool TGlGfxDevice::Init() {
  // A second Init on a ready device does nothing.
  if (ready_) {
    return true;
  }
  // Clears errors left by earlier GL use, so the check at the end of Init sees only Init's own
  // calls.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (const char* missing = MissingContextFeature()) {
    while (glGetError() != GL_NO_ERROR) {
    }
    error_ = missing;
    return false;
  }
  // One program is built here, which proves the context: the untextured one
  // for the stage the device starts with. The others are built when a draw
  // first needs them, a few milliseconds each: every linked program holds
  // more than a megabyte in the driver, and most of them are never drawn with.
  const uint64_t firstStage = StageKey();
  // The map key is the stage key shifted past the variant byte with variant 0 in it, the same
  // entry ProgramFor(0, firstStage) gives a draw later.
  if (!BuildProgram(stagePrograms_[firstStage << 8], 0, firstStage)) {
    FreeDevice();
    return false;
  }
  glGenVertexArrays(1, &vertexArray_);
  glGenBuffers(1, &vertexBuffer_);
  glGenBuffers(1, &indexBuffer_);
  glGenBuffers(1, &slotBuffer_);
  // One sampler object per unit holds each stage's sampler states apart from the textures, as
  // Direct3D keeps them.
  glGenSamplers(kGfxStages, samplers_);
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  // Direct3D's sampler defaults: wrap, point filtering.
  for (uint32_t unit = 0; unit < kGfxStages; ++unit) {
    glBindSampler(unit, samplers_[unit]);
    glSamplerParameteri(samplers_[unit], GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(samplers_[unit], GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(samplers_[unit], GL_TEXTURE_WRAP_R, GL_REPEAT);
    glSamplerParameteri(samplers_[unit], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(samplers_[unit], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  // Selecting a texture unit per primitive is offered only where ShadesOnePrimitivePerCall says it
  // is worth it; selectUnit_ may later be turned off, unitSelectable_ says whether it may be
  // turned on again.
  unitSelectable_ = ShadesOnePrimitivePerCall();
  selectUnit_ = unitSelectable_;
  // Direct3D's window space: origin at the top left, depth 0..1.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // Flat shading takes the first vertex's colour, as Direct3D does.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Both are marked dirty so the first draw sets blend and cull from the starting states.
  blendDirty_ = true;
  cullDirty_ = true;
  // Catches a failure of any call above, clip control above all, when the version check let
  // through a context that cannot do them.
  if (glGetError() != GL_NO_ERROR) {
    error_ = "the context lacks GL 3.3 with clip control";
    FreeDevice();
    return false;
  }
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  // The largest viewport GL takes, which limits the guard margins.
  maxViewport_ = TPoint(dims[0], dims[1]);
  const TPoint size = BackBufferSize();
  viewport_ = TGfxViewport();
  viewport_.width = size.x;
  viewport_.height = size.y;
  ApplyViewport();
  ready_ = true;
  return true;
}

void TGlGfxDevice::FreeDevice() {
  // Each entry is reset as well as deleted, so ProgramFor finds id 0 and builds again after a new
  // Init.
  for (TProgram& program : programs_) {
    if (program.id != 0) glDeleteProgram(program.id);
    program = TProgram();
  }
  for (auto& [key, program] : stagePrograms_) {
    if (program.id != 0) glDeleteProgram(program.id);
  }
  stagePrograms_.clear();
  if (toon_.id != 0) glDeleteProgram(toon_.id);
  toon_ = TToonProgram();
  if (vertexArray_ != 0) glDeleteVertexArrays(1, &vertexArray_);
  if (vertexBuffer_ != 0) glDeleteBuffers(1, &vertexBuffer_);
  if (indexBuffer_ != 0) glDeleteBuffers(1, &indexBuffer_);
  if (slotBuffer_ != 0) glDeleteBuffers(1, &slotBuffer_);
  if (samplers_[0] != 0) glDeleteSamplers(kGfxStages, samplers_);
  // Zeroing every name lets FreeDevice run again and lets SetSamplerState see that no sampler
  // exists.
  vertexArray_ = vertexBuffer_ = indexBuffer_ = slotBuffer_ = 0;
  samplersShared_ = false;
  std::fill(std::begin(samplers_), std::end(samplers_), 0u);
  ready_ = false;
}

// Reports the first pending GL error and then drains the rest, so later calls start clean; running
// out of memory is told apart, and any other error becomes kInvalidCall.
uint32_t TGlGfxDevice::CheckError() {
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) {
    return DxResult::kOk;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  return error == GL_OUT_OF_MEMORY ? DxResult::kOutOfVideoMemory : DxResult::kInvalidCall;
}

TPoint TGlGfxDevice::BackBufferSize() const {
  // Without a host callback the back buffer counts as 0 by 0.
  return host_.backBufferSize ? host_.backBufferSize() : TPoint();
}

uint32_t TGlGfxDevice::BeginScene() {
  if (!ready_) {
    return DxResult::kInvalidCall;
  }
  // Nothing to begin in GL; only a device that is not ready refuses.
  return DxResult::kOk;
}

uint32_t TGlGfxDevice::EndScene() {
  // Errors of the whole scene surface here, at the latest.
  return ready_ ? CheckError() : DxResult::kInvalidCall;
}

namespace {

// Direct3D's pixel centres lie half a pixel before GL's; the move stops
// 1/128 pixel short (see shaders/fixed_function_vertex.glsl).
constexpr float kPixelShift = 0.5f - 1.0f / 128.0f;
// The GL viewport's margin beyond Direct3D's on each side, in pixels: a
// sprite coming in from off the screen by up to this much is not clipped.
constexpr int32_t kGuardMargin = 256;

}  // namespace

// The margin on each side, per axis: half of what the GL viewport limit leaves beyond the Direct3D
// viewport, at most kGuardMargin. A 640 wide viewport with a limit of 16384 gets (16384 - 640) / 2
// = 7872, clamped to 256; with a limit of 800 it gets 80. A width of 0 counts as 1.
TPoint TGlGfxDevice::GuardMargins() const {
  const auto margin = [](int32_t size, int32_t limit) {
    return std::clamp((limit - std::max(size, 1)) / 2, 0, kGuardMargin);
  };
  return TPoint(margin(viewport_.width, maxViewport_.x), margin(viewport_.height, maxViewport_.y));
}

// The GL viewport is the Direct3D one widened by the margins on every side: x 0 and width 640 with
// a margin of 256 becomes x -256 and width 1152. The scissor then keeps drawing inside the
// Direct3D viewport.
void TGlGfxDevice::ApplyViewport() {
  const TPoint margin = GuardMargins();
  glViewport(viewport_.x - margin.x, viewport_.y - margin.y, viewport_.width + 2 * margin.x,
             viewport_.height + 2 * margin.y);
  glDepthRange(viewport_.minZ, viewport_.maxZ);
  ApplyScissor();
}

// Passes the Direct3D viewport's share of the widened GL viewport and the pixel shift in the
// widened viewport's normalised units, where one pixel is 2 / size. For width 640 and margin 256:
// x scale 640 / 1152, about 0.556, and x shift 2 x 0.4921875 / 1152, about 0.00085; the y shift is
// negated.
void TGlGfxDevice::SetGuardUniform(int32_t location) const {
  const TPoint margin = GuardMargins();
  const float width = static_cast<float>(std::max(viewport_.width, 1));
  const float height = static_cast<float>(std::max(viewport_.height, 1));
  const float wide = width + 2.0f * static_cast<float>(margin.x);
  const float high = height + 2.0f * static_cast<float>(margin.y);
  glUniform4f(location, width / wide, height / high, 2.0f * kPixelShift / wide,
              -2.0f * kPixelShift / high);
}

// The rectangle Direct3D would draw into: the viewport, cut to the scissor rectangle when that
// test is on; it may come out empty.
TRect TGlGfxDevice::DrawArea() const {
  TRect area(viewport_.x, viewport_.y, viewport_.x + viewport_.width,
             viewport_.y + viewport_.height);
  if (renderStates_[kRsScissorTestEnable] != 0) {
    area = TRect::Intersect(area, scissor_);
  }
  return area;
}

void TGlGfxDevice::ApplyScissor() {
  // Always on: the GL viewport reaches past Direct3D's.
  const TRect area = DrawArea();
  glEnable(GL_SCISSOR_TEST);
  // A negative width or height from an empty intersection becomes 0, which lets nothing through.
  glScissor(area.left, area.top, std::max(area.Width(), 0), std::max(area.Height(), 0));
}

uint32_t TGlGfxDevice::Clear(bool color, bool depth, uint32_t argb, float z) {
  // Direct3D clears the viewport (within the scissor rectangle when that
  // test is on); GL clears what the scissor box lets through, which is
  // always set to that.
  const TRect area = DrawArea();
  // Nothing can be cleared in an empty area, and that is no error.
  if (area.Width() <= 0 || area.Height() <= 0) {
    return DxResult::kOk;
  }
  GLbitfield mask = 0;
  if (color) {
    glClearColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(argb & 0xFF) / 255.0f,
                 static_cast<float>(argb >> 24) / 255.0f);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (depth) {
    // Before the target has its depth planes the clear is kept for them.
    bool now = true;
    // Asks without making the planes; a target with none gets the clear queued instead, which
    // spares making them for a clear alone.
    if (TargetDepthPlanes(false) == TDepthPlanes::kAbsent) {
      // Add keeps the clear and returns true, so nothing is cleared now. Only when the queue is
      // full are the planes made and the clear done at once.
      now = !PendingDepthClears().Add(area, z) && EnsureDepthPlanes();
    }
    if (now) {
      // GL clears depth only while depth writes are on, so the mask is forced on and restored from
      // kRsZWriteEnable after the clear.
      glDepthMask(GL_TRUE);
      glClearDepth(z);
      // Stencil is cleared with depth, as the two share the planes.
      mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
  }
  if (mask == 0) {
    return DxResult::kOk;
  }
  glClear(mask);
  glDepthMask(renderStates_[kRsZWriteEnable] != 0 ? GL_TRUE : GL_FALSE);
  return CheckError();
}

uint32_t TGlGfxDevice::SetViewport(const TGfxViewport& viewport) {
  // A zero size is allowed; it makes DrawArea empty, so clears and draws touch nothing.
  if (viewport.width < 0 || viewport.height < 0) {
    return DxResult::kInvalidArg;
  }
  viewport_ = viewport;
  // Any viewport change moves the GL viewport, depth range and scissor together.
  ApplyViewport();
  return DxResult::kOk;
}

uint32_t TGlGfxDevice::SetScissorRect(const TRect& rect) {
  // Kept even while the scissor test is off, so turning it on later uses it.
  scissor_ = rect;
  ApplyScissor();
  return DxResult::kOk;
}

uint32_t TGlGfxDevice::SetTransform(TGfxTransform kind, const TMat4& matrix) {
  return StoreTransform(kind, matrix) ? DxResult::kOk : DxResult::kInvalidArg;
}

uint32_t TGlGfxDevice::SetRenderState(TGfxRenderState state, uint32_t value) {
  const uint32_t index = static_cast<uint32_t>(state);
  // The state cache has kGfxRenderStates entries; a state number past it is refused before it
  // could index out of range.
  if (index >= renderStates_.size()) {
    return DxResult::kInvalidArg;
  }
  // Every value is stored first, so states read at draw time (alpha test, lighting, ambient,
  // texture factor) need no case here.
  renderStates_[index] = value;
  switch (state) {
    case kRsZEnable:
      if (value != 0) {
        glEnable(GL_DEPTH_TEST);
      } else {
        glDisable(GL_DEPTH_TEST);
      }
      break;
    case kRsZWriteEnable:
      glDepthMask(value != 0 ? GL_TRUE : GL_FALSE);
      break;
    case kRsZFunc:
      glDepthFunc(CompareFunc(value));
      break;
    case kRsScissorTestEnable:
      ApplyScissor();
      break;
    case kRsFillMode:
      glPolygonMode(GL_FRONT_AND_BACK, value == kFillWireframe ? GL_LINE
                                       : value == kFillPoint   ? GL_POINT
                                                               : GL_FILL);
      break;
    // Cull and blend depend on several states, so they are only marked here and worked out once in
    // ApplyCull and ApplyBlend before the next draw.
    case kRsCullMode:
      cullDirty_ = true;
      break;
    case kRsSrcBlend:
    case kRsDestBlend:
    case kRsAlphaBlendEnable:
    case kRsSeparateAlphaBlendEnable:
    case kRsSrcBlendAlpha:
    case kRsDestBlendAlpha:
      blendDirty_ = true;
      break;
    default:
      break;  // read at draw time, or without meaning for this device
  }
  return DxResult::kOk;
}

uint32_t TGlGfxDevice::SetTextureStageState(uint32_t stage, TGfxStageState type, uint32_t value) {
  // Only stage 0 combines; the others have nothing to do without their textures.
  if (stage == 0 && static_cast<uint32_t>(type) < stage0_.size()) {
    stage0_[type] = value;
  }
  return DxResult::kOk;
}

uint32_t TGlGfxDevice::SetSamplerState(uint32_t sampler, TGfxSamplerState type, uint32_t value) {
  // A unit past the last, or a call before Init made the samplers, is ignored and still reports
  // success.
  if (sampler >= kGfxStages || samplers_[sampler] == 0) {
    return DxResult::kOk;
  }
  const GLuint object = samplers_[sampler];
  switch (type) {
    case kSampAddressU:
    case kSampAddressV: {
      // Any address mode other than wrap or mirror, border included, clamps to the edge.
      const GLint mode = value == kAddressWrap     ? GL_REPEAT
                         : value == kAddressMirror ? GL_MIRRORED_REPEAT
                                                   : GL_CLAMP_TO_EDGE;
      // Only U and V map to GL; the cube maps' R keeps the wrap Init gave it.
      glSamplerParameteri(object, type == kSampAddressU ? GL_TEXTURE_WRAP_S : GL_TEXTURE_WRAP_T,
                          mode);
      break;
    }
    case kSampMagFilter:
    case kSampMinFilter:
      // Textures carry no mip chain here, so the mip filter has nothing to pick.
      glSamplerParameteri(object,
                          type == kSampMagFilter ? GL_TEXTURE_MAG_FILTER : GL_TEXTURE_MIN_FILTER,
                          value == kFilterLinear ? GL_LINEAR : GL_NEAREST);
      break;
    case kSampMipFilter:
      break;
  }
  return DxResult::kOk;
}

uint32_t TGlGfxDevice::SetTexture(uint32_t stage, TGfxTexture* texture) {
  StoreTexture(stage, texture);
  return DxResult::kOk;
}

uint32_t TGlGfxDevice::SetVertexFormat(TGfxVertexFormat format) {
  // Matches the header's rule that setting a vertex format goes back to the fixed function; a
  // caller wanting the toon program sets it after the format.
  format_ = format;
  program_ = kProgramFixed;
  return DxResult::kOk;
}

uint32_t TGlGfxDevice::SetLight(uint32_t index, const TGfxLight& light) {
  return StoreLight(index, light);
}

uint32_t TGlGfxDevice::LightEnable(uint32_t index, bool enable) {
  return StoreLightEnable(index, enable);
}

uint32_t TGlGfxDevice::SetMaterial(const TGfxMaterial& material) {
  material_ = material;
  return DxResult::kOk;
}

uint32_t TGlGfxDevice::SetProgram(TGfxProgram program) {
  if (program != kProgramFixed && program != kProgramToon) {
    return DxResult::kInvalidArg;
  }
  program_ = program;
  return DxResult::kOk;
}

uint32_t TGlGfxDevice::SetShaderConstants(TGfxConstantBank bank, uint32_t start,
                                          const TVec4* values, uint32_t count) {
  return StoreShaderConstants(bank, start, values, count);
}

// Binds texture to unit, making its GL texture on first use and uploading whatever pixels or
// patches are pending. A null texture clears only the unit's 2D binding.
void TGlGfxDevice::BindTexture(uint32_t unit, TGfxTexture* texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  if (texture == nullptr) {
    glBindTexture(GL_TEXTURE_2D, 0);
    return;
  }
  const GLenum target = texture->IsCube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  if (texture->DeviceHandle() == 0) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(target, name);
    // A single level: with no mip chain, the texture stays complete under any filter.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
    if (!texture->HasAlpha()) {
      // A texture without alpha reads alpha 1, whatever its fourth byte holds.
      glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    // Storage for every face is set aside empty; the pixels come in the upload below. A cube's
    // faces use Width and Height as both are the edge.
    for (int32_t face = 0; face < texture->Faces(); ++face) {
      const GLenum image = texture->IsCube() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
      glTexImage2D(image, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_BGRA,
                   GL_UNSIGNED_BYTE, nullptr);
    }
    texture->SetDeviceHandle(name);
  } else {
    glBindTexture(target, texture->DeviceHandle());
  }
  // TakeDirtyPixels fills upload_ only when the CPU pixels changed since the last upload;
  // otherwise the texture is bound as is.
  if (texture->TakeDirtyPixels(upload_)) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const size_t faceSize = static_cast<size_t>(texture->Width()) * texture->Height();
    // Face order +x, -x, +y, -y, +z, -z is GL's and Direct3D's alike, and
    // both take a face's first row as its top (t = 0).
    for (int32_t face = 0; face < texture->Faces(); ++face) {
      const GLenum image = texture->IsCube() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
      // upload_ holds the faces one after another, each Width x Height pixels, so face n starts at
      // n x faceSize.
      glTexSubImage2D(image, 0, 0, 0, texture->Width(), texture->Height(), GL_BGRA,
                      GL_UNSIGNED_BYTE, upload_.data() + face * faceSize);
    }
    // Kept, the buffer would hold a copy of the largest picture for good.
    std::vector<uint32_t>().swap(upload_);
  }
  std::vector<TGfxTexture::TPatch> patches;
  // Patches come only from textures that keep no CPU copy; they go up in the order written, so a
  // later write covers an earlier one.
  if (texture->TakePatches(patches)) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (const TGfxTexture::TPatch& patch : patches) {
      const GLenum image = texture->IsCube() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + patch.face : target;
      glTexSubImage2D(image, 0, patch.x, patch.y, patch.width, patch.height, GL_BGRA, GL_UNSIGNED_BYTE,
                      patch.pixels.data());
    }
  }
}

void TGlGfxDevice::ApplyBlend() {
  // Runs only after a blend state changed; between changes GL keeps what was set last.
  if (!blendDirty_) {
    return;
  }
  blendDirty_ = false;
  if (renderStates_[kRsAlphaBlendEnable] == 0) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  const GLenum source = BlendFactor(renderStates_[kRsSrcBlend]);
  const GLenum destination = BlendFactor(renderStates_[kRsDestBlend]);
  // With separate alpha off, alpha blends with the colour factors, as in Direct3D.
  if (renderStates_[kRsSeparateAlphaBlendEnable] != 0) {
    glBlendFuncSeparate(source, destination, BlendFactor(renderStates_[kRsSrcBlendAlpha]),
                        BlendFactor(renderStates_[kRsDestBlendAlpha]));
  } else {
    glBlendFunc(source, destination);
  }
}

void TGlGfxDevice::ApplyCull() {
  if (!cullDirty_) {
    return;
  }
  cullDirty_ = false;
  const uint32_t mode = renderStates_[kRsCullMode];
  // Any value other than the two windings, kCullNone included, turns culling off.
  if (mode != kCullClockwise && mode != kCullCounterClockwise) {
    glDisable(GL_CULL_FACE);
    return;
  }
  // Direct3D names the winding as seen on the screen with y downward. The
  // upper-left origin keeps GL's facing as in clip space, so a triangle
  // clockwise on the screen is clockwise for GL too: its back face.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  // Front is counter-clockwise, so kCullClockwise removes the back (clockwise) triangles and
  // kCullCounterClockwise the front ones.
  glCullFace(mode == kCullClockwise ? GL_BACK : GL_FRONT);
}

// Points the attributes at the bytes of the vertex format last set, with the caller's stride.
// Offsets give 28 bytes for transformed (x y z rhw, colour at 16, u v at 20), 32 for lit (normal
// at 12, u v at 24) and 24 for coloured (colour at 12, u v at 16).
void TGlGfxDevice::SetVertexLayout(uint32_t stride) {
  const GLsizei size = static_cast<GLsizei>(stride);
  auto offset = [](uintptr_t bytes) { return reinterpret_cast<const void*>(bytes); };
  glEnableVertexAttribArray(kAttribPosition);
  glEnableVertexAttribArray(kAttribUv);
  switch (format_) {
    case kFormatTransformed:
      glVertexAttribPointer(kAttribPosition, 4, GL_FLOAT, GL_FALSE, size, offset(0));
      glEnableVertexAttribArray(kAttribColor);
      // GL_BGRA as the size reads the colour word's bytes in blue, green, red, alpha order and
      // hands them to the shader as red, green, blue, alpha normalised to 0..1.
      glVertexAttribPointer(kAttribColor, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, size, offset(16));
      glDisableVertexAttribArray(kAttribNormal);
      glVertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, size, offset(20));
      break;
    case kFormatLit:
      // No colour in the vertex: unlit, it draws white.
      glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, size, offset(0));
      glDisableVertexAttribArray(kAttribColor);
      // With the array off, the attribute takes this constant value for every vertex.
      glVertexAttrib4f(kAttribColor, 1.0f, 1.0f, 1.0f, 1.0f);
      glEnableVertexAttribArray(kAttribNormal);
      glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, size, offset(12));
      glVertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, size, offset(24));
      break;
    // Every format other than transformed and lit, kFormatNone included, is read as the coloured
    // layout.
    default:
      glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, size, offset(0));
      glEnableVertexAttribArray(kAttribColor);
      glVertexAttribPointer(kAttribColor, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, size, offset(12));
      glDisableVertexAttribArray(kAttribNormal);
      glVertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, size, offset(16));
      break;
  }
}

void TGlGfxDevice::SetLightUniforms(const TProgram& program) {
  // Row vectors, uploaded untransposed as for u_matrix.
  const TMat4 worldView = TMat4::Multiply(world_, view_);
  glUniformMatrix4fv(program.worldView, 1, GL_FALSE, &worldView.rows[0].x);
  // Normals go through the inverse transpose of world x view: with row
  // vectors that is the inverse's rows dotted with the normal, which GLSL
  // gets from the rows uploaded transposed.
  const TMat4 inverse = worldView.Inverse();
  const float normalMatrix[9] = {inverse.rows[0].x, inverse.rows[0].y, inverse.rows[0].z,
                                 inverse.rows[1].x, inverse.rows[1].y, inverse.rows[1].z,
                                 inverse.rows[2].x, inverse.rows[2].y, inverse.rows[2].z};
  glUniformMatrix3fv(program.normalMatrix, 1, GL_TRUE, normalMatrix);
  // Ambient is a packed ARGB render state, unpacked like vertex colours.
  SetColorUniform(program.globalAmbient, UnpackColor(renderStates_[kRsAmbient]));
  SetColorUniform(program.materialDiffuse, material_.diffuse);
  SetColorUniform(program.materialAmbient, material_.ambient);
  SetColorUniform(program.materialSpecular, material_.specular);
  SetColorUniform(program.materialEmissive, material_.emissive);
  glUniform1f(program.materialPower, material_.power);
  // The shader adds specular only while this is 1.
  glUniform1i(program.specularOn, renderStates_[kRsSpecularEnable] != 0 ? 1 : 0);

  // The enabled lights, moved into view space with the view matrix of the
  // draw, as Direct3D does with lights given in world space.
  GLint types[kGfxLights] = {};
  float diffuse[kGfxLights][4] = {};
  float specular[kGfxLights][4] = {};
  float ambient[kGfxLights][4] = {};
  float position[kGfxLights][3] = {};
  float direction[kGfxLights][3] = {};
  float attenuation[kGfxLights][4] = {};
  float cone[kGfxLights][3] = {};
  GLsizei count = 0;
  // Enabled lights are packed to the front of the arrays: with lights 1 and 5 on, they go to
  // entries 0 and 1 and count is 2. A light enabled but never set is skipped.
  for (uint32_t index = 0; index < kGfxLights; ++index) {
    if (!lightEnabled_[index] || !lightSet_[index]) {
      continue;
    }
    const TGfxLight& light = lights_[index];
    types[count] = static_cast<GLint>(light.type);
    for (auto [out, color] : {std::pair{diffuse[count], &light.diffuse},
                              std::pair{specular[count], &light.specular},
                              std::pair{ambient[count], &light.ambient}}) {
      out[0] = color->r;
      out[1] = color->g;
      out[2] = color->b;
      out[3] = color->a;
    }
    // Position takes the view's translation; direction does not, and is normalised after the
    // view's scale.
    const TVec3 at = TMat4::TransformPoint(light.position, view_);
    const TVec3 towards = Normalised(TransformDirection(light.direction, view_));
    position[count][0] = at.x;
    position[count][1] = at.y;
    position[count][2] = at.z;
    direction[count][0] = towards.x;
    direction[count][1] = towards.y;
    direction[count][2] = towards.z;
    attenuation[count][0] = light.attenuation0;
    attenuation[count][1] = light.attenuation1;
    attenuation[count][2] = light.attenuation2;
    // The range rides in the fourth component of the attenuation.
    attenuation[count][3] = light.range;
    // Theta and phi are full cone angles, so the cosine is taken of half of each: theta pi / 2
    // gives cos(pi / 4), about 0.707.
    cone[count][0] = std::cos(light.theta * 0.5f);
    cone[count][1] = std::cos(light.phi * 0.5f);
    cone[count][2] = light.falloff;
    ++count;
  }
  glUniform1i(program.lightCount, count);
  // With no lights the arrays are left as last set; the count of 0 stops the shader reading them.
  if (count == 0) {
    return;
  }
  glUniform1iv(program.lightType, count, types);
  glUniform4fv(program.lightDiffuse, count, &diffuse[0][0]);
  glUniform4fv(program.lightSpecular, count, &specular[0][0]);
  glUniform4fv(program.lightAmbient, count, &ambient[0][0]);
  glUniform3fv(program.lightPosition, count, &position[0][0]);
  glUniform3fv(program.lightDirection, count, &direction[0][0]);
  glUniform4fv(program.lightAttenuation, count, &attenuation[0][0]);
  glUniform3fv(program.lightCone, count, &cone[0][0]);
}

void TGlGfxDevice::PrepareToonDraw() {
  glUseProgram(toon_.id);
  // Vertex registers c0..c8 and pixel registers c0..c3 go up, the ones the toon program reads.
  glUniform4fv(toon_.vertexConstants, 9, &constants_[kVertexConstants][0].x);
  glUniform4fv(toon_.pixelConstants, 4, &constants_[kPixelConstants][0].x);
  SetGuardUniform(toon_.guard);
  // Unit 0 holds a cube map, units 2 and 3 plain textures; a texture of the
  // other shape counts as none.
  TGfxTexture* cube = textures_[0] != nullptr && textures_[0]->IsCube() ? textures_[0] : nullptr;
  if (cube != nullptr) {
    // Unit 1 is left as it was; the toon program samples units 0, 2 and 3 only.
    BindTexture(0, cube);
  } else {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  }
  for (uint32_t unit : {2u, 3u}) {
    TGfxTexture* texture = textures_[unit];
    BindTexture(unit, texture != nullptr && !texture->IsCube() ? texture : nullptr);
  }
  glUniform1i(toon_.cube, 0);
  glUniform1i(toon_.ramp, 2);
  glUniform1i(toon_.texture, 3);
}

// Deletes a program that failed to link, leaving id 0 so a later draw tries to build it again, and
// marks the failure so the draw call answers kInvalidCall instead of success.
bool TGlGfxDevice::FailProgram(uint32_t& id) {
  if (id != 0) {
    glDeleteProgram(id);
    id = 0;
  }
  programFailed_ = true;
  return false;
}

// Gets everything ready for one draw; false means skip the draw. The caller tells a failure from
// nothing to draw by ready_ and programFailed_.
bool TGlGfxDevice::PrepareDraw(const void* vertices, uint32_t vertexBytes, uint32_t stride,
                               const uint8_t* slots, uint32_t slotCount) {
  // Reset first so programFailed_ tells only of this draw.
  programFailed_ = false;
  // No vertices, or a device not ready, means nothing to draw.
  if (!ready_ || vertices == nullptr || vertexBytes == 0) {
    return false;
  }
  // Without its planes the target draws as if the depth test were off.
  if (renderStates_[kRsZEnable] != 0) {
    EnsureDepthPlanes();
  }
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  // The caller's vertices are copied into the one stream buffer on every draw.
  glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, GL_STREAM_DRAW);
  SetVertexLayout(stride);
  // The vertex count is the bytes divided by the stride (a stride of 0 counts as 1), one slot byte
  // per vertex.
  SetSlotLayout(slots, vertexBytes / std::max(stride, 1u), slotCount);
  // The toon program applies only to lit vertices; with any other format the draw falls back to
  // the fixed function.
  if (program_ == kProgramToon && format_ == kFormatLit) {
    if (toon_.id == 0 && !BuildToonProgram()) {
      return FailProgram(toon_.id);
    }
    PrepareToonDraw();
    ApplyBlend();
    ApplyCull();
    return true;
  }
  // A cube map at stage 0 counts as no texture for the fixed function.
  TGfxTexture* texture = textures_[0] != nullptr && !textures_[0]->IsCube() ? textures_[0] : nullptr;
  const uint32_t alphaFunc = AlphaFuncInEffect();
  const bool alphaTest = alphaFunc != 0 && alphaFunc != kCmpAlways;
  const bool lit = format_ == kFormatLit && renderStates_[kRsLighting] != 0;
  // Slotted variants need at least two slots; one slot draws as an ordinary draw.
  const int slotVariant = slots == nullptr || slotCount < 2 ? 0 : slotCount == 2 ? 16 : 32;
  // Bits: 1 flat, 2 textured, 4 alpha test, the LIT bit when lighting applies, 16 or 32 for slots,
  // and 64 for per-primitive unit selection, which only helps with a texture and slots.
  const int variant = (renderStates_[kRsShadeMode] == kShadeFlat ? 1 : 0) |
                      (texture != nullptr ? 2 : 0) | (alphaTest ? 4 : 0) |
                      (lit ? kLitVariant : 0) | slotVariant |
                      (slotVariant != 0 && texture != nullptr && selectUnit_ ? kSelectVariant : 0);
  const uint64_t stageKey = StageKey();
  TProgram* found = &ProgramFor(variant, stageKey);
  if (found->id == 0 && !BuildProgram(*found, variant, stageKey)) {
    // Only a failure of the unit-selecting variant has a fallback; any other failed build fails
    // the draw.
    if ((variant & kSelectVariant) == 0) {
      return FailProgram(found->id);
    }
    // The driver does not index samplers after all: every unit is sampled.
    glDeleteProgram(found->id);
    found->id = 0;
    // Both flags go off for good, so SelectUnitPerPrimitive cannot turn selection back on and no
    // later draw tries it.
    unitSelectable_ = selectUnit_ = false;
    found = &ProgramFor(variant & ~kSelectVariant, stageKey);
    if (found->id == 0 && !BuildProgram(*found, variant & ~kSelectVariant, stageKey)) {
      return FailProgram(found->id);
    }
  }
  const TProgram& program = *found;
  glUseProgram(program.id);
  // Row vectors times world, view, projection: uploaded untransposed, GLSL
  // reads the rows as columns and "matrix * vector" gives the same result.
  const TMat4 matrix = TMat4::Multiply(TMat4::Multiply(world_, view_), projection_);
  glUniformMatrix4fv(program.matrix, 1, GL_FALSE, &matrix.rows[0].x);
  // Tells the shader whether positions are already in screen space (x y z rhw) and skip the
  // matrix.
  glUniform1i(program.transformed, format_ == kFormatTransformed ? 1 : 0);
  // The viewport size is at least 1 here, so the shader never divides by 0.
  glUniform4f(program.viewport, static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
              static_cast<float>(std::max(viewport_.width, 1)),
              static_cast<float>(std::max(viewport_.height, 1)));
  SetGuardUniform(program.guard);
  if (lit) {
    SetLightUniforms(program);
  }
  BindTexture(0, texture);
  glUniform1i(program.sampler, 0);
  if (slotVariant != 0) {
    BindSlotTextures(program, slotVariant == 16 ? 2 : kMaxSlots);
  }
  glUniform1i(program.colorOp, static_cast<GLint>(stage0_[kTssColorOp]));
  glUniform1i(program.colorArg1, static_cast<GLint>(stage0_[kTssColorArg1]));
  glUniform1i(program.colorArg2, static_cast<GLint>(stage0_[kTssColorArg2]));
  glUniform1i(program.alphaOp, static_cast<GLint>(stage0_[kTssAlphaOp]));
  glUniform1i(program.alphaArg1, static_cast<GLint>(stage0_[kTssAlphaArg1]));
  glUniform1i(program.alphaArg2, static_cast<GLint>(stage0_[kTssAlphaArg2]));
  SetColorUniform(program.textureFactor, UnpackColor(renderStates_[kRsTextureFactor]));
  glUniform1i(program.alphaFunc, static_cast<GLint>(alphaFunc));
  // The reference is compared as a byte, 0..255.
  glUniform1f(program.alphaRef, static_cast<float>(renderStates_[kRsAlphaRef] & 0xFF));
  ApplyBlend();
  ApplyCull();
  return true;
}

// A stage key of 0 (a stage value above 255) uses the array indexed by variant, whose programs
// read the stage from uniforms; any other key shares a map entry per key and variant, the variant
// in the low byte.
TGlGfxDevice::TProgram& TGlGfxDevice::ProgramFor(int variant, uint64_t stageKey) {
  return stageKey != 0 ? stagePrograms_[(stageKey << 8) | static_cast<uint64_t>(variant)]
                       : programs_[variant];
}

// True only for a renderer whose name contains "llvmpipe" and that has GL 4 or GL_ARB_gpu_shader5,
// the extension the SELECT_UNIT variant requires.
bool TGlGfxDevice::ShadesOnePrimitivePerCall() {
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (renderer == nullptr || std::strstr(renderer, "llvmpipe") == nullptr) {
    return false;
  }
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  return major >= 4 || HasExtension("GL_ARB_gpu_shader5");
}

void TGlGfxDevice::SelectUnitPerPrimitive(bool on) {
  // Can only be turned on where Init (and no later build failure) found selection usable.
  selectUnit_ = on && unitSelectable_;
}

// The alpha function the shader should test with, or 0 for no test. A test that drops only alpha 0
// is left out when it cannot change the result. For example, with greater-equal 1, blending
// SrcAlpha and InvSrcAlpha and no depth writes, a pixel of alpha 0 leaves the target as it was
// anyway.
uint32_t TGlGfxDevice::AlphaFuncInEffect() const {
  if (renderStates_[kRsAlphaTestEnable] == 0) {
    return 0;
  }
  const uint32_t func = renderStates_[kRsAlphaFunc];
  const uint32_t reference = renderStates_[kRsAlphaRef] & 0xFF;
  // Only alpha 0 (as a byte) fails: the usual test that skips the clear
  // parts of an image.
  const bool dropsOnlyZero = (func == kCmpGreaterEqual && reference == 1) ||
                             (func == kCmpGreater && reference == 0);
  // With depth writes on, a dropped pixel also keeps its depth out, so the test still matters.
  const bool writesDepth = renderStates_[kRsZEnable] != 0 && renderStates_[kRsZWriteEnable] != 0;
  if (!dropsOnlyZero || writesDepth || renderStates_[kRsAlphaBlendEnable] == 0) {
    return func;
  }
  // A source of alpha 0 keeps the target where it is weighted by its alpha
  // (or not at all) and the target by one minus that alpha (or one).
  const auto keeps = [this](TGfxRenderState source, TGfxRenderState destination) {
    const uint32_t s = renderStates_[source];
    const uint32_t d = renderStates_[destination];
    return (s == kBlendSrcAlpha || s == kBlendZero) && (d == kBlendInvSrcAlpha || d == kBlendOne);
  };
  const bool keepsColour = keeps(kRsSrcBlend, kRsDestBlend);
  const bool keepsAlpha = renderStates_[kRsSeparateAlphaBlendEnable] == 0
                              ? keepsColour
                              : keeps(kRsSrcBlendAlpha, kRsDestBlendAlpha);
  // Both colour and alpha must come out unchanged for the test to be dropped.
  return keepsColour && keepsAlpha ? 0 : func;
}

// Packs the stage's six values and the alpha function into one byte each. The default stage gives
// colour op 4, args 2 and 1, alpha op 2, args 2 and 1, function 0. A value above 255 gives 0, the
// uniform-driven programs.
uint64_t TGlGfxDevice::StageKey() const {
  const uint32_t values[7] = {stage0_[kTssColorOp],   stage0_[kTssColorArg1],
                              stage0_[kTssColorArg2], stage0_[kTssAlphaOp],
                              stage0_[kTssAlphaArg1], stage0_[kTssAlphaArg2],
                              AlphaFuncInEffect()};
  uint64_t key = 0;
  for (int i = 0; i < 7; ++i) {
    if (values[i] > 0xFF) {
      return 0;
    }
    key |= static_cast<uint64_t>(values[i]) << (8 * i);
  }
  // A stage of all zeros is kept apart by a bit none of the values reach.
  return key | (1ull << 56);
}

void TGlGfxDevice::SetSlotLayout(const uint8_t* slots, uint32_t vertexCount, uint32_t slotCount) {
  // No slots: the slot attribute is off, and samplers borrowed by a slotted draw go back to their
  // own units.
  if (slots == nullptr || slotCount < 2) {
    glDisableVertexAttribArray(kAttribSlot);
    if (samplersShared_) {
      // Units 1 and up take their own sampler states again.
      for (uint32_t unit = 1; unit < kGfxStages; ++unit) {
        glBindSampler(unit, samplers_[unit]);
      }
      samplersShared_ = false;
    }
    return;
  }
  glBindBuffer(GL_ARRAY_BUFFER, slotBuffer_);
  // One byte per vertex, vertexCount bytes long, read as an integer attribute by
  // glVertexAttribIPointer.
  glBufferData(GL_ARRAY_BUFFER, vertexCount, slots, GL_STREAM_DRAW);
  glEnableVertexAttribArray(kAttribSlot);
  glVertexAttribIPointer(kAttribSlot, 1, GL_UNSIGNED_BYTE, 1, nullptr);
  // Rebinds the vertex buffer so the array buffer binding is again the one PrepareDraw set.
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
}

// Binds stages 1 to units - 1 for a slotted draw; unit 0 was bound by PrepareDraw. A cube or
// missing texture binds none.
void TGlGfxDevice::BindSlotTextures(const TProgram& program, int units) {
  // The textures of a batch are sampled alike: stage 0's sampler on every unit.
  for (int unit = 1; unit < units; ++unit) {
    TGfxTexture* texture = textures_[unit] != nullptr && !textures_[unit]->IsCube()
                               ? textures_[unit]
                               : nullptr;
    BindTexture(static_cast<uint32_t>(unit), texture);
    glBindSampler(static_cast<GLuint>(unit), samplers_[0]);
  }
  static constexpr GLint kUnits[kMaxSlots] = {0, 1, 2, 3};
  // Slot n samples unit n; the shader gets the units list for the slots in use.
  glUniform1iv(program.units, units, kUnits);
  // Marks the borrowed samplers so the next draw without slots gives units 1 and up their own
  // again.
  samplersShared_ = true;
}

// Draws count vertices from the start of the stream buffer, flushing after large draws.
void TGlGfxDevice::DrawList(TGfxPrimitive type, uint32_t count) {
  // A large triangle list goes in parts (see kLargeDraw).
  if (type != kPrimTriangleList || count < kLargeDraw) {
    glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(count));
    FlushIfLarge(count);
    return;
  }
  // Each part is flushed before the next, so GL starts on it without waiting for the whole list.
  for (uint32_t first = 0; first < count; first += kLargeDraw) {
    const uint32_t part = std::min(kLargeDraw, count - first);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(part));
    glFlush();
  }
}

uint32_t TGlGfxDevice::DrawSlottedPrimitiveUP(uint32_t primitiveCount, const void* vertices,
                                              uint32_t stride, const uint8_t* slots,
                                              uint32_t slotCount) {
  // Refuses a call without slots or with more slots than the device binds; one slot is allowed and
  // draws as a plain list.
  if (slots == nullptr || slotCount < 1 || slotCount > kMaxSlots) {
    return DxResult::kInvalidCall;
  }
  const uint32_t count = VertexCountFor(kPrimTriangleList, primitiveCount);
  if (!PrepareDraw(vertices, count * stride, stride, slots, slotCount)) {
    // A draw skipped for lack of vertices still reports success; only a device not ready or a
    // program that would not build fail.
    return ready_ && !programFailed_ ? DxResult::kOk : DxResult::kInvalidCall;
  }
  DrawList(kPrimTriangleList, count);
  return CheckError();
}

void TGlGfxDevice::FlushIfLarge(uint32_t count) {
  if (count >= kLargeDraw) {
    glFlush();
  }
}

// Draws primitiveCount primitives of type from the caller's memory, with the vertex count derived
// from the type.
uint32_t TGlGfxDevice::DrawPrimitiveUP(TGfxPrimitive type, uint32_t primitiveCount,
                                       const void* vertices, uint32_t stride) {
  const uint32_t count = VertexCountFor(type, primitiveCount);
  if (!PrepareDraw(vertices, count * stride, stride)) {
    return ready_ && !programFailed_ ? DxResult::kOk : DxResult::kInvalidCall;
  }
  DrawList(type, count);
  return CheckError();
}

uint32_t TGlGfxDevice::DrawIndexedPrimitiveUP(TGfxPrimitive type, uint32_t minIndex,
                                              uint32_t vertexCount, uint32_t primitiveCount,
                                              const uint16_t* indices, const void* vertices,
                                              uint32_t stride) {
  const uint32_t count = VertexCountFor(type, primitiveCount);
  // Vertices 0 to minIndex + vertexCount - 1 are uploaded from the start of the caller's array, so
  // the indices address the buffer as they stand.
  if (indices == nullptr || !PrepareDraw(vertices, (minIndex + vertexCount) * stride, stride)) {
    return ready_ && !programFailed_ ? DxResult::kOk : DxResult::kInvalidCall;
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  // The indices are copied into the index buffer each draw, count of them for the type's
  // primitives.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, count * sizeof(uint16_t), indices, GL_STREAM_DRAW);
  glDrawElements(PrimitiveMode(type), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, nullptr);
  // Indexed lists stay whole (particles, crowded into a few tiles, came out
  // slower in parts) but are flushed when large.
  FlushIfLarge(count);
  return CheckError();
}

// Frees the texture's GL objects and deletes it. Null is ignored.
void TGlGfxDevice::ReleaseTexture(TGfxTexture* texture) {
  if (texture == nullptr) {
    return;
  }
  // The back buffer is bound first, so the framebuffer deleted below is not the current one.
  if (target_ == texture) {
    SetRenderTarget(nullptr);
  }
  // No unit keeps the pointer after the delete.
  ForgetTexture(texture);
  // Without a ready device the GL names belong to a context that is gone, so only the object is
  // deleted.
  if (ready_) {
    GLuint name = texture->DeviceHandle();
    GLuint frameBuffer = texture->FrameBuffer();
    GLuint depth = texture->DepthBuffer();
    if (name != 0) glDeleteTextures(1, &name);
    if (frameBuffer != 0) glDeleteFramebuffers(1, &frameBuffer);
    if (depth != 0) glDeleteRenderbuffers(1, &depth);
  }
  delete texture;
}

// Makes the framebuffer that renders into texture, once; a texture that has one already returns at
// once.
bool TGlGfxDevice::MakeTargetBuffers(TGfxTexture* texture) {
  if (texture->FrameBuffer() != 0) {
    return true;
  }
  // This changes unit 0's binding; the next draw binds its own texture again.
  BindTexture(0, texture);  // makes the colour texture when missing
  GLuint frameBuffer = 0;
  glGenFramebuffers(1, &frameBuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         texture->DeviceHandle(), 0);
  texture->SetTargetBuffers(frameBuffer, 0);
  // Leaves the new framebuffer bound; SetRenderTarget binds it anyway on success.
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Whether the current target has depth planes, making them when make is set. The back buffer asks
// the host and counts as present when the host cannot tell.
TDepthPlanes TGlGfxDevice::TargetDepthPlanes(bool make) {
  if (target_ == nullptr) {
    return host_.backBufferDepth ? host_.backBufferDepth(make) : TDepthPlanes::kPresent;
  }
  if (target_->DepthBuffer() != 0) {
    return TDepthPlanes::kPresent;
  }
  return make ? MakeTargetDepth(target_) : TDepthPlanes::kAbsent;
}

TPendingDepthClears& TGlGfxDevice::PendingDepthClears() {
  // Clears waiting for the back buffer's planes are kept by the device, a target's by the texture.
  return target_ != nullptr ? target_->PendingDepthClears() : backBufferDepthClears_;
}

// Attaches a 24-bit depth and 8-bit stencil buffer to the texture's framebuffer. A failure is
// recorded on the texture, so later calls answer kFailed without trying again.
TDepthPlanes TGlGfxDevice::MakeTargetDepth(TGfxTexture* texture) {
  if (texture->DepthPlanesFailed()) {
    return TDepthPlanes::kFailed;
  }
  GLuint depth = 0;
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, texture->Width(), texture->Height());
  glBindFramebuffer(GL_FRAMEBUFFER, texture->FrameBuffer());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // Detached before deletion so the framebuffer keeps no reference to a freed buffer.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &depth);
    texture->SetDepthPlanesFailed();
    return TDepthPlanes::kFailed;
  }
  texture->SetTargetBuffers(texture->FrameBuffer(), depth);
  return TDepthPlanes::kMade;
}

// A target's depth and stencil planes are made when a draw first tests
// depth on it: a game drawing in 2D alone never needs them, and a software
// renderer fills their memory (the target's size again) as they are made.
// Made, they start at the far plane and take the clears asked of them
// before, in order.
bool TGlGfxDevice::EnsureDepthPlanes() {
  const TDepthPlanes planes = TargetDepthPlanes(true);
  // The failure is logged once per device, though every target may fail.
  if (planes == TDepthPlanes::kFailed && !depthPlanesFailureLogged_) {
    depthPlanesFailureLogged_ = true;
    LogWrite("ERROR: a target's depth and stencil planes cannot be made: it is drawn without the "
             "depth test");
  }
  if (planes == TDepthPlanes::kMade) {
    glDepthMask(GL_TRUE);
    // The scissor is turned off so the first clear reaches the whole target at the far plane, 1.0.
    glDisable(GL_SCISSOR_TEST);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    TPendingDepthClears& pending = PendingDepthClears();
    // Queued clears are replayed in the order asked, each in its own area and depth, so a later
    // one wins where they overlap.
    for (const TPendingDepthClears::TClear& clear : pending.Clears()) {
      glScissor(clear.area.left, clear.area.top, std::max(clear.area.Width(), 0),
                std::max(clear.area.Height(), 0));
      glClearDepth(clear.depth);
      glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    pending.Reset();
    // The depth mask and scissor go back to what the states say.
    glDepthMask(renderStates_[kRsZWriteEnable] != 0 ? GL_TRUE : GL_FALSE);
    ApplyScissor();
  }
  // Only a failure is false; present, made and absent planes let the draw go on.
  return planes != TDepthPlanes::kFailed;
}

uint32_t TGlGfxDevice::SetRenderTarget(TGfxTexture* target) {
  if (!ready_) {
    return DxResult::kInvalidCall;
  }
  // Only a texture made as a render target can be drawn into.
  if (target != nullptr && !target->IsRenderTarget()) {
    return DxResult::kInvalidArg;
  }
  if (target == nullptr) {
    if (host_.bindBackBuffer) {
      host_.bindBackBuffer();
    }
  } else if (!MakeTargetBuffers(target)) {
    // On a failed framebuffer the back buffer is bound, so drawing goes somewhere defined.
    if (host_.bindBackBuffer) {
      host_.bindBackBuffer();
    }
    return DxResult::kInvalidCall;
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, target->FrameBuffer());
  }
  target_ = target;
  // Like Direct3D: a new target gets a viewport and a scissor rectangle of
  // its whole size.
  const TPoint size = TargetSize(target);
  viewport_ = TGfxViewport();
  viewport_.width = size.x;
  viewport_.height = size.y;
  ApplyViewport();
  // The scissor rectangle becomes the whole target too, as ApplyScissor needs it when the test is
  // on.
  SetScissorRect(TRect(0, 0, size.x, size.y));
  return CheckError();
}

uint32_t TGlGfxDevice::ReadPixels(const TRect& rect, std::vector<uint32_t>& out) {
  const int32_t width = std::max(rect.Width(), 0);
  const int32_t height = std::max(rect.Height(), 0);
  // out takes the rectangle's size, zero-filled, before any check, so even a refused call leaves
  // it that size.
  out.assign(static_cast<size_t>(width) * height, 0u);
  // An empty rectangle reads nothing and succeeds; a device not ready refuses.
  if (!ready_ || out.empty()) {
    return ready_ ? DxResult::kOk : DxResult::kInvalidCall;
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // Rows come back in memory order, which is top down in this window space.
  glReadPixels(rect.left, rect.top, width, height, GL_BGRA, GL_UNSIGNED_BYTE, out.data());
  return CheckError();
}

uint32_t TGlGfxDevice::ReadTexture(TGfxTexture* texture, std::vector<uint32_t>& out) {
  out.clear();
  // Render targets hold no CPU-side pixels to upload here; they are read through ReadPixels.
  if (!ready_ || texture == nullptr || texture->IsRenderTarget()) {
    return DxResult::kInvalidCall;
  }
  // Binding makes the device's texture and uploads what is pending, so the
  // device holds every write before it is read.
  BindTexture(0, texture);
  const GLenum target = texture->IsCube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  const size_t faceSize = static_cast<size_t>(texture->Width()) * texture->Height();
  out.assign(faceSize * texture->Faces(), 0u);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // The faceSize check skips reading a texture of zero size.
  for (int32_t face = 0; face < texture->Faces() && faceSize > 0; ++face) {
    const GLenum image = texture->IsCube() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
    glGetTexImage(image, 0, GL_BGRA, GL_UNSIGNED_BYTE, out.data() + face * faceSize);
  }
  // Unbinds from unit 0 so a later draw does not find this texture bound by accident.
  glBindTexture(target, 0);
  return CheckError();
}

uint32_t TGlGfxDevice::SetCursorImage(const uint32_t* pixels, int32_t width, int32_t height,
                                      int32_t hotX, int32_t hotY) {
  // Without the host's hook the device cannot change the pointer and says so.
  if (!host_.setCursorImage) {
    return DxResult::kNotAvailable;
  }
  return host_.setCursorImage(pixels, width, height, hotX, hotY) ? DxResult::kOk
                                                                  : DxResult::kInvalidCall;
}

}  // namespace RE50
