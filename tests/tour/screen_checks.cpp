/*
 * Reads the game's screen and the window tree behind it, and checks one against the other.
 * ShownWindows walks the manager's modal stack from the lowest window still drawn up to the top
 * and flattens each visible, unclipped window into a TShownWindow, so every later entry counts as
 * drawn over earlier ones. CheckScreen takes a shot from ReadScreen, the list taken with it, an
 * earlier list and a second shot with the mouse elsewhere. It reports windows off the screen,
 * pictures that do not show, texts past their boxes or showing label keys, buttons missing faces
 * or overlapping, state windows not showing one child and a missing pointer, and adds the panel
 * and name rules. Decoded pictures are cached for the whole run, and shots can be saved, shrunk to
 * thumbnails and laid out on a contact sheet.
 */
#include "tests/tour/screen_checks.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

#include "core/engine/engine.h"
#include "core/image/image_codecs.h"
#include "core/ui/button.h"
#include "core/ui/image.h"
#include "core/ui/modal_window.h"
#include "core/ui/rich_text.h"
#include "core/ui/string_table.h"
#include "core/ui/text_widget.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"
#include "game/ui/anim_button.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/state_window.h"
#include "tests/support/game_area.h"
#include "tests/tour/panel_checks.h"

namespace RE50 {
namespace {

constexpr int32_t kW = TScreenShot::kWidth;
constexpr int32_t kH = TScreenShot::kHeight;
// Half-open like every TRect here: Contains(kScreen, x, y) holds for x from 0 to kW-1 and y from 0
// to kH-1.
const TRect kScreen(0, 0, kW, kH);

// Two colours differ past what filtering and JPEG rounding give.
constexpr int32_t kColourTolerance = 40;
// Around the mouse the pointer's picture lies (its hot spot is near its
// top-left corner).
constexpr int32_t kPointerBefore = 4;
constexpr int32_t kPointerAfter = 28;
// A picture is on the screen when this share of its opaque pixels that
// nothing covers shows its own colour.
constexpr double kPictureMatch = 0.8;

}  // namespace

// Compares only the three low bytes and leaves out the top byte, which Opaque and SaveShot treat
// as alpha. A byte differs only when more than `tolerance` apart: with 40, 100 against 140 is
// equal, against 141 it differs.
bool Differs(uint32_t a, uint32_t b, int32_t tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t ca = static_cast<int32_t>((a >> shift) & 0xff);
    const int32_t cb = static_cast<int32_t>((b >> shift) & 0xff);
    if (std::abs(ca - cb) > tolerance) {
      return true;
    }
  }
  return false;
}

