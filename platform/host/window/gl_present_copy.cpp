/*
 * Copies a colour texture into the frame buffer bound for drawing by drawing one four-corner strip
 * with its own small shader program. Draw builds the program, an empty vertex array and two
 * samplers on its first call. Each call then saves the GL state it touches in a TSavedState, sets
 * its own state and draws. The saved state is put back when Draw returns. A failed build sets
 * failed_, so later calls return false without trying again. Every call needs the same context
 * current.
 */
#include "platform/host/window/gl_present_copy.h"

// Must come before the GL headers so glext.h declares the post-1.1 functions (glCreateShader and
// the rest) for direct linking.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

namespace RE50 {

namespace {

// A strip of four corners made from the vertex's number, so the draw needs
// no vertex data. The window's first row is its bottom and the texture's
// first row is the picture's top. A flip of -1 undoes a clip origin at the
// upper left (set by the graphics device), which turns the picture over.
const char* const kVertexShader =
    "#version 330\n"
    "uniform float u_flip;\n"
    "out vec2 v_uv;\n"
    "void main() {\n"
    "  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
    "  v_uv = vec2(corner.x, 1.0 - corner.y);\n"
    "  gl_Position = vec4(corner.x * 2.0 - 1.0, (corner.y * 2.0 - 1.0) * u_flip, 0.0, 1.0);\n"
    "}\n";

// The window is opaque whatever alpha the back buffer holds.
const char* const kFragmentShader =
    "#version 330\n"
    "uniform sampler2D u_picture;\n"
    "in vec2 v_uv;\n"
    "out vec4 o_color;\n"
    "void main() {\n"
    "  o_color = vec4(texture(u_picture, v_uv).rgb, 1.0);\n"
    "}\n";

// Returns 0 after deleting a shader that did not compile; callers treat 0 as failure and never
// read the info log.
GLuint CompileShader(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

bool HasClipControl() {
  GLint major = 0;
  GLint minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // The version is packed as major*10+minor, so 4.5 gives 45; from there clip control is core, and
  // below it only the extension offers it.
  if (major * 10 + minor >= 45) {
    return true;
  }
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (name != nullptr && std::strcmp(name, "GL_ARB_clip_control") == 0) {
      return true;
    }
  }
  return false;
}

// The states the copy changes, read before it and put back after it.
class TSavedState {
 public:
  // Besides saving, this disables the five switches, so blending, tests, culling and scissoring
  // cannot touch the copy. Unit 0 is made active before its bindings are read because Draw binds
  // on unit 0. The clip origin is read only when the context knows it; otherwise clipOrigin_ stays
  // lower-left and the flip is +1.
  TSavedState(bool clipControl) {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler_);
    glGetIntegerv(GL_VIEWPORT, viewport_);
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask_);
    glGetIntegerv(GL_POLYGON_MODE, polygonMode_);
    if (clipControl) {
      glGetIntegerv(GL_CLIP_ORIGIN, &clipOrigin_);
    }
    for (int i = 0; i < kSwitches; ++i) {
      enabled_[i] = glIsEnabled(kSwitch[i]);
      glDisable(kSwitch[i]);
    }
  }
  // The sampler and texture go back while unit 0 is still active, and only then is the saved
  // active unit restored; the other order would rebind on the wrong unit.
  ~TSavedState() {
    for (int i = 0; i < kSwitches; ++i) {
      if (enabled_[i] == GL_TRUE) {
        glEnable(kSwitch[i]);
      }
    }
    glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygonMode_[0]));
    glColorMask(colorMask_[0], colorMask_[1], colorMask_[2], colorMask_[3]);
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    glBindSampler(0, static_cast<GLuint>(sampler_));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
    glActiveTexture(static_cast<GLenum>(activeTexture_));
    glBindVertexArray(static_cast<GLuint>(vertexArray_));
    glUseProgram(static_cast<GLuint>(program_));
  }
  TSavedState(const TSavedState&) = delete;
  TSavedState& operator=(const TSavedState&) = delete;

  bool UpperLeftOrigin() const { return clipOrigin_ == GL_UPPER_LEFT; }

 private:
  static constexpr int kSwitches = 5;
  static constexpr GLenum kSwitch[kSwitches] = {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST,
                                                GL_CULL_FACE, GL_SCISSOR_TEST};
  GLint program_ = 0;
  GLint vertexArray_ = 0;
  GLint activeTexture_ = GL_TEXTURE0;
  GLint texture_ = 0;
  GLint sampler_ = 0;
  GLint viewport_[4] = {0, 0, 0, 0};
  GLboolean colorMask_[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLint polygonMode_[2] = {GL_FILL, GL_FILL};
  GLint clipOrigin_ = GL_LOWER_LEFT;
  GLboolean enabled_[kSwitches] = {};
};

}  // namespace

