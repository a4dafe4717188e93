#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/base/math_types.h"
#include "core/model3d/mesh.h"
#include "core/render/effect.h"
#include "platform/host/gfx/recording_gfx_device.h"
#include "proto/mesh.pb.h"
#include "tests/render/render_fixture.h"

namespace RE50 {

// The recording device that also keeps the world matrix each indexed draw
// reached the device with.
class TWorldRecordingDevice : public TRecordingGfxDevice {
 public:
  TWorldRecordingDevice() : TRecordingGfxDevice(640, 480) {}
  uint32_t DrawIndexedPrimitiveUP(TGfxPrimitive type, uint32_t minIndex, uint32_t vertexCount,
                                  uint32_t primitiveCount, const uint16_t* indices, const void* vertices,
                                  uint32_t stride) override;
  std::vector<TMat4> drawWorlds;
};

// An effect that draws nothing and keeps what the renderer handed it: the
// vertex kind, the vertices' positions and the renderer's world matrix.
class TCapturingEffect : public TEffect {
 public:
  struct TDraw {
    int32_t kind = -1;
    int32_t primitive = 0;
    int32_t indexCount = 0;
    std::vector<TVec3> positions;
    TMat4 world;
  };
  bool Apply(TRendererImpl&, TRendererData&) override { return false; }
  void DrawOwn(TRendererData& state, int32_t type, const TVertexSet& set, const uint16_t* indices,
               int32_t indexCount) override;
  std::vector<TDraw> draws;
};

// The renderer on the recording device inside a 3D block with a plain
// effect, an asset manager for the registrations, and the log in a
// temporary folder.
class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Ends the 3D block and the frame, so every batched draw reaches the device.
  void FinishFrame();
  // The positions of the vertices of recorded draw i (lit or coloured).
  std::vector<TVec3> DrawnPositions(size_t draw);

  TLogCapture log;
  TWorldRecordingDevice device;
  TAssetManager assets;
  bool inFrame = false;
};

// A message vertex of the lit or the coloured layout.
void AddMessageVertex(RuZadidIzu::Mesh* mesh, const TVec3& position, const TVec3& normal = TVec3(),
                      uint32_t argb = 0, const TVec2& uv = TVec2());
// A coloured mesh from positions: the device draws this layout (the
// renderer's back end does not draw lit vertices yet).
std::shared_ptr<TMeshImpl> ColoredMesh(const std::vector<TVec3>& positions, const std::vector<uint32_t>& indices);
// A lit mesh from positions (zero normals), with a name and a primitive.
std::shared_ptr<TMeshImpl> LitMesh(const std::vector<TVec3>& positions, const std::vector<uint32_t>& indices,
                                   int32_t primitive = 4, const char* name = "mesh");

void ExpectNear(const TVec3& actual, const TVec3& expected, float tolerance = 1e-5f);
void ExpectNear(const TVec4& actual, const TVec4& expected, float tolerance = 1e-5f);
void ExpectNear(const TMat4& actual, const TMat4& expected, float tolerance = 1e-5f);

// A column-reading quarter turn about z (x to y) with a translation.
TMat4 QuarterTurnZ(const TVec3& translation);

}  // namespace RE50
