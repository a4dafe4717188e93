// Every screen and dialog script of the staged assets opened once, headless,
// with the game's own window types, strings and pictures: nothing it shows
// may be missing ("#####", a picture, a sound, a font), every window type
// it names must exist, its Lua must run, and a button's label must have a
// font (without one the label is drawn in a transparent colour).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ui/image.h"
#include "core/ui/modal_window.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "game/ui/anim_button.h"
#include "tests/front_door/front_door_fixture.h"

namespace RE50 {
namespace {

// Log lines that mean the screen lacks something or failed.
// Compared without regard to letter case ("Lua Error" and "Lua error").
constexpr const char* kFaultLines[] = {"lua error",
                                       "#####",
                                       "not registered",
                                       "no window type",
                                       "Failed to find assetName",
                                       "asset not found",
                                       "No valid sound file found",
                                       "Font not found",
                                       "font missing",
                                       "Frame name not found",
                                       "Failed to run script",
                                       "could not be read"};

// The screens: scripts that build a dialog. Libraries they read and the
// start-up script are opened through them.
std::vector<std::string> ScreenScripts() {
  std::vector<std::string> scripts;
  const std::filesystem::path folder = std::filesystem::path(RE50_STAGED_ASSETS) / "scripts";
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file() || it->path().extension() != ".lua") continue;
    std::ifstream file(it->path());
    std::ostringstream text;
    text << file.rdbuf();
    if (text.str().find("MakeDialog") == std::string::npos) continue;
    scripts.push_back("scripts/" + std::filesystem::relative(it->path(), folder).generic_string());
  }
  std::sort(scripts.begin(), scripts.end());
  return scripts;
}

void CollectFaults(TWindow* window, std::vector<std::string>& faults) {
  if (window == nullptr) return;
  const std::string name = window->GetName().CStr();
  if (auto* button = WindowCast<TAnimButton>(window)) {
    if (button->GetLabelText().NotEmpty() && button->GetFontName().IsEmpty()) {
      faults.push_back("button '" + name + "' has the label '" + button->GetLabelText().CStr() +
                       "' but no font: it shows nothing");
    }
  }
  // A picture that is not there is passed over without a word.
  if (auto* image = WindowCast<TImage>(window)) {
    if (image->GetImageName().NotEmpty() && !image->GetTexture()) {
      faults.push_back("picture window '" + name + "' shows nothing: '" + image->GetImageName().CStr() +
                       "' is missing");
    }
  }
  if (auto* text = WindowCast<TText>(window)) {
    if (std::string(text->GetText().CStr()).find("#####") != std::string::npos) {
      faults.push_back("text '" + name + "' shows \"#####\"");
    }
  }
  for (TWindow* child : WindowsIn(window->GetChildren())) CollectFaults(child, faults);
}

// The game as its init makes it (session, tables, window types, Lua
// functions, the title menu from "scripts/mainloop.lua"); each screen opens
// over the title.
class ScreenOpeningTest : public FrontDoorTest {
 protected:
  void SetUp() override {
    FrontDoorTest::SetUp();
    OpenTitle();
  }
  // Opens the script as the game does and answers what is wrong with it:
  // from its windows and from the log lines it caused.
  std::vector<std::string> OpenScreen(const std::string& script) {
    std::vector<std::string> faults;
    const size_t logBefore = Log().size();
    Run("DoModal('" + script + "')");
    Frames(30);
    TModalWindow* top = Manager().GetTopModal();
    if (top == nullptr) faults.push_back("it opened no window");
    CollectFaults(top, faults);
    const std::vector<std::string> log = Log();
    for (size_t i = logBefore; i < log.size(); ++i) {
      std::string lower = log[i];
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      for (std::string fault : kFaultLines) {
        std::transform(fault.begin(), fault.end(), fault.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find(fault) != std::string::npos) {
          faults.push_back("log: " + log[i]);
          break;
        }
      }
    }
    return faults;
  }
};

class ScreenScriptsTest : public ScreenOpeningTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ScreenScriptsTest, OpensWithoutAMissingPieceOrAnError) {
  for (const std::string& fault : OpenScreen(GetParam())) ADD_FAILURE() << GetParam() << ": " << fault;
}

// A screen with one of each fault beside the staged ones.
class BrokenScreenTest : public ScreenOpeningTest {
 protected:
  void BeforeEngine() override {
    ScreenOpeningTest::BeforeEngine();
    WriteFile(AssetsFolder() / "scripts" / "zzbroken.lua", R"(
MakeDialog{
  Window{ name = "broken", x = 0, y = 0, w = 800, h = 600,
    AnimButton{ name = "nofont", x = 10, y = 10, w = 100, h = 40, label = "#Go" },
    AnimButton{ name = "withfont", x = 10, y = 60, w = 100, h = 40, label = "#Go",
      font = { "__DEFAULT", 20, { 1, 1, 1, 1 } } },
    Text{ name = "nolabel", x = 10, y = 110, w = 300, h = 40, label = "NO_SUCH_LABEL_ANYWHERE",
      font = { "__DEFAULT", 20, { 1, 1, 1, 1 } } },
    Bitmap{ name = "nopicture", x = 0, y = 160, image = "images/nothing/here.png" },
    function() DoWindow({ typename = "NoSuchWindowType", name = "strange" }) end,
    function() error("broken on purpose") end,
  },
}
)");
  }
};

TEST_F(BrokenScreenTest, EachFaultIsReported) {
  const std::vector<std::string> faults = OpenScreen("scripts/zzbroken.lua");
  std::string all;
  for (const std::string& fault : faults) all += fault + "\n";
  for (const char* expected :
       {"button 'nofont' has the label 'Go' but no font", "Missing string for label 'NO_SUCH_LABEL_ANYWHERE'",
        "picture window 'nopicture' shows nothing: 'images/nothing/here.png' is missing", "NoSuchWindowType",
        "broken on purpose"}) {
    EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
  }
  EXPECT_EQ(all.find("'withfont'"), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(Staged, ScreenScriptsTest, ::testing::ValuesIn(ScreenScripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param.substr(8, info.param.size() - 12)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace RE50
