/*
 * Implements the static text widget. Init reads the font, label, flags and rotation from a style,
 * lets the window base set the size, then builds the rich text. The rich text stays null for a
 * window of size zero, so the other methods check it first. Links are tracked across the mouse
 * handlers: OnMouseDown remembers the pressed link and captures the pointer, OnMouseMove lights
 * the link under the pointer, and OnMouseUp activates the button named by the link id when the
 * release lands on the same link. Screen points are divided by the draw scale before hitting
 * links, and FindLinkPoint multiplies back.
 */
#include "core/ui/text_widget.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/engine/engine.h"
#include "core/log/log.h"
#include "core/lua/window_style.h"
#include "core/render/renderer.h"
#include "core/ui/button.h"
#include "core/ui/font_manager.h"
#include "core/ui/modal_window.h"
#include "core/ui/rich_text.h"
#include "core/ui/string_table.h"
#include "core/ui/window_manager.h"

namespace RE50 {

namespace {

const TColor kDefaultTextColor(0.0f, 1.0f, 0.0f, 1.0f);

// Redraws the whole screen when a manager exists, and does nothing without one.
void Invalidate() {
  if (TWindowManager* manager = TWindowManager::Instance()) {
    manager->Invalidate();
  }
}

// The engine's string table has loaded "strings.xml". The flag is read the
// only way the manager offers, by setting it and putting the old value back.
bool StringTableReady() {
  TWindowManager* manager = TWindowManager::Instance();
  if (manager == nullptr) {
    return false;
  }
  const bool ready = manager->SetScriptFlag(true);
  manager->SetScriptFlag(ready);
  return ready;
}

// Example: "3.5" and "1.2.3" pass, while "3a" and an empty label do not.
bool IsPlainNumber(const TString& label) {
  const char* text = label.CStr();
  for (const char* c = text; *c != '\0'; ++c) {
    if ((*c < '0' || *c > '9') && *c != '.') {
      return false;
    }
  }
  return *text != '\0';
}

int32_t StyleInt(const TWindowStyle& style, const char* key, int32_t fallback) {
  return ClampToInt(style.GetNumber(key, fallback));
}

}  // namespace

TText::TText(bool open) {
  if (open) {
    flags |= kOpenWindow;
  }
}

TText::~TText() = default;

TString TText::ResolveLabel(const TString& label) {
  // "#Hello" shows as "Hello"; the "#" only marks the text as literal.
  if (label.CharAt(0) == '#') {
    return label.Substring(1);
  }
  if (IsPlainNumber(label)) {
    return label;
  }
  TStringTable* table = GetStringTable();
  // Without a string table the label shows as written.
  return table != nullptr ? table->Format(label) : label;
}

void TText::Init(const TWindowStyle& style) {
  TString fontName(TFontManager::kBuiltinName);
  int32_t fontSize = kDefaultFontSize;
  TColor color = kDefaultTextColor;
  // The font table is read by position, with the name at 1, the size at 2 and the colour at 3,
  // each falling back to its default when absent.
  if (std::unique_ptr<TLuaTable> font{style.GetTable("font")}) {
    fontName = font->GetStringAt(1, fontName);
    fontSize = ClampToInt(font->GetNumberAt(2, fontSize));
    color = font->GetColorAt(3, color);
  }
  // A size of 0 in the style gives 12, not 16.
  if (fontSize == 0) {
    fontSize = kZeroFontSize;
  }
  const TString windowName = style.GetString("name", "");
  TString label = style.GetString("label", "");
  // The label stays literal before the string table loads, and for the text field, which switches
  // the flag off around this call.
  if (label.NotEmpty() && StringTableReady()) {
    label = ResolveLabel(label);
  }
  const int32_t defaultFlags = StyleInt(style, "defflags", 0);
  const int32_t textFlags = StyleInt(style, "flags", defaultFlags);
  const int32_t padding = StyleInt(style, "padding", 0);
  const float rotation = static_cast<float>(style.GetNumber("rotation", 0.0));
  int32_t originX = StyleInt(style, "rotationOriginX", 0);
  int32_t originY = StyleInt(style, "rotationOriginY", 0);
  const int32_t rotationAlign = StyleInt(style, "rotationAlign", 0);

  // The window base sets the name and geometry, and the size test below needs them.
  TWindow::Init(style);

  // Logged and left without a rich text, so every method then does nothing or returns empty.
  if (GetWidth() == 0 || GetHeight() == 0) {
    LogWrite(FormatTwoStrings("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'",
                              windowName, label));
    return;
  }
  InitText(GetWidth(), GetHeight(), textFlags, label, fontName, fontSize, color);
  if (richText != nullptr) {
    richText->SetLineSpacing(padding);
  }
  if (rotation != 0.0f) {
    int32_t noSize = 0;
    // The origin is resolved like a position with size 0, so centre and far-edge alignment do not
    // shift it. Bits 1 and 2 align x, bits 4 and 8 align y, and the result is negated for
    // SetRotation.
    ResolveCoordinate(originX, noSize, GetWidth(), (rotationAlign & 1) != 0, (rotationAlign & 2) != 0);
    noSize = 0;
    ResolveCoordinate(originY, noSize, GetHeight(), (rotationAlign & 4) != 0, (rotationAlign & 8) != 0);
    SetRotation(rotation, -originX, -originY);
  }
}

bool TText::InitText(int32_t width, int32_t height, int32_t textFlags, const TString& label,
                     const TString& fontName, int32_t size, const TColor& color) {
  if (width == 0 || height == 0) {
    return false;
  }
  // The rich text is built with the label, so the SetText below changes nothing in the base class.
  // A subclass override of SetText still runs, though.
  richText = std::make_unique<TRichText>(label, width, height, textFlags, fontName, size, color);
  SetSize(width, height);
  SetText(label);
  return true;
}

void TText::Draw() {
  if (richText == nullptr) {
    return;
  }
  T2dDrawScope scope;
  const TRect local = GetLocalRect();
  richText->Draw(TVec2(static_cast<float>(local.left), static_cast<float>(local.top)),
                 static_cast<float>(GetHeight()), drawScale, alpha, false);
}

void TText::SetScale(float x, float) {
  if (richText == nullptr) {
    return;
  }
  richText->SetFirstVisibleLine((scrollBias + static_cast<float>(richText->LinesThatFit(drawScale))) * x);
  Invalidate();
}

TPoint TText::TextPoint(const TPoint& point) const {
  // The text is drawn at the draw scale: a point on the screen lies at the
  // scale's multiple of the text's own coordinates.
  if (drawScale == 1.0f || !(drawScale > 0.0f)) {
    return point;
  }
  return TPoint(ClampToInt(std::floor(point.x / drawScale)), ClampToInt(std::floor(point.y / drawScale)));
}

bool TText::FindLinkPoint(const TString& id, TPoint& point) const {
  if (richText == nullptr || id.IsEmpty()) {
    return false;
  }
  // The lines from the first visible one down, as links are hit.
  float y = static_cast<float>(richText->VerticalAnchor()) + richText->VerticalOffset();
  const auto& lines = richText->Lines();
  const size_t first = static_cast<size_t>(std::max(static_cast<int32_t>(richText->GetFirstVisibleLine()), 0));
  for (size_t i = first; i < lines.size(); ++i) {
    const TTextLine& line = *lines[i];
    for (const TTextRun& run : line.runs) {
      // Empty runs of the link are skipped, since no point lies inside them.
      if (run.linkId.Equals(id) && run.endX > run.startX) {
        // The middle of the run, which is then scaled back up to window coordinates.
        const float x = static_cast<float>(line.anchorX + run.startX) + line.offsetX +
                        static_cast<float>(run.endX - run.startX) / 2.0f;
        const float middle = y + static_cast<float>(line.height) / 2.0f;
        point = TPoint(ClampToInt(std::floor(x * drawScale)), ClampToInt(std::floor(middle * drawScale)));
        return true;
      }
    }
    y += static_cast<float>(richText->GetLineSpacing() + line.height);
  }
  return false;
}

bool TText::OnMouseDown(const TPoint& point) {
  if (richText == nullptr) {
    return false;
  }
  pressedLink = richText->LinkAt(TextPoint(point));
  if (pressedLink.NotEmpty()) {
    // Held so that a release outside the text still comes here and clears the press.
    SetMouseCapture(true);
  }
  return pressedLink.NotEmpty();
}

bool TText::OnMouseUp(const TPoint& point) {
  if (pressedLink.IsEmpty()) {
    return false;
  }
  const TString link = richText != nullptr ? richText->LinkAt(TextPoint(point)) : TString();
  if (link.Equals(pressedLink)) {
    TModalWindow* modal = GetModalParent();
    // A depth of -1 searches the whole modal window.
    TWindow* found = modal != nullptr ? modal->FindChild(link, -1) : nullptr;
    if (found == nullptr) {
      LogWrite(TString::Format("ERROR: Command window %s not found", link.CStr()));
    } else if (TButton* button = WindowCast<TButton>(found)) {
      TButton::Activate(button);
    } else {
      LogWrite(TString::Format("ERROR: Command window %s not a derived class of TButton", link.CStr()));
    }
  }
  // The press is cleared whether or not it clicked, and any release that ends a press returns
  // true.
  pressedLink = TString();
  return true;
}

bool TText::OnMouseMove(const TPoint& point) {
  if (richText == nullptr) {
    return false;
  }
  const bool changed = richText->HighlightLinkAt(TextPoint(point));
  // The screen is invalidated after every move, whether or not the highlight changed.
  Invalidate();
  // Held while a link is lit or pressed: the text must hear the pointer
  // leave, or the link would stay lit, or pressed, after it has gone.
  SetMouseCapture(richText->HighlightedLink().NotEmpty() || pressedLink.NotEmpty());
  return changed;
}

bool TText::OnMouseLeave() {
  pressedLink = TString();
  if (richText != nullptr) {
    richText->HighlightLinkAt(std::nullopt);
    Invalidate();
  }
  SetMouseCapture(false);
  return true;
}

void TText::SetText(const TString& text) {
  // Setting the same text again is skipped, so no layout or redraw happens.
  if (richText == nullptr || text.Equals(richText->GetText())) {
    return;
  }
  // Only replacing a non-empty text invalidates the screen.
  if (richText->GetText().NotEmpty()) {
    Invalidate();
  }
  richText->SetText(text);
}

TString TText::GetText() {
  return richText != nullptr ? richText->GetText() : TString();
}

void TText::GetTextBounds(TRect& bounds) const {
  if (richText != nullptr) {
    // Without a rich text the bounds stay as the caller passed them.
    richText->GetBounds(bounds, 1.0f);
  }
}

void TText::SetColor(const TColor& color) {
  // An unchanged colour is neither set nor redrawn.
  if (richText != nullptr && color.Differs(richText->GetColor())) {
    richText->SetColor(color);
    Invalidate();
  }
}

void TText::SetRotation(float degrees, int32_t originX, int32_t originY) {
  if (richText != nullptr) {
    richText->SetRotation(degrees, originX, originY);
  }
}

}  // namespace RE50
