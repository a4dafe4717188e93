/*
 * Implements the expression nodes that a compiled particle program evaluates for each particle.
 * Each node checks its operands in TParticleArgs and pushes one result of up to four floats, and a
 * few also read or write the particle's record of floats in TParticleState. A name table ending
 * with a null name maps the script's operator and function names to creation functions, and the
 * address of each creation function also identifies its node class for IsKindOf. Constants and
 * member reads are built directly through MakeParticleConstant and MakeParticleMemberRead. After
 * compilation, FuseParticleAssignments rewrites the step list so that each assignment keeps its
 * base itself and no longer pushes two constants, and a member-plus-scaled-rate motion becomes a
 * single step.
 */
#include "core/particles/particle_nodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/base/format_values.h"

namespace RE50 {

namespace {

// Each instantiation has its own address, and that address is the TParticleCreator that both the
// name table and IsKindOf compare against.
template <class Node>
std::shared_ptr<TParticleFunction> Create() {
  return std::make_shared<Node>();
}

// What every node class shares: its name and its identity (its creation
// function).
template <class Node>
class TNode : public TParticleFunction {
 public:
  const char* GetClassName() const override { return Node::kClassName; }
  // A node matches its own creator. Otherwise the base class decides, so a check such as
  // IsKindOf(&Create<FAdd>) holds only for FAdd nodes, or for whatever the base class accepts.
  bool IsKindOf(TParticleCreator id) const override {
    return id == &Create<Node> || TParticleFunction::IsKindOf(id);
  }
};

// Width of the first operand, or 0 when there are no operands or no width array; most element-wise
// nodes report this as their result width.
uint8_t FirstWidth(uint8_t count, const uint8_t* widths) {
  return count > 0 && widths != nullptr ? widths[0] : 0;
}

// The record float a write or read reaches, checked against the record.
bool InRecord(const TParticleState& state, int64_t index, int64_t width) {
  // Checks that the whole span [index, index + width) lies inside the record. For example, index
  // 10 with width 3 in a 12-float record is refused, because 13 > 12.
  return index >= 0 && width >= 0 && index + width <= state.RecordFloats();
}

// --- comparisons and arithmetic ---

template <class Node, bool (*Compare)(float, float)>
class TCompareNode : public TNode<Node> {
 public:
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 1; }
  // Both operands must be single floats. The result is 1.0 when the comparison holds and 0.0
  // otherwise, so it can be fed straight into FExpire or FSelect.
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    if (args.operands != 2 || args.Width(0) != 1 || args.Width(1) != 1) return false;
    const float result = Compare(args.Operand(0)[0], args.Operand(1)[0]) ? 1.0f : 0.0f;
    return args.PushParticleParam(&result, 1);
  }
};

bool Less(float a, float b) { return a < b; }
bool LessEqual(float a, float b) { return a <= b; }

class FLt : public TCompareNode<FLt, Less> {
 public:
  static constexpr const char* kClassName = "FLt";
};
class FLe : public TCompareNode<FLe, LessEqual> {
 public:
  static constexpr const char* kClassName = "FLe";
};

// a (w) op b: b of width w for add and sub, a scalar for mul and div.
template <class Node, float (*Op)(float, float), bool kScalarSecond>
class TArithmeticNode : public TNode<Node> {
 public:
  uint8_t ResultWidth(uint8_t count, const uint8_t* widths) override { return FirstWidth(count, widths); }
  // The result takes its width from the first operand. For mul and div the second operand must be
  // one float, which is applied to every component: (2,4,6) / 2 gives (1,2,3).
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    if (args.operands != 2 || (kScalarSecond && args.Width(1) != 1)) return false;
    const int32_t w = args.Width(0);
    const float* a = args.Operand(0);
    const float* b = args.Operand(1);
    float result[4];
    // For add and sub each component pairs with the same component of b, so (1,2) + (10,20) gives
    // (11,22).
    for (int32_t i = 0; i < w; ++i) result[i] = Op(a[i], kScalarSecond ? b[0] : b[i]);
    return args.PushParticleParam(result, w);
  }
};

float Add(float a, float b) { return a + b; }
float Sub(float a, float b) { return a - b; }
float Mul(float a, float b) { return a * b; }
float Div(float a, float b) { return a / b; }

