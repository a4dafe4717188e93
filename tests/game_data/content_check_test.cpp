// game_datacheck --content over a copy of the staged assets whose data is
// replaced by small files that hold one authoring trap or broken reference
// each, beside entries that are right.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/board/boardsim_runner.h"
#include "tests/game_data/game_data_fixture.h"

namespace RE50 {
namespace {

using ContentCheckTest = GameDataTest;

constexpr const char* kTokens = R"(<tokens>
  <token name="chemical" type="component" component="chemical" points="10" sprite="tokens/test/anim"/>
  <token name="monster" type="component" component="monster" points="10" sprite="tokens/test/anim"/>
  <token name="mechanical" type="component" component="mechanical" points="10" sprite="tokens/test/nomain"/>
  <token name="coins" type="component" component="coins" points="10" sprite="tokens/test/still"/>
  <token name="hammercharge" type="charge" chargetype="hammer" chargepoints="25" sprite="tokens/test/anim"
         poof="fx/nothing.lua"/>
  <token name="clockcharge" type="charge" chargetype="clock" chargepoints="25" sprite="tokens/test/gone"/>
</tokens>)";

constexpr const char* kUpgrades = R"(<upgrades>
  <upgrade id="hammer" name="#Hammer" description="#d" use="#u" invbaricon="tokens/test/still"/>
  <upgrade id="clock" name="#Clock" description="#d" use="#u" invbaricon="tokens/test/still" var1="15"
           nonrelax="1"/>
</upgrades>)";

// Every level: a 3 x 3 grid of coloured cells; what differs is how its
// upgrade slots are charged.
std::string Level(const std::string& name, const std::string& inside) {
  return "<level name=\"" + name + "\" gridw=\"3\" gridh=\"3\" blocksize=\"50\" time=\"60\" mask=\"3\">" + inside +
         "</level>";
}
const std::string kThreeKinds =
    "<token name=\"chemical\" odds=\"30\"/><token name=\"monster\" odds=\"30\"/>"
    "<token name=\"mechanical\" odds=\"30\"/>";

const std::string kLevels =
    "<levels>" +
    // right: the charge token is always dealt from the token list
    Level("sure",
          "<upgrades active=\"0\"><upgrade name=\"hammer\" token=\"hammercharge\" odds=\"3\"/></upgrades>"
          "<tokens>" +
              kThreeKinds + "<token name=\"hammercharge\" odds=\"5\"/></tokens>") +
    // right: one candidate, drawn once
    Level("single",
          "<upgrades active=\"1\"><upgrade name=\"hammer\" token=\"hammercharge\" odds=\"3\"/></upgrades>"
          "<tokens>" +
              kThreeKinds + "</tokens>") +
    // one draw among two: a play may leave the hammer out, which is
    // chance, not a fault; the clock's entry has odds 0 and never deals
    Level("leftout",
          "<upgrades active=\"1\"><upgrade name=\"hammer\" token=\"hammercharge\" odds=\"3\"/>"
          "<upgrade name=\"clock\" token=\"clockcharge\" odds=\"0\"/></upgrades>"
          "<tokens>" +
              kThreeKinds + "</tokens>") +
    // no draw at all
    Level("inactive",
          "<upgrades active=\"0\"><upgrade name=\"hammer\" token=\"hammercharge\" odds=\"3\"/></upgrades>"
          "<tokens>" +
              kThreeKinds + "</tokens>") +
    // the clock's entry deals a hammer charge: no clock charge anywhere
    Level("absent",
          "<upgrades active=\"1\"><upgrade name=\"clock\" token=\"hammercharge\" odds=\"3\"/></upgrades>"
          "<tokens>" +
              kThreeKinds + "</tokens>") +
    "</levels>";

constexpr const char* kPlans = R"(<plans>
  <plan id="p1" default="1" description="#Plan" comicpic="comics/intro" lives="3">
    <levels><level>sure</level></levels>
    <parts><part id="x" name="#X"><costs><cost type="chemical" value="10"/></costs>
      <planart disabled="tokens/test/still" disabledhover="tokens/test/still" enabled="tokens/test/still"
               enabledhover="tokens/test/still" enabledclick="tokens/test/still" complete="tokens/test/gone"/>
    </part></parts>
    <unlocks><unlock>p2</unlock><unlock>p9</unlock></unlocks>
  </plan>
  <plan id="p2" description="#Plan" comicpic="comics/p2.jpg" lives="3"><levels><level>single</level></levels></plan>
  <plan id="p3" description="#Plan" comicpic="comics/p3.jpg" lives="3"><levels><level>leftout</level></levels></plan>
