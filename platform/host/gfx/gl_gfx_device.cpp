#include "platform/host/gfx/gl_gfx_device.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "core/log/dx_error_text.h"

namespace RE50 {

namespace {

// Direct3D 9 puts pixel centres on integer coordinates, GL half a pixel
// further on: every vertex moves by half a pixel (right and down) so that a
// quad from (0, 0) to (w, h) covers exactly w by h pixels and 1:1 sprites
// sample texel centres. Edges that land exactly on pixel centres
// (pre-transformed vertices on whole pixels, 2D vertices on half pixels
// through the engine's projection) belong to the pixels right of and below
// the edge in Direct3D (top-left rule), while GL with the origin at the top
// gives a row edge to the pixels above it, and leaves the rule itself to the
// rasteriser. So the move stops 1/128 pixel short in both directions (more
// than the rasteriser's sub-pixel step): no edge lies on a centre, and every
// tie falls as in Direct3D. The fragment shader takes that 1/128 pixel back
// out of the texture coordinates, so texels are still sampled at their
// centres.
const char* const kVertexShader = R"(
in vec4 a_position;
in vec4 a_color;
in vec2 a_uv;
uniform mat4 u_matrix;
uniform int u_transformed;
uniform vec4 u_viewport;
SHADE out vec4 v_color;
const float kShift = 0.5 - 1.0 / 128.0;
out vec2 v_uv;
void main() {
  vec4 p;
  if (u_transformed != 0) {
    float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;
    vec2 ndc = vec2((a_position.x + kShift - u_viewport.x) * 2.0 / u_viewport.z - 1.0,
                    1.0 - (a_position.y + kShift - u_viewport.y) * 2.0 / u_viewport.w);
    p = vec4(ndc * w, a_position.z * w, w);
  } else {
    p = u_matrix * vec4(a_position.xyz, 1.0);
    p.xy += vec2(2.0 * kShift / u_viewport.z, -2.0 * kShift / u_viewport.w) * p.w;
  }
  gl_Position = p;
  v_color = a_color;
  v_uv = a_uv;
}
)";

// Stage 0 of the fixed-function combiner (select or modulate of diffuse,
// texture and texture factor), then the alpha test against the reference
// byte. Without a texture the texture argument stands for the diffuse
// colour when selected and for white when modulated, so the stage passes
// the diffuse colour on while the texture factor still counts.
const char* const kFragmentShader = R"(
SHADE in vec4 v_color;
in vec2 v_uv;
uniform sampler2D u_texture;
uniform int u_colorOp;
uniform int u_colorArg1;
uniform int u_colorArg2;
uniform int u_alphaOp;
uniform int u_alphaArg1;
uniform int u_alphaArg2;
uniform vec4 u_textureFactor;
uniform int u_alphaFunc;
uniform float u_alphaRef;
out vec4 o_color;
vec4 Arg(int which, vec4 texel, bool modulating) {
#ifdef TEXTURED
  if (which == 2) return texel;
#else
  if (which == 2) return modulating ? vec4(1.0) : v_color;
#endif
  if (which == 3) return u_textureFactor;
  return v_color;
}
vec4 Combine(int op, int arg1, int arg2, vec4 texel) {
  if (op == 2) return Arg(arg1, texel, false);
  if (op == 3) return Arg(arg2, texel, false);
  if (op == 4) return Arg(arg1, texel, true) * Arg(arg2, texel, true);
  return v_color;
}
bool Passes(float value) {
  if (u_alphaFunc == 1) return false;
  if (u_alphaFunc == 2) return value < u_alphaRef;
  if (u_alphaFunc == 3) return value == u_alphaRef;
  if (u_alphaFunc == 4) return value <= u_alphaRef;
  if (u_alphaFunc == 5) return value > u_alphaRef;
  if (u_alphaFunc == 6) return value != u_alphaRef;
  if (u_alphaFunc == 7) return value >= u_alphaRef;
  return true;
}
void main() {
#ifdef TEXTURED
  // Rows grow downward in window space here: dFdy is the change per row.
  vec4 texel = texture(u_texture, v_uv - (dFdx(v_uv) + dFdy(v_uv)) * (1.0 / 128.0));
#else
  vec4 texel = vec4(1.0);
#endif
  vec4 color;
  color.rgb = Combine(u_colorOp, u_colorArg1, u_colorArg2, texel).rgb;
  color.a = Combine(u_alphaOp, u_alphaArg1, u_alphaArg2, texel).a;
#ifdef ALPHA_TEST
  if (!Passes(floor(clamp(color.a, 0.0, 1.0) * 255.0 + 0.5))) discard;
#endif
  o_color = color;
}
)";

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
// without the alpha test; the fragment work of each draw is only its own.
GLuint CompileShader(GLenum kind, const char* body, int variant, const char*& error) {
  const char* parts[5] = {"#version 330\n",
                          (variant & 1) != 0 ? "#define SHADE flat\n" : "#define SHADE\n",
                          (variant & 2) != 0 ? "#define TEXTURED\n" : "\n",
                          (variant & 4) != 0 ? "#define ALPHA_TEST\n" : "\n", body};
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 5, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    error = kind == GL_VERTEX_SHADER ? "vertex shader does not compile"
                                     : "fragment shader does not compile";
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

enum : GLuint { kAttribPosition = 0, kAttribColor = 1, kAttribUv = 2 };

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
  const int version = major * 10 + minor;
  if (version < 33) {
    return "OpenGL 3.3 is needed";
  }
  if (version < 45 && !HasExtension("GL_ARB_clip_control")) {
    return "OpenGL clip control (4.5 or GL_ARB_clip_control) is needed";
  }
  return nullptr;
}

}  // namespace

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

