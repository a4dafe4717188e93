/*
 * Rebuilds the characters a laid-out text window shows by walking each line's runs over the rich
 * text's source, dropping the markup's escaping backslashes.
 */
#include "tests/support/drawn_text.h"

#include <algorithm>

#include "core/ui/rich_text.h"
#include "core/ui/text_widget.h"
#include "core/ui/window.h"

namespace RE50 {

std::string DrawnCharacters(const TWindow& window) {
  const auto* text = WindowCast<TText>(const_cast<TWindow*>(&window));
  const TRichText* rich = text != nullptr ? text->GetRichText() : nullptr;
  if (rich == nullptr) {
    return "";
  }
  // As the text is drawn: each run's characters, a backslash making the
  // next one literal.
  const TString& source = rich->GetText();
  const int32_t length = source.Length();
  TString drawn;
  for (const auto& line : rich->Lines()) {
    for (const TTextRun& run : line->runs) {
      if (!run.hasCharacters) {
        continue;
      }
      // Clamped to the source's last index so CharAt stays in range.
      const int32_t end = std::min(run.last, length - 1);
      for (int32_t i = run.first; i <= end; ++i) {
        uint32_t c = source.CharAt(i);
        // A backslash is skipped and the next character appended as it is, so "\x" gives "x". A
        // backslash that is the source's final character is appended itself.
        if (c == '\\' && i < length - 1) {
          c = source.CharAt(++i);
        }
        drawn.AppendChar(c);
      }
    }
    // Every line, even one with no character runs, ends in a newline.
    drawn.AppendChar('\n');
  }
  return drawn.CStr();
}

}  // namespace RE50