class FAdd : public TArithmeticNode<FAdd, Add, false> {
 public:
  static constexpr const char* kClassName = "FAdd";
};
class FSub : public TArithmeticNode<FSub, Sub, false> {
 public:
  static constexpr const char* kClassName = "FSub";
};
class FMul : public TArithmeticNode<FMul, Mul, true> {
 public:
  static constexpr const char* kClassName = "FMul";
};
class FDiv : public TArithmeticNode<FDiv, Div, true> {
 public:
  static constexpr const char* kClassName = "FDiv";
};

class FUnm : public TNode<FUnm> {
 public:
  static constexpr const char* kClassName = "FUnm";
  uint8_t ResultWidth(uint8_t count, const uint8_t* widths) override { return FirstWidth(count, widths); }
  // Negates each component of the single operand and keeps its width.
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    if (args.operands != 1) return false;
    const int32_t w = args.Width(0);
    float result[4];
    for (int32_t i = 0; i < w; ++i) result[i] = -args.Operand(0)[i];
    return args.PushParticleParam(result, w);
  }
};

// --- record access ---

// Writes a value of width w at a record float; the value's own width
// decides how much is written, so a value wider than its member would run
// into the next member or past the record, and is refused.
bool AssignToRecord(TParticleState& state, const TParticleArgs& args, int32_t base) {
  // The value's width, not the member's width, decides how many floats are copied.
  const int32_t w = args.Width(0);
  if (base < 0) return false;
  // Writing nothing always succeeds. This is checked before the range check, so a zero-width value
  // is accepted at any base that is not negative.
  if (w == 0) return true;
  if (!InRecord(state, base, w)) return false;
  std::memcpy(state.view.values + base, args.Operand(0), sizeof(float) * static_cast<size_t>(w));
  return true;
}

class FAssign : public TNode<FAssign> {
 public:
  static constexpr const char* kClassName = "FAssign";
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 0; }
  // The operands are value, base and width, in that order. The base is truncated to an integer;
  // the width operand is never read, because the value's own width governs the copy.
  bool Evaluate(TParticleState& state, TParticleArgs& args) override {
    if (args.operands != 3) return false;
    return AssignToRecord(state, args, TruncateParticleFloat(args.Operand(1)[0]));
  }
};

// An assignment whose member base and width were constants, which every
// statement of a script compiles to: the two constants are left out of the
// program and the base is kept here, as each particle would push them again.
class TFixedAssignNode : public TParticleFunction {
 public:
  // base is the record float taken from the folded base constant, and it is fixed for the node's
  // lifetime.
  explicit TFixedAssignNode(int32_t base) : base(base) {}
  const char* GetClassName() const override { return "FAssign"; }
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 0; }
  bool Evaluate(TParticleState& state, TParticleArgs& args) override {
    // The value must be the one entry the step took (top is below depth
    // only when the program had an operand for it).
    if (args.operands != 1 || args.top + 1 != args.depth) return false;
    // The lone taken entry is the value, so it sits where FAssign's operand 0 sat, and the same
    // record write applies.
    return AssignToRecord(state, args, base);
  }

 private:
  int32_t base;
};