TGlGfxDevice::~TGlGfxDevice() {
  FreeDevice();
}

bool TGlGfxDevice::BuildProgram(TProgram& program, int variant) {
  const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexShader, variant, error_);
  const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader, variant, error_);
  if (vertex == 0 || fragment == 0) {
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return false;
  }
  program.id = glCreateProgram();
  glAttachShader(program.id, vertex);
  glAttachShader(program.id, fragment);
  glBindAttribLocation(program.id, kAttribPosition, "a_position");
  glBindAttribLocation(program.id, kAttribColor, "a_color");
  glBindAttribLocation(program.id, kAttribUv, "a_uv");
  glLinkProgram(program.id);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    error_ = "shaders do not link";
    return false;
  }
  const GLuint id = program.id;
  program.matrix = glGetUniformLocation(id, "u_matrix");
  program.transformed = glGetUniformLocation(id, "u_transformed");
  program.viewport = glGetUniformLocation(id, "u_viewport");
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
  return true;
}

bool TGlGfxDevice::Init() {
  if (ready_) {
    return true;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  if (const char* missing = MissingContextFeature()) {
    while (glGetError() != GL_NO_ERROR) {
    }
    error_ = missing;
    return false;
  }
  for (int variant = 0; variant < kVariants; ++variant) {
    if (!BuildProgram(programs_[variant], variant)) {
      FreeDevice();
      return false;
    }
  }
  glGenVertexArrays(1, &vertexArray_);
  glGenBuffers(1, &vertexBuffer_);
  glGenBuffers(1, &indexBuffer_);
  glGenSamplers(1, &sampler_);
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBindSampler(0, sampler_);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Direct3D's window space: origin at the top left, depth 0..1.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // Flat shading takes the first vertex's colour, as Direct3D does.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  blendDirty_ = true;
  cullDirty_ = true;
  if (glGetError() != GL_NO_ERROR) {
    error_ = "the context lacks GL 3.3 with clip control";
    FreeDevice();
    return false;
  }
  const TPoint size = BackBufferSize();
  viewport_ = TGfxViewport();
  viewport_.width = size.x;
  viewport_.height = size.y;
  ApplyViewport();
  ready_ = true;
  return true;
}

void TGlGfxDevice::FreeDevice() {
  for (TProgram& program : programs_) {
    if (program.id != 0) glDeleteProgram(program.id);
    program = TProgram();
  }
  if (vertexArray_ != 0) glDeleteVertexArrays(1, &vertexArray_);
  if (vertexBuffer_ != 0) glDeleteBuffers(1, &vertexBuffer_);
  if (indexBuffer_ != 0) glDeleteBuffers(1, &indexBuffer_);
  if (sampler_ != 0) glDeleteSamplers(1, &sampler_);
  vertexArray_ = vertexBuffer_ = indexBuffer_ = sampler_ = 0;
  ready_ = false;
}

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
  return host_.backBufferSize ? host_.backBufferSize() : TPoint();
}

