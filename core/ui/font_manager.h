#pragma once
#include <map>
#include <memory>

#include "core/base/engine_string.h"

namespace RE50 {

class TMiniVecFont;
class TRichText;

// The process-wide table of vector fonts by name. A font is loaded the first
// time its name is asked for and kept for the life of the table; a missing
// file is replaced by "fonts/default.mvec", and that by the font built into
// the program, so asking always yields a font. The reserved name "__DEFAULT"
// (and the empty name) is the built-in font itself.
class TFontManager {
 public:
  static constexpr const char* kBuiltinName = "__DEFAULT";
  // Font files larger than this are refused before they are read.
  static constexpr int32_t kMaxFontBytes = 16 * 1024 * 1024;

  TFontManager();
  ~TFontManager();
  TFontManager(const TFontManager&) = delete;
  TFontManager& operator=(const TFontManager&) = delete;

  // The font of that name, loaded on first use; null only when no font could
  // be made (logged once as "Font not found: %s"). The answer for a name
  // never changes, so a missing file is not looked for again.
  TMiniVecFont* GetFont(const TString& name);
  // Deletes every font and empties the table.
  void Clear();
  size_t Size() const { return fonts_.size(); }

 private:
  // A name whose file is missing shares its replacement's entry.
  std::map<TString, std::shared_ptr<TMiniVecFont>> fonts_;
};

// Whether the rich text's default font has a glyph for the character; when
// it has none and withFallback is set, whether "fonts/default.mvec" has one.
// When the text's font cannot be had, the fallback font decides.
bool FontHasGlyph(const TRichText& text, uint32_t character, bool withFallback);

}  // namespace RE50
