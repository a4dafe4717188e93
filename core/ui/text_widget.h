#pragma once
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/ui/window.h"

namespace RE50 {

class TRichText;

// The static text widget (window type "Text"): one rich text laid out in the
// window's rectangle. Its label is a string-table label unless it begins
// with "#" or is a plain number. Links in the text ("a" tags) are clickable:
// a press and a release on the same link activate the button named by the
// link id in the same modal window. The text field derives from it.
class TText : public TWindow {
 public:
  RE50_CLASS_IDENTITY(TText, TWindow)
  static TWindow* Create() { return new TText(false); }

  // The open flag sets window flag 0x4.
  explicit TText(bool open = false);
  ~TText() override;

  // Reads "font" {name, size, colour}, "label", "flags"/"defflags",
  // "padding" and the rotation keys, then the window base's keys, and builds
  // the rich text when the window has a size.
  void Init(const TWindowStyle& style) override;
  void Draw() override;
  // Scrolls: x = 0 shows the start of the text, x = 1 its end (y unused).
  void SetScale(float x, float y) override;
  // A link under the pointer is lit; a press on a link clicks it when let
  // go on the same link. The text holds the pointer while a link is lit or
  // pressed, so that it hears the pointer leave: the link goes dark, and a
  // press that left the text no longer clicks, as a button's does not,
  // wherever its release goes.
  bool OnMouseDown(const TPoint& point) override;
  bool OnMouseUp(const TPoint& point) override;
  bool OnMouseMove(const TPoint& point) override;
  bool OnMouseLeave() override;
  virtual void SetText(const TString& text);
  virtual TString GetText();

  // For code that makes text windows without a style: the rich text and the
  // window size at once. False (nothing built) without a width and height.
  bool InitText(int32_t width, int32_t height, int32_t flags, const TString& label, const TString& fontName,
                int32_t size, const TColor& color);
  // The laid-out text's extent at scale 1.
  void GetTextBounds(TRect& bounds) const;
  void SetColor(const TColor& color);
  void SetAlpha(float value) { alpha = value; }
  float GetAlpha() const { return alpha; }
  void SetRotation(float degrees, int32_t originX, int32_t originY);
  // The scale the text is drawn at; links are hit at the same scale.
  void SetDrawScale(float scale) { drawScale = scale; }
  float GetDrawScale() const { return drawScale; }
  // Null until the text is built (never for a window of size 0).
  TRichText* GetRichText() const { return richText.get(); }
  const TString& GetPressedLink() const { return pressedLink; }
  // A point inside the link with the id, in the window's coordinates (at
  // the draw scale): where a click activates it. False without such a link.
  bool FindLinkPoint(const TString& id, TPoint& point) const;

  // The label as shown: "#text" is literal text, a label made only of
  // digits and dots is shown as it is, anything else is looked up in the
  // string table. Used only once the string table has loaded.
  static TString ResolveLabel(const TString& label);

  // The style's defaults.
  static constexpr int32_t kDefaultFontSize = 16;
  static constexpr int32_t kZeroFontSize = 12;

 protected:
  std::unique_ptr<TRichText> richText;
  float drawScale = 1.0f;
  float alpha = 1.0f;
  // Added to the lines-that-fit count when scrolling to the end.
  float scrollBias = 0.5f;
  TString pressedLink;

 private:
  // The point in the text's own (unscaled) coordinates.
  TPoint TextPoint(const TPoint& point) const;
};

}  // namespace RE50