uint32_t TGlGfxDevice::BeginScene() {
  if (!ready_) {
    return DxResult::kInvalidCall;
  }
  return DxResult::kOk;
}

uint32_t TGlGfxDevice::EndScene() {
  return ready_ ? CheckError() : DxResult::kInvalidCall;
}

void TGlGfxDevice::ApplyViewport() {
  glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
  glDepthRange(viewport_.minZ, viewport_.maxZ);
}

uint32_t TGlGfxDevice::Clear(bool color, bool depth, uint32_t argb, float z) {
  // Direct3D clears the viewport (within the scissor rectangle when that
  // test is on); GL clears what the scissor box lets through.
  TRect area(viewport_.x, viewport_.y, viewport_.x + viewport_.width,
             viewport_.y + viewport_.height);
  if (renderStates_[kRsScissorTestEnable] != 0) {
    area = TRect::Intersect(area, scissor_);
  }
  if (area.Width() <= 0 || area.Height() <= 0) {
    return DxResult::kOk;
  }
  glEnable(GL_SCISSOR_TEST);
  glScissor(area.left, area.top, area.Width(), area.Height());
  GLbitfield mask = 0;
  if (color) {
    glClearColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(argb & 0xFF) / 255.0f,
                 static_cast<float>(argb >> 24) / 255.0f);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (depth) {
    glDepthMask(GL_TRUE);
    glClearDepth(z);
    mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  }
  glClear(mask);
  glDepthMask(renderStates_[kRsZWriteEnable] != 0 ? GL_TRUE : GL_FALSE);
  if (renderStates_[kRsScissorTestEnable] != 0) {
    glScissor(scissor_.left, scissor_.top, scissor_.Width(), scissor_.Height());
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  return CheckError();
}

uint32_t TGlGfxDevice::SetViewport(const TGfxViewport& viewport) {
  if (viewport.width < 0 || viewport.height < 0) {
    return DxResult::kInvalidArg;
  }
  viewport_ = viewport;
  ApplyViewport();
  return DxResult::kOk;
}

uint32_t TGlGfxDevice::SetScissorRect(const TRect& rect) {
  scissor_ = rect;
  glScissor(rect.left, rect.top, std::max(rect.Width(), 0), std::max(rect.Height(), 0));
  return DxResult::kOk;
}

uint32_t TGlGfxDevice::SetTransform(TGfxTransform kind, const TMat4& matrix) {
  return StoreTransform(kind, matrix) ? DxResult::kOk : DxResult::kInvalidArg;
}

uint32_t TGlGfxDevice::SetRenderState(TGfxRenderState state, uint32_t value) {
  const uint32_t index = static_cast<uint32_t>(state);
  if (index >= renderStates_.size()) {
    return DxResult::kInvalidArg;
  }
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
      if (value != 0) {
        glEnable(GL_SCISSOR_TEST);
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      break;
    case kRsFillMode:
      glPolygonMode(GL_FRONT_AND_BACK, value == kFillWireframe ? GL_LINE
                                       : value == kFillPoint   ? GL_POINT
                                                               : GL_FILL);
      break;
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
  if (sampler != 0) {
    return DxResult::kOk;
  }
  switch (type) {
    case kSampAddressU:
    case kSampAddressV: {
      const GLint mode = value == kAddressWrap     ? GL_REPEAT
                         : value == kAddressMirror ? GL_MIRRORED_REPEAT
                                                   : GL_CLAMP_TO_EDGE;
      glSamplerParameteri(sampler_, type == kSampAddressU ? GL_TEXTURE_WRAP_S : GL_TEXTURE_WRAP_T,
                          mode);
      break;
    }
    case kSampMagFilter:
    case kSampMinFilter:
      // Textures carry no mip chain here, so the mip filter has nothing to pick.
      glSamplerParameteri(sampler_,
                          type == kSampMagFilter ? GL_TEXTURE_MAG_FILTER : GL_TEXTURE_MIN_FILTER,
                          value == kFilterLinear ? GL_LINEAR : GL_NEAREST);
      break;
    case kSampMipFilter:
      break;
  }
  return DxResult::kOk;
}

uint32_t TGlGfxDevice::SetTexture(uint32_t stage, TGfxTexture* texture) {
  if (stage == 0) {
    texture_ = texture;
  }
  return DxResult::kOk;
}

uint32_t TGlGfxDevice::SetVertexFormat(TGfxVertexFormat format) {
  format_ = format;
  return DxResult::kOk;
}

void TGlGfxDevice::BindTexture(TGfxTexture* texture) {
  glActiveTexture(GL_TEXTURE0);
  if (texture == nullptr) {
    glBindTexture(GL_TEXTURE_2D, 0);
    return;
  }
  if (texture->DeviceHandle() == 0) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (!texture->HasAlpha()) {
      // A texture without alpha reads alpha 1, whatever its fourth byte holds.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    texture->SetDeviceHandle(name);
  } else {
    glBindTexture(GL_TEXTURE_2D, texture->DeviceHandle());
  }
  if (texture->TakeDirtyPixels(upload_)) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture->Width(), texture->Height(), GL_BGRA,
                    GL_UNSIGNED_BYTE, upload_.data());
  }
}

