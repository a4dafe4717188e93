/*
 * Tests the Lua-driven particle system through its scripts. Covered are CompileParam's steps and
 * widths, refusals of malformed values, member layout, allocation and capacity limits, spawning,
 * the bundled library's helpers, loading files, systems sharing one Lua state, and the shipped
 * effects. Each case builds a fresh TLuaParticleSystem and runs Lua text in it. Globals are read
 * back through Global, compiled programs through ClassNames, and the log through the fixture's
 * LogHas. The fixture moves the working folder into the test folder, so scripts written or copied
 * there are found through the asset index that ScanAssetFolder rebuilds.
 */
#include <gtest/gtest.h>
#include <lua5.1/lua.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/files/asset_index.h"
#include "core/lua/lua_binding.h"
#include "core/lua/script.h"
#include "core/particles/lua_particle_system.h"
#include "core/particles/particle_library.h"
#include "core/particles/particle_function.h"
#include "core/settings/settings.h"
#include "tests/lua/lua_test_support.h"
#include "tests/particles/fixed_node.h"

namespace RE50 {
namespace {

// Reads a global of the system's own global table.
struct TGlobal {
  bool isNil = true;
  double number = 0;
  std::string text;
};

// Pushes the system's own globals table, not the state's shared one, and reads the named field.
// The field is converted both to a number and to text, so one lookup serves numeric and string
// checks.
TGlobal Global(const TLuaParticleSystem& system, const char* name) {
  lua_State* L = system.GetScript()->GetState();
  TLuaStackTop top(L);
  system.PushGlobals(L);
  TGlobal value;
  // When PushLuaField answers false, the defaults stay: isNil true, number 0 and empty text.
  if (PushLuaField(L, -1, name)) {
    value.isNil = false;
    // lua_tonumber answers 0 for a value that is neither a number nor a numeric string, so a
    // string global reads as number 0.
    value.number = lua_tonumber(L, -1);
    value.text = LuaToString(L, -1).CStr();
  }
  return value;
}

// Lists each step's node class name in program order. Constants and member reads both show as the
// base class name TParticleFunction.
std::vector<std::string> ClassNames(const TParticleProgram& program) {
  std::vector<std::string> names;
  for (const TParticleOp& op : program) names.push_back(op.node->GetClassName());
  return names;
}

// The script files live in "assets/fx/" of the test folder, which is the
// working folder, and are indexed as the engine indexes its assets: under
// names such as "fx/name.lua".
class LuaParticleSystemTest : public ::testing::Test {
 protected:
  // The relative "assets" paths used by ScanAssetFolder and Load resolve against the working
  // folder, so it is moved into the test folder for the test's length.
  void SetUp() override {
    savedFolder = std::filesystem::current_path();
    std::filesystem::current_path(folder.root);
  }
  // Restores the working folder so later tests run from where they started.
  void TearDown() override { std::filesystem::current_path(savedFolder); }

