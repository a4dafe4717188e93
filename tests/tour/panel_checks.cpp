#include "tests/tour/panel_checks.h"

#include <algorithm>
#include <array>
#include <regex>

#include "core/image/image_codecs.h"
#include "core/ui/button.h"
#include "core/ui/text_widget.h"
#include "core/ui/window.h"
#include "game/session/game_session.h"
#include "game/ui/anim_button.h"
#include "tests/support/drawn_text.h"

namespace RE50 {
namespace {

// A panel drawn opaque shows its picture's colours exactly, give or take
// rounding; one drawn see-through mixes in a share of what lies beneath.
constexpr int32_t kOpaqueTolerance = 6;
// Points inside the rim that may differ (glyph edges a window's letter box
// misses, a blinking caret) before the panel counts as see-through.
constexpr double kSeeThroughShare = 0.02;
constexpr int32_t kSeeThroughPoints = 12;
constexpr int32_t kSampleStep = 3;
// Two colours belong to one rim when they differ by no more than this.
constexpr int32_t kRimTolerance = 40;
// The room a button or picture keeps from the rim's inner edge.
constexpr int32_t kRimGap = 2;

bool Opaque(uint32_t colour) { return (colour >> 24) >= 250; }

uint32_t PixelAt(const TDecodedImage& image, int32_t x, int32_t y) {
  return image.pixels[static_cast<size_t>(y) * image.width + static_cast<size_t>(x)];
}

bool InsideButton(const TWindow* window) {
  for (const TWindow* at = window->GetParent(); at != nullptr; at = at->GetParent()) {
    if (WindowCast<TButton>(const_cast<TWindow*>(at)) != nullptr ||
        WindowCast<TAnimButton>(const_cast<TWindow*>(at)) != nullptr) {
      return true;
    }
  }
  return false;
}

// Where a picture's rim ends along one line walked in from its edge: the
// first opaque pixel starts the rim, whose colour the pixel after it gives;
// the rim ends at the first pixel of another colour. -1 for a line without
// an opaque pixel.
struct TRimEdge {
  int32_t inner = -1;  // steps from the edge to the first pixel past the rim
  uint32_t colour = 0;
};

TRimEdge WalkIn(const TDecodedImage& image, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t steps) {
  TRimEdge edge;
  int32_t at = 0;
  while (at < steps && !Opaque(PixelAt(image, x + dx * at, y + dy * at))) {
    ++at;
  }
  if (at + 1 >= steps) {
    return edge;
  }
  edge.colour = PixelAt(image, x + dx * (at + 1), y + dy * (at + 1));
  while (at < steps) {
    const uint32_t pixel = PixelAt(image, x + dx * at, y + dy * at);
    if (!Opaque(pixel) || Differs(pixel, edge.colour, kRimTolerance)) {
      break;
    }
    ++at;
  }
  edge.inner = at;
  return edge;
}

// The inside of a picture's rim in its own coordinates, found along three
// rows and three columns from every side; false for a picture without a
// rim (no border of one colour all round, or one too wide to be a rim).
bool RimInside(const TDecodedImage& image, TRect& inside) {
  const int32_t w = static_cast<int32_t>(image.width);
  const int32_t h = static_cast<int32_t>(image.height);
  const int32_t widest = std::min(w, h) / 6;
  std::vector<TRimEdge> edges;
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  for (int32_t quarter = 1; quarter <= 3; ++quarter) {
    const int32_t row = h * quarter / 4;
    const int32_t column = w * quarter / 4;
    const TRimEdge fromLeft = WalkIn(image, 0, row, 1, 0, w);
    const TRimEdge fromRight = WalkIn(image, w - 1, row, -1, 0, w);
    const TRimEdge fromTop = WalkIn(image, column, 0, 0, 1, h);
    const TRimEdge fromBottom = WalkIn(image, column, h - 1, 0, -1, h);
    left = std::max(left, fromLeft.inner);
    right = std::max(right, fromRight.inner);
    top = std::max(top, fromTop.inner);
    bottom = std::max(bottom, fromBottom.inner);
    edges.insert(edges.end(), {fromLeft, fromRight, fromTop, fromBottom});
  }
  for (const TRimEdge& edge : edges) {
    if (edge.inner < 0 || edge.inner > widest || Differs(edge.colour, edges.front().colour, kRimTolerance)) {
      return false;
    }
  }
  inside = TRect(left, top, w - right, h - bottom);
  return true;
}

bool IsPanel(const std::vector<TShownWindow>& windows, size_t index, const TDecodedImage& image) {
  const TShownWindow& entry = windows[index];
  if (!entry.picture || CoversScreen(entry.rect) || !entry.plainScale || entry.alpha < 0.99f ||
      static_cast<int32_t>(image.width) < kPanelMinWidth || static_cast<int32_t>(image.height) < kPanelMinHeight ||
      InsideButton(entry.window)) {
    return false;
  }
  const TWindow* dialog = entry.window->GetParent();
  for (size_t k = index + 1; k < windows.size(); ++k) {
    const TShownWindow& later = windows[k];
    const bool holds = later.button || WindowCast<TText>(later.window) != nullptr;
    const int32_t cx = (later.rect.left + later.rect.right) / 2;
    const int32_t cy = (later.rect.top + later.rect.bottom) / 2;
    if (holds && !CoversScreen(later.rect) && (later.window == dialog || IsAncestor(dialog, later.window) ||
                                               IsAncestor(entry.window, later.window)) &&
        Contains(entry.rect, cx, cy)) {
      return true;
    }
  }
  return false;
}

void CheckOpaque(const TScreenShot& shot, const std::vector<TShownWindow>& windows, size_t index,
                 const TDecodedImage& image, const std::string& name, std::vector<std::string>& faults) {
  const TShownWindow& entry = windows[index];
  const int32_t w = static_cast<int32_t>(image.width);
  const int32_t h = static_cast<int32_t>(image.height);
  int32_t compared = 0;
  int32_t seeThrough = 0;
  for (int32_t sy = 1; sy < h; sy += kSampleStep) {
    // Inside the rim along this row: from its first opaque pixel to its
    // last (a rounded corner's outside is not the panel's).
    int32_t first = 0;
    while (first < w && !Opaque(PixelAt(image, first, sy))) {
      ++first;
    }
    int32_t last = w - 1;
    while (last > first && !Opaque(PixelAt(image, last, sy))) {
      --last;
    }
    for (int32_t sx = first; sx <= last; sx += kSampleStep) {
      const int32_t x = entry.rect.left + sx;
      const int32_t y = entry.rect.top + sy;
      if (!Contains(entry.clip, x, y) || NearPointer(shot, x, y) || CoveredLater(windows, index, x, y)) {
        continue;
      }
      const uint32_t colour = PixelAt(image, sx, sy);
      ++compared;
      if (!Opaque(colour) || Differs(shot.At(x, y), colour, kOpaqueTolerance)) {
        ++seeThrough;
      }
    }
  }
  if (compared > 0 && seeThrough > std::max<double>(kSeeThroughPoints, kSeeThroughShare * compared)) {
    faults.push_back(name + " at " + RectText(entry.rect) + " is not opaque: " + std::to_string(seeThrough) +
                     " of " + std::to_string(compared) +
                     " points inside its rim show what lies beneath instead of the panel's colour");
  }
}

void CheckInsideRim(const std::vector<TShownWindow>& windows, size_t index, const TDecodedImage& image,
                    const std::string& name, std::vector<std::string>& faults) {
  const TShownWindow& entry = windows[index];
  TRect inside;
  if (!RimInside(image, inside)) {
    return;
  }
  const TRect room(entry.rect.left + inside.left + kRimGap, entry.rect.top + inside.top + kRimGap,
                   entry.rect.left + inside.right - kRimGap, entry.rect.top + inside.bottom - kRimGap);
  const TWindow* dialog = entry.window->GetParent();
  for (size_t k = index + 1; k < windows.size(); ++k) {
    const TShownWindow& later = windows[k];
    const bool picture = later.picture || (!later.source.empty() && later.covers);
    if ((!later.button && !picture) || CoversScreen(later.rect) || InsideButton(later.window) ||
        !(IsAncestor(dialog, later.window) || IsAncestor(entry.window, later.window)) ||
        later.rect.right <= entry.rect.left || later.rect.left >= entry.rect.right ||
        later.rect.bottom <= entry.rect.top || later.rect.top >= entry.rect.bottom) {
      continue;
    }
    if (!room.ContainsRect(later.rect)) {
      faults.push_back(std::string(later.button ? "button " : "picture ") + later.path + " at " +
                       RectText(later.rect) + " reaches onto or past the rim of " + name + " (room inside it: " +
                       RectText(room) + ")");
    }
  }
}

}  // namespace

void CheckPanels(const TScreenShot& shot, const std::vector<TShownWindow>& windows,
                 const std::filesystem::path& assets, std::vector<std::string>& faults) {
  for (size_t k = 0; k < windows.size(); ++k) {
    const TShownWindow& entry = windows[k];
    if (!entry.picture || entry.source.empty()) {
      continue;
    }
    const TDecodedImage* image = SourceImage(assets, entry.source);
    if (image == nullptr || !IsPanel(windows, k, *image)) {
      continue;
    }
    const std::string name = "panel \"" + entry.source + "\" of " + entry.path;
    if (!(entry.clip.left <= entry.rect.left && entry.clip.top <= entry.rect.top &&
          entry.clip.right >= entry.rect.right && entry.clip.bottom >= entry.rect.bottom)) {
      faults.push_back(name + " at " + RectText(entry.rect) + " is cut by the windows it lies in, which show only " +
                       RectText(entry.clip));
    }
    CheckOpaque(shot, windows, k, *image, name, faults);
    CheckInsideRim(windows, k, *image, name, faults);
  }
}

std::vector<std::string> PlayerNames() {
  std::vector<std::string> names;
  if (TGameSession* session = GetGameSession()) {
    for (int32_t slot = 0; slot < session->GetNumUsers(); ++slot) {
      names.emplace_back(session->GetUserName(slot).CStr());
    }
  }
  return names;
}

void CheckNamesAsTyped(const std::vector<TShownWindow>& windows, const std::vector<std::string>& names,
                       std::vector<std::string>& faults) {
  static const std::regex kTag("<[^>]*>");
  for (const std::string& name : names) {
    // What the name would show were its markup obeyed.
    const std::string obeyed = std::regex_replace(name, kTag, "");
    if (obeyed == name || obeyed.empty()) {
      continue;
    }
    for (const TShownWindow& entry : windows) {
      const std::string drawn = DrawnCharacters(*entry.window);
      if (drawn.find(obeyed) != std::string::npos && drawn.find(name) == std::string::npos) {
        std::string shown = drawn;
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        faults.push_back("text " + entry.path + " shows the player name \"" + name + "\" with its markup obeyed: \"" +
                         shown.substr(0, 60) + "\"");
      }
    }
  }
}

}  // namespace RE50
