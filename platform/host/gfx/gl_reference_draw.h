#pragma once
#include <cstdint>

namespace RE50 {

// The plainest OpenGL way to draw coloured (optionally textured) 2D triangles: one program, one
// buffer upload and one draw call for all vertices (x, y, z floats, packed
// ARGB colour, u, v: 24 bytes each, in back-buffer pixels). The renderer's
// benchmark measures the engine's path against it.
class TGlReferenceDraw {
 public:
  TGlReferenceDraw() = default;
  ~TGlReferenceDraw();
  TGlReferenceDraw(const TGlReferenceDraw&) = delete;
  TGlReferenceDraw& operator=(const TGlReferenceDraw&) = delete;

  // The context must be current. False when the program cannot be built.
  bool Init(int32_t width, int32_t height);
  // From then on the triangles are textured (the texture times the colour;
  // pixels 32-bit ARGB, rows top first).
  void SetTexture(const uint32_t* pixels, int32_t width, int32_t height);
  void Draw(const void* vertices, int32_t vertexCount);
  // Waits until the device has finished every draw (reads one pixel back).
  static void Finish();

 private:
  uint32_t program_ = 0;
  uint32_t vertexArray_ = 0;
  uint32_t buffer_ = 0;
  uint32_t texture_ = 0;
  int32_t sizeLocation_ = -1;
  int32_t texturedLocation_ = -1;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace RE50
