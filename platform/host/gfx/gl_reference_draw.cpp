/*
 * Draws pixel-space triangles through one fixed GLSL program. Init builds the program, vertex
 * array and buffer. SetTexture optionally uploads one texture that every later draw multiplies
 * into the vertex colour. Draw streams the whole vertex array and issues a single glDrawArrays,
 * with its own viewport, blend and test state. Finish waits for the device by reading one pixel
 * back, and Init must run first with the context current.
 */
#include "platform/host/gfx/gl_reference_draw.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace RE50 {

namespace {

// Maps back-buffer pixels to clip space: with a size of 640, x 0 gives -1, 320 gives 0 and 640
// gives 1. y is inverted, so y 0 lands at clip y 1, and z passes through unchanged.
const char* const kVertex = R"(#version 330
in vec3 a_position;
in vec4 a_color;
in vec2 a_uv;
uniform vec2 u_size;
out vec4 v_color;
out vec2 v_uv;
void main() {
  gl_Position = vec4(a_position.x * 2.0 / u_size.x - 1.0, 1.0 - a_position.y * 2.0 / u_size.y,
                     a_position.z, 1.0);
  v_color = a_color;
  v_uv = a_uv;
}
)";

const char* const kFragment = R"(#version 330
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D u_texture;
uniform bool u_textured;
out vec4 o_color;
void main() { o_color = u_textured ? v_color * texture(u_texture, v_uv) : v_color; }
)";

// The compile status is not read here; a shader that does not compile shows up as a failed link in
// Init.
GLuint Compile(GLenum kind, const char* text) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  return shader;
}

}  // namespace

TGlReferenceDraw::~TGlReferenceDraw() {
  // Each object is deleted only if Init or SetTexture actually made it, so a never-initialised
  // instance deletes nothing.
  if (program_ != 0) glDeleteProgram(program_);
  if (texture_ != 0) glDeleteTextures(1, &texture_);
  if (buffer_ != 0) glDeleteBuffers(1, &buffer_);
  if (vertexArray_ != 0) glDeleteVertexArrays(1, &vertexArray_);
}

bool TGlReferenceDraw::Init(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertex);
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragment);
  program_ = glCreateProgram();
  glAttachShader(program_, vertex);
  glAttachShader(program_, fragment);
  // The locations are bound before linking so that they match the attribute indices 0, 1 and 2
  // that Draw enables.
  glBindAttribLocation(program_, 0, "a_position");
  glBindAttribLocation(program_, 1, "a_color");
  glBindAttribLocation(program_, 2, "a_uv");
  glLinkProgram(program_);
  // Deleting after the link only flags the shaders; GL frees them together with the program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  sizeLocation_ = glGetUniformLocation(program_, "u_size");
  texturedLocation_ = glGetUniformLocation(program_, "u_textured");
  glGenVertexArrays(1, &vertexArray_);
  glGenBuffers(1, &buffer_);
  return linked != 0;
}

void TGlReferenceDraw::SetTexture(const uint32_t* pixels, int32_t width, int32_t height) {
  if (texture_ == 0) glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void TGlReferenceDraw::Draw(const void* vertices, int32_t vertexCount) {
  glUseProgram(program_);
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  // 24 bytes per vertex: 12 for the position, 4 for the packed colour and 8 for u and v. The
  // buffer's whole store is respecified on every draw.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * 24, vertices,
               GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
  // A size of GL_BGRA reorders the four colour bytes so the packed ARGB value reaches the shader
  // as RGBA, normalised to 0..1.
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 24,
                        reinterpret_cast<const void*>(12));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(16));
  // Texturing depends only on whether SetTexture has ever run, because texture_ stays set until
  // destruction.
  glUniform1i(texturedLocation_, texture_ != 0 ? 1 : 0);
  if (texture_ != 0) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // A sampler object left on the unit (the engine's device binds one to
    // every unit) would override the texture's own filter and wrap modes:
    // the draw samples as SetTexture set it up, bilinear and clamped.
    glBindSampler(0, 0);
  }
  glUniform2f(sizeLocation_, static_cast<float>(width_), static_cast<float>(height_));
  // The engine's device leaves a wider viewport, its scissor box cutting it.
  glViewport(0, 0, width_, height_);
  // Depth, scissor and culling are switched off and straight alpha blending switched on, so the
  // result does not depend on state that another renderer left behind.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_TRIANGLES, 0, vertexCount);
}

void TGlReferenceDraw::Finish() {
  uint32_t pixel = 0;
  glReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
}

}  // namespace RE50