void TGlGfxDevice::ApplyBlend() {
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
  if (mode != kCullClockwise && mode != kCullCounterClockwise) {
    glDisable(GL_CULL_FACE);
    return;
  }
  // Direct3D names the winding as seen on the screen with y downward. The
  // upper-left origin keeps GL's facing as in clip space, so a triangle
  // clockwise on the screen is clockwise for GL too: its back face.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glCullFace(mode == kCullClockwise ? GL_BACK : GL_FRONT);
}

bool TGlGfxDevice::PrepareDraw(const void* vertices, uint32_t vertexBytes, uint32_t stride) {
  if (!ready_ || vertices == nullptr || vertexBytes == 0) {
    return false;
  }
  const bool alphaTest = renderStates_[kRsAlphaTestEnable] != 0 &&
                         renderStates_[kRsAlphaFunc] != kCmpAlways;
  const TProgram& program = programs_[(renderStates_[kRsShadeMode] == kShadeFlat ? 1 : 0) |
                                      (texture_ != nullptr ? 2 : 0) | (alphaTest ? 4 : 0)];
  glUseProgram(program.id);
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, GL_STREAM_DRAW);
  const GLsizei size = static_cast<GLsizei>(stride);
  auto offset = [](uintptr_t bytes) { return reinterpret_cast<const void*>(bytes); };
  glEnableVertexAttribArray(kAttribPosition);
  glEnableVertexAttribArray(kAttribUv);
  switch (format_) {
    case kFormatTransformed:
      glVertexAttribPointer(kAttribPosition, 4, GL_FLOAT, GL_FALSE, size, offset(0));
      glEnableVertexAttribArray(kAttribColor);
      glVertexAttribPointer(kAttribColor, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, size, offset(16));
      glVertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, size, offset(20));
      break;
    case kFormatLit:
      glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, size, offset(0));
      glDisableVertexAttribArray(kAttribColor);
      glVertexAttrib4f(kAttribColor, 1.0f, 1.0f, 1.0f, 1.0f);
      glVertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, size, offset(24));
      break;
    default:
      glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, size, offset(0));
      glEnableVertexAttribArray(kAttribColor);
      glVertexAttribPointer(kAttribColor, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, size, offset(12));
      glVertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, size, offset(16));
      break;
  }
  // Row vectors times world, view, projection: uploaded untransposed, GLSL
  // reads the rows as columns and "matrix * vector" gives the same result.
  const TMat4 matrix = TMat4::Multiply(TMat4::Multiply(world_, view_), projection_);
  glUniformMatrix4fv(program.matrix, 1, GL_FALSE, &matrix.rows[0].x);
  glUniform1i(program.transformed, format_ == kFormatTransformed ? 1 : 0);
  glUniform4f(program.viewport, static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
              static_cast<float>(std::max(viewport_.width, 1)),
              static_cast<float>(std::max(viewport_.height, 1)));
  BindTexture(texture_);
  glUniform1i(program.sampler, 0);
  glUniform1i(program.colorOp, static_cast<GLint>(stage0_[kTssColorOp]));
  glUniform1i(program.colorArg1, static_cast<GLint>(stage0_[kTssColorArg1]));
  glUniform1i(program.colorArg2, static_cast<GLint>(stage0_[kTssColorArg2]));
  glUniform1i(program.alphaOp, static_cast<GLint>(stage0_[kTssAlphaOp]));
  glUniform1i(program.alphaArg1, static_cast<GLint>(stage0_[kTssAlphaArg1]));
  glUniform1i(program.alphaArg2, static_cast<GLint>(stage0_[kTssAlphaArg2]));
  const uint32_t factor = renderStates_[kRsTextureFactor];
  glUniform4f(program.textureFactor, static_cast<float>((factor >> 16) & 0xFF) / 255.0f,
              static_cast<float>((factor >> 8) & 0xFF) / 255.0f,
              static_cast<float>(factor & 0xFF) / 255.0f, static_cast<float>(factor >> 24) / 255.0f);
  glUniform1i(program.alphaFunc, renderStates_[kRsAlphaTestEnable] != 0
                                     ? static_cast<GLint>(renderStates_[kRsAlphaFunc])
                                     : 0);
  glUniform1f(program.alphaRef, static_cast<float>(renderStates_[kRsAlphaRef] & 0xFF));
  ApplyBlend();
  ApplyCull();
  return true;
}