</plans>)";

constexpr const char* kSounds = R"(<sounds>
  <sound id="LOOP-A" alias="LOOP-B"/>
  <sound id="LOOP-B" alias="LOOP-A"/>
  <sound id="DANGLING" alias="NOWHERE"/>
  <sound id="SWAPTOKENS"><file file="sounds/none.ogg"/></sound>
  <sound id="MATCH"><file file="sounds/here.ogg"/></sound>
  <sound id="CHARGE" alias="MATCH"/>
</sounds>)";

constexpr const char* kMusic = R"(<music>
  <key id="TITLE" alias="INTRO"/>
  <key id="INTRO" alias="TITLE"/>
  <key id="MAPMENU"><file file="sounds/here.ogg"/></key>
</music>)";

constexpr const char* kPopups = R"(<popups>
  <popup id="gamescreen" msg="NO_SUCH_LABEL" next="missing-next"/>
  <popup id="firsthint" msg="#A tip in plain words"/>
         v="top" arrow="up" arrowx="400" arrowy="250"/>
  <popup id="tokentip-mechanical" msg="#Machine parts"/>
  <popup id="tokentip-cions" msg="#Misspelt"/>
  <popup id="firstchargefull-nothing" msg="#No such upgrade"/>
</popups>)";

constexpr const char* kScript = R"(-- a screen the check reads
MakeDialog{ Window{ name = "w",
  MenuButton{ name = "a", label = "NO_SUCH_BUTTON_LABEL" },
  TextEdit{ name = "b", label = "Free text" },
  MenuText{ name = "c", label = "#literal" } } }
PlaySound("NO-SUCH-SOUND")
ShowTip("no-such-tip")
)";

// A two-frame sheet NAME.png with one timeline TIMELINE.
constexpr const char* kAnimation = R"(<anim name="NAME">
  <img name="NAME.png" w="64" h="32"/>
  <framelist><frame x="0" y="0" w="32" h="32" regx="0" regy="0"/><frame x="32" y="0" w="32" h="32" regx="0" regy="0"/></framelist>
  <timeline name="TIMELINE" frametime="100" totaltime="200"><keyframe frame="1"/><keyframe frame="2"/></timeline>
</anim>)";

std::string Animation(const std::string& name, const std::string& timeline) {
  std::string text = kAnimation;
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"NAME", name}, {"TIMELINE", timeline}}) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

