/*
 * Puts an OpenGL context on an SDL window and draws the game into an off-screen frame buffer of
 * the device size instead of the window itself. Create looks up the frame buffer entry points into
 * the shared gl_ table and reads the capabilities. MakeBackBuffer, FreeBackBuffer, DepthPlanes and
 * Present all call through that table, so they do nothing useful before Create succeeds.
 * MakeBackBuffer builds either a colour texture or a multisampled render buffer plus a resolve
 * texture. DepthPlanes adds depth and stencil only on request. Present resolves the frame, then
 * draws or blits it upside down into the shown rectangle of the window.
 */
#include "platform/host/window/gl_device.h"

#include <SDL_opengl.h>

#include <cstdio>
#include <cstring>

namespace RE50 {

// Frame buffer objects are not in the GL 1.x entry points the system library
// exports; they are looked up on the context.
struct TGlDevice::TFunctions {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample = nullptr;
  PFNGLGETRENDERBUFFERPARAMETERIVPROC getRenderbufferParameteriv = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
};

namespace {

template <typename T>
void Load(T& function, const char* name) {
  // SDL answers null for a name the context does not export; the cast only gives the pointer its
  // proper type.
  function = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
}

// An RGBA texture of one level for a frame buffer's colour; the unit's
// binding is put back, as the graphics device keeps its own record of it.
GLuint MakeColorTexture(int32_t width, int32_t height) {
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // With a single level and no mipmaps, the default mipmapping minification filter would leave the
  // texture incomplete; capping the levels at 0 makes level 0 alone enough to sample.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // The null pointer gives the storage without filling it; the frame drawn into it fills it.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return texture;
}

// "4.5 (Compatibility Profile) Mesa 22.3.6" -> 4, 5.
void ParseVersion(const char* text, int& major, int& minor) {
  major = 0;
  minor = 0;
  if (text != nullptr) {
    // On "3.3 Mesa" this gives 3 and 3; on text that starts with no number both stay 0, and the
    // device then claims no GL 2 features.
    std::sscanf(text, "%d.%d", &major, &minor);
  }
}

}  // namespace

TGlDevice::~TGlDevice() {
  Destroy();
}

bool TGlDevice::LoadFunctions() {
  // The table is made once and kept across a repeated LoadFunctions; Destroy is what deletes it.
  if (gl_ == nullptr) {
    gl_ = new TFunctions;
  }
  Load(gl_->genFramebuffers, "glGenFramebuffers");
  Load(gl_->deleteFramebuffers, "glDeleteFramebuffers");
  Load(gl_->bindFramebuffer, "glBindFramebuffer");
  Load(gl_->framebufferRenderbuffer, "glFramebufferRenderbuffer");
  Load(gl_->framebufferTexture2D, "glFramebufferTexture2D");
  Load(gl_->checkFramebufferStatus, "glCheckFramebufferStatus");
  Load(gl_->genRenderbuffers, "glGenRenderbuffers");
  Load(gl_->deleteRenderbuffers, "glDeleteRenderbuffers");
  Load(gl_->bindRenderbuffer, "glBindRenderbuffer");
  Load(gl_->renderbufferStorageMultisample, "glRenderbufferStorageMultisample");
  Load(gl_->getRenderbufferParameteriv, "glGetRenderbufferParameteriv");
  Load(gl_->blitFramebuffer, "glBlitFramebuffer");
  // All twelve entry points must be found; one missing makes Create fail, as every back buffer
  // path calls them unchecked.
  return gl_->genFramebuffers && gl_->deleteFramebuffers && gl_->bindFramebuffer &&
         gl_->framebufferRenderbuffer && gl_->framebufferTexture2D && gl_->checkFramebufferStatus && gl_->genRenderbuffers &&
         gl_->deleteRenderbuffers && gl_->bindRenderbuffer &&
         gl_->renderbufferStorageMultisample && gl_->getRenderbufferParameteriv &&
         gl_->blitFramebuffer;
}

bool TGlDevice::Create(SDL_Window* window) {
  // A device already made keeps its context, whatever window is passed this time.
  if (context_ != nullptr) {
    return true;
  }
  context_ = SDL_GL_CreateContext(window);
  if (context_ == nullptr) {
    error_ = SDL_GetError();
    return false;
  }
  window_ = window;
  // The lookups and the capability queries that follow are answered by the current context, so it
  // is made current first.
  SDL_GL_MakeCurrent(window, context_);
  if (!LoadFunctions()) {
    error_ = "OpenGL frame buffer objects are not available";
    // Destroy deletes the new context and the table again, so Exists answers false after a failed
    // Create.
    Destroy();
    return false;
  }
  ReadCaps();
  return true;
}

void TGlDevice::Destroy() {
  if (context_ != nullptr) {
    // The present copy and the frame buffer objects are freed while the context is current, and
    // only then is it deleted.
    SDL_GL_MakeCurrent(window_, context_);
    copy_.reset();
    FreeBackBuffer();
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
  delete gl_;
  gl_ = nullptr;
  window_ = nullptr;
  // BackBuffer reports zero sizes until a new back buffer is made.
  backBuffer_ = TBackBufferDesc();
}

void TGlDevice::ReadCaps() {
  caps_ = TDeviceCaps();
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0;
  int minor = 0;
  ParseVersion(version, major, minor);
  GLint value = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
  caps_.maxTextureWidth = value;
  caps_.maxTextureHeight = value;
  value = 0;
  // The value is cleared before each query, so a query the context rejects leaves 0, not the
  // previous answer.
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &value);
  caps_.maxSimultaneousTextures = value;
  value = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &value);
  caps_.maxSamples = value;
  caps_.maxPrimitiveCount = kGlMaxPrimitiveCount;
  glGetError();  // a core context has no fixed-function texture units
  // A compatibility context keeps the fixed-function alpha test; blending,
  // wrapping with mipmaps and texture updates are in every GL 2 device.
  const bool gl2 = major >= 2;
  caps_.alphaCompareGreaterEqual = gl2;
  caps_.postPixelShaderBlending = gl2;
  caps_.wrapAndMip = gl2;
  caps_.dynamicTextures = gl2;
  caps_.renderTargetTextures = true;  // frame buffer objects were required above
  // GL 4.5 gives shader version 3.0, GL 2.1 gives 2.0, and GL 1.x leaves both shader versions at
  // their defaults.
  const uint32_t shaderMajor = major >= 3 ? 3 : (gl2 ? 2 : 0);
  if (shaderMajor > 0) {
    caps_.pixelShaderVersion = PixelShaderVersion(shaderMajor, 0);
    caps_.vertexShaderVersion = VertexShaderVersion(shaderMajor, 0);
  }
  caps_.renderer = TString(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  caps_.vendor = TString(reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
  caps_.version = TString(version);
}

void TGlDevice::FreeBackBuffer() {
  if (gl_ == nullptr) {
    return;
  }
  // The window is bound first so that none of the objects deleted below is still the drawing
  // target.
  gl_->bindFramebuffer(GL_FRAMEBUFFER, 0);
  if (frameBuffer_ != 0) {
    gl_->deleteFramebuffers(1, &frameBuffer_);
  }
  if (resolveBuffer_ != 0) {
    gl_->deleteFramebuffers(1, &resolveBuffer_);
  }
  // The handles are copied into small arrays; the members themselves are all cleared together
  // afterwards.
  const GLuint renderBuffers[2] = {colorBuffer_, depthBuffer_};
  for (GLuint buffer : renderBuffers) {
    if (buffer != 0) {
      gl_->deleteRenderbuffers(1, &buffer);
    }
  }
  const GLuint textures[2] = {colorTexture_, resolveTexture_};
  for (GLuint texture : textures) {
    if (texture != 0) {
      glDeleteTextures(1, &texture);
    }
  }
  frameBuffer_ = colorTexture_ = colorBuffer_ = depthBuffer_ = resolveBuffer_ = resolveTexture_ = 0;
  // A new back buffer may try for depth planes again.
  depthFailed_ = false;
}

bool TGlDevice::MakeBackBuffer(int32_t width, int32_t height, int32_t samples) {
  if (context_ == nullptr || width <= 0 || height <= 0) {
    error_ = "no device";
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  FreeBackBuffer();
  // The old buffer is already gone here, so from now on any failure leaves an empty description
  // and no back buffer.
  backBuffer_ = TBackBufferDesc();
  // Asking for 8 samples when the context allows 4 fails before any object is made.
  if (samples > caps_.maxSamples) {
    error_ = "multisample count not supported";
    return false;
  }
  // Errors left by earlier drawing are cleared, so the check at the end counts only this build.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint actualSamples = 0;
  if (samples > 0) {
    gl_->genRenderbuffers(1, &colorBuffer_);
    gl_->bindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
    gl_->renderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    // The driver may give more samples than asked; the count it gave is what the depth planes and
    // the resolve use.
    gl_->getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &actualSamples);
  } else {
    colorTexture_ = MakeColorTexture(width, height);
  }
  gl_->genFramebuffers(1, &frameBuffer_);
  gl_->bindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
  if (colorTexture_ != 0) {
    gl_->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
  } else {
    gl_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                 colorBuffer_);
  }
  bool complete = gl_->checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Only a multisampled colour needs a resolve target, since a render buffer cannot be drawn from
  // as a texture.
  if (complete && actualSamples > 0) {
    resolveTexture_ = MakeColorTexture(width, height);
    gl_->genFramebuffers(1, &resolveBuffer_);
    gl_->bindFramebuffer(GL_FRAMEBUFFER, resolveBuffer_);
    gl_->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTexture_,
                              0);
    complete = gl_->checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The resolve buffer was bound only to check it; drawing goes to the back buffer.
    gl_->bindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
  }
  if (!complete || glGetError() != GL_NO_ERROR) {
    error_ = "the back buffer could not be made";
    FreeBackBuffer();
    return false;
  }
  backBuffer_.width = width;
  backBuffer_.height = height;
  backBuffer_.samples = actualSamples;
  backBuffer_.format = TBackBufferFormat::X8R8G8B8;
  return true;
}