class FIndex : public TNode<FIndex> {
 public:
  static constexpr const char* kClassName = "FIndex";
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 1; }
  // The base is either a record member or, when negative, an external node. The component is
  // 1-based in both cases.
  bool Evaluate(TParticleState& state, TParticleArgs& args) override {
    if (args.operands != 2 || args.Width(0) != 1 || args.Width(1) != 1) return false;
    const int32_t base = TruncateParticleFloat(args.Operand(0)[0]);
    const int32_t component = TruncateParticleFloat(args.Operand(1)[0]);
    const int64_t c = static_cast<int64_t>(component) - 1;
    if (base >= 0) {
      // Only the low 8 bits of the base locate the member. For example, base 5 with component 2
      // reads record float 6.
      const int64_t index = (base & 0xFF) + c;
      if (!InRecord(state, index, 1)) {
        TFailure::Instance().ReportAt(TString::Format("Out of range parameter index [%d]", component),
                                      __LINE__, __FILE__);
        return false;
      }
      return args.PushParticleParam(state.view.values + index, 1);
    }
    // A negative base names a node outside the record. Its result width bounds the component
    // before the node is evaluated.
    TParticleFunction* external = args.ExternalNode(base);
    if (external == nullptr) return false;
    if (c < 0 || c >= external->ResultWidth(0, nullptr)) {
      TFailure::Instance().ReportAt(
          FormatValues("Out of range parameter index [%d] when indexing %s", component, external->GetName()),
          __LINE__, __FILE__);
      return false;
    }
    // depth is moved down to top before the external node runs, so that TakeOperands(1) afterwards
    // takes just the one value that node pushed.
    args.depth = args.top;
    // If the external node fails, the index still succeeds and yields 0.0 rather than failing the
    // whole step.
    if (!external->Evaluate(state, args)) {
      const float zero = 0.0f;
      return args.PushParticleParam(&zero, 1);
    }
    args.TakeOperands(1);
    const float value = args.Operand(0)[c];
    return args.PushParticleParam(&value, 1);
  }
};

class FVIndex : public TNode<FVIndex> {
 public:
  static constexpr const char* kClassName = "FVIndex";
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 1; }
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    if (args.operands != 2) return false;
    // The index is 1-based into the first operand's components. For a 3-wide vector, index 2 reads
    // its second float, and indexes 0 or 4 are refused.
    const int32_t i = TruncateParticleFloat(args.Operand(1)[0]);
    if (i < 1 || i > args.Width(0)) return false;
    const float value = args.Operand(0)[i - 1];
    return args.PushParticleParam(&value, 1);
  }
};

class FNewIndex : public TNode<FNewIndex> {
 public:
  static constexpr const char* kClassName = "FNewIndex";
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 1; }
  // Writes one float into the record member at base & 0xFF, offset by the 1-based component, and
  // also pushes that float so the assignment can be used as a value.
  bool Evaluate(TParticleState& state, TParticleArgs& args) override {
    if (args.operands != 3 || args.Width(0) != 1 || args.Width(1) != 1 || args.Width(2) != 1) return false;
    const int32_t base = TruncateParticleFloat(args.Operand(0)[0]);
    if (base < 0) return false;
    // For example, base 4 with component 3 writes record float 6; a negative base cannot be
    // written and is refused.
    const int64_t index = (base & 0xFF) + static_cast<int64_t>(TruncateParticleFloat(args.Operand(1)[0])) - 1;
    if (!InRecord(state, index, 1)) return false;
    const float x = args.Operand(2)[0];
    state.view.values[index] = x;
    return args.PushParticleParam(&x, 1);
  }
};

// --- time and life ---

class FTimeScale : public TNode<FTimeScale> {
 public:
  static constexpr const char* kClassName = "FTimeScale";
  uint8_t ResultWidth(uint8_t count, const uint8_t* widths) override { return FirstWidth(count, widths); }
  bool Evaluate(TParticleState& state, TParticleArgs& args) override {
    if (args.operands != 1) return false;
    // elapsed is divided by 1000 here, so an elapsed of 16 scales a per-unit rate of 5 down to
    // 0.08.
    const float seconds = static_cast<float>(state.elapsed) / 1000.0f;
    const int32_t w = args.Width(0);
    float result[4];
    for (int32_t i = 0; i < w; ++i) result[i] = args.Operand(0)[i] * seconds;
    return args.PushParticleParam(result, w);
  }
};

class FAge : public TNode<FAge> {
 public:
  static constexpr const char* kClassName = "FAge";
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 1; }
  bool Evaluate(TParticleState& state, TParticleArgs& args) override {
    if (args.operands != 0) return false;
    // Pushes elapsed as it stands, without the division by 1000 that FTimeScale applies.
    const float age = static_cast<float>(state.elapsed);
    return args.PushParticleParam(&age, 1);
  }
};

class FExpire : public TNode<FExpire> {
 public:
  static constexpr const char* kClassName = "FExpire";
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 1; }
  bool Evaluate(TParticleState& state, TParticleArgs& args) override {
    if (args.operands != 1 || args.Width(0) != 1) return false;
    const bool expire = args.Operand(0)[0] != 0.0f;  // NaN counts as set
    // Any non-zero flag clears alive, and the node reports 1.0 to mark that the particle was
    // expired.
    if (expire) state.alive = 0;
    const float result = expire ? 1.0f : 0.0f;
    return args.PushParticleParam(&result, 1);
  }
};

