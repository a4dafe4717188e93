// Lays out a marked-up text from a strings file and prints its lines; with
// --screenshot it also starts the engine, draws the text with OpenGL and
// saves the picture as a PNG.
//   text_demo STRINGS.xml LABEL [ARGUMENT] [--width N] [--size N] [--screenshot FILE.png]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/files/atomic_file.h"
#include "core/files/memory_file.h"
#include "core/image/image_codecs.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/services/engine_services.h"
#include "core/ui/font_manager.h"
#include "core/ui/rich_text.h"
#include "core/ui/string_table.h"
#include "tools/tool_usage/tool_usage.h"

using namespace RE50;

namespace {

// The in-memory file name through which both paths load the strings. Main registers it for the
// console path and DemoInit registers it for the engine path.
constexpr const char* kStringsName = "text_demo_strings.xml";

struct TOptions {
  std::string stringsPath;
  std::string label;
  std::string argument;
  std::string screenshot;
  int32_t width = 480;
  int32_t size = 20;
};

// The options, file bytes and exit code are globals because the engine callbacks take no context
// argument.
TOptions gOptions;
std::string gStringsBytes;
// DemoUpdate sets this to 1 and clears it only once the screenshot has been saved.
int32_t gExitCode = 0;

// Prints each line by copying the source characters from run.first to run.last inclusive, taken
// one at a time. The printed y is the sum of the heights of the lines above.
void PrintLines(const TRichText& text) {
  const TString& source = text.GetText();
  std::printf("%d lines, %d pixels tall\n", text.LineCount(), text.TotalHeight());
  int32_t y = 0;
  for (const auto& line : text.Lines()) {
    std::string shown;
    for (const TTextRun& run : line->runs) {
      for (int32_t i = run.first; i <= run.last; ++i) {
        shown += source.Substring(i, 1).CStr();
      }
    }
    // The line's left edge is its anchor plus its offset, truncated to whole pixels.
    const int32_t left = line->anchorX + static_cast<int32_t>(line->offsetX);
    std::printf("y %4d  x %4d  height %3d  runs %2zu  | %s\n", y, left, line->height,
                line->runs.size(), shown.c_str());
    y += line->height;
  }
}

// Returns an empty string when the file fails to load; main treats an empty result as failure. The
// error names the user's path, not the in-memory name.
TString LaidOutText(TStringTable& strings) {
  if (!strings.Load(kStringsName)) {
    std::fprintf(stderr, "text_demo: cannot read %s\n", gOptions.stringsPath.c_str());
    return TString();
  }
  // The argument stands for a name typed by a player: it must never become
  // markup.
  return strings.Format(gOptions.label.c_str(), EscapeRichText(gOptions.argument.c_str()));
}

// Copies width × height pixels out of the locked target and forces each one opaque. The copy is
// then PNG-encoded with a stride of width × 4 bytes and written to the --screenshot path; any
// failure gives false.
bool WriteScreenshot(TTexture& target, int32_t width, int32_t height) {
  uint32_t* locked = nullptr;
  int32_t pitch = 0;
  if (!target.Lock(locked, pitch, 1)) {
    return false;
  }
  std::vector<uint32_t> opaque;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The pitch is counted in pixels here. Setting the top byte makes the alpha full, so a
      // partly transparent area is not saved see-through.
      opaque.push_back(locked[y * pitch + x] | 0xFF000000u);
    }
  }
  // The target is unlocked before encoding, since only the copy is needed from here on.
  target.Unlock();
  std::vector<uint8_t> png;
  return EncodePng(opaque.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                   static_cast<size_t>(width) * 4, png) &&
         WriteFileAtomically(gOptions.screenshot, png.data(), png.size());
}

// The engine's game callbacks for the drawing run.
bool DemoInit(const char*) {
  // The screenshot path registers the strings here, inside the engine run, rather than in main.
  // The display is 40 pixels wider than the text box and 480 tall.
  AddMemoryFile(kStringsName, gStringsBytes.data(), gStringsBytes.size());
  GetEngine()->SetDisplay(gOptions.width + 40, 480, false, false, 0);
  return true;
}
bool DemoEvent(TEvent*) { return true; }
void DemoDraw() {}
void DemoShutdown() {}

