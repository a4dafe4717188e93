#include "core/gamestate/builtin_handlers.h"

namespace RE50 {

bool TQwixOrbenoHandler::HandleEvent(const char*, const char*) {
  return false;
}

void CreateQwixHandler() {
  AddGameStateHandler(new TQwixOrbenoHandler(TQwixOrbenoHandler::TPortal::Qwix));
}

void CreateOrbenoHandler() {
  AddGameStateHandler(new TQwixOrbenoHandler(TQwixOrbenoHandler::TPortal::Orbeno));
}

void CreateVendraHandler() {
  AddGameStateHandler(new TQwixOrbenoHandler(TQwixOrbenoHandler::TPortal::Vendra));
}

uint32_t PortalPausedTime() {
  return 0;
}

}  // namespace RE50
