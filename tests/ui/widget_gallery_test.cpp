// The widget gallery as a person runs it: headless, its scripted clicks
// change the buttons' layers and cause their messages; with a window (under
// Xvfb) it saves a screenshot of its screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/memory_file.h"
#include "core/image/image_codecs.h"
#include "tests/support/file_bytes.h"
#include "tests/support/program_output.h"

namespace RE50 {
namespace {

// RE50_WIDGET_GALLERY names the program to run. The arguments are appended after one space, and
// the program's output comes back as text.
std::string RunGallery(const std::string& arguments) {
  return RunProgramOutput(std::string(RE50_WIDGET_GALLERY) + " " + arguments);
}

// Each line is searched from the end of the previous match, so the fragments must appear in this
// order without overlapping, and one fragment may span several output lines. Example: in "a b a",
// the lines {"a", "a"} match at 0 and then 4, while {"b", "a", "b"} fails on the second "b".
// ASSERT returns only from this helper, so the message shows the whole output.
void ExpectInOrder(const std::string& output, const std::vector<std::string>& lines) {
  size_t from = 0;
  for (const std::string& line : lines) {
    const size_t at = output.find(line, from);
    ASSERT_NE(at, std::string::npos) << "missing, in order: " << line << "\n" << output;
    from = at + line.size();
  }
}

// Each entry is a fragment, not a whole line. "layers: push=2" checks only the start of that layer
// line, so later widgets on the same line are free.
TEST(WidgetGallery, HeadlessClicksChangeLayersAndSendMessages) {
  ExpectInOrder(RunGallery("--headless"),
                {"start\n  layers: push=0 toggle=0 radioA=1 radioB=0 radioC=0 round=0",
                 "hover push\n  layers: push=2",
                 "click push\n  layers: push=2", "message 8:LuaAction:push -> the script",
                 "message 3:push -> the script",
                 "click the link to push", "message 3:push -> the script",
                 "press Enter", "message 2: -> the script", "message 3:push -> the script",
                 "click toggle\n  layers: push=0 toggle=3", "message 3:toggle",
                 "click toggle again\n  layers: push=0 toggle=2",
                 "click radioB\n  layers: push=0 toggle=0 radioA=0 radioB=3 radioC=0",
                 "click radioC\n  layers: push=0 toggle=0 radioA=0 radioB=0 radioC=3",
                 "click a corner of round (a hole in its mask)\n  layers: push=0 toggle=0 radioA=0 radioB=0 radioC=1 "
                 "round=0\nclick the middle of round",
                 "round=2\n  message 3:round -> the script"});
}

// A second run of the same headless script checks its typing, focus and slider parts of the
// output.
TEST(WidgetGallery, HeadlessTypingPasteTabAndTheSlider) {
  ExpectInOrder(RunGallery("--headless"),
                {"type Vex<b> into the name field", "message 7:nameField",
                 "fields: name=VillainVex<b> password= (0 characters) focus=nameField",
                 "Tab, then type pw", "message 7:passwordField",
                 "fields: name=VillainVex<b> password=** (2 characters) focus=passwordField",
                 "paste s<tab>ecret with Ctrl+V\n", "  message 7:passwordField",
                 "fields: name=VillainVex<b> password=****** (6 characters) focus=passwordField",
                 "Tab back to the name field", "focus=nameField",
                 "drag the slider's thumb to three quarters", "message 9:volume", "message 10:volume",
                 "slider: value=0.75",
                 "cross-sell panel\n  centertext1 shown: More games",
                 "descrip1 shown: Vexmoor's Villainy: plot, match, conquer. <u><font color=\"ffe040\"><a "
                 "id='xsellbutton1'>Play</a></font></u>",
                 "descrip2 shown: More schemes soon.", "descrip3 hidden", "xsellbutton3 hidden", "gamesite shown"});
}

// The popups page: each "button N" step answers the current tip, and the expected text shows which
// tip or level-end panel follows.
TEST(WidgetGallery, ThePopupPageWalksATipChainAndOpensEachLevelEnd) {
  ExpectInOrder(RunGallery("--page popups --headless"),
                {"tip chain\n  popup: #The first tip.", "[Next] [Cancel]",
                 "button 1\n  popup: #The second tip", "at 190,0; [Next] [Done] [Back] arrow DoAnimUp",
                 "button 1\n  popup: #The last tip", "at 480,430; [Done] [Back] arrow DoAnimDown",
                 "button 3\n  popup: #The second tip", "button 2\n  popup: (none)",
                 "level end, won\n  title: Level Complete!\n  text: Splendid villainy!\n  failed text: (hidden)",
                 "relax offer: none",
                 "level end, lost\n  title: Level Lost\n  text: (hidden)\n  failed text: The clock ran out.",
                 "relax offer: queued", "[Yes] [No]", "relax mode after yes: on",
                 "level end, quit\n  title: Level Abandoned", "relax offer: none",
                 "level end, gameover\n  title: Game Over", "mood: mad\n  relax offer: queued",
                 "relax mode after yes: on"});
}

// Three frames, then the gallery saves its screen to the path given.
TEST(WidgetGallery, TheScreenshotShowsTheWidgets) {
  const std::filesystem::path shot = std::filesystem::temp_directory_path() / "widget_gallery_test.png";
  // A leftover file from an earlier run is removed, so the decoded image comes from this run.
  std::filesystem::remove(shot);
  const std::string output = RunGallery("--screenshot " + shot.string() + " --frames 3");
  ASSERT_NE(output.find("saved " + shot.string()), std::string::npos) << output;
  // The image readers read through the engine's files.
  const std::string bytes = ReadBytes(shot);
  AddMemoryFile("gallery_shot.png", bytes.data(), bytes.size());
  TDecodedImage image;
  ASSERT_TRUE(LoadPng("gallery_shot.png", image));
  // The gallery's own screen size, not the 800 by 600 of the fixture.
  ASSERT_EQ(image.width, 640u);
  ASSERT_EQ(image.height, 480u);
  // Pixels are row-major; the mask keeps the low three bytes and drops the top one.
  const auto at = [&image](uint32_t x, uint32_t y) { return image.pixels[y * image.width + x] & 0xffffffu; };
  struct TSpot {
    uint32_t x, y, rgb;
    const char* what;
  };
  // Each spot is a single pixel compared exactly, so any shift of layout or colour fails with the
  // description as the message.
  const TSpot spots[] = {
      {30, 140, 0x2a5da8, "the push button's normal layer"},
      {193, 133, 0xe8e8e8, "the toggle's knob on the left (off)"},
      {38, 198, 0xffc030, "radio A's dot (on)"},
      {88, 198, 0x283040, "radio B without a dot"},
      {52, 272, 0xd07020, "the round button"},
      {28, 338, 0xffe040, "the plain arrow's dot top left"},
      {228, 338, 0xffe040, "the mirrored arrow's dot top right"},
      {101, 460, 0x40a0e0, "the slider's thumb a quarter along"},
      {460, 160, 0x8040c0, "the first cross-sold game's button, centred on its corner"},
  };
  // EXPECT rather than ASSERT, so every wrong spot is reported in one run.
  for (const TSpot& spot : spots) {
    EXPECT_EQ(at(spot.x, spot.y), spot.rgb) << spot.what;
  }
  std::filesystem::remove(shot);
}

TEST(WidgetGallery, InCheatModeF4OpensTheConsoleAndALineShowsItsValue) {
  const std::filesystem::path shot = std::filesystem::temp_directory_path() / "widget_gallery_console.png";
  std::filesystem::remove(shot);
  // The console opens in cheat mode and runs the line given with --console before the fourth
  // frame's screenshot.
  const std::string output =
      RunGallery("--cheat --console =1+2 --screenshot " + shot.string() + " --frames 4");
  ASSERT_NE(output.find("saved " + shot.string()), std::string::npos) << output;
  // The console's text holds "test", then the typed line, then its value 3, each on its own line
  // in that order.
  EXPECT_NE(output.find("console:\ntest\n=1+2\n3\n"), std::string::npos) << output;
  const std::string bytes = ReadBytes(shot);
  AddMemoryFile("gallery_console.png", bytes.data(), bytes.size());
  TDecodedImage image;
  ASSERT_TRUE(LoadPng("gallery_console.png", image));
  ASSERT_EQ(image.width, 640u);
  // Shifts 0, 8 and 16 pick the three low bytes of a pixel.
  const auto channel = [&image](uint32_t x, uint32_t y, int shift) {
    return (image.pixels[y * image.width + x] >> shift) & 0xffu;
  };
  // The third line, the value 3, is white text at the top left.
  int white = 0;
  // A box of 12 by 20 pixels. A pixel counts when all three bytes exceed 0xc0, and more than 5
  // such pixels must be there.
  for (uint32_t y = 36; y < 56; ++y) {
    for (uint32_t x = 0; x < 12; ++x) {
      white += channel(x, y, 0) > 0xc0 && channel(x, y, 8) > 0xc0 && channel(x, y, 16) > 0xc0 ? 1 : 0;
    }
  }
  EXPECT_GT(white, 5);
  // The gallery stays visible under the half-dark box: the push button at
  // about half its brightness.
  EXPECT_NEAR(static_cast<int>(channel(30, 140, 0)), 0xa8 / 2, 6);
  std::filesystem::remove(shot);
}


// The game's pages run their steps in a window: animated buttons are hit by
// their pictures, which takes drawing.
TEST(WidgetGallery, TheKitPagesButtonsHoverPressAndSwitchTheStateWindow) {
  // The kit page also prints the sort window's order first. The last fragments are open-ended
  // because the blinker's look and the mover's position depend on timing.
  ExpectInOrder(RunGallery("--page kit --headless"),
                {"sort window: five-again five three one",
                 "start\n  showA look=normal label=Show A\n  showB look=normal label=Show B\n  state panel: a",
                 "hover a transparent corner of showA\n  showA look=normal",
                 "hover showA\n  showA look=hover", "press showA\n  showA look=down",
                 "drag off showA and back, release (no click)\n  showA look=hover",
                 "click showB\nstate panel: b\n  showB look=hover label=Show B",
                 "click showA\nstate panel: a\n  showA look=hover", "blinker\n  blinker look=",
                 "label=Look here", "mover at "});
}

// 45000 still shows green and 44999 turns red; the time shown drops the leftover milliseconds, so
// 44999 reads 0:44.
TEST(WidgetGallery, TheHudPagesBarTurnsRedFreezesAndShowsTooltips) {
  ExpectInOrder(RunGallery("--page hud --headless"),
                {"set-time 60000\n  hud: time 1:00, fluid green, glow normal, ice idle",
                 "set-time 45000\n  hud: time 0:45, fluid green, glow normal",
                 "set-time 44999\n  hud: time 0:44, fluid red, glow redalert",
                 "set-time 41000\n  hud: time 0:41, fluid red, glow redalert",
                 "freeze\n  hud: time 0:41, fluid red, glow redalert, ice frozen",
                 "thaw\n  hud: time 0:41, fluid red, glow redalert, ice idle",
                 "set-time 50000\n  hud: time 0:50, fluid green, glow allclear",
                 "hover the score\n  hud: time 0:50, fluid green, glow allclear, ice idle, tooltip \"Your score\"",
                 "hover the timer\n  hud: time 0:50, fluid green, glow allclear, ice idle, tooltip \"Time left\"",
                 "move away\n  hud: time 0:50, fluid green, glow allclear, ice idle\n",
                 "move the mouse 60 px right in a frame\n  pointer plays right",
                 "move it 2 px\n  pointer plays wobble"});
}

TEST(WidgetGallery, TheFillPageDrawsItsMetersInTheirWindows) {
  // A headless run checks the meter's tint before the screenshot run.
  EXPECT_NE(RunGallery("--page fill --headless").find("set-fill 44999 of 90000\n  tint red"), std::string::npos);
  const std::filesystem::path shot = std::filesystem::temp_directory_path() / "widget_gallery_fill.png";
  std::filesystem::remove(shot);
  // Enough frames for its pictures to load in the background.
  const std::string output = RunGallery("--page fill --screenshot " + shot.string() + " --frames 120");
  ASSERT_NE(output.find("saved " + shot.string()), std::string::npos) << output;
  const std::string bytes = ReadBytes(shot);
  AddMemoryFile("gallery_fill.png", bytes.data(), bytes.size());
  TDecodedImage image;
  ASSERT_TRUE(LoadPng("gallery_fill.png", image));
  const auto at = [&image](uint32_t x, uint32_t y) { return image.pixels[y * image.width + x] & 0xffffffu; };
  // Taken as the background colour: drawn counts pixels that differ from it in the half-open box
  // from (left, top) to (right, bottom).
  const uint32_t background = at(300, 300);
  const auto drawn = [&](uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    int count = 0;
    for (uint32_t y = top; y < bottom; ++y) {
      for (uint32_t x = left; x < right; ++x) count += at(x, y) != background ? 1 : 0;
    }
    return count;
  };
  // The meter's window is (60, 80) to (104, 136): its glass and fill show
  // there, and nothing at twice its position (where it once drew, clipped away).
  EXPECT_GT(drawn(60, 80, 104, 136), 200);
  // This box is the meter's box with each coordinate doubled, and it must hold no drawn pixel at
  // all.
  EXPECT_EQ(drawn(120, 160, 164, 216), 0);
  std::filesystem::remove(shot);
}

}  // namespace
}  // namespace RE50