// Runs its work only on the first update, guarded by the static flag. It then posts a quit whether
// or not the picture was saved.
void DemoUpdate(float) {
  static bool done = false;
  if (done) {
    return;
  }
  done = true;
  gExitCode = 1;
  const TString marked = LaidOutText(*GetStringTable());
  // The same box as the console path (width × 440) but without a font manager argument.
  TRichText text(marked, gOptions.width, 440, 0, "", gOptions.size, TColor(1, 1, 1, 1));
  PrintLines(text);
  // A 20-pixel margin on each side, matching the draw origin (20, 20) below.
  const int32_t width = gOptions.width + 40;
  const int32_t height = text.TotalHeight() + 40;
  std::shared_ptr<TTexture> target = TTexture::CreateTarget(width, height, true, kTextureRenderTarget);
  TRenderer& renderer = TRenderer::Instance();
  if (target && renderer.BeginRenderTarget(target)) {
    // The background is filled before the text so the text lies on an opaque colour.
    renderer.FillRect(TRect(0, 0, width, height), TColor(0.1f, 0.12f, 0.2f, 1), nullptr);
    if (renderer.Begin2d()) {
      text.Draw(TVec2(20.0f, 20.0f), static_cast<float>(height), 1.0f, 1.0f, true);
      renderer.End2d();
    }
    renderer.EndRenderTarget();
    if (WriteScreenshot(*target, width, height)) {
      std::printf("saved %s\n", gOptions.screenshot.c_str());
      gExitCode = 0;
    } else {
      std::fprintf(stderr, "text_demo: cannot write %s\n", gOptions.screenshot.c_str());
    }
  }
  PostQuit(0);
}

constexpr const char* kUsage =
    "usage: text_demo STRINGS.xml LABEL [ARGUMENT] [--width N] [--size N] [--screenshot FILE.png]\n"
    "Looks a label up in a strings file, lays its marked-up text out (ARGUMENT fills its %s)\n"
    "and prints the lines. --width and --size set the box width and the text size in pixels;\n"
    "--screenshot also draws the text through the engine (needs a display; Xvfb will do).\n"
    "Sample: text_demo tools/text_demo/sample/strings.xml CREDITS_SAMPLE \"Dr. <Vex>\"\n";

}  // namespace

int main(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) return PrintUsage(kUsage, true);
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A flag takes the next argument as its value only if one follows. A trailing flag with no
    // value is treated as a positional argument.
    if ((arg == "--width" || arg == "--size" || arg == "--screenshot") && i + 1 < argc) {
      const std::string value = argv[++i];
      // atoi gives 0 for text that is not a number, so "--width abc" sets the width to 0.
      if (arg == "--width") gOptions.width = std::atoi(value.c_str());
      if (arg == "--size") gOptions.size = std::atoi(value.c_str());
      if (arg == "--screenshot") gOptions.screenshot = value;
    } else {
      positional.push_back(arg);
    }
  }
  // The strings path and the label are required; the argument is optional and defaults to empty.
  if (positional.size() < 2) return PrintUsage(kUsage, false);
  gOptions.stringsPath = positional[0];
  gOptions.label = positional[1];
  gOptions.argument = positional.size() > 2 ? positional[2] : "";
  std::ifstream in(gOptions.stringsPath, std::ios::binary);
  gStringsBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty file is reported as unreadable too: reading to the end leaves the stream not good,
  // and no bytes were read.
  if (!in.good() && gStringsBytes.empty()) {
    std::fprintf(stderr, "text_demo: cannot read %s\n", gOptions.stringsPath.c_str());
    return 1;
  }

  // Without --screenshot the engine is never started; a local string table and font manager are
  // enough to lay the text out.
  if (gOptions.screenshot.empty()) {
    AddMemoryFile(kStringsName, gStringsBytes.data(), gStringsBytes.size());
    TStringTable strings;
    TFontManager fonts;
    const TString marked = LaidOutText(strings);
    // An empty result, from a failed load or an empty formatted text, ends with 1.
    if (marked.IsEmpty()) {
      return 1;
    }
    PrintLines(TRichText(marked, gOptions.width, 440, 0, "", gOptions.size, TColor(1, 1, 1, 1), &fonts));
    return 0;
  }
  const int32_t code = EngineMain("", 1, &DemoInit, &DemoEvent, &DemoDraw, &DemoUpdate,
                                  &DemoShutdown, true);
  // A non-zero code from the engine wins; otherwise the result is the one DemoUpdate recorded.
  return code != 0 ? code : gExitCode;
}
