/*
 * Animates the character's parts from one task ticking every kTickPeriodMs: PostChildrenInit finds
 * the parts once the children exist, and each OnTaskAnimate counts the time since the previous
 * step off every part's timer. A part whose timer runs out queues a random animation and draws its
 * next wait; RemoveChild nulls a removed part so later steps skip it.
 */
#include "game/ui/vxm_character.h"

#include <cstdlib>

#include "core/tasks/clock.h"
#include "core/tasks/task.h"
#include "core/ui/modal_window.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/game_message.h"

using namespace RE50;

namespace {

TAnimSprite* PartNamed(TWindow& character, const char* name) {
  return CastToAnimSprite(character.FindChild(name));
}

}  // namespace

void TVxmCharacter::Init(const TWindowStyle& style) {
  TWindow::Init(style);
  StartAnimation(kTickPeriodMs, TAnimTask::kPeriodRestart);
  lastTick = 0;
  started = false;
  hands = mouth = eyebrows = eyes = face = glitch = nullptr;
  if (TModalWindow* modal = GetModalParent()) {
    modal->SetFocusChild(this);
  }
}

void TVxmCharacter::PostChildrenInit(const TWindowStyle& style) {
  hands = PartNamed(*this, "hands");
  mouth = PartNamed(*this, "mouth");
  eyes = PartNamed(*this, "eyes");
  eyebrows = PartNamed(*this, "eyebrows");
  face = PartNamed(*this, "face");
  glitch = PartNamed(*this, "glitch");
  TWindow::PostChildrenInit(style);
}

void TVxmCharacter::RemoveChild(TWindow* child) {
  for (TAnimSprite** part : {&hands, &mouth, &eyes, &eyebrows, &face, &glitch}) {
    if (*part != nullptr && static_cast<TWindow*>(*part) == child) {
      *part = nullptr;
    }
  }
  TWindow::RemoveChild(child);
}

bool TVxmCharacter::OnMessage(TMessage* message) {
  const TGeneralMsg* general = CastToGeneralMsg(message);
  if (general != nullptr && general->text == TString("vxm-talk-on") && mouth != nullptr) {
    mouth->SetShown(general->value != 0);
  }
  return false;
}

bool TVxmCharacter::OnTaskAnimate() {
  uint32_t now = 0;
  if (TAnimTask* task = GetAnimTask()) {
    now = task->GetTime();
  }
  // A flag, not a zero time, marks the first step: a clock that reads 0
  // then would otherwise make the second step a first one too.
  if (!started) {
    started = true;
    lastTick = now;
  }
  // Unsigned subtraction keeps delta right across a clock wrap; the first step's delta is 0
  // because lastTick was just set to now.
  delta = now - lastTick;
  lastTick = now;
  elapsed += delta;

  if (hands != nullptr && RunsOut(handsTimer)) {
    hands->QueueAnimation("wiggle");
    // Waits 5000 to 14999 ms before the next wiggle.
    handsTimer = 5000 + static_cast<uint32_t>(std::rand() % 10000);
  }
  if (face != nullptr && RunsOut(faceTimer)) {
    StepFace();
  }
  if (glitch != nullptr && RunsOut(glitchTimer)) {
    static constexpr const char* kGlitches[] = {"glitch", "glitch2", "glitch3", "glitch4"};
    glitch->QueueAnimation(kGlitches[std::rand() % 4]);
    // Waits 2000 to 4500 ms, in steps of 500 ms.
    glitchTimer = 2000 + 500 * static_cast<uint32_t>(std::rand() % 6);
  }
  if (eyes != nullptr && RunsOut(eyesTimer)) {
    StepEyes();
  }
  if (eyebrows != nullptr && RunsOut(eyebrowsTimer)) {
    // Raised or normal each 1 in 5 for 2 s; off 3 in 5 for 1 s.
    switch (std::rand() % 5) {
      case 0:
        eyebrows->QueueAnimation("raised");
        eyebrowsTimer = 2000;
        break;
      case 1:
        eyebrows->QueueAnimation("normal");
        eyebrowsTimer = 2000;
        break;
      default:
        eyebrows->QueueAnimation("off");
        eyebrowsTimer = 1000;
        break;
    }
  }
  TWindow::OnTaskAnimate();
  return true;
}

bool TVxmCharacter::RunsOut(uint32_t& timer) const {
  // Leaves the timer for the caller to reset. Timers start at 0 and the first step has delta 0, so
  // every part fires on the second step.
  if (delta > timer) {
    return true;
  }
  timer -= delta;
  return false;
}

void TVxmCharacter::StepFace() {
  // From a side glance it turns front for 3 s; otherwise 1 in 6 turns it side for 1 s, or front is
  // queued again and checked after 500 ms.
  if (face->GetCurrentAnimation() == TString("side")) {
    face->QueueAnimation("front");
    faceTimer = 3000;
  } else if (std::rand() % 6 == 0) {
    face->QueueAnimation("side");
    faceTimer = 1000;
  } else {
    face->QueueAnimation("front");
    faceTimer = 500;
  }
}

void TVxmCharacter::StepEyes() {
  if (eyes->GetCurrentAnimation() == TString("blink")) {
    eyes->QueueAnimation("idle");
    eyesTimer = 5000;
  } else if (std::rand() % 2 == 0) {
    eyes->QueueAnimation("blink");
    eyesTimer = 500;
  } else {
    eyesTimer = 1000;
  }
}