// Deletes only names Build made (zero ones are skipped), which needs the context current.
TGlPresentCopy::~TGlPresentCopy() {
  if (program_ != 0) {
    glDeleteProgram(program_);
  }
  if (vertexArray_ != 0) {
    glDeleteVertexArrays(1, &vertexArray_);
  }
  const GLuint samplers[2] = {linearSampler_, nearestSampler_};
  for (GLuint sampler : samplers) {
    if (sampler != 0) {
      glDeleteSamplers(1, &sampler);
    }
  }
}

bool TGlPresentCopy::Build() {
  GLint major = 0;
  GLint minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);  // stays 0 before GL 3.0
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // The shaders need GLSL 330, so, for example, 3.2 (32) is refused.
  if (major * 10 + minor < 33) {
    if (major == 0) {
      // The queries themselves were refused: their errors are not the frame's.
      while (glGetError() != GL_NO_ERROR) {
      }
    }
    return false;
  }
  const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexShader);
  // The fragment shader is compiled only after the vertex one succeeded, so fragment == 0 stands
  // for either failure.
  const GLuint fragment = vertex != 0 ? CompileShader(GL_FRAGMENT_SHADER, kFragmentShader) : 0;
  if (fragment == 0) {
    if (vertex != 0) {
      glDeleteShader(vertex);
    }
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vertex);
  glAttachShader(program_, fragment);
  // Output o_color is bound to colour number 0; this only takes effect at the link that follows.
  glBindFragDataLocation(program_, 0, "o_color");
  glLinkProgram(program_);
  // The program keeps both shaders attached until it is deleted, so they can be marked for
  // deletion now.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    return false;
  }
  flipLocation_ = glGetUniformLocation(program_, "u_flip");
  pictureLocation_ = glGetUniformLocation(program_, "u_picture");
  clipControl_ = HasClipControl();
  glGenVertexArrays(1, &vertexArray_);
  glGenSamplers(1, &linearSampler_);
  glGenSamplers(1, &nearestSampler_);
  const GLuint samplers[2] = {linearSampler_, nearestSampler_};
  for (GLuint sampler : samplers) {
    const GLint filter = sampler == linearSampler_ ? GL_LINEAR : GL_NEAREST;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  return true;
}

bool TGlPresentCopy::Draw(uint32_t texture, int32_t width, int32_t height, const TRect& target,
                          int32_t windowHeight) {
  if (failed_ || texture == 0) {
    return false;
  }
  // program_ still 0 means nothing has been built yet. A failed link leaves program_ set, but
  // failed_ then stops any retry.
  if (program_ == 0 && !Build()) {
    failed_ = true;
    return false;
  }
  // For example, a 640x480 texture into a 1280x960 target is scaled and sampled linearly. Equal
  // sizes take nearest sampling so pixels copy one to one.
  const bool scaled = width != target.right - target.left || height != target.bottom - target.top;
  // Lives to the end of Draw; its destructor restores the state after the draw.
  TSavedState saved(clipControl_);
  glUseProgram(program_);
  glUniform1f(flipLocation_, saved.UpperLeftOrigin() ? -1.0f : 1.0f);
  glUniform1i(pictureLocation_, 0);
  glBindVertexArray(vertexArray_);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindSampler(0, scaled ? linearSampler_ : nearestSampler_);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // Turns the top-left rectangle into GL's bottom-left viewport: in a window 1024 high, a target
  // with top 0 and bottom 768 gives y = 256.
  glViewport(target.left, windowHeight - target.bottom, target.right - target.left,
             target.bottom - target.top);
  // Vertex numbers 0 to 3 give the corners; the empty vertex array is bound because a core context
  // draws nothing without one.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  return true;
}

}  // namespace RE50
