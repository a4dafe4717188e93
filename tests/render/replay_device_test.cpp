// The replaying device in front of the recorder: what reaches the device
// that draws, frame after frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/log/dx_error_text.h"
#include "platform/host/gfx/recording_gfx_device.h"
#include "platform/host/gfx/replay_gfx_device.h"

namespace RE50 {
namespace {

struct TVertex {
  float x, y, z, rhw;
  uint32_t color;
};

class ReplayDeviceTest : public ::testing::Test {
 protected:
  ReplayDeviceTest() {
    auto recorder = std::make_unique<TRecordingGfxDevice>();
    recorder_ = recorder.get();
    replay_ = std::make_unique<TReplayGfxDevice>(std::move(recorder));
  }

  // One frame as the renderer sends it: a clear, a state, a texture, a
  // triangle whose first corner sits at x.
  void DrawFrame(float x, TGfxTexture* texture = nullptr) {
    replay_->BeginFrame([this] { recorder_->Calls().push_back("Prepare"); });
    ASSERT_EQ(replay_->BeginScene(), DxResult::kOk);
    replay_->Clear(true, true, 0xFF000000u, 1.0f);
    replay_->SetRenderState(kRsAlphaBlendEnable, 1);
    replay_->SetTexture(0, texture);
    const TVertex triangle[3] = {{x, 0, 0, 1, 0xFFFFFFFFu}, {10, 0, 0, 1, 0xFFFFFFFFu},
                                 {0, 10, 0, 1, 0xFFFFFFFFu}};
    replay_->DrawPrimitiveUP(kPrimTriangleList, 1, triangle, sizeof(TVertex));
    replay_->EndScene();
  }

  int DrawsSent() const { return static_cast<int>(recorder_->Draws().size()); }

  TRecordingGfxDevice* recorder_ = nullptr;
  std::unique_ptr<TReplayGfxDevice> replay_;
};

TEST_F(ReplayDeviceTest, AFrameIsLeftOutOnceTheSameCallsWerePlayedTwice) {
  struct TCase {
    const char* what;
    float x;
    bool changed;
  };
  // The same frame is played a second time so that states the first play
  // found from an earlier frame no longer count; after that it rests.
  const TCase frames[] = {
      {"first frame", 0, true},  {"same again: played to settle", 0, true},
      {"same: left out", 0, false}, {"same: left out", 0, false},
      {"a vertex moved", 1, true},  {"settling", 1, true},
      {"at rest", 1, false},
  };
  int expectedDraws = 0;
  for (const TCase& frame : frames) {
    DrawFrame(frame.x);
    EXPECT_EQ(replay_->EndFrame(), frame.changed) << frame.what;
    if (frame.changed) {
      ++expectedDraws;
    }
    EXPECT_EQ(DrawsSent(), expectedDraws) << frame.what;
  }
  EXPECT_EQ(replay_->FramesLeftOut(), 3u);
}

TEST_F(ReplayDeviceTest, ACallIsPlayedInItsOrderWithTheFrameClearedFirst) {
  DrawFrame(0);
  EXPECT_EQ(recorder_->Calls(), std::vector<std::string>{"BeginScene"})
      << "BeginScene is asked at once; nothing else reaches the device before the frame ends";
  ASSERT_TRUE(replay_->EndFrame());
  const std::vector<std::string> expected = {"Prepare", "Clear color=1 depth=1 ff000000 z=1",
                                             "RS 27=1", "Texture 0 none", "Draw 4 prims=1",
                                             "EndScene"};
  std::vector<std::string> calls = recorder_->Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "BeginScene");
  calls.erase(calls.begin());
  EXPECT_EQ(calls, expected);
  ASSERT_EQ(recorder_->Draws().size(), 1u);
  EXPECT_EQ(recorder_->Draws()[0].vertices.size(), 3 * sizeof(TVertex)) << "the vertices' copy";
}

TEST_F(ReplayDeviceTest, NewPixelsInATextureDrawTheFrameAgain) {
  // A texture keeping its CPU copy, and one whose pixels went to the device
  // (a later write is kept as a patch).
  for (const bool keepsCopy : {true, false}) {
    SCOPED_TRACE(keepsCopy ? "keeps a CPU copy" : "pixels on the device only");
    replay_->Forget();
    auto* texture = new TGfxTexture(4, 4, false, true);
    texture->SetKeepPixelsAfterUpload(keepsCopy);
    std::vector<uint32_t> uploaded;
    texture->TakeDirtyPixels(uploaded);  // as the device's first upload takes them
    const uint64_t leftOut = replay_->FramesLeftOut();
    for (int i = 0; i < 3; ++i) {
      DrawFrame(0, texture);
      replay_->EndFrame();
    }
    EXPECT_EQ(replay_->FramesLeftOut(), leftOut + 1);
    const uint32_t red = 0xFFFF0000u;
    texture->WritePixels(1, 1, 1, 1, &red, 1);
    const int before = DrawsSent();
    DrawFrame(0, texture);
    EXPECT_TRUE(replay_->EndFrame()) << "the texture's pixels changed";
    EXPECT_EQ(DrawsSent(), before + 1);
    replay_->ReleaseTexture(texture);
  }
}

// A call whose answer is needed at once plays what came before it, and the
// rest of that frame goes straight on.
TEST_F(ReplayDeviceTest, ReadingPixelsPlaysTheCallsBeforeItFirst) {
  for (int i = 0; i < 3; ++i) {
    DrawFrame(0);
    replay_->EndFrame();
  }
  recorder_->ClearCalls();
  DrawFrame(0);
  std::vector<uint32_t> pixels;
  EXPECT_EQ(replay_->ReadPixels(TRect(0, 0, 2, 2), pixels), DxResult::kOk);
  replay_->Clear(true, false, 0xFF00FF00u, 1.0f);
  EXPECT_TRUE(replay_->EndFrame()) << "a frame that read pixels was drawn";
  const std::vector<std::string> calls = recorder_->Calls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[calls.size() - 3], "EndScene");
  EXPECT_EQ(calls[calls.size() - 2], "ReadPixels 0 0 2 2");
  EXPECT_EQ(calls.back(), "Clear color=1 depth=0 ff00ff00 z=1") << "after the read: at once";
  // The back buffer no longer holds a frame written down: the next is played.
  DrawFrame(0);
  EXPECT_TRUE(replay_->EndFrame());
}

