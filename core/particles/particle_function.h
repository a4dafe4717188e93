#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/base/random.h"

// The machinery that runs particle behaviour: an effect's expressions are
// compiled once into postfix programs of nodes, and a program runs over each
// particle's record of floats with a small fixed value stack. Nothing here
// allocates while a program runs, and nothing throws: a node that cannot
// evaluate answers false, which ends that particle's program for this pass.

namespace RE50 {

class TParticleFunction;

// Every node class is identified by its creation function, which is also the
// function registered under the node's Lua name.
using TParticleCreator = std::shared_ptr<TParticleFunction> (*)();

// One layout for the value stack and for the view of a particle record:
// entries of 1-4 floats (a record's members may be wider) at running offsets.
struct TParticleParamBlock {
  float* values = nullptr;
  uint8_t* widths = nullptr;
  int32_t offsets[256] = {};
  int32_t count = 0;
  int32_t capacity = 0;

  // Sets count to pos + n, copies the n widths (unless they are this block's
  // own) and recomputes the offsets of entries pos + 1 to pos + n.
  void PushParticleFloats(int32_t pos, const uint8_t* source, int32_t n);
};

// The float offset of an entry (low 8 bits of the index), and the address of
// a float of the block; neither checks anything.
int32_t PushParticleParamValue(const TParticleParamBlock& block, int32_t entry);
float* ParticleParamAt(const TParticleParamBlock& block, int32_t index);

// What a program runs over: the particle's record, the update's milliseconds
// (0 while the init stream runs) and the flag FExpire clears.
struct TParticleState {
  TParticleParamBlock view;
  uint32_t elapsed = 0;
  uint8_t alive = 1;

  // Floats in use in a record: where the entry after the last member starts.
  int32_t RecordFloats() const { return view.offsets[view.count & 0xFF]; }
};

// The frame of one node's evaluation: the value stack, where the node's
// operands start (its result goes there) and how deep the stack is.
struct TParticleArgs {
  static constexpr int32_t kStackEntries = 255;

  // The owning system's external nodes (negative member bases name them).
  const std::vector<TParticleFunction*>* externals = nullptr;
  TParticleParamBlock* stack = nullptr;
  uint8_t top = 0;
  uint8_t depth = 0;
  int32_t capacity = kStackEntries;
  uint8_t operands = 0;

  // Pushes n floats as one entry at top; top and depth move past it. False
  // (nothing pushed) when the value is wider than 4 floats or the stack is
  // full, so a deep or malformed program can never wrap the byte counters or
  // write past the stack.
  bool PushParticleParam(const float* values, int32_t n) {
    if (n < 0 || n > 4 || top >= capacity || top >= kStackEntries) return false;
    // Every node pushes its result through here, once per particle: the
    // entry's width and offset are set in place rather than recomputed.
    TParticleParamBlock& block = *stack;
    const int32_t at = block.offsets[top];
    block.widths[top] = static_cast<uint8_t>(n);
    block.offsets[top + 1] = at + n;
    block.count = top + 1;
    // The source may be the entry's own floats or a later operand's (a node
    // passing an operand on): never before the destination, so copying
    // forward is safe.
    float* out = block.values + at;
    for (int32_t i = 0; i < n; ++i) out[i] = values[i];
    top = depth = static_cast<uint8_t>(top + 1);
    return true;
  }
  bool PushParticleParam2(const TVec2& value);
  // top = depth - n and operands = n when depth >= n; otherwise nothing.
  void TakeOperands(int32_t n);
  // The external node of a negative base (NOT base is its index); null when
  // there is none.
  TParticleFunction* ExternalNode(int32_t base) const;

  // Operand k of the current node: its width and its floats.
  uint8_t Width(int32_t k) const { return stack->widths[(top + k) & 0xFF]; }
  const float* Operand(int32_t k) const { return stack->values + stack->offsets[(top + k) & 0xFF]; }
};

// The base of the particle expression nodes.
class TParticleFunction {
 public:
  static std::shared_ptr<TParticleFunction> GetClassId() { return nullptr; }

  TParticleFunction() = default;
  TParticleFunction(const TParticleFunction&) = delete;
  TParticleFunction& operator=(const TParticleFunction&) = delete;
  virtual ~TParticleFunction() = default;

  virtual const char* GetClassName() const { return "TParticleFunction"; }
  virtual bool IsKindOf(TParticleCreator id) const { return id == &TParticleFunction::GetClassId; }
  virtual void EvaluateHook() {}
  // The width the node reports for its result at compile time; asked with
  // count 0 and no widths for external nodes and member handles.
  virtual uint8_t ResultWidth(uint8_t count, const uint8_t* widths) = 0;
  // Computes the node over its operands and pushes the result.
  virtual bool Evaluate(TParticleState& state, TParticleArgs& args) = 0;

  const TString& GetName() const { return name; }
  void SetName(const TString& newName) { name = newName; }

 private:
  TString name;
};

// One step of a program.
struct TParticleOp {
  std::shared_ptr<TParticleFunction> node;
  const uint8_t* widths = nullptr;  // the operand widths, only while compiling
  uint8_t inlineWidths[3] = {};
  uint8_t operands = 0;
};
using TParticleProgram = std::vector<TParticleOp>;

// The handle Lua holds for a member: the low 16 bits the signed float base
// (negative: -(index + 1) of an external node), the high 16 bits the width.
struct TParticleMember {
  static uint32_t Make(int32_t base, int32_t width) {
    return (static_cast<uint32_t>(base) & 0xFFFFu) | (static_cast<uint32_t>(width) << 16);
  }
  static int16_t Base(uint32_t handle) { return static_cast<int16_t>(handle & 0xFFFFu); }
  static uint16_t Width(uint32_t handle) { return static_cast<uint16_t>(handle >> 16); }
};

// Runs programs over particle records: one value stack and one record view,
// set up once for a pass over many particles.
class TParticleRun {
 public:
  TParticleRun(const std::vector<uint8_t>& memberWidths,
               const std::vector<TParticleFunction*>* externals, uint32_t elapsed);
  TParticleRun(const TParticleRun&) = delete;
  TParticleRun& operator=(const TParticleRun&) = delete;

  // Runs the program over one record; answers the particle's alive flag.
  bool Run(const TParticleProgram& program, float* record);

 private:
  // Entries of at most 4 floats start at offsets of at most 4 x 254; the
  // margin keeps reads of operands a malformed program never pushed inside
  // the pool.
  float pool[TParticleArgs::kStackEntries * 4 + 12] = {};
  uint8_t stackWidths[256] = {};
  TParticleParamBlock stack;
  TParticleState state;
  const std::vector<TParticleFunction*>* externals;
};

// The failure reporter of the particle code: writes log lines, throws nothing.
class TFailure {
 public:
  static TFailure& Instance();
  virtual ~TFailure() = default;
  // "<file>(<line>): <text>"
  virtual void ReportAt(const TString& text, int32_t line, const char* file);
  virtual void Report(const TString& text);
};

// The generator every particle system shares, made and seeded from a new GUID
// by the first user and dropped with the last.
class TParticleRandom {
 public:
  static void Acquire();
  static void Release();
  static TRandom& Generator();
  // A fraction in [0, 1): the next 32-bit value scaled to just below 1.
  static float Fraction();
  // The fraction one 32-bit value gives.
  static float FractionOf(uint32_t word);
  // For reproducible runs: reseeds the shared generator.
  static void Seed(uint32_t seed);
};

// The value truncated toward zero, NaN as 0 and clamped to the 32-bit range,
// so a float from a script never makes an undefined conversion.
int32_t TruncateParticleFloat(float value);

}  // namespace RE50
