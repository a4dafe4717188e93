/*
 * Turns command-line options into board actions and replays them on a board while printing what
 * happens. ParseBoardAction maps one option and its value to a TBoardAction. TBoardPrinter makes
 * itself the board's event receiver when constructed and removes itself when destroyed. It steps
 * the board on its own clock, kStepMs at a time, and prints each event line after the time elapsed
 * since kClockStart. Run does one step before the actions and then performs them in order.
 */
#include "tools/boardsim/board_printer.h"

#include <cstdlib>

namespace {

// The whole text must be a decimal number. The ±1e9 bound keeps it in int32_t and also turns away
// strtol's clamped result on overflow.
bool ReadInt(const std::string& text, int32_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || number < -1000000000L || number > 1000000000L) return false;
  value = static_cast<int32_t>(number);
  return true;
}

// Splits at the first comma, so "1,2,3" fails; both coordinates must lie from 0 to kSize - 1.
bool ReadSlot(const std::string& text, TSlot& slot) {
  const size_t comma = text.find(',');
  return comma != std::string::npos && ReadInt(text.substr(0, comma), slot.x) &&
         ReadInt(text.substr(comma + 1), slot.y) && slot.x >= 0 && slot.x < TBoardModel::kSize && slot.y >= 0 &&
         slot.y < TBoardModel::kSize;
}

}  // namespace

// Any option not recognised here is taken as a message.
bool ParseBoardAction(const std::string& option, const std::string& value, TBoardAction& action, std::string& error) {
  if (option == "--swap") {
    action.kind = TBoardAction::kSwap;
    const size_t colon = value.find(':');
    if (colon == std::string::npos || !ReadSlot(value.substr(0, colon), action.first) ||
        !ReadSlot(value.substr(colon + 1), action.second)) {
      error = "--swap wants two slots inside the grid, X,Y:X,Y, not '" + value + "'";
      return false;
    }
    return true;
  }
  if (option == "--click") {
    action.kind = TBoardAction::kClick;
    if (!ReadSlot(value, action.first)) {
      error = "--click wants a slot inside the grid, X,Y, not '" + value + "'";
      return false;
    }
    return true;
  }
  if (option == "--arm") {
    action.kind = TBoardAction::kArm;
    action.message = value;
    if (value.empty()) {
      error = "--arm wants an upgrade id";
      return false;
    }
    return true;
  }
  if (option == "--ms") {
    action.kind = TBoardAction::kRun;
    if (!ReadInt(value, action.ms) || action.ms < 0) {
      error = "--ms wants a number of milliseconds, not '" + value + "'";
      return false;
    }
    return true;
  }
  action.kind = TBoardAction::kMessage;
  const size_t equals = value.find('=');
  // "NAME" alone leaves action.value as it was, while "NAME=" fails because ReadInt refuses an
  // empty number.
  action.message = value.substr(0, equals);
  if (action.message.empty() || (equals != std::string::npos && !ReadInt(value.substr(equals + 1), action.value))) {
    error = "--message wants NAME or NAME=NUMBER, not '" + value + "'";
    return false;
  }
  return true;
}

// From here on, the board's events arrive at this printer.
TBoardPrinter::TBoardPrinter(TBoardModel& board, std::FILE* out) : m_board(board), m_out(out) {
  m_board.SetEvents(this);
}

// The board would otherwise keep a pointer to a destroyed receiver.
TBoardPrinter::~TBoardPrinter() { m_board.SetEvents(nullptr); }

void TBoardPrinter::Print(const std::string& line) {
  // Each line begins with the time elapsed since kClockStart, right-aligned in six columns.
  std::fprintf(m_out, "%6u %s\n", m_now - kClockStart, line.c_str());
}

void TBoardPrinter::Step() {
  // The board steps at the current time, and only then does the clock advance.
  m_board.Step(m_now);
  m_now += kStepMs;
}

void ClickBoardSlot(TBoardModel& board, TSlot slot) {
  // The move comes before press and release at the slot's screen point, as a real pointer would.
  const TSlot at = board.SlotToScreen(slot);
  const RE50::TPoint point(at.x, at.y);
  board.OnMouseMove(point);
  board.OnMouseDown(point);
  board.OnMouseUp(point);
}

void TBoardPrinter::Click(TSlot slot) {
  Print("click " + std::to_string(slot.x) + "," + std::to_string(slot.y));
  ClickBoardSlot(m_board, slot);
}

void TBoardPrinter::Run(const std::vector<TBoardAction>& actions) {
  // One step first, so the board has run once before any action.
  Step();
  for (const TBoardAction& action : actions) {
    switch (action.kind) {
      case TBoardAction::kSwap:
        m_board.SetSelectedSlots(action.first, action.second);
        // The swap is handed to the board as a selection and carried out by the next step.
        m_board.SetNextSelectionState(kSelectSwap);
        Step();
        break;
      case TBoardAction::kRun:
        // A duration that is not a multiple of kStepMs gets one step more, and 0 ms takes no step.
        for (int32_t ms = 0; ms < action.ms; ms += static_cast<int32_t>(kStepMs)) Step();
        break;
      case TBoardAction::kMessage:
        Post(action.message.c_str(), action.value, 0, RE50::TString(), RE50::TPoint());
        break;
      case TBoardAction::kArm:
        // The upgrade id travels as the message's second text.
        Post("upgrade-on", 0, 0, action.message.c_str(), RE50::TPoint());
        break;
      case TBoardAction::kClick:
        Click(action.first);
        // The board is dumped after the click, before the step that acts on it.
        std::fputs(m_board.Dump().CStr(), m_out);
        // The press's selection becomes current, as in the game's next step.
        Step();
        break;
    }
  }
}

void TBoardPrinter::Post(const RE50::TString& text, int32_t value, int32_t value2, const RE50::TString& text2,
                         RE50::TPoint point) {
  // The board sees its own messages first, as delivery hands them to it.
  if (m_board.HandleMessage(text, value, text2)) return;
  std::string line = std::string("message ") + text.CStr() + " " + std::to_string(value) + " " +
                     std::to_string(value2);
  if (!text2.IsEmpty()) line += std::string(" '") + text2.CStr() + "'";
  // A point at 0,0 is left out of the line.
  if (point.x != 0 || point.y != 0) line += " at " + std::to_string(point.x) + "," + std::to_string(point.y);
  Print(line);
  // The callback sees only messages that the board did not handle itself.
  if (onMessage) onMessage(text, value, value2, text2, point);
}

void TBoardPrinter::PlaySound(const RE50::TString& alias) { Print(std::string("sound ") + alias.CStr()); }

// Every alias counts as present, so that the most specific sound shows.
bool TBoardPrinter::HasSound(const RE50::TString& alias) { return (void)alias, true; }

void TBoardPrinter::ShowTip(const RE50::TString& id) { Print(std::string("tip ") + id.CStr()); }

void TBoardPrinter::SetTipSeen(const RE50::TString& id) { Print(std::string("tip-seen ") + id.CStr()); }