uint32_t TGlGfxDevice::DrawPrimitiveUP(TGfxPrimitive type, uint32_t primitiveCount,
                                       const void* vertices, uint32_t stride) {
  const uint32_t count = VertexCountFor(type, primitiveCount);
  if (!PrepareDraw(vertices, count * stride, stride)) {
    return ready_ ? DxResult::kOk : DxResult::kInvalidCall;
  }
  glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(count));
  return CheckError();
}

uint32_t TGlGfxDevice::DrawIndexedPrimitiveUP(TGfxPrimitive type, uint32_t minIndex,
                                              uint32_t vertexCount, uint32_t primitiveCount,
                                              const uint16_t* indices, const void* vertices,
                                              uint32_t stride) {
  const uint32_t count = VertexCountFor(type, primitiveCount);
  if (indices == nullptr || !PrepareDraw(vertices, (minIndex + vertexCount) * stride, stride)) {
    return ready_ ? DxResult::kOk : DxResult::kInvalidCall;
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, count * sizeof(uint16_t), indices, GL_STREAM_DRAW);
  glDrawElements(PrimitiveMode(type), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, nullptr);
  return CheckError();
}

void TGlGfxDevice::ReleaseTexture(TGfxTexture* texture) {
  if (texture == nullptr) {
    return;
  }
  if (texture_ == texture) {
    texture_ = nullptr;
  }
  if (target_ == texture) {
    SetRenderTarget(nullptr);
  }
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

bool TGlGfxDevice::MakeTargetBuffers(TGfxTexture* texture) {
  if (texture->FrameBuffer() != 0) {
    return true;
  }
  BindTexture(texture);  // makes the colour texture when missing
  GLuint depth = 0;
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, texture->Width(), texture->Height());
  GLuint frameBuffer = 0;
  glGenFramebuffers(1, &frameBuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         texture->DeviceHandle(), 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  texture->SetTargetBuffers(frameBuffer, depth);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

uint32_t TGlGfxDevice::SetRenderTarget(TGfxTexture* target) {
  if (!ready_) {
    return DxResult::kInvalidCall;
  }
  if (target != nullptr && !target->IsRenderTarget()) {
    return DxResult::kInvalidArg;
  }
  if (target == nullptr) {
    if (host_.bindBackBuffer) {
      host_.bindBackBuffer();
    }
  } else if (!MakeTargetBuffers(target)) {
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
  SetScissorRect(TRect(0, 0, size.x, size.y));
  return CheckError();
}

uint32_t TGlGfxDevice::ReadPixels(const TRect& rect, std::vector<uint32_t>& out) {
  const int32_t width = std::max(rect.Width(), 0);
  const int32_t height = std::max(rect.Height(), 0);
  out.assign(static_cast<size_t>(width) * height, 0u);
  if (!ready_ || out.empty()) {
    return ready_ ? DxResult::kOk : DxResult::kInvalidCall;
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // Rows come back in memory order, which is top down in this window space.
  glReadPixels(rect.left, rect.top, width, height, GL_BGRA, GL_UNSIGNED_BYTE, out.data());
  return CheckError();
}

uint32_t TGlGfxDevice::SetCursorImage(const uint32_t* pixels, int32_t width, int32_t height,
                                      int32_t hotX, int32_t hotY) {
  if (!host_.setCursorImage) {
    return DxResult::kNotAvailable;
  }
  return host_.setCursorImage(pixels, width, height, hotX, hotY) ? DxResult::kOk
                                                                  : DxResult::kInvalidCall;
}

}  // namespace RE50