TEST_F(ReplayDeviceTest, FreeingATextureInAFramePlaysTheDrawsThatNameItFirst) {
  auto* texture = new TGfxTexture(4, 4, false, true);
  DrawFrame(0, texture);
  replay_->ReleaseTexture(texture);  // the recorder deletes it: ASan sees a late use
  EXPECT_EQ(DrawsSent(), 1);
  EXPECT_EQ(replay_->GetTexture(0), nullptr) << "no unit holds a freed texture";
  EXPECT_TRUE(replay_->EndFrame());
}

TEST_F(ReplayDeviceTest, CallsWrittenDownAnswerAsTheDeviceWould) {
  replay_->BeginFrame([] {});
  TGfxViewport wrong;
  wrong.width = -1;
  EXPECT_EQ(replay_->SetViewport(wrong), DxResult::kInvalidArg);
  EXPECT_EQ(replay_->SetRenderState(static_cast<TGfxRenderState>(kGfxRenderStates), 1),
            DxResult::kInvalidArg);
  EXPECT_EQ(replay_->SetProgram(static_cast<TGfxProgram>(7)), DxResult::kInvalidArg);
  EXPECT_EQ(replay_->LightEnable(99, true), DxResult::kInvalidCall);
  const TVec4 constant;
  EXPECT_EQ(replay_->SetShaderConstants(kVertexConstants, kGfxConstants, &constant, 1),
            DxResult::kInvalidCall);
  TGfxViewport right;
  right.width = 20;
  right.height = 10;
  EXPECT_EQ(replay_->SetViewport(right), DxResult::kOk);
  EXPECT_EQ(replay_->GetViewport().width, 20) << "read back before the frame is played";
  EXPECT_TRUE(replay_->EndFrame());
  EXPECT_EQ(recorder_->CallsStartingWith("RS").size(), 0u) << "refused calls are not played";
  EXPECT_EQ(recorder_->CallsStartingWith("Viewport").size(), 1u);
}

TEST_F(ReplayDeviceTest, OutsideAFrameEveryCallGoesStraightThrough) {
  replay_->Clear(true, false, 0xFF000000u, 1.0f);
  EXPECT_EQ(recorder_->CallsStartingWith("Clear").size(), 1u);
  recorder_->SetDrawResult(DxResult::kInvalidCall);
  const TVertex triangle[3] = {};
  EXPECT_EQ(replay_->DrawPrimitiveUP(kPrimTriangleList, 1, triangle, sizeof(TVertex)),
            DxResult::kInvalidCall);
}

TEST_F(ReplayDeviceTest, AFailureWhilePlayingIsKeptForTheCaller) {
  recorder_->SetDrawResult(DxResult::kOutOfVideoMemory);
  DrawFrame(0);
  replay_->EndFrame();
  EXPECT_EQ(replay_->LastPlayResult(), DxResult::kOutOfVideoMemory);
}

}  // namespace
}  // namespace RE50