TDepthPlanes TGlDevice::DepthPlanes(bool make) {
  if (depthBuffer_ != 0) {
    return TDepthPlanes::kPresent;
  }
  if (!make) {
    return TDepthPlanes::kAbsent;
  }
  // A failed attempt is not repeated until MakeBackBuffer or FreeBackBuffer clears the flag.
  if (context_ == nullptr || frameBuffer_ == 0 || depthFailed_) {
    return TDepthPlanes::kFailed;
  }
  // The caller's bindings are saved here and put back at the end, whatever the outcome.
  GLint drawn = 0;
  GLint read = 0;
  GLint renderBuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderBuffer);
  gl_->genRenderbuffers(1, &depthBuffer_);
  gl_->bindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
  // The depth planes take the colour's sample count and size; a mismatch would leave the frame
  // buffer incomplete.
  gl_->renderbufferStorageMultisample(GL_RENDERBUFFER, backBuffer_.samples, GL_DEPTH24_STENCIL8,
                                      backBuffer_.width, backBuffer_.height);
  gl_->bindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
  gl_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                               depthBuffer_);
  const bool complete = gl_->checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!complete) {
    gl_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    gl_->deleteRenderbuffers(1, &depthBuffer_);
    depthBuffer_ = 0;
    depthFailed_ = true;  // until the back buffer is made again
  }
  // Binding GL_FRAMEBUFFER above set both targets, so draw and read are put back one by one.
  gl_->bindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn));
  gl_->bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  gl_->bindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderBuffer));
  return complete ? TDepthPlanes::kMade : TDepthPlanes::kFailed;
}