// --- value builders ---

class FVec : public TNode<FVec> {
 public:
  static constexpr const char* kClassName = "FVec";
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 1; }
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    if (args.operands < 1 || args.operands > 4) return false;
    // Takes as many floats as there are operands, read in sequence from the first operand's
    // storage, so three scalar operands become one 3-wide value.
    return args.PushParticleParam(args.Operand(0), args.operands);
  }
};

class FHSL : public TNode<FHSL> {
 public:
  static constexpr const char* kClassName = "FHSL";
  uint8_t ResultWidth(uint8_t count, const uint8_t* widths) override { return FirstWidth(count, widths); }
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    if (args.operands != 1) {
      TFailure::Instance().ReportAt(
          TString::Format("fHsl: Wrong number of parameters. Expecting 1, found %d", args.operands), __LINE__,
          __FILE__);
      return false;
    }
    if (args.Width(0) != 4) {
      TFailure::Instance().ReportAt("fHsl: Parameter not a Color() value", __LINE__, __FILE__);
      return false;
    }
    const float* hsla = args.Operand(0);
    TColor color;
    // Operand components are read as hue, saturation, lightness and alpha, and the converted
    // colour is pushed as four floats in r, g, b, a order.
    color.FromHsl(hsla[0], hsla[1], hsla[2], hsla[3]);
    const float result[4] = {color.r, color.g, color.b, color.a};
    return args.PushParticleParam(result, 4);
  }
};

class FAlpha : public TNode<FAlpha> {
 public:
  static constexpr const char* kClassName = "FAlpha";
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 4; }
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    // Operand 0 must be at least 3 wide. The operand count is not checked, and the result is
    // always four floats.
    const int32_t w = args.Width(0);
    if (w < 3) return false;
    // The alpha follows the colour's floats, wherever the colour ends.
    const float* colour = args.Operand(0);
    // For example, a 3-wide colour followed by a scalar alpha reads the alpha at colour[3].
    const float result[4] = {colour[0], colour[1], colour[2], colour[w]};
    return args.PushParticleParam(result, 4);
  }
};

class FDistance : public TNode<FDistance> {
 public:
  static constexpr const char* kClassName = "FDistance";
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 1; }
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    if (args.operands != 2) return false;
    const int32_t w = args.Width(0);
    const float* a = args.Operand(0);
    const float* b = args.Operand(1);
    float sum = 0.0f;
    // Sums squared differences over the first operand's width. (0,0) and (3,4) give sqrt(25) = 5.
    for (int32_t i = 0; i < w; ++i) {
      const float d = a[i] - b[i];
      sum += d * d;
    }
    const float result = std::sqrt(sum);
    return args.PushParticleParam(&result, 1);
  }
};

// Walks n evenly spaced values between a and b, one per evaluation; the open
// cycle stops short of b, the closed one reaches it.
template <class Node, bool kClosed>
class TCycleNode : public TNode<Node> {
 public:
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 1; }
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    if (args.operands != 3 || args.Width(0) != args.Width(1)) return false;
    const float a = args.Operand(0)[0];
    const float b = args.Operand(1)[0];
    const float n = args.Operand(2)[0];
    // The closed cycle divides by n - 1, so its last value lands on b. For a = 0, b = 1, n = 4,
    // open gives 0, 0.25, 0.5, 0.75 and closed gives 0, 1/3, 2/3, 1.
    const float steps = kClosed ? n - 1.0f : n;
    // When steps is zero (n = 1 closed, or n = 0 open) the result stays at a instead of dividing
    // by zero.
    const float result = steps != 0.0f ? a + (static_cast<float>(counter) / steps) * (b - a) : a;
    // The counter wraps to 0 once counter + 1 reaches n, so the walk repeats every n evaluations.
    counter = static_cast<float>(counter) + 1.0f >= n ? 0u : counter + 1;
    return args.PushParticleParam(&result, 1);
  }

 private:
  // Kept in the node itself, so it advances across every evaluation of this node, whichever
  // particle runs it.
  uint32_t counter = 0;
};