TEST_F(ContentCheckTest, EachTrapAndBrokenReferenceIsNamedAndRightEntriesAreNot) {
  const std::filesystem::path assets = Path("case/assets");
  std::filesystem::create_directories(assets.parent_path());
  std::filesystem::copy(RE50_STAGED_ASSETS, assets, std::filesystem::copy_options::recursive);
  const std::vector<std::pair<const char*, std::string>> files = {
      {"data/tokens.xml", kTokens},
      {"data/upgradedata.xml", kUpgrades},
      {"data/leveldata.xml", kLevels},
      {"data/plandata.xml", kPlans},
      {"data/sounddata.xml", kSounds},
      {"data/musicdata.xml", kMusic},
      {"data/popupdata.xml", kPopups},
      {"scripts/zzcheck.lua", kScript},
      {"tokens/test/anim.xml", Animation("anim", "main")},
      {"tokens/test/anim.png", "png"},
      {"tokens/test/nomain.xml", Animation("nomain", "idle")},
      {"tokens/test/nomain.png", "png"},
      {"tokens/test/still.png", "png"},
      {"sounds/here.ogg", "ogg"},
      {"comics/p3.jpg", "jpg"},
  };
  for (const auto& [name, text] : files) {
    std::filesystem::create_directories((assets / name).parent_path());
    WriteFile("case/assets/" + std::string(name), text);
  }

  const TBoardSimRun run = RunCommand(std::string("'") + RE50_DATACHECK + "' --content '" + assets.string() + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  const auto failed = [&](const std::string& fault) {
    return run.output.find("FAILED: " + fault) != std::string::npos;
  };
  for (const char* fault : {
           // the charge trap, each way
           "level 'leftout': the slot of upgrade 'clock' may never charge: its charge token is drawn with odds 0",
           "level 'inactive': the slot of upgrade 'hammer' may never charge: \"active\" is 0",
           "level 'inactive' (relaxed): the slot of upgrade 'hammer' may never charge",
           "level 'absent': the slot of upgrade 'clock' may never charge: the level deals no charge token",
           // alias cycles and dead aliases
           "sound id 'LOOP-A': its aliases go round in a cycle",
           "sound id 'DANGLING' is an alias of 'NOWHERE', which has no files",
           "music id 'TITLE': its aliases go round in a cycle",
           "sound id 'SWAPTOKENS' names the file 'sounds/none.ogg', which is missing",
           // ids the game and the scripts play
           "sound id 'SHUFFLE', which the game plays, is not in data/sounddata.xml",
           "music id 'GAME_WIN', which the game plays, is not in data/musicdata.xml",
           "sound id 'NO-SUCH-SOUND', which a script plays, is not in data/sounddata.xml",
           // tips, with the families expanded over the data
           "tip 'firstshuffle' has no popup",
           "tip 'no-such-tip' has no popup",
           // a per-thing tip may stay silent, but not be misspelt
           "popup 'tokentip-cions' in data/popupdata.xml is a tip the game never asks for",
           "popup 'firstchargefull-nothing' in data/popupdata.xml is a tip the game never asks for",
           "popup 'gamescreen' links to 'missing-next', which is no popup",
           // labels
           "popup 'gamescreen': the label 'NO_SUCH_LABEL' is not in strings.xml",
           "script scripts/zzcheck.lua: the label 'NO_SUCH_BUTTON_LABEL' is not in strings.xml",
           // a plan's description is always a label: "#" makes no literal there
           "plan 'p1': its description's label is not in strings.xml",
           // files and animations
           "token 'mechanical': 'tokens/test/nomain.xml' has no animation \"main\", which the game plays",
           "token 'coins': 'tokens/test/still' is a still picture; the game plays the animation \"main\" on it",
           "token 'clockcharge': the picture 'tokens/test/gone' is missing",
           "token 'hammercharge': its poof script 'fx/nothing.lua' is missing",
           "plan 'p1', part 'x': the picture 'tokens/test/gone' is missing",
           // plans: the comic's ".jpg", a missing still, an unknown unlock
           "plan 'p1': its comic picture 'comics/intro' does not end in \".jpg\"",
           "plan 'p2': its comic picture 'comics/p2.jpg' is missing",
           "plan 'p1' unlocks 'p9', which is no plan",
           // a line that lost its start: its settings are never read
           "data/popupdata.xml, line 4: text where an element belongs: 'v=\"top\" arrow=\"up\" arrowx=\"400\" "
           "arrowy=\"250\"/>'",
       }) {
    EXPECT_TRUE(failed(fault)) << fault << "\n" << run.output;
  }
  for (const char* right : {
           "level 'sure'",
           "level 'single'",
           // a draw may leave the hammer out in one play, not in every play
           "level 'leftout': the slot of upgrade 'hammer'",
           "sound id 'MATCH'",
           "sound id 'CHARGE'",
           "music id 'MAPMENU'",
           "tip 'gamescreen' has",
           "tip 'firsthint' has",
           "popup 'firsthint'",
           "popup 'tokentip-mechanical'",
           // the content chooses which per-thing tips to show
           "tip 'tokentip-mechanical'",
           "tip 'upgradetip-clock'",
           "tip 'firstchargefull-hammer'",
           "tip 'firstchargefull'",
           "tip 'firstmatch-coins'",
           "tip 'firstmatch-component-monster'",
           "'Free text'",
           "'#literal'",
           "token 'chemical'",
           "token 'monster'",
           "plan 'p3': its comic",
           "unlocks 'p2'",
           // a level's name is the text of its element
           "data/plandata.xml, line",
       }) {
    EXPECT_FALSE(failed(right)) << right << "\n" << run.output;
  }
}

TEST_F(ContentCheckTest, AWrongCommandLineAnswersTwo) {
  for (const std::string& arguments :
       std::vector<std::string>{"--content", "--contents " + Path("x"), "--content a b"}) {
    EXPECT_EQ(RunCommand(std::string("'") + RE50_DATACHECK + "' " + arguments + " 2>/dev/null").status, 2) << arguments;
  }
}

}  // namespace
}  // namespace RE50