void TGlDevice::BindBackBuffer() {
  if (gl_ != nullptr && frameBuffer_ != 0) {
    gl_->bindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
  }
}

bool TGlDevice::Present(int32_t windowWidth, int32_t windowHeight, const TRect& shown) {
  if (context_ == nullptr || frameBuffer_ == 0) {
    return false;
  }
  const int32_t w = backBuffer_.width;
  const int32_t h = backBuffer_.height;
  // A 640x480 back buffer shown in a 1280x960 rectangle counts as scaled and is filtered linearly;
  // at the same size it is copied with nearest pixels.
  const bool scaled = w != shown.right - shown.left || h != shown.bottom - shown.top;
  // The copies and the clear obey the scissor test the last draw left on.
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  GLuint source = frameBuffer_;
  GLuint texture = colorTexture_;
  // A multisampled buffer resolves only at its own size: resolve first,
  // then copy.
  if (backBuffer_.samples > 0) {
    gl_->bindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer_);
    gl_->bindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveBuffer_);
    // The resolve is done at the same size; the scaling happens in the copy to the window.
    gl_->blitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    source = resolveBuffer_;
    texture = resolveTexture_;
  }
  // Draw target 0 is the window's own frame buffer.
  gl_->bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // When the shown rectangle does not cover the window, for example 240 to 1680 in a 1920-wide
  // window, the whole window is cleared and the picture drawn over it.
  if (shown.left > 0 || shown.top > 0 || shown.right < windowWidth || shown.bottom < windowHeight) {
    // The bars: black, whatever the window held before.
    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    // The clear obeys the colour mask, so it is opened for the clear and then restored to what the
    // renderer set.
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
  }
  if (!copy_) {
    copy_ = std::make_unique<TGlPresentCopy>();
  }
  // When the copy cannot draw, a plain blit from the frame buffer is used instead.
  if (!copy_->Draw(texture, w, h, shown, windowHeight)) {
    // The renderer draws with the origin at the top left (the first row in
    // memory is the top of the picture); the window's first row is its
    // bottom.
    gl_->bindFramebuffer(GL_READ_FRAMEBUFFER, source);
    // The destination rows run from windowHeight - top down to windowHeight - bottom; with top 0
    // and bottom 1080 in a 1080-high window, that is 1080 to 0, which turns the picture upright.
    gl_->blitFramebuffer(0, 0, w, h, shown.left, windowHeight - shown.top, shown.right,
                         windowHeight - shown.bottom, GL_COLOR_BUFFER_BIT,
                         scaled ? GL_LINEAR : GL_NEAREST);
  }
  if (scissor == GL_TRUE) {
    glEnable(GL_SCISSOR_TEST);
  }
  SDL_GL_SwapWindow(window_);
  // The back buffer is bound again, so the next frame draws into it without another
  // BindBackBuffer.
  gl_->bindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
  // Errors from the whole present, the swap included, are checked together; out of memory is told
  // apart from other errors.
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    error_ = error == GL_OUT_OF_MEMORY ? "out of video memory" : "the device reported an error";
    return false;
  }
  return true;
}

void TGlDevice::SetSwapInterval(int interval) {
  if (context_ != nullptr) {
    // The result is not checked; a driver that refuses the interval keeps the one it had.
    SDL_GL_SetSwapInterval(interval);
  }
}

}  // namespace RE50