class FOpenCycle : public TCycleNode<FOpenCycle, false> {
 public:
  static constexpr const char* kClassName = "FOpenCycle";
};
class FClosedCycle : public TCycleNode<FClosedCycle, true> {
 public:
  static constexpr const char* kClassName = "FClosedCycle";
};

class FDebug : public TNode<FDebug> {
 public:
  static constexpr const char* kClassName = "FDebug";
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 0; }
  // Formats each operand as "(x,y,...) " with %f, pushes no value and always succeeds, matching
  // its result width of 0.
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    std::string text;
    for (int32_t k = 0; k < args.operands; ++k) {
      text += "(";
      for (int32_t i = 0; i < args.Width(k); ++i) {
        if (i > 0) text += ",";
        text += TString::Format("%f", static_cast<double>(args.Operand(k)[i])).CStr();
      }
      text += ") ";
    }
    TFailure::Instance().Report(FormatValues("Particle Values: %s", TString(text.c_str())));
    return true;
  }
};

// --- random values ---

class FRange : public TNode<FRange> {
 public:
  static constexpr const char* kClassName = "FRange";
  uint8_t ResultWidth(uint8_t count, const uint8_t* widths) override { return FirstWidth(count, widths); }
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    if (args.operands != 2 || args.Width(0) != args.Width(1)) return false;
    const int32_t w = args.Width(0);
    const float* a = args.Operand(0);
    const float* b = args.Operand(1);
    float result[4];
    // Each component draws its own random fraction, so a 2-wide range gives a point in a rectangle
    // rather than on a line.
    for (int32_t i = 0; i < w; ++i) result[i] = a[i] + TParticleRandom::Fraction() * (b[i] - a[i]);
    return args.PushParticleParam(result, w);
  }
};

// Passes operand k on as the result, in place of all the operands.
bool PushOperand(TParticleArgs& args, int32_t k) { return args.PushParticleParam(args.Operand(k), args.Width(k)); }

class FPick : public TNode<FPick> {
 public:
  static constexpr const char* kClassName = "FPick";
  uint8_t ResultWidth(uint8_t count, const uint8_t* widths) override { return FirstWidth(count, widths); }
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    const int32_t count = args.operands;
    if (count == 0) return false;
    // Scales a random double in [0,1) by the operand count and clamps the result, so with three
    // operands a draw of 0.5 picks operand 1.
    const double x = TParticleRandom::Generator().NextDouble();
    const int32_t k = std::clamp(static_cast<int32_t>(x * count), 0, count - 1);
    return PushOperand(args, k);
  }
};

class FSelect : public TNode<FSelect> {
 public:
  static constexpr const char* kClassName = "FSelect";
  uint8_t ResultWidth(uint8_t count, const uint8_t* widths) override { return FirstWidth(count, widths); }
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    // Operand 0 is the selector and the rest are the choices. For example, a selector of 1 picks
    // operand 2.
    const int32_t alternatives = args.operands - 1;
    if (alternatives < 1) return false;
    // A selector outside the alternatives takes the nearest one.
    const int32_t k = std::clamp(TruncateParticleFloat(args.Operand(0)[0]), 0, alternatives - 1);
    return PushOperand(args, 1 + k);
  }
};

class FFade : public TNode<FFade> {
 public:
  static constexpr const char* kClassName = "FFade";
  // The result width is the first value's width (operand 1), because operand 0 is the time.
  uint8_t ResultWidth(uint8_t count, const uint8_t* widths) override {
    return count >= 2 && widths != nullptr ? widths[1] : 0;
  }
  // The operands are t, v0, d1, v1, d2, v2, ...: the time is walked through the durations, passing
  // each value whose duration has fully elapsed.
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    const int32_t count = args.operands;
    if (count < 2) return false;
    // A negative time counts as zero, so the walk starts on v0.
    float t = std::max(args.Operand(0)[0], 0.0f);
    int32_t reached = 1;  // operand of the value the walk stands on
    for (int32_t duration = 2; duration < count; duration += 2) {
      const float d = args.Operand(duration)[0];
      const int32_t next = duration + 1;
      // This duration has fully passed, so its time is spent and the walk stands on the next
      // value. A trailing duration with no value after it ends the walk.
      if (d <= t) {
        t = t - d;
        if (next >= count) break;
        reached = next;
        continue;
      }
      if (next < count) {
        const int32_t w = args.Width(reached);
        const float* from = args.Operand(reached);
        const float* to = args.Operand(next);
        // For t = 3 with v0 = 0, d1 = 2, v1 = 10, d2 = 4, v2 = 20: d1 is passed, leaving t = 1,
        // then f = 1/4 gives 12.5.
        const float f = t / d;
        float result[4];
        for (int32_t i = 0; i < w; ++i) result[i] = from[i] + f * (to[i] - from[i]);
        return args.PushParticleParam(result, w);
      }
      break;
    }
    // Reached when the time outlasts every duration, so the last value reached is held unchanged.
    return PushOperand(args, reached);
  }
};