bool Contains(const TRect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool CoversScreen(const TRect& r) { return r.left <= 0 && r.top <= 0 && r.right >= kW && r.bottom >= kH; }

std::string RectText(const TRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

namespace {

// Fixed at kColourTolerance for the comparisons in this file, between the shot and a source
// picture or between two shots.
bool Differs(uint32_t a, uint32_t b) { return RE50::Differs(a, b, kColourTolerance); }

bool Intersects(const TRect& a, const TRect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) &&
         std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Case-sensitive suffix test on a name longer than the extension, so ".png" alone is no picture
// name.
bool IsStillPictureName(const std::string& name) {
  for (const char* extension : {".png", ".jpg", ".jpeg"}) {
    const std::string ext(extension);
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
      return true;
    }
  }
  return false;
}

// Parents are appended before their children, so each entry's position in `shown` stands for its
// drawing order, which CoveredLater, UnderScreenPicture and the panel checks rely on.
class TTreeWalk {
 public:
  std::vector<TShownWindow> shown;

  // `parentClip` is what the windows above leave visible; the entry's clip is that narrowed by its
  // own rect, and an empty one prunes the window and everything below it.
  void Walk(TWindow* window, const TRect& parentClip, const std::string& parentPath) {
    if (window == nullptr || (window->GetFlags() & kVisible) == 0) {
      return;
    }
    const TRect rect = window->GetScreenRect();
    const TRect clip = TRect::Intersect(parentClip, rect);
    // The manager draws nothing of a window clipped away, nor below it.
    if (clip.left >= clip.right || clip.top >= clip.bottom) {
      return;
    }
    TShownWindow entry;
    entry.window = window;
    entry.path = parentPath.empty() ? std::string(window->GetName().CStr())
                                    : parentPath + "/" + window->GetName().CStr();
    entry.rect = rect;
    entry.drawn = rect;
    entry.clip = clip;
    entry.button = WindowCast<TButton>(window) != nullptr || WindowCast<TAnimButton>(window) != nullptr;
    // Only a TImage with a texture is a `picture`; its alpha and plainScale decide whether its
    // pixels are compared one for one later.
    if (auto* image = WindowCast<TImage>(window)) {
      entry.picture = image->GetTexture() != nullptr;
      entry.source = entry.picture ? image->GetImageName().CStr() : "";
      entry.alpha = image->GetAlpha();
      entry.plainScale = image->GetScale() == 1.0f && image->GetFlip() == 0 && !image->GetRotate();
      entry.covers = entry.picture;
    } else if (auto* sprite = WindowCast<TAnimSprite>(window)) {
      if (const TAnimEntry* current = sprite->FindAnimation(sprite->GetCurrentAnimation())) {
        const std::string texture = current->texture.CStr();
        entry.source = IsStillPictureName(texture) ? texture : "";
      }
      entry.alpha = sprite->GetAlpha();
      entry.plainScale = sprite->GetScale() == 1.0f;
      entry.covers = sprite->GetShownSprite() != nullptr && sprite->IsShown();
    } else if (auto* text = WindowCast<TText>(window)) {
      // A text covers what its letters cover, no more.
      const TRichText* rich = text->GetRichText();
      if (rich != nullptr && !rich->GetText().IsEmpty() && rich->LineCount() > 0) {
        TRect bounds;
        rich->GetBounds(bounds, text->GetDrawScale());
        entry.covers = true;
        // `drawn` narrows to the letters' bounds moved by the window's top-left, so CoveredLater
        // counts only that area as covered.
        entry.drawn = TRect(rect.left + bounds.left, rect.top + bounds.top, rect.left + bounds.right,
                           rect.top + bounds.bottom);
      }
    } else {
      // A bare container draws nothing; a window as large as the screen
      // that is no picture is a frame for others (or a click catcher).
      entry.covers = std::string(window->GetClassName()) != "TWindow" && !CoversScreen(rect);
    }
    shown.push_back(entry);
    // Copied, then visited from the last child to the first; modal roots are skipped because
    // ShownWindows walks each modal from the manager's stack itself.
    std::vector<TWindow*> children(window->GetChildren().Items().begin(), window->GetChildren().Items().end());
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (!(*it)->IsModalRoot()) {
        Walk(*it, clip, entry.path);
      }
    }
  }
};

}  // namespace

// The picture as the game reads it (the engine's file layer opens names
// relative to the program folder, where the tour's assets lie).
const TDecodedImage* SourceImage(const std::filesystem::path& assets, const std::string& name) {
  // Keyed by the joined path; a failed load is stored as null too, so a missing picture is
  // searched for once and every later caller skips it.
  static std::map<std::string, std::unique_ptr<TDecodedImage>> cache;
  const std::string key = (assets / name).string();
  auto found = cache.find(key);
  if (found != cache.end()) {
    return found->second.get();
  }
  auto image = std::make_unique<TDecodedImage>();
  bool loaded = false;
  // Tries the name as given, then with .png, then .jpg, and loads the first regular file found;
  // any extension other than .png goes to the JPEG loader, including an exact name without one.
  for (const char* extension : {"", ".png", ".jpg"}) {
    const std::filesystem::path file = assets / (name + extension);
    if (std::filesystem::is_regular_file(file)) {
      const std::string ext = file.extension().string();
      // The loaders are given the path relative to the current folder.
      const TString relative(std::filesystem::relative(file, std::filesystem::current_path()).string().c_str());
      loaded = ext == ".png" ? LoadPng(relative, *image) : LoadJpeg(relative, *image);
      break;
    }
  }
  if (!loaded) {
    image.reset();
  }
  return (cache[key] = std::move(image)).get();
}

// Whether a window drawn after the one at `index` covers the point.
bool CoveredLater(const std::vector<TShownWindow>& windows, size_t index, int32_t x, int32_t y) {
  // Only entries after `index` are drawn over it; each counts by its `drawn` rect, which for a
  // text is just its letters.
  for (size_t k = index + 1; k < windows.size(); ++k) {
    if (windows[k].covers && Contains(windows[k].drawn, x, y)) {
      // A child drawn inside the picture's own button (its label) covers
      // as much as any other window.
      return true;
    }
  }
  return false;
}

