/*
 * Tests the particle program interpreter directly, with no Lua. Programs are postfix lists of
 * steps built with K for constants, M for member reads and N for named node types. TParticleRun
 * runs them over a fake 11-float record followed by guard floats. Eval appends an assignment of
 * the program's value to the 4-float "out" member and reads it back, with kUnset marking floats
 * nothing wrote. GuardsUntouched then confirms that nothing was written past the record. Each
 * fixture object holds one record, widths table and externals list shared by the runs of its test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/particles/particle_function.h"
#include "core/particles/particle_nodes.h"
#include "tests/lua/lua_test_support.h"
#include "tests/particles/fixed_node.h"

namespace RE50 {
namespace {

// A marker that none of the expected results equals, so a float still holding it was never
// written.
constexpr float kUnset = -12345.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Program steps written as a table: constants, member reads and named nodes.
TParticleOp Step(std::shared_ptr<TParticleFunction> node, int operands) {
  TParticleOp op;
  op.node = std::move(node);
  // The operand count is cast to a byte, so a count above 255 would wrap.
  op.operands = static_cast<uint8_t>(operands);
  return op;
}
TParticleOp K(std::vector<float> values) {
  // The constant's width is the number of floats given.
  return Step(MakeParticleConstant(values.data(), static_cast<int32_t>(values.size())), 0);
}
// A negative base names an external node, -1 being the first in externals.
TParticleOp M(int32_t base, int32_t width) { return Step(MakeParticleMemberRead(TParticleMember::Make(base, width)), 0); }
TParticleOp N(const char* name, int operands) {
  // An unknown name fails the test and leaves a step with a null node.
  TParticleCreator create = FindParticleNodeType(name);
  EXPECT_NE(create, nullptr) << name;
  return Step(create != nullptr ? create() : nullptr, operands);
}

// A fake record: members "out" (4 floats at 0), a (2 at 4), b (1 at 6),
// colour (4 at 7), so 11 floats, followed by guard floats that no program
// may touch.
class ParticleNodesTest : public ::testing::Test {
 protected:
  // 4 + 2 + 1 + 4 = 11 floats for the four members.
  static constexpr int32_t kRecordFloats = 11;

  // Four guard floats follow the record.
  ParticleNodesTest() { record.assign(kRecordFloats + 4, kUnset); }

  // Runs the program; answers the alive flag.
  bool Run(const TParticleProgram& program, uint32_t elapsed = 0) {
    // The run sees the member widths, the external nodes and the elapsed milliseconds. Elapsed 0
    // is how these cases stand for the init stream.
    TParticleRun run(widths, &externals, elapsed);
    return run.Run(program, record.data());
  }
  // Runs the steps followed by an assignment of their value to "out" and
  // answers out's four floats (kUnset where nothing was written).
  std::vector<float> Eval(TParticleProgram program, uint32_t elapsed = 0) {
    // The whole record, guards included, is reset so each Eval starts from unset floats.
    std::fill(record.begin(), record.end(), kUnset);
    // assign takes value, base and width in that order, so base 0 and width 4 target "out".
    program.push_back(K({0}));
    program.push_back(K({4}));
    program.push_back(N("assign", 3));
    // The alive flag is kept for the expiry test.
    alive = Run(program, elapsed);
    return {record[0], record[1], record[2], record[3]};
  }
  bool GuardsUntouched() const {
    for (size_t i = kRecordFloats; i < record.size(); ++i) {
      if (record[i] != kUnset) return false;
    }
    return true;
  }

  TLuaTestFolder folder;  // the log
  // Widths of the four members, in record order.
  std::vector<uint8_t> widths = {4, 2, 1, 4};
  std::vector<TParticleFunction*> externals;
  std::vector<float> record;
  bool alive = true;
};

const float U = kUnset;

TEST_F(ParticleNodesTest, NodesComputeTheirValuesOrRefuseTheirOperands) {
  struct TCase {
    const char* what;
    TParticleProgram program;
    std::vector<float> out;
    uint32_t elapsed = 0;
  };
  // All-U means the node refused its operands and pushed nothing, so the assignment wrote nothing.
  // mul takes the scalar second only. vindex counts from 1. fFade reads (t, v0, d1, v1, d2, v2,
  // ...), moving from each value to the next over its duration: at t = 1.5, the middle of the
  // second segment from (10, 20) to (20, 0) gives (15, 10). It clamps before the start and past
  // the end. fSelect clamps its index, and NaN picks the first alternative. fTimeScale multiplies
  // by the elapsed seconds: (2, 4) times 0.5 gives (1, 2).
  const std::vector<TCase> cases = {
      {"lt of equal operands", {K({2}), K({2}), N("lt", 2)}, {0, U, U, U}},
      {"le of equal operands", {K({2}), K({2}), N("le", 2)}, {1, U, U, U}},
      {"lt with NaN", {K({kNaN}), K({2}), N("lt", 2)}, {0, U, U, U}},
      {"le with NaN", {K({2}), K({kNaN}), N("le", 2)}, {0, U, U, U}},
      {"lt of a vector", {K({1, 2}), K({2}), N("lt", 2)}, {U, U, U, U}},
      {"add", {K({1, 2}), K({3, 4}), N("add", 2)}, {4, 6, U, U}},
      {"sub", {K({1, 2, 3}), K({1, 1, 1}), N("sub", 2)}, {0, 1, 2, U}},
      {"mul by a scalar", {K({1, 2}), K({3}), N("mul", 2)}, {3, 6, U, U}},
      {"mul with the scalar first", {K({3}), K({1, 2}), N("mul", 2)}, {U, U, U, U}},
      {"div", {K({3, 6}), K({3}), N("div", 2)}, {1, 2, U, U}},
      {"unm takes one operand", {K({1, -2}), N("unm", 1)}, {-1, 2, U, U}},
      {"unm of two operands", {K({1}), K({1}), N("unm", 2)}, {U, U, U, U}},
      {"vindex 1 is the first component", {K({5, 6, 7}), K({1}), N("vindex", 2)}, {5, U, U, U}},
      {"vindex 3", {K({5, 6, 7}), K({3}), N("vindex", 2)}, {7, U, U, U}},
      {"vindex 0", {K({5, 6, 7}), K({0}), N("vindex", 2)}, {U, U, U, U}},
      {"vindex above the width", {K({5, 6, 7}), K({4}), N("vindex", 2)}, {U, U, U, U}},
      {"vindex NaN", {K({5, 6, 7}), K({kNaN}), N("vindex", 2)}, {U, U, U, U}},
      {"fVec of three scalars", {K({1}), K({2}), K({3}), N("fVec", 3)}, {1, 2, 3, U}},
      {"fVec of five", {K({1}), K({2}), K({3}), K({4}), K({5}), N("fVec", 5)}, {U, U, U, U}},
      {"fAlpha", {K({0.1f, 0.2f, 0.3f, 0.4f}), K({0.9f}), N("fAlpha", 2)}, {0.1f, 0.2f, 0.3f, 0.9f}},
      {"fAlpha of a vector of two", {K({1, 2}), K({3}), N("fAlpha", 2)}, {U, U, U, U}},
      {"fDistance", {K({0, 0}), K({3, 4}), N("fDistance", 2)}, {5, U, U, U}},
      {"fHsl of grey", {K({0.3f, 0, 0.25f, 1}), N("fHsl", 1)}, {0.25f, 0.25f, 0.25f, 1}},
      {"fTimeScale while the init stream runs", {K({2, 4}), N("fTimeScale", 1)}, {0, 0, U, U}},
      {"fTimeScale over half a second", {K({2, 4}), N("fTimeScale", 1)}, {1, 2, U, U}, 500},
      {"fAge while the init stream runs", {N("fAge", 0)}, {0, U, U, U}},
      {"fAge", {N("fAge", 0)}, {12, U, U, U}, 12},
      {"fFade at 0", {K({0}), K({0}), K({1}), K({10}), N("fFade", 4)}, {0, U, U, U}},
      {"fFade at 0.5", {K({0.5f}), K({0}), K({1}), K({10}), N("fFade", 4)}, {5, U, U, U}},
      {"fFade at 1", {K({1}), K({0}), K({1}), K({10}), N("fFade", 4)}, {10, U, U, U}},
      {"fFade past the end", {K({7}), K({0}), K({1}), K({10}), N("fFade", 4)}, {10, U, U, U}},
      {"fFade before the start", {K({-1}), K({0}), K({1}), K({10}), N("fFade", 4)}, {0, U, U, U}},
      {"fFade second segment",
       {K({1.5f}), K({0, 0}), K({1}), K({10, 20}), K({1}), K({20, 0}), N("fFade", 6)},
       {15, 10, U, U}},
      {"fFade with a trailing duration", {K({2}), K({3}), K({1}), K({10}), K({5}), N("fFade", 5)}, {10, U, U, U}},
      {"fFade of two operands", {K({0.5f}), K({4}), N("fFade", 2)}, {4, U, U, U}},
      {"fFade without values", {K({0.5f}), N("fFade", 1)}, {U, U, U, U}},
      {"fSelect", {K({1}), K({10}), K({20, 21}), K({30}), N("fSelect", 4)}, {20, 21, U, U}},
      {"fSelect below the alternatives", {K({-5}), K({10}), K({20}), N("fSelect", 3)}, {10, U, U, U}},
      {"fSelect above the alternatives", {K({99}), K({10}), K({20}), N("fSelect", 3)}, {20, U, U, U}},
      {"fSelect by NaN", {K({kNaN}), K({10}), K({20}), N("fSelect", 3)}, {10, U, U, U}},
      {"fSelect without alternatives", {K({0}), N("fSelect", 1)}, {U, U, U, U}},
      {"fPick of one", {K({7, 8}), N("fPick", 1)}, {7, 8, U, U}},
      {"fPick of none", {N("fPick", 0)}, {U, U, U, U}},
      {"fRange of equal ends", {K({3, 4}), K({3, 4}), N("fRange", 2)}, {3, 4, U, U}},
      {"f2dRotation", {K({0}), N("f2dRotation", 1)}, {1, 0, U, U}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> out = Eval(c.program, c.elapsed);
    // EXPECT_NEAR also compares the kUnset floats, since U minus U is 0.
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(out[i], c.out[i], 1e-5f) << i;
    EXPECT_TRUE(GuardsUntouched());
  }
}

TEST_F(ParticleNodesTest, RecordAccessStaysInsideTheRecord) {
  struct TCase {
    const char* what;
    TParticleProgram program;
    std::vector<float> expected;  // the whole record, guards included
  };
  std::vector<float> untouched(kRecordFloats + 4, kUnset);
  // Starts from an all-unset record and applies the listed index and value writes.
  auto with = [&](std::vector<std::pair<int, float>> writes) {
    std::vector<float> r = untouched;
    for (auto [index, value] : writes) r[static_cast<size_t>(index)] = value;
    return r;
  };
  // A write happens only when every float it touches lies inside the 11-float record. A NaN base
  // counts as 0. newindex takes base, 1-based component and value, so base 7 and component 2 write
  // float 8. Base 7 and component 5 would be float 11, outside the record.
  const std::vector<TCase> cases = {
      {"a 1-float value into a 2-float member writes its first float",
       {K({9}), K({4}), K({2}), N("assign", 3)}, with({{4, 9}})},
      {"a value running past the record is not written",
       {K({1, 2, 3, 4}), K({9}), K({4}), N("assign", 3)}, untouched},
      {"a negative base is not written", {K({1}), K({-1}), K({1}), N("assign", 3)}, untouched},
      {"a NaN base writes at 0", {K({1}), K({kNaN}), K({1}), N("assign", 3)}, with({{0, 1}})},
      {"newindex writes one component", {K({7}), K({2}), K({5}), N("newindex", 3)}, with({{8, 5}})},
      {"newindex past the record", {K({7}), K({5}), K({5}), N("newindex", 3)}, untouched},
      {"newindex before the record", {K({0}), K({-3}), K({5}), N("newindex", 3)}, untouched},
      {"newindex at a huge index", {K({0}), K({3e9f}), K({5}), N("newindex", 3)}, untouched},
      {"a member read past the record", {M(9, 4), K({0}), K({4}), N("assign", 3)}, untouched},
  };
  // Each case also as the system runs it, with the assignments' constant
  // bases folded into their steps: the same floats are written or refused.
  for (const bool fused : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (fused ? " (fused)" : ""));
      TParticleProgram program = c.program;
      if (fused) {
        // Fusing folds the constant base and width steps into the assignment, two fewer steps. The
        // newindex cases are left out of this count.
        FuseParticleAssignments(program);
        if (std::string(c.what).find("newindex") == std::string::npos) {
          EXPECT_EQ(program.size(), c.program.size() - 2);
        }
      }
      // The record is reset before each case, guards included.
      record = untouched;
      Run(program);
      // The whole record is compared, so a stray write anywhere shows up.
      for (size_t i = 0; i < record.size(); ++i) EXPECT_EQ(record[i], c.expected[i]) << i;
    }
  }
  // "target = a + fTimeScale(b)" runs as one step, as the five steps would.
  const auto accumulate = [](TParticleOp a, TParticleOp b, float target, float width) {
    // Value a plus fTimeScale(b), assigned to target with the given width: seven steps in all.
    return TParticleProgram{std::move(a), std::move(b), N("fTimeScale", 1), N("add", 2), K({target}), K({width}),
                            N("assign", 3)};
  };
  // Each motion must leave the record exactly as the unfused steps do, including the cases where
  // the step-by-step program is refused.
  const std::vector<std::pair<const char*, TParticleProgram>> motions = {
      {"a member by a member", accumulate(M(4, 2), M(7, 2), 4, 2)},
      {"into another member", accumulate(M(4, 2), M(7, 2), 0, 2)},
      {"a member by a constant", accumulate(M(4, 2), K({3, -5}), 4, 2)},
      {"a colour by a colour", accumulate(M(7, 4), M(7, 4), 7, 4)},
      {"a rate of another width is left as it was", accumulate(M(4, 2), K({3}), 4, 2)},
      {"a target past the record", accumulate(M(7, 4), M(7, 4), 9, 4)},
      {"a rate past the record", accumulate(M(4, 2), M(10, 2), 4, 2)},
      {"a negative target", accumulate(M(4, 2), M(7, 2), -1, 2)},
  };
  for (const auto& [what, program] : motions) {
    SCOPED_TRACE(what);
    std::vector<float> start(kRecordFloats + 4, kUnset);
    // Each record float starts distinct, 0.25 * i - 1, running from -1 to 1.5. The guards stay
    // kUnset.
    for (int32_t i = 0; i < kRecordFloats; ++i) start[static_cast<size_t>(i)] = 0.25f * static_cast<float>(i) - 1.0f;
    record = start;
    // At 250 ms, fTimeScale scales b by a quarter, as 500 ms halved it in the node cases.
    Run(program, 250);
    const std::vector<float> stepByStep = record;
    TParticleProgram fused = program;
    FuseParticleAssignments(fused);
    record = start;
    Run(fused, 250);
    EXPECT_EQ(record, stepByStep);
  }
  {
    TParticleProgram fused = accumulate(M(4, 2), M(7, 2), 4, 2);
    FuseParticleAssignments(fused);
    // All seven steps fold into a single step.
    EXPECT_EQ(fused.size(), 1u);
  }
  // An assignment whose value step pushed nothing is refused as before
  // rather than writing a value left from an earlier step.
  record = untouched;
  // With only a base and width before it, the second assign has no value of its own. Float 0 must
  // still hold the 9 the first assign wrote.
  TParticleProgram empty = {K({9}), K({0}), K({1}), N("assign", 3), K({0}), K({1}), N("assign", 3)};
  FuseParticleAssignments(empty);
  Run(empty);
  EXPECT_EQ(record, with({{0, 9}}));
  // Reading component 4 of the colour (its alpha).
  record = untouched;
  // The colour starts at float 7, so its component 4 is float 10.
  record[10] = 0.5f;
  Run({K({7}), K({4}), N("index", 2), K({0}), K({1}), N("assign", 3)});
  EXPECT_EQ(record[0], 0.5f);
}

TEST_F(ParticleNodesTest, IndexOutsideTheRecordIsLoggedAndStopsTheProgram) {
  // Index 5 of base 7 would be float 11, past the record. Index 0 is outside 1-based counting.
  // Each refusal writes nothing and logs one line.
  EXPECT_EQ(Eval({K({7}), K({5}), N("index", 2)})[0], kUnset);
  EXPECT_EQ(Eval({K({0}), K({0}), N("index", 2)})[0], kUnset);
  const std::vector<std::string> log = folder.LogLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("): Out of range parameter index [5]"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("): Out of range parameter index [0]"), std::string::npos) << log[1];
}

TEST_F(ParticleNodesTest, ExternalNodesAreReadThroughNegativeBases) {
  TFixedNode node;
  node.SetName("dLocus");
  externals.push_back(&node);
  // TFixedNode always pushes (3, 4), and base -1 reads it.
  EXPECT_EQ(Eval({M(-1, 2)}), (std::vector<float>{3, 4, U, U}));
  EXPECT_EQ(Eval({K({-1}), K({2}), N("index", 2)}), (std::vector<float>{4, U, U, U}));
  // Component 3 of a 2-float external is out of range. The program stops there, so the add never
  // runs and the failure is logged naming dLocus.
  EXPECT_EQ(Eval({K({5}), K({-1}), K({3}), N("index", 2), N("add", 2)}), (std::vector<float>{U, U, U, U}));
  // No second external node: nothing is read.
  EXPECT_EQ(Eval({M(-2, 2)}), (std::vector<float>{U, U, U, U}));
  // These reads of a second external write nothing and add no log line, since the log holds only
  // one line afterwards.
  EXPECT_EQ(Eval({K({-2}), K({1}), N("index", 2)}), (std::vector<float>{U, U, U, U}));
  const std::vector<std::string> log = folder.LogLines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Out of range parameter index [3] when indexing dLocus"), std::string::npos);
}

TEST_F(ParticleNodesTest, ExpireEndsTheParticleAfterItsProgram) {
  struct TCase {
    float condition;
    bool alive;
  };
  // Any nonzero condition, NaN included, ends the particle.
  for (const TCase& c : {TCase{0, true}, TCase{0.5f, false}, TCase{kNaN, false}}) {
    SCOPED_TRACE(c.condition);
    const std::vector<float> out = Eval({K({c.condition}), N("fExpire", 1)});
    EXPECT_EQ(alive, c.alive);
    // fExpire leaves 1 for an expiring particle and 0 otherwise, and the assignment after it still
    // stores that value.
    EXPECT_EQ(out[0], c.alive ? 0.0f : 1.0f);  // the rest of the program still ran
  }
}

TEST_F(ParticleNodesTest, CyclesWalkTheirValuesAcrossEvaluations) {
  struct TCase {
    const char* name;
    std::vector<float> values;
  };
  // Operands 0, 10 and 4 step from 0 to 10 in four steps. The open cycle moves by 10 / 4 and never
  // reaches 10. The closed cycle moves by 10 / 3 and reaches 10. Both then wrap to 0.
  for (const TCase& c : {TCase{"fOpenCycle", {0, 2.5f, 5, 7.5f, 0}},
                         TCase{"fClosedCycle", {0, 10.0f / 3, 20.0f / 3, 10, 0}}}) {
    SCOPED_TRACE(c.name);
    const TParticleProgram program = {K({0}), K({10}), K({4}), N(c.name, 3), K({0}), K({1}), N("assign", 3)};
    for (float expected : c.values) {
      // The same program, and so the same node objects, runs each time. The node's own position
      // advances from one run to the next.
      Run(program);
      EXPECT_NEAR(record[0], expected, 1e-5f);
    }
  }
}

TEST_F(ParticleNodesTest, DebugLogsItsOperands) {
  Run({K({1, 2}), K({3}), N("fDebug", 2)});
  Run({K({1, 2}), N("fHsl", 1)});
  Run({K({1}), K({1}), N("fHsl", 2)});
  const std::vector<std::string> log = folder.LogLines();
  ASSERT_EQ(log.size(), 3u);
  // fDebug prints each operand in parentheses, components joined by commas with six decimals, and
  // a space after each operand.
  EXPECT_EQ(log[0], "Particle Values: (1.000000,2.000000) (3.000000) ");
  // A 2-float operand is not a colour, so fHsl refuses it and logs.
  EXPECT_NE(log[1].find("): fHsl: Parameter not a Color() value"), std::string::npos) << log[1];
  EXPECT_NE(log[2].find("): fHsl: Wrong number of parameters. Expecting 1, found 2"), std::string::npos)
      << log[2];
}

// A program deeper than the value stack fills it and stops: the byte
// counters never wrap to overwrite the bottom of the stack.
TEST_F(ParticleNodesTest, ADeepProgramStopsAtTheFullStack) {
  TParticleProgram program;
  for (int i = 0; i < 300; ++i) program.push_back(K({1, 2, 3, 4}));
  for (int i = 0; i < 299; ++i) program.push_back(N("add", 2));
  program.push_back(K({0}));
  program.push_back(K({4}));
  program.push_back(N("assign", 3));
  // A full stack leaves the particle alive, but the final assignment writes nothing.
  EXPECT_TRUE(Run(program));
  EXPECT_EQ(record[0], kUnset);
  EXPECT_TRUE(GuardsUntouched());
  // 255 entries do fit.
  program.clear();
  for (int i = 0; i < 253; ++i) program.push_back(K({1, 1, 1, 1}));
  for (int i = 0; i < 252; ++i) program.push_back(N("add", 2));
  program.push_back(K({0}));
  program.push_back(K({4}));
  program.push_back(N("assign", 3));
  Run(program);
  // 253 ones summed by 252 adds give 253 in each component.
  EXPECT_EQ(record[0], 253.0f);
}

TEST(ParticleRandomTest, FractionsStayBelowOne) {
  EXPECT_EQ(TParticleRandom::FractionOf(0), 0.0f);
  // Dividing 0xFFFFFF80 by 2^32 in plain float arithmetic would round up to 1.0, so these two
  // inputs check that FractionOf stays below 1 even at the top.
  EXPECT_LT(TParticleRandom::FractionOf(0xFFFFFFFFu), 1.0f);
  EXPECT_LT(TParticleRandom::FractionOf(0xFFFFFF80u), 1.0f);
  EXPECT_NEAR(TParticleRandom::FractionOf(0x80000000u), 0.5f, 1e-7f);
}

TEST(ParticleNodeTypesTest, NodesAnswerTheirClassAndIdentity) {
  TParticleCreator add = FindParticleNodeType("add");
  ASSERT_NE(add, nullptr);
  std::shared_ptr<TParticleFunction> node = add();
  EXPECT_STREQ(node->GetClassName(), "FAdd");
  // IsKindOf accepts a node type's creator, or the base class's GetClassId for any node.
  EXPECT_TRUE(node->IsKindOf(add));
  EXPECT_TRUE(node->IsKindOf(&TParticleFunction::GetClassId));
  EXPECT_FALSE(node->IsKindOf(FindParticleNodeType("sub")));
  // fLess is lt under its function name.
  EXPECT_STREQ(FindParticleNodeType("fLess")()->GetClassName(), "FLt");
  EXPECT_EQ(FindParticleNodeType("nosuchnode"), nullptr);
  const float one = 1.0f;
  // A constant node reports the base class name.
  EXPECT_STREQ(MakeParticleConstant(&one, 1)->GetClassName(), "TParticleFunction");
}

}  // namespace
}  // namespace RE50