  // Writes the script in binary mode so the text lands byte for byte, then rescans the assets
  // folder so the new file is indexed.
  void WriteScript(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(folder.root / "assets" / "fx");
    std::ofstream(folder.root / "assets" / "fx" / name, std::ios::binary) << text;
    ScanAssetFolder("assets", "");
  }
  // Copies a shipped effect from RE50_ASSETS_DIR, replacing any earlier copy, then rescans so the
  // copy is indexed.
  void CopyEffect(const std::string& name) {
    std::filesystem::create_directories(folder.root / "assets" / "fx");
    std::filesystem::copy_file(std::filesystem::path(RE50_ASSETS_DIR) / "fx" / name,
                               folder.root / "assets" / "fx" / name,
                               std::filesystem::copy_options::overwrite_existing);
    ScanAssetFolder("assets", "");
  }
  // Matches a substring of any one log line.
  bool LogHas(const std::string& part) const {
    for (const std::string& line : folder.LogLines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  TLuaTestFolder folder;
  std::filesystem::path savedFolder;
};

// Steps are appended in postfix order, operands before their operator. A case that compiles
// nothing checks that the stream stays empty.
TEST_F(LuaParticleSystemTest, CompileParamAppendsStepsAndAnswersWidths) {
  struct TCase {
    const char* value;
    bool hasWidth;
    double width;
    std::vector<std::string> steps;
  };
  // A five-element table answers nil and appends no step, while 'text' answers width 0, also with
  // no step. An unknown cmd answers nil but has already appended its operand 1. fGreater(1,
  // pScale) compiles to FLt, with its operands swapped, as the library test's gGreater shows.
  const std::vector<TCase> cases = {
      {"5", true, 1, {"TParticleFunction"}},
      {"{1, 2}", true, 2, {"TParticleFunction"}},
      {"{1, 2, 3, 4, 5}", false, 0, {}},
      {"pColor", true, 4, {"TParticleFunction"}},
      {"Vec2(1, 2) + Vec2(3, 4)", true, 2, {"TParticleFunction", "TParticleFunction", "FAdd"}},
      {"pPosition * 2", true, 2, {"TParticleFunction", "TParticleFunction", "FMul"}},
      {"-pColor", true, 4, {"TParticleFunction", "FUnm"}},
      {"fGreater(1, pScale)", true, 1, {"TParticleFunction", "TParticleFunction", "FLt"}},
      {"pColor[4]", true, 1, {"TParticleFunction", "TParticleFunction", "FIndex"}},
      {"(Vec2(1, 2) + Vec2(3, 4))[2]", true, 1,
       {"TParticleFunction", "TParticleFunction", "FAdd", "TParticleFunction", "FVIndex"}},
      {"{pScale, 2}", true, 1, {"TParticleFunction", "TParticleFunction", "FVec"}},
      {"fFade(pScale, Color(0, 0, 0, 0), 1, Color(1, 1, 1, 1))", true, 4,
       {"TParticleFunction", "TParticleFunction", "TParticleFunction", "TParticleFunction", "FFade"}},
      {"'text'", true, 0, {}},
      {"{cmd = 'nosuchnode', params = {1}}", false, 0, {"TParticleFunction"}},
  };
  // Each case gets its own system, so one case's compile stream never carries into the next.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.value);
    TLuaParticleSystem system;
    system.RunLuaText(TString("gWidth = CompileParam(") + c.value + ")");
    const TGlobal width = Global(system, "gWidth");
    EXPECT_EQ(!width.isNil, c.hasWidth);
    // A nil width reads as number 0, which is why the cases without a width expect 0.
    EXPECT_EQ(width.number, c.width);
    EXPECT_EQ(ClassNames(system.GetCompileStream()), c.steps);
  }
}

// An unknown node's name reaches the log as data: text in it is never run.
TEST_F(LuaParticleSystemTest, AnUnknownNodeNameIsLoggedNotRun) {
  TLuaParticleSystem system;
  // The name closes a quote and adds a statement of its own. Were it pasted into Lua source,
  // gHacked would become 1.
  system.RunLuaText("CompileParam({cmd = \"x');gHacked = 1;--\", params = {}})");
  EXPECT_TRUE(Global(system, "gHacked").isNil);
  EXPECT_TRUE(LogHas("Lua error: Type not found: x');gHacked = 1;--"));
}

// Values no script library makes: each is refused with a log line or a Lua
// error, and the program goes on.
TEST_F(LuaParticleSystemTest, HostileValuesAreRefusedWithoutHarm) {
  struct TCase {
    const char* script;
    const char* logged;
  };
  // A table listing itself as its own operand recurses until Lua's stack overflows. 300 operands
  // are more than the byte that holds a step's operand count. newproxy makes a userdata that no
  // library call builds. A params that is a number is not a table.
  const std::vector<TCase> cases = {
      {"local t = {cmd = 'add'} t.params = {t, t} CompileParam(t)", "stack overflow"},
      {"local p = {} for i = 1, 300 do p[i] = i end CompileParam({cmd = 'fPick', params = p})",
       "Too many operands for fPick: 300"},
      {"gWidth = CompileParam(newproxy())", nullptr},
      {"GetParticleMemberParts(newproxy())", "GetParticleMemberParts: a particle member expected"},
      {"GetParticleMemberParts({})", "GetParticleMemberParts: a particle member expected"},
      {"CompileParam({cmd = 'add', params = 5})", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.script);
    TLuaParticleSystem system;
    system.RunLuaText(c.script);
    // A null logged entry means the case checks only that the system still works afterwards, not a
    // particular log line.
    if (c.logged != nullptr) {
      EXPECT_TRUE(LogHas(c.logged));
    }
    // The same short script runs after every case; three particles prove that the earlier refusal
    // left the system usable.
    system.RunLuaText("SetNumParticles(3) pScale:Init(2) CreateParticles(3)");
    EXPECT_EQ(system.GetParticleCount(), 3);
  }
}

TEST_F(LuaParticleSystemTest, MembersFollowTheRenderersMembers) {
  TLuaParticleSystem system;
  TFixedNode locus;
  // An external member gets a negative base, the first one -1. Pushing it also gives the node the
  // member's name.
  EXPECT_EQ(system.PushParticleMember("dLocus", &locus), -1);
  system.RunLuaText(
      "gExtra = Allocate(3)\n"
      "gText = ''\n"
      "for _, m in ipairs({pPosition, pUp, pScale, pColor, pFrame, gExtra, dLocus}) do\n"
      "  local base, width = GetParticleMemberParts(m)\n"
      "  gText = gText .. base .. ':' .. width .. ' '\n"
      "end\n");
  // Built-in members are packed from float 0: position 2, up 2, scale 1, colour 4, frame 1.
  // Allocate then places gExtra's 3 floats at 10.
  EXPECT_EQ(Global(system, "gText").text, "0:2 2:2 4:1 5:4 9:1 10:3 -1:2 ");
  // 2 + 2 + 1 + 4 + 1 + 3 = 13 floats per record. The external dLocus takes no room.
  EXPECT_EQ(system.GetFloatsPerParticle(), 13);
  EXPECT_EQ(locus.GetName(), "dLocus");

  // The external member reaches new particles through the init stream.
  system.RunLuaText("SetNumParticles(2)\npPosition:Init(dLocus + Vec2(1, 1))\nCreateParticles(1)");
  ASSERT_EQ(system.GetParticleCount(), 1);
  // The position is dLocus's (3, 4) plus (1, 1), so (4, 5).
  const float* record = system.GetCollection().LiveList().Records().front();
  EXPECT_EQ(record[0], 4.0f);
  EXPECT_EQ(record[1], 5.0f);
  EXPECT_EQ(record[3], -1.0f);  // the renderer's default up
  EXPECT_EQ(record[5], 1.0f);   // and colour
}

TEST_F(LuaParticleSystemTest, AllocateIsBoundedAndRemakesTheRecords) {
  TLuaParticleSystem system;
  // Members added after the records were made widen every record.
  system.RunLuaText("SetNumParticles(4)\ngExtra = Allocate(4)\ngExtra:Init(Color(1, 2, 3, 4))\nCreateParticles(9)");
  // CreateParticles(9) stops at the four records SetNumParticles made room for.
  ASSERT_EQ(system.GetParticleCount(), 4);
  // The ten built-in floats plus gExtra's four make 14.
  EXPECT_EQ(system.GetCollection().FloatsPerParticle(), 14);
  for (const float* record : system.GetCollection().LiveList().Records()) {
    // gExtra starts at float 10, so floats 10 to 13 hold its initial colour.
    EXPECT_EQ(std::vector<float>(record + 10, record + 14), (std::vector<float>{1, 2, 3, 4}));
  }
  // A record holds at most 255 floats, and a member is never wider.
  system.RunLuaText("for i = 1, 100 do Allocate(4) end");
  // A hundred Allocate(4) calls would ask for 400 more floats. The calls that would pass 255 are
  // refused and logged.
  EXPECT_LE(system.GetFloatsPerParticle(), 255);
  EXPECT_TRUE(LogHas("Allocate: a particle record holds at most 255 floats"));
  system.RunLuaText("Allocate(300)");
  // A single member wider than 255 floats is refused on its own.
  EXPECT_TRUE(LogHas("Allocate: a member of 300 floats"));
  // Counts are bounded too.
  system.RunLuaText("SetNumParticles(1e9)");
  // A huge count is clamped to kMaxParticles, and a negative one to 0.
  EXPECT_EQ(system.GetCollection().Capacity(), TParticleCollection::kMaxParticles);
  system.RunLuaText("SetNumParticles(-5)");
  EXPECT_EQ(system.GetCollection().Capacity(), 0);
}

TEST_F(LuaParticleSystemTest, SpawningStopsAtTheCapacityAndCarriesFractions) {
  struct TCase {
    const char* script;
    int32_t count;
  };
  // Without SetNumParticles there is no room, so nothing spawns. Two halves add up to one
  // particle, while 2.5 at once gives 3. NaN adds nothing. A negative request is carried over as a
  // debt, so -3 then 4 gives 1. 1e30 stops at the capacity of 10.
  const std::vector<TCase> cases = {
      {"CreateParticles(10)", 0},
      {"SetNumParticles(4) CreateParticles(10)", 4},
      {"SetNumParticles(10) CreateParticles(0.5) CreateParticles(0.5)", 1},
      {"SetNumParticles(10) CreateParticles(2.5)", 3},
      {"SetNumParticles(10) CreateParticles(0/0) CreateParticles(2)", 2},
      {"SetNumParticles(10) CreateParticles(-3) CreateParticles(4)", 1},
      {"SetNumParticles(10) CreateParticles(1e30)", 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.script);
    TLuaParticleSystem system;
    system.RunLuaText(c.script);
    EXPECT_EQ(system.GetParticleCount(), c.count);
    // No script here sets "nothing", so Global must answer nil for it.
    EXPECT_TRUE(Global(system, "nothing").isNil);
  }
}

TEST_F(LuaParticleSystemTest, TheLibrarysHelpersKeepTime) {
  TLuaParticleSystem system;
  // NewTimeout(1) is called four times with 0.5. The rate generator turns 10 and 150 into 1 and
  // then 2, because the fraction left by the first call is carried into the second. An idle
  // generator gives 0 until it gets a rate. Lua 5.1 turns the result of a __lt metamethod into a
  // boolean, hence gCompare.
  system.RunLuaText(
      "local timeout = NewTimeout(1)\n"
      "gTimeout = ''\n"
      "for i = 1, 4 do gTimeout = gTimeout .. tostring(timeout(0.5)) .. ' ' end\n"
      "local rate = NewParticleGenerator()\n"
      "gRate = rate(10, 150) .. ' ' .. rate(10, 150)\n"
      "local idle = NewParticleGenerator()\n"
      "gIdle = idle(0, 100) .. ' ' .. idle(0, 100) .. ' ' .. idle(10, 150)\n"
      "gSame = tostring(ParticlesPerSecond == idle)\n"
      "gUnm = #(-Vec2(1, 2)).params\n"
      "gCompare = type(Value(1) < Value(2))\n"
      "gGreater = fGreater(1, 2).params[1]\n");
  // With four calls of 0.5, only the fourth answers true.
  EXPECT_EQ(Global(system, "gTimeout").text, "false false false true ");
  EXPECT_EQ(Global(system, "gRate").text, "1 2");
  EXPECT_EQ(Global(system, "gIdle").text, "0 0 1");
  EXPECT_EQ(Global(system, "gSame").text, "true");
  // Unary minus builds a node with a single operand.
  EXPECT_EQ(Global(system, "gUnm").number, 1);
  EXPECT_EQ(Global(system, "gCompare").text, "boolean");
  // fGreater(1, 2) stores 2 as its first operand, that is, as lt(2, 1).
  EXPECT_EQ(Global(system, "gGreater").number, 2);
  // Spawn calls the script's Create, after the particles are made.
  system.RunLuaText("SetNumParticles(5) Spawn(3)");
  // Spawn made its three particles before it tried to call the missing Create.
  EXPECT_EQ(system.GetParticleCount(), 3);
  EXPECT_TRUE(LogHas("attempt to call global 'Create'"));
}

// The library runs from its compiled form in every system; an error inside
// it still names the library and the line, as the text would.
TEST_F(LuaParticleSystemTest, AnErrorInTheLibraryNamesItsLine) {
  // The library's source text is searched to find which line should appear in the error.
  const std::string library(ParticleLibrarySource(), ParticleLibrarySize());
  const size_t at = library.find("if remaining < 0 then");
  ASSERT_NE(at, std::string::npos);
  // One plus the number of newlines before the match gives the match's 1-based line.
  const auto line = 1 + std::count(library.begin(), library.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  // Two systems in a row, so the line is also right for a system created after the first.
  for (int i = 0; i < 2; ++i) {
    TLuaParticleSystem system;
    // The string 'soon' reaches the library's numeric comparison, which raises "attempt to
    // compare".
    system.RunLuaText("NewTimeout('soon')(1)");
    // Lua names a chunk loaded from a string as [string "name"], so the message ends in
    // particles.lua"] followed by the line.
    EXPECT_TRUE(LogHas("particles.lua\"]:" + std::to_string(line) + ": attempt to compare")) << i;
  }
}

TEST_F(LuaParticleSystemTest, UnaryMinusNegatesOnce) {
  TLuaParticleSystem system;
  system.RunLuaText("SetNumParticles(1)\npPosition:Init(-Vec2(1, 2))\nCreateParticles(1)");
  ASSERT_EQ(system.GetParticleCount(), 1);
  const float* record = system.GetCollection().LiveList().Records().front();
  // Negated exactly once, (1, 2) becomes (-1, -2). A second negation would bring back (1, 2).
  EXPECT_EQ(record[0], -1.0f);
  EXPECT_EQ(record[1], -2.0f);
}

TEST_F(LuaParticleSystemTest, LoadRunsFilesOnlyAndUpdateGetsANumber) {
  WriteScript("probe.lua",
              "SetNumParticles(8)\n"
              "pScale:Init(2)\n"
              "pScale:Anim(pScale + fTimeScale(1))\n"
              "Anim(fExpire(fLess(2.5, pScale)))\n"
              "function Update(dt)\n"
              "  gType = type(dt)\n"
              "  gDt = dt\n"
              "  CreateParticles(1)\n"
              "end\n");
  TLuaParticleSystem system;
  // A name is a file name: Lua text given as one is never run.
  EXPECT_FALSE(system.Load("gRan = 1"));
  EXPECT_TRUE(Global(system, "gRan").isNil);
  EXPECT_FALSE(system.Load("fx/missing.lua"));
  EXPECT_TRUE(LogHas("particle script fx/missing.lua not found"));

  ASSERT_TRUE(system.Load("fx/probe.lua"));
  // Update takes milliseconds, and the script's Update receives seconds as a number: 250 becomes
  // 0.25.
  system.Update(250);
  EXPECT_EQ(Global(system, "gType").text, "number");
  EXPECT_NEAR(Global(system, "gDt").number, 0.25, 1e-6);
  // The script's Update made one particle.
  EXPECT_EQ(system.GetParticleCount(), 1);
  EXPECT_FALSE(system.IsDone());
  system.Update(250);  // the first particle's scale reaches 2.5
  system.Update(250);  // and passes it: it goes
  // Three updates made three particles and the first one expired, leaving two.
  EXPECT_EQ(system.GetParticleCount(), 2);
  system.RunLuaText("Done()");
  EXPECT_TRUE(system.IsDone());
  // Loading again clears the done flag that Done() set.
  ASSERT_TRUE(system.Load("fx/probe.lua"));
  EXPECT_FALSE(system.IsDone());
}

TEST_F(LuaParticleSystemTest, SystemsSharingOneStateKeepTheirOwnGlobals) {
  // The setting makes the systems created below share one script and Lua state, which the next
  // assertion checks.
  SetConfig("lpsonescript", "1");
  WriteScript("counter.lua",
              "SetNumParticles(100)\n"
              "gName = gName or 'unnamed'\n"
              "function Update(dt) CreateParticles(gRate) end\n");
  auto first = std::make_unique<TLuaParticleSystem>();
  TLuaParticleSystem second;
  ASSERT_EQ(first->GetScript(), second.GetScript());
  // These globals are set before Load. The script's "gName or 'unnamed'" keeps them, so each
  // system keeps its own name.
  first->RunLuaText("gRate = 1 gName = 'first'");
  second.RunLuaText("gRate = 5 gName = 'second'");
  ASSERT_TRUE(first->Load("fx/counter.lua"));
  ASSERT_TRUE(second.Load("fx/counter.lua"));
  first->Update(10);
  second.Update(10);
  // gRate is read from each system's own globals: 1 and 5 particles.
  EXPECT_EQ(first->GetParticleCount(), 1);
  EXPECT_EQ(second.GetParticleCount(), 5);
  EXPECT_EQ(Global(*first, "gName").text, "first");
  EXPECT_EQ(Global(second, "gName").text, "second");
  // The shared state's own globals stay clean.
  lua_State* L = second.GetScript()->GetState();
  // The shared state's true global table never received gName.
  GetLuaGlobal(L, "gName");
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 1);

  // A host function one system's script kept outlives that system safely.
  first->RunLuaText("rawset(getmetatable(_G).__index, 'gKept', CreateParticles)");
  // The rawset puts CreateParticles into the table both systems' globals fall back to, so second
  // can call it too. It stays bound to first, which is then destroyed.
  first.reset();
  second.RunLuaText("gKept(3)");
  // The call through the dead system is refused and logged, and second's count stays 5.
  EXPECT_EQ(second.GetParticleCount(), 5);
  EXPECT_TRUE(LogHas("the particle system of this function is gone"));
  second.Update(10);
  // second's own CreateParticles(gRate) still works: 5 more make 10.
  EXPECT_EQ(second.GetParticleCount(), 10);
}

// The fountain effect stepped at a fixed rate with a fixed seed: the same
// particle count every second, on every run.
TEST_F(LuaParticleSystemTest, TheFountainIsReproducible) {
  CopyEffect("fountain.lua");
  auto run = [&]() {
    TLuaParticleSystem system;
    // The seed is set right before Load, so both runs draw the same random numbers from the start.
    TParticleRandom::Seed(5489);
    EXPECT_TRUE(system.Load("fx/fountain.lua"));
    std::vector<int32_t> counts;
    for (int second = 0; second < 6; ++second) {
      // A hundred updates of 10 ms make one second of simulation.
      for (int step = 0; step < 100; ++step) system.Update(10);
      counts.push_back(system.GetParticleCount());
    }
    return counts;
  };
  const std::vector<int32_t> counts = run();
  // A second run with the same seed must give the same six counts.
  EXPECT_EQ(run(), counts);
  // Nothing lands or ages out within the first second.
  EXPECT_GE(counts[0], 395);
  // The counts give a window around 400 rather than an exact number.
  EXPECT_LE(counts[0], 405);
  for (size_t i = 1; i < counts.size(); ++i) {
    EXPECT_GT(counts[i], 400) << i;
    EXPECT_LE(counts[i], 1200) << i;
  }
}

TEST_F(LuaParticleSystemTest, TheSparksBurstFadeAndEnd) {
  CopyEffect("sparks.lua");
  TLuaParticleSystem system;
  ASSERT_TRUE(system.Load("fx/sparks.lua"));
  system.Update(12);
  // The whole burst of 150 is made in the first 12 ms update.
  EXPECT_EQ(system.GetParticleCount(), 150);
  int steps = 1;
  // The 1000-step cap stops the loop even if the effect never finishes. The check that follows
  // wants fewer than 120 steps.
  while (!system.IsDone() && steps < 1000) {
    system.Update(12);
    ++steps;
  }
  EXPECT_TRUE(system.IsDone());
  EXPECT_EQ(system.GetParticleCount(), 0);
  EXPECT_LT(steps, 120);
  // "rror" matches both "Error" and "error" in the log.
  EXPECT_FALSE(LogHas("rror"));
}

}  // namespace
}  // namespace RE50