// Four pixels before and eight after beyond the pointer's box: with the mouse at (100,50), x from
// 92 to 135 and y from 42 to 85 are skipped.
bool NearPointer(const TScreenShot& shot, int32_t x, int32_t y) {
  return x >= shot.mouse.x - kPointerBefore - 4 && x < shot.mouse.x + kPointerAfter + 8 &&
         y >= shot.mouse.y - kPointerBefore - 4 && y < shot.mouse.y + kPointerAfter + 8;
}

namespace {

void CheckPicture(const TScreenShot& shot, const std::vector<TShownWindow>& windows, size_t index,
                  const std::filesystem::path& assets, std::vector<std::string>& faults) {
  const TShownWindow& entry = windows[index];
  const TDecodedImage* source = SourceImage(assets, entry.source);
  if (source == nullptr) {
    return;
  }
  const int32_t width = static_cast<int32_t>(source->width);
  const int32_t height = static_cast<int32_t>(source->height);
  const std::string name = "picture \"" + entry.source + "\" of " + entry.path;
  // The size rule is reported before the pixel test, since it holds even for pictures that test
  // skips.
  if (width == kW && height == kH && !CoversScreen(entry.rect)) {
    faults.push_back(name + ": a full-screen picture in a window of " + RectText(entry.rect) +
                     ", not the whole screen");
  }
  // Scaled, flipped, rotated or translucent pictures do not show their file's pixels one for one.
  if (!entry.plainScale || entry.alpha < 0.99f) {
    return;
  }
  int32_t compared = 0;
  int32_t matched = 0;
  // Every fourth pixel from (1,1); samples with alpha below 250 are skipped as they blend with
  // what lies beneath.
  for (int32_t sy = 1; sy < height; sy += 4) {
    for (int32_t sx = 1; sx < width; sx += 4) {
      const uint32_t colour = source->pixels[static_cast<size_t>(sy) * width + sx];
      if ((colour >> 24) < 250) {
        continue;
      }
      const int32_t x = entry.rect.left + sx;
      const int32_t y = entry.rect.top + sy;
      // A sample off the screen counts but can never match: with 100 samples and 30 of them off
      // the screen, at most 70 match, below the 80 needed.
      if (!Contains(kScreen, x, y)) {
        ++compared;
        continue;
      }
      if (NearPointer(shot, x, y) || CoveredLater(windows, index, x, y)) {
        continue;
      }
      ++compared;
      matched += Differs(shot.At(x, y), colour) ? 0 : 1;
    }
  }
  // Fewer than 20 uncovered samples give no verdict; otherwise 50 compared needs at least 40
  // matched.
  if (compared >= 20 && matched < kPictureMatch * compared) {
    faults.push_back(name + " at " + RectText(entry.rect) + ": fewer than " +
                     std::to_string(static_cast<int>(kPictureMatch * 100)) +
                     "% of its uncovered opaque pixels show on the screen");
  }
}

// Pixels around the mouse of `shot` that differ in `other`, taken with the
// mouse elsewhere.
int32_t ChangedAroundMouse(const TScreenShot& shot, const TScreenShot& other) {
  // The 32x32 box from mouse-4 to mouse+28, the pointer's own area; points off the screen are left
  // out.
  int32_t changed = 0;
  for (int32_t y = shot.mouse.y - kPointerBefore; y < shot.mouse.y + kPointerAfter; ++y) {
    for (int32_t x = shot.mouse.x - kPointerBefore; x < shot.mouse.x + kPointerAfter; ++x) {
      if (Contains(kScreen, x, y) && Differs(shot.At(x, y), other.At(x, y))) {
        ++changed;
      }
    }
  }
  return changed;
}

// The pointer goes with the mouse: around each shot's mouse the other shot
// differs (something that merely animates there would have to do so at
// both places).
void CheckPointer(const TScreenShot& shot, const TScreenShot& other, std::vector<std::string>& faults) {
  // The smaller count must reach 12, so a change at only one of the two mouse places does not pass
  // for a pointer.
  const int32_t changed = std::min(ChangedAroundMouse(shot, other), ChangedAroundMouse(other, shot));
  if (changed < 12) {
    faults.push_back("no pointer drawn at the mouse: moving the mouse away changes " +
                     std::string(changed == 0 ? "no pixel" : "hardly a pixel") + " around it");
  }
}

// Words of a shown text that are labels of the string table (or look like
// one: upper case joined by underscores) instead of what they stand for.
std::vector<std::string> LabelKeys(const std::string& text) {
  // Words are runs of ASCII letters, digits, underscores and hyphens; any other byte ends one, and
  // the last word is judged after the loop.
  std::vector<std::string> keys;
  const TStringTable* strings = GetStringTable();
  std::string word;
  auto finish = [&] {
    const bool joined = word.find('_') != std::string::npos || word.find('-') != std::string::npos;
    // A key-like word is longer than three bytes, has an underscore and only upper case letters,
    // digits and underscores: "GAME_OVER" is always reported, "Game_Over" or "well-known" only
    // when the table has them.
    bool upperKey = word.size() > 3 && word.find('_') != std::string::npos;
    for (char c : word) {
      upperKey = upperKey && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
    }
    // A word without an underscore or hyphen is never reported, whatever the table holds.
    if (word.size() > 2 && joined && (upperKey || (strings != nullptr && strings->Has(TString(word.c_str()))))) {
      keys.push_back(word);
    }
    word.clear();
  };
  for (char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      word += c;
    } else {
      finish();
    }
  }
  finish();
  return keys;
}