class F2dRadius : public TNode<F2dRadius> {
 public:
  static constexpr const char* kClassName = "F2dRadius";
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 2; }
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    if (args.Width(0) != 1) return false;
    const float r = args.Operand(0)[0];
    // The random angle lies in [0, 2π), so the point falls on a circle of radius r.
    const float angle = static_cast<float>(2.0f * TParticleRandom::Fraction()) * 3.1415927f;
    float result[2] = {r * std::cos(angle), r * std::sin(angle)};
    // With a centre, the point lies around it.
    if (args.operands >= 2 && args.Width(1) == 2) {
      result[0] += args.Operand(1)[0];
      result[1] += args.Operand(1)[1];
    }
    return args.PushParticleParam(result, 2);
  }
};

class F2dRotation : public TNode<F2dRotation> {
 public:
  static constexpr const char* kClassName = "F2dRotation";
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 2; }
  // Turns an angle in radians into the unit vector (cos a, sin a).
  bool Evaluate(TParticleState&, TParticleArgs& args) override {
    if (args.Width(0) != 1) return false;
    const float a = args.Operand(0)[0];
    const float result[2] = {std::cos(a), std::sin(a)};
    return args.PushParticleParam(result, 2);
  }
};

// --- leaves of the compiled tree (the base's identity and name) ---

class TConstantNode : public TParticleFunction {
 public:
  // Counts outside 0..4 are clamped, and a null source leaves the floats at zero.
  TConstantNode(const float* source, int32_t count) : width(static_cast<uint8_t>(std::clamp(count, 0, 4))) {
    if (source != nullptr) std::memcpy(values, source, sizeof(float) * width);
  }
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return width; }
  bool Evaluate(TParticleState&, TParticleArgs& args) override { return args.PushParticleParam(values, width); }
  // Copies the floats out; their count.
  int32_t Values(float out[4]) const {
    std::memcpy(out, values, sizeof(float) * width);
    return width;
  }

 private:
  float values[4] = {};
  uint8_t width;
};

class TMemberReadNode : public TParticleFunction {
 public:
  explicit TMemberReadNode(uint32_t handle) : handle(handle) {}
  // Clamped so that a member wider than 255 floats still fits the uint8_t result width.
  uint8_t ResultWidth(uint8_t, const uint8_t*) override {
    return static_cast<uint8_t>(std::min<uint16_t>(TParticleMember::Width(handle), 255));
  }
  // The member's record float and width, when it is the record's own.
  bool Local(int32_t& base, int32_t& width) const {
    // base is filled even for an external member, but only a true return means it is a record
    // offset.
    base = TParticleMember::Base(handle) & 0xFF;
    width = TParticleMember::Width(handle);
    return TParticleMember::Base(handle) >= 0;
  }
  bool Evaluate(TParticleState& state, TParticleArgs& args) override {
    // A negative base hands evaluation to the external node, so the result is whatever that node
    // pushes.
    const int32_t base = TParticleMember::Base(handle);
    if (base < 0) {
      TParticleFunction* external = args.ExternalNode(base);
      return external != nullptr && external->Evaluate(state, args);
    }
    const int32_t width = TParticleMember::Width(handle);
    // The whole member must lie inside this particle's record, otherwise the read fails.
    if (!InRecord(state, base & 0xFF, width)) return false;
    return args.PushParticleParam(state.view.values + (base & 0xFF), width);
  }

