/*
 * Reads switches and option pairs from one joined command-line text by plain substring search,
 * working on string views and turning results into TString only at the end. Besides these lookups
 * it strips the cheat switch from the text and sorts asset-index names into engine string files
 * and handler modules.
 */
#include "core/engine/command_line.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace RE50 {

namespace {

TString ToText(std::string_view text) {
  return TString::FromBytes(text.data(), text.size());
}

// The switch's value span: from `skip` characters after the switch to the
// next blank (or the end).
std::string_view ValueSpan(const char* commandLine, const char* name, int skip) {
  if (commandLine == nullptr) {
    return {};
  }
  // Matches inside longer words too, and only the first match is used.
  const char* found = std::strstr(commandLine, name);
  if (found == nullptr) {
    return {};
  }
  std::string_view rest(found + std::strlen(name));
  // A switch at the very end has no separator to step over.
  if (rest.size() < static_cast<size_t>(skip)) {
    return rest.substr(rest.size());
  }
  rest.remove_prefix(static_cast<size_t>(skip));
  // With skip 1, the text "-port=80 -x" and the name "-port", this yields "80"; when no blank
  // follows, npos makes substr keep everything to the end.
  return rest.substr(0, rest.find(' '));
}

}  // namespace

// Starts at 1 to leave out the program name, so no arguments give an empty text.
TString JoinArguments(int argc, char** argv) {
  TString commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) {
      commandLine.AppendChar(' ');
    }
    commandLine += argv[i];
  }
  return commandLine;
}

bool HasSwitch(const char* commandLine, const char* name) {
  return commandLine != nullptr && std::strstr(commandLine, name) != nullptr;
}

TString SwitchValue(const char* commandLine, const char* name, int skip) {
  return ToText(ValueSpan(commandLine, name, skip));
}

std::vector<std::pair<TString, TString>> ParseOptionPairs(const char* commandLine) {
  std::vector<std::pair<TString, TString>> pairs;
  const char* found = commandLine != nullptr ? std::strstr(commandLine, "options=") : nullptr;
  if (found == nullptr) {
    return pairs;
  }
  std::string_view text(found + std::strlen("options="));
  while (!text.empty() && text.front() != ' ') {
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
      break;
    }
    const std::string_view key = text.substr(0, equals);
    std::string_view rest = text.substr(equals + 1);
    // A value runs to the next "&" anywhere further on; only the last one
    // ends at a blank.
    size_t end = rest.find('&');
    if (end == std::string_view::npos) {
      end = rest.find(' ');
    }
    if (end == std::string_view::npos) {
      pairs.emplace_back(ToText(key), ToText(rest));
      break;
    }
    pairs.emplace_back(ToText(key), ToText(rest.substr(0, end)));
    // Reading resumes after the separator, so "options=a=1 b=2 -x" yields a=1 and b=2, then stops
    // at "-x", which has no "=".
    text = rest.substr(end + 1);
  }
  return pairs;
}

TString WithoutCheatCode(const char* commandLine) {
  std::string text(commandLine != nullptr ? commandLine : "");
  const std::string_view name("--cheat");
  // Each search resumes at the erase point, so every occurrence is removed.
  for (size_t start = text.find(name); start != std::string::npos; start = text.find(name, start)) {
    size_t end = start + name.size();
    if (end < text.size()) {
      // Runs from one past the switch's end to the next blank, so "--cheat 123 -w" loses "--cheat
      // 123 " and keeps "-w".
      end = std::min(text.find(' ', end + 1), text.size());
    }
    // One blank next to the switch goes with it, so the words stay apart
    // by one blank.
    if (start > 0 && text[start - 1] == ' ') {
      --start;
    } else if (end < text.size() && text[end] == ' ') {
      ++end;
    }
    text.erase(start, end - start);
  }
  return ToText(text);
}

bool IsEngineStringFile(const TString& indexedName, const TString& prefix) {
  std::string_view name(indexedName.CStr());
  const std::string_view folder(prefix.CStr());
  if (!name.starts_with(folder)) {
    return false;
  }
  // With the prefix "user:", "user:strings.xml" passes; ".xml" may sit anywhere in the name.
  return name.substr(folder.size()).starts_with("string") &&
         name.find(".xml") != std::string_view::npos;
}

bool IsHandlerModuleName(const TString& indexedName) {
  std::string_view name(indexedName.CStr());
  if (name == "scoutlook.ztmod" || name.find(".ztmod") == std::string_view::npos) {
    return false;
  }
  // Rejecting ":" and "/" keeps prefixed and nested names such as "user:a.ztmod" out.
  return name.find(':') == std::string_view::npos && name.find('/') == std::string_view::npos;
}

}  // namespace RE50