// A button with a picture keeps one in every state the player can give it:
// a state without a picture shows only the button's label.
void CheckButtonFaces(const TShownWindow& entry, const TButton& button, std::vector<std::string>& faults) {
  // A layer past the layer count has no picture, so a push button with one layer gets two faults.
  const auto hasPicture = [&button](uint32_t layer) {
    if (layer >= button.GetLayerCount()) {
      return false;
    }
    const std::vector<TWindow*>& windows = button.LayerWindows(layer);
    return std::any_of(windows.begin(), windows.end(),
                       [](TWindow* window) { return WindowCast<TImage>(window) != nullptr; });
  };
  // A button whose first layer has no picture is not checked.
  if (!hasPicture(0)) {
    return;
  }
  // The layers: a push button's normal, pressed and hovered faces; a
  // toggle's off, on, off hovered and on hovered ones.
  static const char* const kPush[] = {"", "when pressed", "under the pointer"};
  static const char* const kToggle[] = {"", "when on", "when off under the pointer", "when on under the pointer"};
  const bool push = button.GetType() == TButton::kPush;
  // Layers 1 and 2 for a push button, 1 to 3 for any other type, each missing face named from the
  // matching table.
  for (uint32_t layer = 1; layer < (push ? 3u : 4u); ++layer) {
    if (!hasPicture(layer)) {
      faults.push_back("button " + entry.path + " has no picture " + (push ? kPush : kToggle)[layer]);
    }
  }
}

void CheckText(const TShownWindow& entry, TText* text, std::vector<std::string>& faults) {
  const TRichText* rich = text->GetRichText();
  if (rich == nullptr || rich->GetText().IsEmpty()) {
    return;
  }
  const std::string shown = rich->GetText().CStr();
  for (const std::string& key : LabelKeys(shown)) {
    faults.push_back("text " + entry.path + " shows the label key \"" + key + "\"");
  }
  // A scrolled text or one without laid-out lines gets only the label key test above.
  if (rich->GetFirstVisibleLine() > 0.0f || rich->LineCount() == 0) {
    return;
  }
  TRect bounds;
  rich->GetBounds(bounds, text->GetDrawScale());
  // Up to two pixels of overhang on any side pass.
  const int32_t slack = 2;
  // At most 40 bytes of the text, with "..." added when there are more.
  const std::string excerpt = "\"" + shown.substr(0, 40) + (shown.size() > 40 ? "..." : "") + "\"";
  if (bounds.left < -slack || bounds.top < -slack || bounds.right > text->GetWidth() + slack ||
      bounds.bottom > text->GetHeight() + slack) {
    faults.push_back("text " + entry.path + " " + excerpt + " laid out over " + RectText(bounds) +
                     ", past its box of " + std::to_string(text->GetWidth()) + "x" +
                     std::to_string(text->GetHeight()));
    // Past its own box it is reported once, not again for the clip.
    return;
  }
  // In its box, but the box may run past a window it lies in, which cuts it.
  const TRect onScreen(entry.rect.left + bounds.left, entry.rect.top + bounds.top, entry.rect.left + bounds.right,
                       entry.rect.top + bounds.bottom);
  if (onScreen.left < entry.clip.left - slack || onScreen.top < entry.clip.top - slack ||
      onScreen.right > entry.clip.right + slack || onScreen.bottom > entry.clip.bottom + slack) {
    faults.push_back("text " + entry.path + " " + excerpt + " at " + RectText(onScreen) +
                     " is cut by the windows it lies in, which show only " + RectText(entry.clip));
  }
}

}  // namespace

