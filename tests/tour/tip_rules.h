#pragma once
#include <map>
#include <string>
#include <vector>

class TGamescreen;

namespace RE50 {

// The rules a player would state about the tips of one run: at most three
// popups before the first move of any level, and no tip twice. The tour
// tells it of each frame and of each popup it shoots; it listens to the
// popup manager's tip requests itself (as the manager's observer).
class TTipRules {
 public:
  static constexpr int kBeforeFirstMove = 3;

  // Once a frame: starts listening once the manager exists, and notes the
  // level under way (a new level starts a new count).
  void Frame();
  // A popup fully shown, named as its shot.
  void Shown(const std::string& shot);
  // One line per broken rule.
  const std::vector<std::string>& Faults() const { return faults_; }

 private:
  bool listening_ = false;
  const TGamescreen* level_ = nullptr;
  std::vector<std::string> beforeMove_;  // the shots of the level under way before its first move
  std::map<std::string, int> asked_;     // tips with a popup, by id: how often they were queued
  std::vector<std::string> faults_;
};

}  // namespace RE50
