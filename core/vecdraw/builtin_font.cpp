#include "core/vecdraw/builtin_font.h"

#include "core/files/memory_file.h"
#include "core/files/name_map.h"

namespace RE50 {

namespace {

// Written by re50_mvecgen from the font it made for the assets folder.
const uint8_t kBuiltinFont[] = {
#include "default_font.inc"
};

}  // namespace

const uint8_t* BuiltinFontData() {
  return kBuiltinFont;
}

size_t BuiltinFontSize() {
  return sizeof(kBuiltinFont);
}

void RegisterBuiltinFont() {
  if (FileExists(kDefaultFontName)) {
    return;
  }
  AddMemoryFile(kDefaultFontName, kBuiltinFont, sizeof(kBuiltinFont));
}

}  // namespace RE50
