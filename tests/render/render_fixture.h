#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/render/renderer.h"
#include "core/render/vertex_set.h"
#include "platform/host/gfx/gfx_device.h"
#include "platform/host/gfx/recording_gfx_device.h"

namespace RE50 {

// A temporary log folder; Lines() answers the log's messages without their
// time stamps.
class TLogCapture {
 public:
  TLogCapture();
  ~TLogCapture();
  std::vector<std::string> Lines() const;
  bool Contains(const std::string& line) const;
  int Count(const std::string& line) const;

 private:
  std::string folder_;
};

// A quad as the texture code sends it: a four-vertex fan of kind 2.
void MakeTestQuad(TColorVertex out[4], float left, float top, float right, float bottom,
                  uint32_t argb);

// Starts the renderer on a device with a target of width by height, with
// the draw cache initialised as a device reset does.
void StartRenderer(TGfxDevice& device, int32_t width, int32_t height);

// The renderer on the recording device with a 640 by 480 target, started
// for each test and destroyed after it; the log goes to a temporary folder.
class RecordingRendererTest : public ::testing::Test {
 protected:
  void SetUp() override { StartRenderer(device, 640, 480); }
  void TearDown() override { TRenderer::DestroyInstance(); }

  TRenderer& Renderer() { return TRenderer::Instance(); }
  TRendererImpl& BackEnd() { return Renderer().BackEnd(); }

  TLogCapture log;
  TRecordingGfxDevice device{640, 480};
};

}  // namespace RE50
