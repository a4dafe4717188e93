/*
 * Implements a 0-to-1 slider window whose thumb is a child image moved along a rail drawn from
 * three texture strips. Init reads the style once, then installs the rail and thumb pictures and
 * places the thumb. Every value change goes through SetValue, which clamps the value, moves the
 * thumb with PlaceThumb and tells the parent through Tell. The mouse handlers share the dragging
 * flag and the mouse capture, switch the thumb between its two pictures and turn pointer positions
 * into values with DragValue. UpdateThickness runs after every texture change so the window's
 * cross size fits the widest rail strip and the offset thumb.
 */
#include "core/ui/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/lua/lua_binding.h"
#include "core/lua/window_style.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/ui/image.h"
#include "core/ui/message.h"
#include "core/ui/window_manager.h"

namespace RE50 {

namespace {

// An empty name gives null, which the setters take as "no picture"; the slider counts as having a
// thumb only when its normal picture is not null.
std::shared_ptr<TTexture> Picture(const TString& name) {
  return name.NotEmpty() ? TTexture::Get(name) : nullptr;
}

// A texture's size, loaded first: one still on its way reports 0 by 0.
float TextureWidth(const std::shared_ptr<TTexture>& texture) {
  texture->EnsureReady();
  return static_cast<float>(texture->GetWidth());
}

float TextureHeight(const std::shared_ptr<TTexture>& texture) {
  texture->EnsureReady();
  return static_cast<float>(texture->GetHeight());
}

// Half-open: a point on the right or bottom edge is outside, so for left 0 and right 10, x = 10
// misses.
bool Contains(const TRect& rect, const TPoint& point) {
  return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

}  // namespace

TSlider::TSlider() : thumb(new TImage(true)) {}

TSlider::~TSlider() {
  // The thumb is deleted here only while it has no parent, that is, before SetThumb has added it
  // as a child.
  if (thumb->GetParent() == nullptr) {
    delete thumb;
  }
}

void TSlider::Init(const TWindowStyle& style) {
  TWindow::Init(style);
  // The base keys are applied on every Init, the slider's own keys only on the first.
  if (initialised) {
    return;
  }
  initialised = true;
  const int32_t width = ClampToInt(style.GetNumber("w", 0));
  const int32_t height = ClampToInt(style.GetNumber("h", 0));
  // Without "hslider" the default -1 fails the test and the shape decides: a 200 by 20 style gives
  // horizontal because 20 < 200.
  horizontal = style.GetNumber("hslider", -1) >= 0 ? style.GetBool("hslider", false) : height < width;
  const TString top = style.GetString("railtop", "");
  const TString middle = style.GetString("railmid", "");
  const TString bottom = style.GetString("railbot", "");
  const TString normal = style.GetString("sliderimage", "");
  const TString rollOver = style.GetString("sliderrollimage", "");
  const TString windowName = style.GetString("name", "");
  const float styleScale = static_cast<float>(style.GetNumber("scale", 1.0));
  crossOffset = ClampToInt(style.GetNumber("yoffset", 0));
  jumpToClick = style.GetBool("jump", false);
  // On the first Init there is no thumb picture yet, so this only stores the clamped value; the
  // PlaceThumb below positions the thumb.
  SetValue(static_cast<float>(style.GetNumber("value", 0.0)), true);

  SetName(windowName);
  // Scale must be set before the pictures, because SetRail and SetThumb size the rail and thumb by
  // it.
  scale = styleScale;
  SetRail(Picture(top), Picture(middle), Picture(bottom));
  SetThumb(Picture(normal), Picture(rollOver));
  PlaceThumb();
}

float TSlider::DragValue(int32_t along, int32_t length, float current) {
  if (length <= 0) {
    return current;
  }
  // For along 50 and length 200 the result is 0.25; points outside the slider give values below 0
  // or above 1, which SetValue clamps.
  return static_cast<float>(along) / static_cast<float>(length);
}

void TSlider::SetValue(float newValue, bool silent) {
  // NaN compares false both ways: it ends as 0 instead of riding along.
  value = newValue > 1.0f ? 1.0f : (newValue >= 0.0f ? newValue : 0.0f);
  // Without a thumb the value is stored but no message is sent, even when not silent.
  if (!HasThumb()) {
    return;
  }
  PlaceThumb();
  if (!silent) {
    Tell(kSliderValChanged);
  }
}

void TSlider::SetRail(const std::shared_ptr<TTexture>& top, const std::shared_ptr<TTexture>& middle,
                      const std::shared_ptr<TTexture>& bottom) {
  railTop = top;
  railMiddle = middle;
  railBottom = bottom;
  UpdateThickness();
}

void TSlider::SetThumb(const std::shared_ptr<TTexture>& normal, const std::shared_ptr<TTexture>& rollOver) {
  thumbNormal = normal;
  thumbRollOver = rollOver;
  thumb->SetTexture(normal, scale);
  // The thumb becomes a child only once; later calls just swap its pictures.
  if (thumb->GetParent() == nullptr) {
    AddChild(thumb, false);
  }
  UpdateThickness();
}

void TSlider::PlaceThumb() {
  if (horizontal) {
    // Travel excludes the thumb's own length so value 1 puts its far edge at the end: width 200,
    // thumb 20 and value 0.5 give x = 90.
    const int32_t travel = GetWidth() - thumb->GetWidth();
    thumb->SetPosition(static_cast<int32_t>(value * static_cast<float>(travel)), crossOffset);
  } else {
    const int32_t travel = GetHeight() - thumb->GetHeight();
    thumb->SetPosition(crossOffset, static_cast<int32_t>(value * static_cast<float>(travel)));
  }
}

void TSlider::UpdateThickness() {
  float largest = 0.0f;
  // The strips stand upright, so their scaled width is the rail's cross size in either
  // orientation.
  for (const auto* piece : {&railTop, &railMiddle, &railBottom}) {
    if (*piece != nullptr) {
      largest = std::max(largest, scale * TextureWidth(*piece));
    }
  }
  int32_t across = static_cast<int32_t>(largest);
  if (HasThumb()) {
    // The offset moves the thumb across, so its size adds to the thumb's: offset -3 with a 12-high
    // thumb needs 15.
    across = std::max(across, std::abs(crossOffset) + (horizontal ? thumb->GetHeight() : thumb->GetWidth()));
  }
  thickness = across;
  if (horizontal) {
    SetSize(GetWidth(), thickness);
  } else {
    SetSize(thickness, GetHeight());
  }
}

void TSlider::ShowThumbPicture(bool rollOver) {
  // Falls back to the normal picture when there is no roll-over one.
  const std::shared_ptr<TTexture>& picture = rollOver && thumbRollOver != nullptr ? thumbRollOver : thumbNormal;
  // Resetting only on a change keeps each mouse move from reloading the same texture.
  if (thumb->GetTexture() != picture) {
    thumb->SetTexture(picture, scale);
  }
}

void TSlider::Tell(int32_t type) {
  // Whoever lays the slider out listens to it; on its own it tells no one.
  if (parent != nullptr) {
    TWindow::DeliverMessage(parent, new TMessage(type, GetName(), parent));
  }
}

bool TSlider::OnMouseDown(const TPoint& point) {
  if (!HasThumb()) {
    return false;
  }
  const TRect thumbRect = thumb->GetRect();
  // Grabbing the thumb starts a drag without moving the value, so the thumb does not jump under
  // the pointer.
  if (Contains(thumbRect, point)) {
    dragging = true;
    SetMouseCapture(true);
    return true;
  }
  if (jumpToClick) {
    dragging = true;
    SetMouseCapture(true);
    ShowThumbPicture(true);
    SetValue(horizontal ? DragValue(point.x, GetWidth(), value) : DragValue(point.y, GetHeight(), value), false);
    return true;
  }
  // A click above a vertical thumb, or left of a horizontal one, pages up.
  const bool before = horizontal ? point.x < thumbRect.left : point.y < thumbRect.top;
  Tell(before ? kSliderPageUp : kSliderPageDown);
  return true;
}

bool TSlider::OnMouseMove(const TPoint& point) {
  const bool overThumb = Contains(thumb->GetRect(), point);
  // Capture is kept for the whole drag so moves outside the slider still arrive here.
  if (overThumb || dragging) {
    ShowThumbPicture(true);
    SetMouseCapture(true);
  } else {
    ShowThumbPicture(false);
    SetMouseCapture(false);
  }
  if (!dragging) {
    return false;
  }
  // The point is already in the slider's own coordinates.
  if (horizontal) {
    SetValue(DragValue(point.x, GetWidth(), value), false);
  } else {
    SetValue(DragValue(point.y, GetHeight(), value), false);
  }
  return true;
}

bool TSlider::OnMouseUp(const TPoint& point) {
  if (!dragging) {
    return false;
  }
  dragging = false;
  // After release the roll-over picture stays only while the pointer is still on the thumb.
  ShowThumbPicture(Contains(thumb->GetRect(), point));
  // Inside the slider the capture is kept so hovering goes on until the pointer leaves.
  if (!Contains(GetLocalRect(), point)) {
    SetMouseCapture(false);
    ShowThumbPicture(false);
  }
  Tell(kSliderMouseUp);
  return true;
}

bool TSlider::OnMouseLeave() {
  // During a drag, leaving is ignored: the drag still holds the capture.
  if (!dragging) {
    ShowThumbPicture(false);
    SetMouseCapture(false);
  }
  return true;
}

void TSlider::DrawRailPiece(const std::shared_ptr<TTexture>& piece, float start, float length) const {
  if (piece == nullptr || length <= 0.0f) {
    return;
  }
  const float pieceWidth = TextureWidth(piece);
  const float pieceHeight = TextureHeight(piece);
  if (pieceWidth <= 0.0f || pieceHeight <= 0.0f) {
    return;
  }
  const float across = scale * pieceWidth;
  // The scale applies only across; along, the strip is stretched to the given length: an
  // 8-pixel-high piece drawn over 100 pixels gets 12.5.
  const float alongScale = length / pieceHeight;
  TDrawSpec spec(TVec2(0.0f, 0.0f), railAlpha, 1.0f, kDrawOffset);
  if (horizontal) {
    // The upright strip turned a quarter counter-clockwise: its top runs
    // to the left end.
    const float top = (static_cast<float>(GetHeight()) - across) / 2.0f;
    spec.transform = TMat3(0.0f, -scale, 0.0f, alongScale, 0.0f, 0.0f, start, top + across, 1.0f);
  } else {
    const float left = (static_cast<float>(GetWidth()) - across) / 2.0f;
    spec.transform = TMat3(scale, 0.0f, 0.0f, 0.0f, alongScale, 0.0f, left, start, 1.0f);
  }
  piece->Draw(spec);
}

void TSlider::Draw() {
  T2dDrawScope scope;
  const float length = static_cast<float>(horizontal ? GetWidth() : GetHeight());
  // Each cap keeps its scaled natural length; the middle fills the rest: length 200 and caps of 10
  // place the middle at 10 with length 180.
  const float topLength = railTop != nullptr ? scale * TextureHeight(railTop) : 0.0f;
  const float bottomLength = railBottom != nullptr ? scale * TextureHeight(railBottom) : 0.0f;
  DrawRailPiece(railTop, 0.0f, topLength);
  // When the caps cover the whole length, the middle's length is zero or less and DrawRailPiece
  // skips it.
  DrawRailPiece(railMiddle, topLength, length - topLength - bottomLength);
  DrawRailPiece(railBottom, length - bottomLength, bottomLength);
}

}  // namespace RE50
