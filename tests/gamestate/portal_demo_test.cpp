// The engine demo under the fake portal host, as a person would run it: the
// host starts the program on its socket, sends its numbers and prints the
// calls; the demo prints the pauses and the mute it is put in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_output.h"

namespace {

std::string RunHost(const std::string& arguments) {
  return RE50::RunProgramOutput(std::string(RE50_FAKE_PORTAL_HOST) + " " + arguments);
}

// Each chain must appear in order; the two chains interleave as the demo's
// frames fall, which a busy machine shifts (a later score broadcast may come
// before the pause or after the resume).
void ExpectInOrder(const std::string& output, const std::vector<std::string>& expected) {
  size_t from = 0;
  for (const std::string& line : expected) {
    const size_t at = output.find(line, from);
    ASSERT_NE(at, std::string::npos) << "missing, in order: " << line << "\n" << output;
    from = at + line.size();
  }
}

TEST(PortalDemo, HostSeesTheCallsAndTheDemoItsPausesAndMute) {
  // Qwix: "SessionReady" pauses the game until the host's 7 starts the
  // session; 4 pauses it again and 5 resumes it. The host's times count
  // from the first call; each step also waits until the demo has shown it
  // took the step before (a busy machine may draw a frame in a second):
  // the first score comes once the session runs, the mute once the pause
  // has come, and the resume before the end.
  const std::string output = RunHost(std::string("--run '8000:demo: resumed' 7@1500 '4@3000:call: ScoreBroadcast' "
                                                 "'5@4000:demo: muted' -- ") +
                                     RE50_DEMO_PROGRAM + " -qwix");
  ExpectInOrder(output, {
                            "call: SessionReady(\"<data></data>\")",
                            "call: GameReady(\"<data><mode>demo</mode></data>\")",
                            "host: sent 7",
                            "call: ScoreBroadcast(\"<game><score>",
                            "call: ScoreSubmit(\"<game><score>",
                            "call: GameEnd(\"<gamedata></gamedata>\")",
                            "host: the program exited with 0",
                        });
  ExpectInOrder(output, {
                            "host: sent 7",
                            "host: sent 4",
                            "demo: paused by the portal host",
                            "demo: muted",
                            "host: sent 5",
                            "demo: resumed by the portal host",
                            "call: GameEnd(\"<gamedata></gamedata>\")",
                            "host: the program exited with 0",
                        });
}

}  // namespace
