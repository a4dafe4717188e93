#include "tests/render/render_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/log/log.h"
#include "tests/support/log_messages.h"
#include "platform/renderer/renderer_impl.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {

TLogCapture::TLogCapture() {
  folder_ = MakeScratchFolder("re50_render");
  SetLogDirectory(TString((folder_ + "/").c_str()));
}

TLogCapture::~TLogCapture() {
  SetLogDirectory(TString());
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

std::vector<std::string> TLogCapture::Lines() const { return ReadLogMessages(folder_); }

int TLogCapture::Count(const std::string& wanted) const {
  int count = 0;
  for (const std::string& line : Lines()) {
    count += line == wanted ? 1 : 0;
  }
  return count;
}

bool TLogCapture::Contains(const std::string& wanted) const {
  return Count(wanted) > 0;
}

void MakeTestQuad(TColorVertex out[4], float left, float top, float right, float bottom,
                  uint32_t argb) {
  const TVec2 corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  const TVec2 uv[2] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  TColor color;
  TPackedColor packed;
  packed.FromRaw(argb);
  color.FromPacked(packed);
  MakeQuad(out, corners, uv, color.a, color);
}

void StartRenderer(TGfxDevice& device, int32_t width, int32_t height) {
  TRenderer& renderer = TRenderer::Instance();
  renderer.BackEnd().SetDevice(&device);
  renderer.BackEnd().SetTargetSize(width, height);
  renderer.BackEnd().OnDeviceEvent(2);
  renderer.BackEnd().OnDeviceEvent(1);
  renderer.BackEnd().OnDeviceEvent(0);
  renderer.SetOption("initcache", "1");
  renderer.SetOption("width", TString(std::to_string(width).c_str()));
  renderer.SetOption("height", TString(std::to_string(height).c_str()));
  renderer.SetOption("fps", "0");
  renderer.PushClipRect(TRect(0, 0, width, height));
  renderer.SetViewport(TRect(0, 0, width, height));
}

}  // namespace RE50
