#pragma once
#include <SDL.h>

#include <cstdint>
#include <functional>

#include "platform/host/events/host_message.h"

namespace RE50 {

// Turns SDL events into host messages for the platform object, and makes up
// the two notifications SDL does not give the way the engine expects them:
// "hover" after the pointer rests, and "leave" only while it was asked for.
class THostEventTranslator {
 public:
  using TSink = std::function<void(const THostMessage&)>;
  // Maps a window position to back-buffer pixels (in place).
  using TPointMapper = std::function<void(int32_t& x, int32_t& y)>;
  // Reads where the pointer stands over the window now, in window
  // coordinates (SDL's own record lags behind a window that moved).
  using TPointerReader = std::function<void(int32_t& x, int32_t& y)>;

  // How long the pointer must rest, and how far it may drift meanwhile.
  static constexpr uint32_t kHoverTimeMs = 400;
  static constexpr int32_t kHoverDrift = 2;

  void SetSink(TSink sink) { sink_ = std::move(sink); }
  void SetPointMapper(TPointMapper mapper) { mapper_ = std::move(mapper); }
  // Where the messages that carry no place of their own (keys, the wheel,
  // a close) take the pointer's from; SDL's record without one.
  void SetPointerReader(TPointerReader reader) { reader_ = std::move(reader); }
  // The registered SDL event number of the display timer's tick.
  void SetTimerEventType(Uint32 timer) { timerEvent_ = timer; }

  // Hands every message that the event makes to the sink (a key can make
  // two: the key and its character).
  void Translate(const SDL_Event& event);

  // Hover tracking: one hover message once the pointer has rested for
  // kHoverTimeMs from now; cancelled by the pointer leaving.
  void ArmHover(uint32_t nowMs);
  bool HoverArmed() const { return hoverArmed_; }
  // Sends the hover message when it is due (the caller passes the time).
  void PollHover(uint32_t nowMs);
  // Leave tracking: one leave message the next time the pointer leaves.
  void ArmLeave() { leaveArmed_ = true; }
  bool LeaveArmed() const { return leaveArmed_; }
  // The leave message now, asked for or not: the game stops hearing the
  // pointer (its window lost the focus).
  void SendLeave();

 private:
  void Send(THostMessage& message, bool withCursor);
  void CursorPosition(int32_t& x, int32_t& y) const;
  void TranslateKey(const SDL_KeyboardEvent& key);
  void TranslateText(const char* text);
  bool IsHeldBack(const char* text) const;
  void TranslateWindow(const SDL_WindowEvent& window);
  void NoteMotion(int32_t x, int32_t y, uint32_t nowMs);

  TSink sink_;
  TPointMapper mapper_;
  TPointerReader reader_;
  Uint32 timerEvent_ = 0;
  // The last key pressed with Alt or Ctrl (else 0): its own character is
  // not typed.
  SDL_Keycode heldBackKey_ = 0;
  bool hoverArmed_ = false;
  bool leaveArmed_ = false;
  uint32_t hoverSince_ = 0;
  int32_t hoverX_ = 0;
  int32_t hoverY_ = 0;
};

}  // namespace RE50