 private:
  uint32_t handle;
};

// "lt"/"fLess" and "le"/"fLessEqual" share creators, so each pair builds the same class with the
// same identity. The null entry ends the list and is never matched by name.
const TParticleNodeType kNodeTypes[] = {
    {"assign", &Create<FAssign>, false},
    {"lt", &Create<FLt>, false},
    {"le", &Create<FLe>, false},
    {"add", &Create<FAdd>, false},
    {"unm", &Create<FUnm>, false},
    {"mul", &Create<FMul>, false},
    {"div", &Create<FDiv>, false},
    {"sub", &Create<FSub>, false},
    {"index", &Create<FIndex>, false},
    {"vindex", &Create<FVIndex>, false},
    {"newindex", &Create<FNewIndex>, false},
    {"fTimeScale", &Create<FTimeScale>, true},
    {"fAge", &Create<FAge>, true},
    {"fPick", &Create<FPick>, true},
    {"fSelect", &Create<FSelect>, true},
    {"fFade", &Create<FFade>, true},
    {"fHsl", &Create<FHSL>, true},
    {"fOpenCycle", &Create<FOpenCycle>, true},
    {"fClosedCycle", &Create<FClosedCycle>, true},
    {"fAlpha", &Create<FAlpha>, true},
    {"fDebug", &Create<FDebug>, true},
    {"fDistance", &Create<FDistance>, true},
    {"f2dRadius", &Create<F2dRadius>, true},
    {"f2dRotation", &Create<F2dRotation>, true},
    {"fVec", &Create<FVec>, true},
    {"fRange", &Create<FRange>, true},
    {"fExpire", &Create<FExpire>, true},
    {"fLess", &Create<FLt>, true},
    {"fLessEqual", &Create<FLe>, true},
    {nullptr, nullptr, false},
};

}  // namespace

const TParticleNodeType* ParticleNodeTypes() { return kNodeTypes; }

TParticleCreator FindParticleNodeType(const char* name) {
  if (name == nullptr) return nullptr;
  // Linear scan with strcmp, stopping at the null name. Unknown names yield null.
  for (const TParticleNodeType* type = kNodeTypes; type->name != nullptr; ++type) {
    if (std::strcmp(type->name, name) == 0) return type->create;
  }
  return nullptr;
}

std::shared_ptr<TParticleFunction> MakeParticleConstant(const float* values, int32_t count) {
  return std::make_shared<TConstantNode>(values, count);
}

// "target = a + fTimeScale(b)" with a a member and b a member or a constant
// of a's width, in one step: the motion under a speed or a pull that most
// effects spend their update on. It computes as the five steps it replaces.
class TAccumulateNode : public TParticleFunction {
 public:
  // target, a and b are record offsets. A negative b means the rate comes from the stored
  // constant.
  TAccumulateNode(int32_t target, int32_t a, int32_t width) : target(target), a(a), width(width) {}
  const char* GetClassName() const override { return "FAssign"; }
  uint8_t ResultWidth(uint8_t, const uint8_t*) override { return 0; }
  void SetMember(int32_t base) { b = base; }
  void SetConstant(const float* values) { std::memcpy(constant, values, sizeof(float) * static_cast<size_t>(width)); }
  bool Evaluate(TParticleState& state, TParticleArgs&) override {
    // Both sources are range-checked before reading. The sum is built into result first, so target
    // may overlap a or b, as in "pos = pos + fTimeScale(vel)".
    if (!InRecord(state, a, width) || (b >= 0 && !InRecord(state, b, width))) return false;
    const float seconds = static_cast<float>(state.elapsed) / 1000.0f;
    const float* av = state.view.values + a;
    const float* bv = b >= 0 ? state.view.values + b : constant;
    float result[4];
    // For example, with pos (1,2), vel (10,0) and elapsed 20, the member becomes (1.2, 2).
    for (int32_t i = 0; i < width; ++i) result[i] = av[i] + bv[i] * seconds;
    if (!InRecord(state, target, width)) return false;
    std::memcpy(state.view.values + target, result, sizeof(float) * static_cast<size_t>(width));
    return true;
  }

