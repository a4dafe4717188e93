// One keystroke into a text field that already holds 127 characters (its
// limit is 128), against the 16.7 ms frame budget: OnChar with its checks
// and the new layout of the shown text. The field lays out with a font
// table of its own, so no engine or display is needed; without a window
// manager the field has no focus, so the shown text carries no caret tag.
// The time per iteration is one keystroke; the budget is 16.7 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/ui/font_manager.h"
#include "core/ui/rich_text.h"
#include "core/ui/text_edit.h"

namespace RE50 {
namespace {

constexpr int32_t kFieldLength = 128;

class TBenchField : public TTextEdit {
 public:
  explicit TBenchField(TFontManager& fonts) {
    SetSize(900, 40);
    richText = std::make_unique<TRichText>("", 900, 40, TRichText::kNoWrap, "", 16, TColor(1, 1, 1, 1), &fonts);
    SetMaxLength(kFieldLength);
  }
};

TString LongText() {
  TString text;
  for (int32_t i = 0; i < kFieldLength - 1; ++i) {
    text.AppendChar(static_cast<uint32_t>(i % 3 == 2 ? '<' : 'a' + i % 26));
  }
  return text;
}

void BM_KeystrokeInto128CharacterField(benchmark::State& state) {
  TFontManager fonts;
  TBenchField field(fonts);
  const TString start = LongText();
  const TString typed = "x";
  field.SetText(start);
  if (!field.OnChar(typed) || field.GetText().Length() != kFieldLength) {
    state.SkipWithError("the field refused the keystroke");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    field.SetText(start);
    state.ResumeTiming();
    benchmark::DoNotOptimize(field.OnChar(typed));
  }
}
BENCHMARK(BM_KeystrokeInto128CharacterField)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace RE50
