#pragma once
#include <memory>

#include "core/assets/asset_map.h"
#include "core/base/math_types.h"
#include "core/ui/window.h"

namespace RE50 {
class TAnimatedSprite;
class TSprite;
}  // namespace RE50

// The game's own mouse pointer: a full-screen overlay window that draws an
// animated sprite at the mouse, tilts it while the mouse moves fast
// sideways, lets it wobble upright when the mouse slows down, and swaps in
// other pointers (the upgrades') that play "do" when used before the default
// pointer returns. The system pointer is blanked only while a custom one is
// drawn, so a missing picture never leaves the player without a pointer.
class TCustomCursor : public RE50::TWindow {
 public:
  RE50_CLASS_IDENTITY(TCustomCursor, RE50::TWindow)

  // The default pointer and the empty image that hides the system pointer.
  static constexpr const char* kDefaultImage = "cursor/animatedcustomcursor";
  static constexpr const char* kBlankImage = "cursor/blank";

  TCustomCursor();
  ~TCustomCursor() override;

  // Covers the whole screen.
  bool OnAttached() override;
  // Decides the tilt from the move since the last frame, then draws.
  void Draw() override;
  // Follows the mouse and keeps receiving its moves; the move goes on.
  bool OnMouseMove(const RE50::TPoint& point) override;
  // Hides the pointer until the mouse comes back, showing the system
  // pointer meanwhile: the mouse left the window or the picture (over the
  // black bars beside it, where ours cannot be drawn).
  bool OnMouseLeave() override;

  // A ready-made sprite as the pointer; null shows the system pointer.
  virtual void SetCursorSprite(const std::shared_ptr<RE50::TSprite>& newSprite, const RE50::TPoint& hotSpot);
  // The named image (animated or plain) as the pointer; an empty name is
  // the default pointer.
  virtual void SetCursorImage(const RE50::TString& imageName, const RE50::TPoint& hotSpot);
  // Plays "do" when the pointer has it, else returns to the default.
  void PlayUse();
  // Every frame: back to the default once "do" has finished.
  void UpdateCursor();

  // What the pointer shows: the animation last started on it (empty when
  // none), whether a picture is drawn, and the system pointer's state.
  const RE50::TString& GetPlayingAnimation() const { return playing; }
  bool HasPointerImage() const;
  bool IsSystemPointerBlank() const { return systemBlank; }
  bool IsAnimated() const { return animated; }
  bool IsMoving() const { return moving; }
  bool IsPlayingDo() const { return playingDo; }
  bool IsOutside() const { return outside; }
  const std::shared_ptr<RE50::TSprite>& GetSprite() const { return sprite; }

 private:
  void Play(const RE50::TString& animation);
  void ResetToDefault();
  void SetSystemPointerBlank(bool blank);

  RE50::TVec2 position;
  RE50::TVec2 lastPosition;
  std::shared_ptr<RE50::TSprite> sprite;
  std::shared_ptr<RE50::TAnimatedSprite> animSprite;
  bool outside = true;
  bool shown = true;
  RE50::TAssetMap assets;
  bool animated = false;
  bool hasDo = false;
  bool hasWobble = false;
  bool moving = false;
  bool playingDo = false;
  bool systemBlank = false;
  RE50::TString playing;
};

// The one custom pointer of the run, or null while there is none.
TCustomCursor* GetCustomCursor();
void SetCustomCursor(TCustomCursor* cursor);
