#include "core/ui/font_manager.h"

#include <cstring>
#include <vector>

#include "core/files/file.h"
#include "core/log/log.h"
#include "core/ui/rich_text.h"
#include "core/vecdraw/builtin_font.h"
#include "core/vecdraw/mini_vec_font.h"

namespace RE50 {
namespace {

// The whole file, or nothing when it does not open, is empty or too large.
bool ReadFontFile(const TString& name, std::vector<uint8_t>& image) {
  TFile file;
  if (!file.Open(name, kOpenRead)) {
    return false;
  }
  const int32_t size = file.Size();
  if (size <= 0 || size > TFontManager::kMaxFontBytes) {
    LogFormat("ERROR: Vector font %s has a size of %d bytes", name, size);
    return false;
  }
  image.resize(static_cast<size_t>(size));
  return file.Read(image.data(), size) == size;
}

std::vector<uint8_t> BuiltinImage() {
  return std::vector<uint8_t>(BuiltinFontData(), BuiltinFontData() + BuiltinFontSize());
}

}  // namespace

TFontManager::TFontManager() = default;

TFontManager::~TFontManager() {
  Clear();
}

TMiniVecFont* TFontManager::GetFont(const TString& requested) {
  const TString name = requested.IsEmpty() ? TString(kBuiltinName) : requested;
  const auto found = fonts_.find(name);
  if (found != fonts_.end()) {
    return found->second.get();
  }
  // The font keeps its image with the image's length, so its own checks
  // bound every record and outline of a file that markup named. A file that
  // is missing, or broken (which the font logs), is replaced like a missing
  // one.
  auto font = std::make_unique<TMiniVecFont>();
  std::vector<uint8_t> image;
  bool loaded = false;
  if (name != kBuiltinName) {
    loaded = (ReadFontFile(name, image) && font->Load(std::move(image))) ||
             (ReadFontFile(kDefaultFontName, image) && font->Load(std::move(image)));
  }
  if (!loaded && !font->Load(BuiltinImage())) {
    LogFormat("Font not found: %s", name);
    font.reset();
  }
  TMiniVecFont* answer = font.get();
  fonts_[name] = std::move(font);
  return answer;
}

void TFontManager::Clear() {
  fonts_.clear();
}

bool FontHasGlyph(const TRichText& text, uint32_t character, bool withFallback) {
  TFontManager* fonts = text.Fonts();
  if (fonts == nullptr) {
    return false;
  }
  const TMiniVecFont* own = fonts->GetFont(text.GetFontName());
  if (own != nullptr) {
    if (own->FindGlyph(character) >= 0) {
      return true;
    }
    if (!withFallback) {
      return false;
    }
  }
  const TMiniVecFont* fallback = fonts->GetFont(kDefaultFontName);
  return fallback != nullptr && fallback->FindGlyph(character) >= 0;
}

}  // namespace RE50