 private:
  int32_t target, a, width;
  int32_t b = -1;
  float constant[4] = {};
};

// The accumulation the last four steps and an assignment to target make,
// or null.
std::shared_ptr<TParticleFunction> MatchAccumulation(const TParticleProgram& steps, int32_t target) {
  // The pattern is read a, push rate, scale it, add: four steps that must be the last ones already
  // fused.
  const size_t n = steps.size();
  if (n < 4 || target < 0) return nullptr;
  const TParticleOp& read = steps[n - 4];
  const TParticleOp& rate = steps[n - 3];
  const TParticleOp& scale = steps[n - 2];
  const TParticleOp& add = steps[n - 1];
  // The operand counts and node identities must match exactly. Anything else keeps the ordinary
  // assignment.
  if (read.operands != 0 || rate.operands != 0 || scale.operands != 1 || add.operands != 2 ||
      !scale.node->IsKindOf(&Create<FTimeScale>) || !add.node->IsKindOf(&Create<FAdd>)) {
    return nullptr;
  }
  // a must be a member of this record, 1 to 4 floats wide. External members are not fused.
  const auto* member = dynamic_cast<const TMemberReadNode*>(read.node.get());
  int32_t a = 0, width = 0;
  if (member == nullptr || !member->Local(a, width) || width < 1 || width > 4) return nullptr;
  auto node = std::make_shared<TAccumulateNode>(target, a, width);
  int32_t b = 0, bWidth = 0;
  if (const auto* other = dynamic_cast<const TMemberReadNode*>(rate.node.get())) {
    if (!other->Local(b, bWidth) || bWidth != width) return nullptr;
    node->SetMember(b);
  } else if (const auto* constant = dynamic_cast<const TConstantNode*>(rate.node.get())) {
    float values[4] = {};
    // A constant rate must have exactly the member's width, since the addition is component by
    // component.
    if (constant->Values(values) != width) return nullptr;
    node->SetConstant(values);
  } else {
    return nullptr;
  }
  return node;
}

// Consumes program step by step and rebuilds it in fused. Earlier steps are already rewritten when
// a later assignment looks back at them.
void FuseParticleAssignments(TParticleProgram& program) {
  TParticleProgram fused;
  fused.reserve(program.size());
  for (TParticleOp& step : program) {
    const size_t n = fused.size();
    float base[4] = {};
    // An FAssign whose base and width operands are the two steps immediately before it, each
    // taking no operands.
    if (step.operands == 3 && step.node && step.node->IsKindOf(&Create<FAssign>) && n >= 2 &&
        fused[n - 2].operands == 0 && fused[n - 1].operands == 0) {
      const auto* baseNode = dynamic_cast<const TConstantNode*>(fused[n - 2].node.get());
      const auto* sizeNode = dynamic_cast<const TConstantNode*>(fused[n - 1].node.get());
      // The width constant only has to be a constant. Its value is not kept, because the value's
      // width governs the write.
      if (baseNode != nullptr && sizeNode != nullptr && baseNode->Values(base) > 0) {
        // Drops the two constants; the base moves into the new node as the truncated target.
        fused.resize(n - 2);
        const int32_t target = TruncateParticleFloat(base[0]);
        TParticleOp assign;
        if (std::shared_ptr<TParticleFunction> accumulate = MatchAccumulation(fused, target)) {
          // The four motion steps are replaced too, so the accumulate node stands in for six steps
          // in total.
          fused.resize(fused.size() - 4);
          assign.node = std::move(accumulate);
        } else {
          assign.node = std::make_shared<TFixedAssignNode>(target);
          assign.operands = 1;
          // The single remaining operand is the value, so its width is carried over from the
          // assignment's first operand.
          assign.inlineWidths[0] = step.inlineWidths[0];
        }
        fused.push_back(std::move(assign));
        continue;
      }
    }
    fused.push_back(std::move(step));
  }
  // Steps were moved out, so the original list is replaced wholesale.
  program = std::move(fused);
}

// The handle is kept as is; its base and width are looked up through TParticleMember on every
// evaluation.
std::shared_ptr<TParticleFunction> MakeParticleMemberRead(uint32_t handle) {
  return std::make_shared<TMemberReadNode>(handle);
}

}  // namespace RE50
