// hiscore_tool: the hiscore client's local tables from the command line.
//
//   hiscore_tool [options] log SCORE [--best]   logs a score for the user
//   hiscore_tool [options] list                 prints the game mode's table
//   hiscore_tool [options] medal NAME KIND      records a medal (0 game, 1 mode)
//   hiscore_tool [options] medals               prints the user's medals
//   hiscore_tool [options] delete USER          removes a user's scores, medals
//   hiscore_tool [options] submit [--server URL] [--account NAME]
//                [--password-stdin] [--medals-only]
//                                               submits the user's best score
//                                               and medals; prints "qualified",
//                                               "success" or "failed: <text>"
//
// --server writes the URL into the folder's "hiscoreserver.txt", where the
// game reads it too. The account's password comes from the first line of
// standard input (--password-stdin) or from the environment variable
// HISCORE_TOOL_PASSWORD, never from the command line, where every user of
// the computer could read it; without one the submission is anonymous. A
// password is never printed.
//
// Options: --user NAME (default "player"), --mode MODE (default none),
// --folder DIR (default: the game's data folder), --game NAME, --key KEY.
// Without --key the key is the game's own, the one the game reads its
// players' files with.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/files/name_map.h"
#include "core/files/settings_xml.h"
#include "core/files/special_folders.h"
#include "core/files/atomic_file.h"
#include "core/hiscores/hiscores.h"
#include "core/settings/settings.h"
#include "game/session/default_settings.h"
#include "platform/host/http/http_library.h"
#include "tools/tool_usage/tool_usage.h"

namespace {

using RE50::TString;
using RE50::TZtHiscores;

constexpr const char* kDefaultGame = "Vexmoor's Villainy";

struct TOptions {
  std::string user = "player";
  std::string mode;
  std::string folder;
  std::string game;
  std::string key;
  bool keyGiven = false;
  std::vector<std::string> command;
};

int Usage(bool asked = false) {
  return RE50::PrintUsage(
      "usage: hiscore_tool [--user NAME] [--mode MODE] [--folder DIR] [--game NAME] [--key KEY]\n"
      "                    log SCORE [--best] | list | medal NAME KIND | medals | delete USER |\n"
      "                    submit [--server URL] [--account NAME] [--password-stdin] [--medals-only]\n"
      "Reads and changes a player's hiscore file (hiscore.dat in the game's data folder, or in\n"
      "--folder) for a game mode, and submits the user's best score and medals to a hiscore\n"
      "server, printing \"qualified\", \"success\" or why it failed. --server also writes the URL\n"
      "into the folder's hiscoreserver.txt, where the game reads it. The password comes from\n"
      "standard input (--password-stdin) or HISCORE_TOOL_PASSWORD, never the command line.\n"
      "--key chooses the file's key (default: the game's own).\n",
      asked);
}

bool ParseOptions(int argc, char** argv, TOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    std::string* value = nullptr;
    if (argument == "--user") {
      value = &options.user;
    } else if (argument == "--mode") {
      value = &options.mode;
    } else if (argument == "--folder") {
      value = &options.folder;
    } else if (argument == "--game") {
      value = &options.game;
    } else if (argument == "--key") {
      value = &options.key;
      options.keyGiven = true;
    }
    if (value == nullptr) {
      options.command.push_back(argument);
      continue;
    }
    if (++i == argc) {
      return false;
    }
    *value = argv[i];
  }
  return !options.command.empty();
}

// The folder "user:" names: the one given, else the game's own.
std::string UserFolder(const TOptions& options) {
  if (!options.folder.empty()) {
    return options.folder;
  }
  std::string game = options.game;
  if (game.empty()) {
    const TString configured = RE50::GetConfig("gamename", "");
    game = configured.NotEmpty() ? configured.CStr() : kDefaultGame;
  }
  char buffer[4096];
  if (RE50::GetAppDataFolder(false, game.c_str(), buffer, sizeof(buffer)) != 0) {
    return "";
  }
  std::string folder = buffer;
  if (!folder.empty() && folder.back() == '/') {
    folder.pop_back();
  }
  return folder;
}

bool ParseInt(const std::string& text, int32_t& value) {
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || number < INT32_MIN || number > INT32_MAX) {
    return false;
  }
  value = static_cast<int32_t>(number);
  return true;
}

void PrintTable(const TZtHiscores& hiscores) {
  const int32_t count = hiscores.GetScoreTable(true);
  if (count == 0) {
    std::printf("no scores\n");
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t rank = 0;
    int32_t score = 0;
    TString name;
    hiscores.GetScoreEntry(true, i, &rank, &name, nullptr, &score, nullptr);
    std::printf("%4d  %10d  %s\n", rank, score, name.CStr());
  }
}

void PrintMedals(const TZtHiscores& hiscores) {
  const int32_t count = hiscores.CountMedals();
  if (count == 0) {
    std::printf("no medals\n");
  }
  for (int32_t i = 0; i < count; ++i) {
    TString name;
    TString mode;
    int32_t kind = 0;
    hiscores.GetMedal(i, &name, &kind, &mode, nullptr);
    std::printf("%s  %s\n", name.CStr(), kind == 0 ? "game" : mode.CStr());
  }
}

struct TSubmitOptions {
  std::string server;
  std::string account;
  bool passwordFromInput = false;
  bool medalsOnly = false;
};

constexpr const char* kPasswordVariable = "HISCORE_TOOL_PASSWORD";