// Starts at the parent, so a window is never its own ancestor and `window` must not be null.
bool IsAncestor(const TWindow* ancestor, const TWindow* window) {
  for (const TWindow* at = window->GetParent(); at != nullptr; at = at->GetParent()) {
    if (at == ancestor) {
      return true;
    }
  }
  return false;
}

namespace {

// A button beneath a full-screen picture drawn later (a dimming shade or
// another screen) is out of the player's reach.
bool UnderScreenPicture(const std::vector<TShownWindow>& windows, size_t index) {
  // Any later full-screen TImage with a texture counts, whatever its alpha.
  for (size_t k = index + 1; k < windows.size(); ++k) {
    if (windows[k].picture && CoversScreen(windows[k].rect)) {
      return true;
    }
  }
  return false;
}

bool WritePng(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, const std::filesystem::path& file) {
  std::vector<uint8_t> bytes;
  // Rows are packed with no padding, four bytes a pixel.
  if (!EncodePng(pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                 static_cast<size_t>(width) * sizeof(uint32_t), bytes)) {
    return false;
  }
  // The result is the stream's state after the flush, false when the file could not be opened or
  // written.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

TScreenShot ReadScreen(TPoint mouse) {
  TScreenShot shot;
  shot.mouse = mouse;
  shot.pixels = ReadGameArea();
  // A capture of any other size leaves the shot empty, which CheckScreen reports and SaveShot and
  // Thumbnail treat as nothing read.
  if (shot.pixels.size() != static_cast<size_t>(kW) * kH) {
    shot.pixels.clear();
  }
  return shot;
}

std::vector<TShownWindow> ShownWindows() {
  TTreeWalk walk;
  TWindowManager* manager = GetWindowManager(GetEngine());
  if (manager == nullptr) {
    return {};
  }
  const std::vector<TModalWindow*> stack = manager->ModalStack();  // front = top
  if (stack.empty()) {
    return {};
  }
  // As the manager draws: from the topmost modal window that covers the
  // screen (the bottom one without such) up to the top.
  size_t start = stack.size() - 1;
  // With only the top modal drawn, the walk covers index 0 alone.
  if (manager->IsTopModalOnly()) {
    start = 0;
  } else {
    // From the top down, the first opaque modal holding the whole screen hides all beneath it;
    // without one the walk starts at the bottom.
    for (size_t k = 0; k < stack.size(); ++k) {
      if (stack[k] != nullptr && (stack[k]->GetFlags() & kOpaque) != 0 && stack[k]->GetScreenRect().ContainsRect(kScreen)) {
        start = k;
        break;
      }
    }
  }
  // Runs k from start down to 0, so the top modal's windows come last: in a stack of three whose
  // middle one is opaque and full screen, index 1 is walked, then 0.
  for (size_t k = start + 1; k-- > 0;) {
    walk.Walk(stack[k], kScreen, "");
  }
  return walk.shown;
}

std::vector<TScreenFault> CheckScreen(const TScreenShot& shot, const TScreenShot& pointerGone,
                                     const std::vector<TShownWindow>& windows,
                                     const std::vector<TShownWindow>& windowsThen,
                                     const std::filesystem::path& assets) {
  // A window whose top-left moved since `windowsThen` is taken as sliding and excused from the
  // on-screen test; one absent then counts as still.
  auto moving = [&windowsThen](const TShownWindow& entry) {
    for (const TShownWindow& then : windowsThen) {
      if (then.window == entry.window) {
        return then.rect.left != entry.rect.left || then.rect.top != entry.rect.top;
      }
    }
    return false;
  };
  std::vector<std::string> faults;
  std::vector<TScreenFault> answer;
  if (shot.Empty()) {
    // An unread screen gives this one fault and no other checks.
    return {{"no picture could be read from the screen", false, "", TRect()}};
  }
  for (size_t k = 0; k < windows.size(); ++k) {
    const TShownWindow& entry = windows[k];
    const bool sized = entry.rect.right > entry.rect.left && entry.rect.bottom > entry.rect.top;
    // This is the only fault marked true and carrying the window's path and rect; every other one
    // carries an empty path and rect.
    if (sized && !kScreen.ContainsRect(entry.rect) && !moving(entry)) {
      answer.push_back({"window " + entry.path + " (" + entry.window->GetClassName() + ") at " +
                            RectText(entry.rect) + " is not wholly on the 800x600 screen",
                        true, entry.path, entry.rect});
    }
    if (!entry.source.empty()) {
      CheckPicture(shot, windows, k, assets, faults);
    }
    if (auto* text = WindowCast<TText>(entry.window)) {
      CheckText(entry, text, faults);
    }
    if (auto* button = WindowCast<TButton>(entry.window)) {
      CheckButtonFaces(entry, *button, faults);
    }
    // The fault lists the names of the children that are visible.
    if (auto* state = WindowCast<TStateWindow>(entry.window)) {
      std::string visible;
      int32_t count = 0;
      for (TWindow* child : state->GetChildren().Items()) {
        if ((child->GetFlags() & kVisible) != 0) {
          ++count;
          visible += std::string(" ") + child->GetName().CStr();
        }
      }
      if (count != 1) {
        faults.push_back("state window " + entry.path + " in state \"" + state->GetState().CStr() + "\" shows " +
                         std::to_string(count) + " children:" + visible);
      }
    }
  }
  // Each pair is tested once, a before b. Since the walk puts parents before their children,
  // testing only whether the first is the second's ancestor leaves out every nested pair.
  for (size_t a = 0; a < windows.size(); ++a) {
    const TShownWindow& first = windows[a];
    if (!first.button || CoversScreen(first.rect) || UnderScreenPicture(windows, a)) {
      continue;
    }
    for (size_t b = a + 1; b < windows.size(); ++b) {
      const TShownWindow& second = windows[b];
      if (!second.button || CoversScreen(second.rect) || UnderScreenPicture(windows, b) ||
          IsAncestor(first.window, second.window) || !Intersects(first.rect, second.rect)) {
        continue;
      }
      faults.push_back("buttons " + first.path + " at " + RectText(first.rect) + " and " + second.path + " at " +
                       RectText(second.rect) + " overlap");
    }
  }
  // Panel and player-name faults join the same list; the pointer test needs the second shot.
  CheckPanels(shot, windows, assets, faults);
  CheckNamesAsTyped(windows, PlayerNames(), faults);
  if (!pointerGone.Empty()) {
    CheckPointer(shot, pointerGone, faults);
  }
  for (const std::string& fault : faults) {
    answer.push_back({fault, false, "", TRect()});
  }
  return answer;
}

// One indented line per entry, flagging button, covers and picture and quoting the source.
std::string DescribeWindows(const std::vector<TShownWindow>& windows) {
  std::string text;
  for (const TShownWindow& entry : windows) {
    text += "  " + entry.path + " (" + entry.window->GetClassName() + ") " + RectText(entry.rect) +
            (entry.button ? " button" : "") + (entry.covers ? " covers" : "") + (entry.picture ? " picture" : "") +
            (entry.source.empty() ? "" : " \"" + entry.source + "\"") + "\n";
  }
  return text;
}

TPoint FreePoint(const std::vector<TShownWindow>& windows, TPoint wanted) {
  // Free means at least 10 pixels from the top and left edges, no more than kW-40 and kH-40 across
  // and down, and a box from 12 before to 40 after that touches no button smaller than the screen.
  auto free = [&](int32_t x, int32_t y) {
    if (x < 10 || y < 10 || x > kW - 40 || y > kH - 40) {
      return false;
    }
    const TRect box(x - 12, y - 12, x + 40, y + 40);
    for (const TShownWindow& entry : windows) {
      if (entry.button && !CoversScreen(entry.rect) && Intersects(entry.rect, box)) {
        return false;
      }
    }
    return true;
  };
  // Rings of points 20 pixels apart, ring 0 being `wanted` itself, tested only on each ring's
  // border, rows top to bottom: for ring 1 around (100,100) the first tried is (80,80). With none
  // free after 29 rings, `wanted` comes back.
  for (int32_t ring = 0; ring < 30; ++ring) {
    const int32_t d = ring * 20;
    for (int32_t dy = -d; dy <= d; dy += 20) {
      for (int32_t dx = -d; dx <= d; dx += 20) {
        if ((std::abs(dx) == d || std::abs(dy) == d) && free(wanted.x + dx, wanted.y + dy)) {
          return TPoint(wanted.x + dx, wanted.y + dy);
        }
      }
    }
  }
  return wanted;
}

bool SaveShot(const TScreenShot& shot, const std::filesystem::path& file) {
  if (shot.Empty()) {
    return false;
  }
  // The top byte is forced to 0xff so the PNG shows no transparency.
  std::vector<uint32_t> opaque(shot.pixels);
  for (uint32_t& pixel : opaque) {
    pixel |= 0xff000000u;
  }
  return WritePng(opaque, kW, kH, file);
}

std::vector<uint32_t> Thumbnail(const TScreenShot& shot) {
  // Opaque black, which is what an empty shot returns whole.
  std::vector<uint32_t> small(static_cast<size_t>(kThumbWidth) * kThumbHeight, 0xff000000u);
  if (shot.Empty()) {
    return small;
  }
  for (int32_t y = 0; y < kThumbHeight; ++y) {
    for (int32_t x = 0; x < kThumbWidth; ++x) {
      // The mean of each 4x4 block.
      uint32_t sum[3] = {0, 0, 0};
      for (int32_t by = 0; by < 4; ++by) {
        for (int32_t bx = 0; bx < 4; ++bx) {
          const uint32_t pixel = shot.At(x * 4 + bx, y * 4 + by);
          sum[0] += (pixel >> 16) & 0xff;
          sum[1] += (pixel >> 8) & 0xff;
          sum[2] += pixel & 0xff;
        }
      }
      // Each channel is the block's sum over 16, rounded down: eight pixels at 255 and eight at 0
      // give 127.
      small[static_cast<size_t>(y) * kThumbWidth + x] =
          0xff000000u | ((sum[0] / 16) << 16) | ((sum[1] / 16) << 8) | (sum[2] / 16);
    }
  }
  return small;
}

bool SaveContactSheet(const std::vector<std::vector<uint32_t>>& thumbnails, const std::vector<std::string>& names,
                      const std::filesystem::path& file) {
  constexpr int32_t kColumns = 6;
  constexpr int32_t kGap = 4;
  // Six to a row, rounded up: seven thumbnails make two rows; none writes neither sheet nor list.
  const int32_t rows = static_cast<int32_t>((thumbnails.size() + kColumns - 1) / kColumns);
  if (rows == 0) {
    return false;
  }
  const int32_t width = kColumns * (kThumbWidth + kGap) + kGap;
  const int32_t height = rows * (kThumbHeight + kGap) + kGap;
  // A thumbnail of the wrong size leaves its cell this grey.
  std::vector<uint32_t> sheet(static_cast<size_t>(width) * height, 0xff303030u);
  std::string list;
  for (size_t n = 0; n < thumbnails.size(); ++n) {
    // Rows and columns count from 1; a thumbnail without a name gets an empty label.
    list += "row " + std::to_string(n / kColumns + 1) + ", column " + std::to_string(n % kColumns + 1) + ": " +
            (n < names.size() ? names[n] : std::string()) + "\n";
    const int32_t left = kGap + static_cast<int32_t>(n % kColumns) * (kThumbWidth + kGap);
    const int32_t top = kGap + static_cast<int32_t>(n / kColumns) * (kThumbHeight + kGap);
    for (int32_t y = 0; y < kThumbHeight && thumbnails[n].size() == static_cast<size_t>(kThumbWidth) * kThumbHeight;
         ++y) {
      std::copy_n(thumbnails[n].begin() + static_cast<std::ptrdiff_t>(y) * kThumbWidth, kThumbWidth,
                  sheet.begin() + static_cast<std::ptrdiff_t>(top + y) * width + left);
    }
  }
  std::filesystem::path listFile = file;
  // The list goes beside the sheet under the same name with .txt; only the PNG's write decides the
  // result.
  std::ofstream(listFile.replace_extension(".txt"), std::ios::trunc) << list;
  return WritePng(sheet, width, height, file);
}

}  // namespace RE50
