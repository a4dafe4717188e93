/*
 * Connects the host framework's device callbacks to the renderer's back end and adds what a
 * drawing demo needs: option parsing, the main loop with its exit code, a screenshot at a chosen
 * frame, a temporary working folder and PNG output. ConnectDemoRenderer only fills callbacks; they
 * take effect once RunDemoLoop installs them and creates the device. TDemoOptions::AfterFrame,
 * called once per drawn frame, starts SaveDemoScreenshotAndQuit, which reads the device's pixels
 * and writes them through WriteDemoPng.
 */
#include "tools/demo_support/demo_renderer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "core/files/atomic_file.h"
#include "core/image/image_codecs.h"
#include "core/render/renderer.h"
#include "platform/host/gfx/gl_gfx_device.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {

void ConnectDemoRenderer(THostFramework& framework, THostCallbacks& callbacks, const char* program,
                         std::function<void()> releaseScene) {
  // The callbacks keep a reference to framework and the program pointer, so both must outlive the
  // main loop.
  callbacks.deviceCreated = [&framework, program](const TBackBufferDesc&) {
    TGlGfxDevice::THost host;
    host.bindBackBuffer = [&framework] { framework.Device().BindBackBuffer(); };
    host.backBufferDepth = [&framework](bool make) { return framework.Device().DepthPlanes(make); };
    host.backBufferSize = [&framework] {
      return TPoint(framework.Device().BackBuffer().width, framework.Device().BackBuffer().height);
    };
    auto device = std::make_unique<TGlGfxDevice>(host);
    // A failed device is discarded before the back end adopts it, leaving the back end without a
    // device, which frame code must check for.
    if (!device->Init()) {
      std::fprintf(stderr, "%s: %s\n", program, device->LastError());
      framework.PostQuit(1);
      return;
    }
    TRendererImpl& backEnd = TRenderer::Instance().BackEnd();
    backEnd.AdoptDevice(std::move(device));
    backEnd.OnDeviceEvent(2);
  };
  callbacks.deviceReset = [](const TBackBufferDesc& buffer) {
    TRenderer& renderer = TRenderer::Instance();
    TRendererImpl& backEnd = renderer.BackEnd();
    // The target size changes between the back end's two events; the renderer's options then take
    // the new width and height as strings.
    backEnd.OnDeviceEvent(1);
    backEnd.SetTargetSize(buffer.width, buffer.height);
    backEnd.OnDeviceEvent(0);
    renderer.SetOption("initcache", "1");
    renderer.SetOption("width", TString(std::to_string(buffer.width).c_str()));
    renderer.SetOption("height", TString(std::to_string(buffer.height).c_str()));
    renderer.SetOption("fps", "0");
  };
  callbacks.deviceLost = [] { TRenderer::Instance().BackEnd().OnDeviceEvent(4); };
  // The scene is released after the back end's event but before FreeDevice, while the device still
  // exists to free its textures.
  callbacks.deviceDestroyed = [releaseScene = std::move(releaseScene)] {
    TRendererImpl& backEnd = TRenderer::Instance().BackEnd();
    backEnd.OnDeviceEvent(3);
    if (releaseScene) {
      releaseScene();
    }
    backEnd.FreeDevice();
  };
  callbacks.message = [&framework](const THostMessage& message) {
    if (message.kind == THostMessageKind::Close) {
      framework.PostQuit(0);
    }
  };
}

void SaveDemoScreenshotAndQuit(THostFramework& framework, const std::string& path, int32_t width,
                               int32_t height, const char* program) {
  std::vector<uint32_t> pixels;
  TRenderer::Instance().BackEnd().GetDevice()->ReadPixels(TRect(0, 0, width, height), pixels);
  if (!WriteDemoPng(path, pixels, width, height, true)) {
    std::fprintf(stderr, "%s: cannot write %s\n", program, path.c_str());
    framework.PostQuit(1);
    return;
  }
  framework.PostQuit(0);
}

void TDemoOptions::AfterFrame(THostFramework& framework, int32_t width, int32_t height, const char* program) {
  // drawn only counts while a screenshot is pending, because of the short-circuit; with --frames 3
  // the first two frames return and the third saves.
  if (screenshot.empty() || saved || ++drawn < frames) {
    return;
  }
  saved = true;
  SaveDemoScreenshotAndQuit(framework, screenshot, width, height, program);
}

TDemoOptions ParseDemoOptions(int argc, char** argv, int defaultFrames) {
  TDemoOptions options;
  options.frames = defaultFrames;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      // Made absolute against the working folder at parse time, so parse before a TDemoWorkFolder
      // changes it.
      options.screenshot = std::filesystem::absolute(argv[++i]).string();
    } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      // A switch without a value is ignored, and a non-number gives 0 from atoi, raised to 1.
      options.frames = std::max(1, std::atoi(argv[++i]));
    }
  }
  return options;
}

int32_t RunDemoLoop(THostFramework& framework, THostCallbacks callbacks, int32_t width, int32_t height,
                    const char* program) {
  framework.SetCallbacks(std::move(callbacks));
  TDeviceSettings settings;
  settings.width = width;
  settings.height = height;
  if (!framework.ChangeDevice(settings)) {
    std::fprintf(stderr, "%s: no graphics device\n", program);
    return 1;
  }
  // The loop answers 0 when a quit ends it; the code the quit was posted
  // with (1 for a demo that could not do its job) is the framework's.
  const int32_t loop = framework.MainLoop();
  // A nonzero loop result wins over the posted code.
  const int32_t exitCode = loop != 0 ? loop : framework.ExitCode();
  framework.Shutdown(exitCode);
  return exitCode;
}

TDemoWorkFolder::TDemoWorkFolder(const char* program) {
  std::string pattern = std::string("/tmp/") + program + "_XXXXXX";
  // mkdtemp fills in the Xs in place; on failure path stays empty, so Ok() is false and the
  // destructor does nothing.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "%s: no temporary folder\n", program);
    return;
  }
  path = pattern;
  previous = std::filesystem::current_path();
  std::filesystem::current_path(path);
}

TDemoWorkFolder::~TDemoWorkFolder() {
  if (path.empty()) {
    return;
  }
  std::error_code error;
  // The error_code overloads keep the destructor from throwing; the folder is left before it is
  // removed.
  std::filesystem::current_path(previous, error);
  std::filesystem::remove_all(path, error);
}

bool WriteDemoPng(const std::string& path, std::vector<uint32_t> pixels, int32_t width, int32_t height,
                  bool opaque) {
  // pixels is a copy, so forcing alpha leaves the caller's buffer alone; rows are width * 4 bytes,
  // and a failed encode writes no file.
  if (opaque) {
    for (uint32_t& pixel : pixels) {
      pixel |= 0xFF000000u;
    }
  }
  std::vector<uint8_t> bytes;
  return EncodePng(pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                   static_cast<size_t>(width) * 4, bytes) &&
         WriteFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace RE50
