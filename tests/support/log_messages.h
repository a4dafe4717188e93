#pragma once
// The engine log as a test reads it back.
#include <fstream>
#include <string>
#include <vector>

namespace RE50 {

// The messages of "logfile.txt" in the folder, without their time stamps
// ("Sun Dec 13 10:00:00 2026: message"); lines without one are left out.
inline std::vector<std::string> ReadLogMessages(const std::string& folder) {
  std::ifstream file(folder + "/logfile.txt");
  std::vector<std::string> messages;
  std::string line;
  while (std::getline(file, line)) {
    if (line.size() >= 26 && line.compare(24, 2, ": ") == 0) {
      messages.push_back(line.substr(26));
    }
  }
  return messages;
}

}  // namespace RE50
