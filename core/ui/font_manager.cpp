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
  // one: by the one shared copy of the replacement, never a copy per name
  // (a font never changes once loaded).
  std::shared_ptr<TMiniVecFont> font;
  if (name == kBuiltinName) {
    font = std::make_shared<TMiniVecFont>();
    if (!font->Load(BuiltinImage())) {
      font.reset();
    }
  } else {
    auto own = std::make_shared<TMiniVecFont>();
    std::vector<uint8_t> image;
    if (ReadFontFile(name, image) && own->Load(std::move(image))) {
      font = std::move(own);
    } else if (name != kDefaultFontName) {
      GetFont(kDefaultFontName);
      font = fonts_[kDefaultFontName];
    } else {
      GetFont(kBuiltinName);
      font = fonts_[kBuiltinName];
    }
  }
  if (!font) {
    LogFormat("Font not found: %s", name);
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
