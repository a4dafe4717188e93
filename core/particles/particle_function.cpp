#include "core/particles/particle_function.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/log/log.h"
#include "core/services/engine_services.h"

namespace RE50 {

namespace {

std::unique_ptr<TRandom> g_random;
int32_t g_randomUsers = 0;

}  // namespace

// --- blocks and frames ---

void TParticleParamBlock::PushParticleFloats(int32_t pos, const uint8_t* source, int32_t n) {
  count = pos + n;
  if (source != widths + pos) std::memcpy(widths + pos, source, static_cast<size_t>(n));
  for (int32_t i = pos; i < pos + n; ++i) offsets[i + 1] = offsets[i] + widths[i];
}

int32_t PushParticleParamValue(const TParticleParamBlock& block, int32_t entry) {
  return block.offsets[entry & 0xFF];
}

float* ParticleParamAt(const TParticleParamBlock& block, int32_t index) { return block.values + index; }

bool TParticleArgs::PushParticleParam2(const TVec2& value) {
  const float floats[2] = {value.x, value.y};
  return PushParticleParam(floats, 2);
}

void TParticleArgs::TakeOperands(int32_t n) {
  if (n < 0 || depth < n) return;
  top = static_cast<uint8_t>(depth - n);
  operands = static_cast<uint8_t>(n);
}

TParticleFunction* TParticleArgs::ExternalNode(int32_t base) const {
  if (externals == nullptr || base >= 0) return nullptr;
  const size_t index = static_cast<size_t>(~base);
  return index < externals->size() ? (*externals)[index] : nullptr;
}

// --- running programs ---

TParticleRun::TParticleRun(const std::vector<uint8_t>& memberWidths,
                           const std::vector<TParticleFunction*>* externals, uint32_t elapsed)
    : externals(externals) {
  stack.values = pool;
  stack.widths = stackWidths;
  stack.count = stack.capacity = TParticleArgs::kStackEntries;
  // The system never lets a record have more than 255 members.
  const int32_t members = static_cast<int32_t>(std::min<size_t>(memberWidths.size(), 255));
  state.view.widths = const_cast<uint8_t*>(memberWidths.data());
  state.view.PushParticleFloats(0, state.view.widths, members);
  state.view.capacity = members;
  state.elapsed = elapsed;
}

bool TParticleRun::Run(const TParticleProgram& program, float* record) {
  state.view.values = record;
  state.alive = 1;
  TParticleArgs frame;
  frame.externals = externals;
  frame.stack = &stack;
  for (const TParticleOp& step : program) {
    if (step.operands <= frame.depth) {
      frame.top = static_cast<uint8_t>(frame.depth - step.operands);
      frame.operands = step.operands;
    }
    if (!step.node->Evaluate(state, frame)) break;
    frame.depth = frame.top;
  }
  return state.alive != 0;
}

// --- failures ---

TFailure& TFailure::Instance() {
  static TFailure failure;
  return failure;
}

void TFailure::ReportAt(const TString& text, int32_t line, const char* file) {
  LogFormat("%s(%d): %s", file, line, text);
}

void TFailure::Report(const TString& text) { LogFormat("%s", text); }

// --- the shared generator ---

void TParticleRandom::Acquire() {
  if (g_randomUsers++ == 0) {
    g_random = std::make_unique<TRandom>();
    uint32_t words[4] = {};
    NewGuid128(words);
    g_random->InitByArray(words, 4);
  }
}

void TParticleRandom::Release() {
  if (g_randomUsers > 0 && --g_randomUsers == 0) g_random.reset();
}

TRandom& TParticleRandom::Generator() {
  // Used without a system (a node evaluated on its own): a default-seeded
  // generator stands in rather than a null one.
  if (!g_random) g_random = std::make_unique<TRandom>();
  return *g_random;
}

float TParticleRandom::Fraction() { return FractionOf(Generator().Next()); }

float TParticleRandom::FractionOf(uint32_t word) {
  // Rounding to single precision takes the largest 32-bit values up to
  // exactly 1.0, which would put a range's far end (or an index one past the
  // last) within reach; the largest float below 1 stands in for it.
  const float fraction = static_cast<float>(word * 2.3283063671497593e-10);
  return fraction < 1.0f ? fraction : 0.99999994f;
}

void TParticleRandom::Seed(uint32_t seed) { Generator().InitGenrand(seed); }

int32_t TruncateParticleFloat(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0f) return 2147483647;
  if (value <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int32_t>(value);
}

}  // namespace RE50