// The first line of standard input, or the environment's variable, or empty.
std::string ReadPassword(const TSubmitOptions& options) {
  if (options.passwordFromInput) {
    char line[1024] = {};
    if (std::fgets(line, sizeof(line), stdin) == nullptr) {
      return std::string();
    }
    std::string password = line;
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) {
      password.pop_back();
    }
    return password;
  }
  const char* variable = std::getenv(kPasswordVariable);
  return variable != nullptr ? variable : "";
}

// The words after "submit"; false on one the verb does not know.
bool ParseSubmit(const std::vector<std::string>& command, TSubmitOptions& options) {
  if (command.empty() || command[0] != "submit") {
    return false;
  }
  for (size_t i = 1; i < command.size(); ++i) {
    std::string* value = nullptr;
    if (command[i] == "--server") {
      value = &options.server;
    } else if (command[i] == "--account") {
      value = &options.account;
    } else if (command[i] == "--password-stdin") {
      options.passwordFromInput = true;
      continue;
    } else if (command[i] == "--password") {
      std::fprintf(stderr, "hiscore_tool: a password on the command line is visible to every user; use "
                           "--password-stdin or %s\n", kPasswordVariable);
      return false;
    } else if (command[i] == "--medals-only") {
      options.medalsOnly = true;
      continue;
    }
    if (value == nullptr || ++i == command.size()) {
      return false;
    }
    *value = command[i];
  }
  return true;
}

// Polls as the game's screens do, a frame at a time, for at most a minute.
int Submit(TZtHiscores& hiscores, const TSubmitOptions& options, const std::string& user) {
  const int32_t flags = options.medalsOnly ? TZtHiscores::kSubmitMedals
                                           : TZtHiscores::kSubmitScore | TZtHiscores::kSubmitMedals;
  const std::string account = options.account.empty() ? user : options.account;
  const std::string password = ReadPassword(options);
  if (!hiscores.SubmitForUser(account.c_str(), password.c_str(), false, flags)) {
    std::printf("nothing to submit\n");
    return 1;
  }
  TString message;
  bool qualified = false;
  int32_t result = TZtHiscores::kPollWaiting;
  for (int frame = 0; frame < 6000 && result == TZtHiscores::kPollWaiting; ++frame) {
    result = hiscores.PollResponse(&message, &qualified);
    if (result == TZtHiscores::kPollWaiting) {
      usleep(10000);
    }
  }
  if (result == TZtHiscores::kPollDone) {
    std::printf("%s\n", qualified ? "qualified" : "success");
    return 0;
  }
  std::printf("failed: %s\n", result == TZtHiscores::kPollWaiting ? "no reply" : message.CStr());
  return 1;
}

int Run(TZtHiscores& hiscores, const std::vector<std::string>& command, const TOptions& options) {
  const std::string& verb = command[0];
  int32_t number = 0;
  if (verb == "log" && (command.size() == 2 || (command.size() == 3 && command[2] == "--best")) &&
      ParseInt(command[1], number)) {
    hiscores.LogScore(number, command.size() == 3, "");
    PrintTable(hiscores);
  } else if (verb == "list" && command.size() == 1) {
    PrintTable(hiscores);
  } else if (verb == "medal" && command.size() == 3 && ParseInt(command[2], number)) {
    hiscores.AddMedal(command[1].c_str(), number, "");
    PrintMedals(hiscores);
  } else if (verb == "medals" && command.size() == 1) {
    PrintMedals(hiscores);
  } else if (verb == "delete" && command.size() == 2) {
    hiscores.DeleteUser(command[1].c_str());
  } else if (verb == "submit") {
    TSubmitOptions submit;
    ParseSubmit(command, submit);
    return Submit(hiscores, submit, options.user);
  } else {
    return Usage();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (RE50::AsksForHelp(argc, argv)) return Usage(true);
  TOptions options;
  if (!ParseOptions(argc, argv, options)) {
    return Usage();
  }
  RE50::LoadSettingsXml();
  RE50::SetConfig("encryptionkey", options.keyGiven ? options.key.c_str() : kGameEncryptionKey);
  const std::string folder = UserFolder(options);
  if (folder.empty()) {
    std::fprintf(stderr, "hiscore_tool: no data folder\n");
    return 1;
  }
  RE50::SetFileRoots(folder.c_str(), folder.c_str(), folder.c_str());

  TSubmitOptions submit;
  if (options.command[0] == "submit" && !ParseSubmit(options.command, submit)) {
    return Usage();
  }
  // The client reads the server's URL at construction, from the user folder.
  if (!submit.server.empty()) {
    const std::string line = submit.server + "\n";
    if (!RE50::WriteFileAtomically((folder + "/hiscoreserver.txt").c_str(), line.data(), line.size(), 0600)) {
      std::fprintf(stderr, "hiscore_tool: could not write %s/hiscoreserver.txt\n", folder.c_str());
      return 1;
    }
  }

  const std::string file = folder + "/hiscore.dat";
  const bool hadFile = RE50::FileAccess(file.c_str(), 0);
  TZtHiscores hiscores(true);
  // The client keeps a file it cannot read aside, and logs it; the tool has
  // no log, so it says so here.
  if (hadFile && !RE50::FileAccess(file.c_str(), 0)) {
    std::fprintf(stderr, "hiscore_tool: %s could not be read (another key?) and was kept aside as .bad\n",
                 file.c_str());
  }
  hiscores.SetOption(TZtHiscores::kOptionUser, options.user.c_str());
  hiscores.SetOption(TZtHiscores::kOptionGameMode, options.mode.c_str());
  const int result = Run(hiscores, options.command, options);
  // Stops a transfer still running and joins its worker.
  RE50::CloseHttpLibrary();
  return result;
}
