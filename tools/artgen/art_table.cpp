/*
 * Parses an art table into shared values, templates and items, then expands every item into one
 * SVG picture for each combination of its "a|b|c" choices. ParseArtTable fills a TArtTable line by
 * line and copies template bodies verbatim between "template" and "end". DrawArtTable then, for
 * each item, lists the choice sets with Combine and lays each set over the table's values. It runs
 * ExpandArtText on both the output name and the template body, and wraps the body in an svg
 * element of the template's size. The picture limit is checked both while combining and while
 * drawing, so a multiplying item cannot grow without bound.
 */
#include "tools/artgen/art_table.h"

#include <charconv>
#include <sstream>

namespace RE50 {
namespace {

// The line split at blanks, at most `count` words; the last word keeps the
// rest of the line.
std::vector<std::string> SplitWords(const std::string& line, size_t count) {
  std::vector<std::string> words;
  size_t at = line.find_first_not_of(" \t\r");
  // The loop keeps one slot free for the rest of the line, so "set fill red blue" with count 3
  // gives "set", "fill" and "red blue".
  while (at != std::string::npos && words.size() + 1 < count) {
    const size_t end = line.find_first_of(" \t\r", at);
    words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? end : line.find_first_not_of(" \t\r", end);
  }
  // Trailing blanks are trimmed from the last word; a line of only blanks gives no words at all.
  if (at != std::string::npos) {
    const size_t last = line.find_last_not_of(" \t\r");
    words.push_back(line.substr(at, last + 1 - at));
  }
  return words;
}

bool ReadSide(const std::string& text, int32_t& side) {
  const char* end = text.data() + text.size();
  // from_chars takes no sign or blanks, and stop == end demands that the whole word is the number,
  // so "64px" or "0" fails.
  auto [stop, fault] = std::from_chars(text.data(), end, side);
  return fault == std::errc() && stop == end && side > 0 && side <= kMaxArtSide;
}

// The choices of every "a|b|c" value, one set of values per picture.
void Combine(const std::vector<std::pair<std::string, std::string>>& values, size_t index,
             std::map<std::string, std::string>& current, std::vector<std::map<std::string, std::string>>& all) {
  // Stops once the list passes the limit; DrawArtTable then reports the overflow when it reaches
  // kMaxArtPictures.
  if (all.size() > kMaxArtPictures) return;
  if (index == values.size()) {
    all.push_back(current);
    return;
  }
  // A value without "|" is a single choice; "a|" gives only "a", "|a" gives "" and "a", and an
  // empty value gives no choice, so the item draws no picture.
  std::istringstream choices(values[index].second);
  for (std::string choice; std::getline(choices, choice, '|');) {
    // The same map is reused down each branch, and every level overwrites its own key. A=x|y B=1|2
    // yields {x,1}, {x,2}, {y,1} and {y,2} in that order.
    current[values[index].first] = choice;
    Combine(values, index + 1, current, all);
  }
}

}  // namespace

bool ParseArtTable(const std::string& text, TArtTable& table, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int32_t number = 0;
  // Points into table.templates; std::map insertions leave it valid while the body is collected.
  TArtTable::TTemplate* open = nullptr;
  int32_t openedAt = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    const std::vector<std::string> first = SplitWords(line, 2);
    // Inside a template every line is kept as it stands, "#" lines and blank lines included; only
    // a line whose sole word is "end" closes it.
    if (open != nullptr) {
      if (first.size() == 1 && first[0] == "end") {
        open = nullptr;
      } else {
        open->body += line + "\n";
      }
      continue;
    }
    if (first.empty() || first[0][0] == '#') continue;
    if (first[0] == "set") {
      const std::vector<std::string> words = SplitWords(line, 3);
      if (words.size() < 2) return fail("\"set\" wants a name");
      table.values[words[1]] = words.size() == 3 ? words[2] : std::string();
    } else if (first[0] == "template") {
      // Split into up to five words, so any extra word makes five and fails the check of four.
      const std::vector<std::string> words = SplitWords(line, 5);
      TArtTable::TTemplate shape;
      if (words.size() != 4 || !ReadSide(words[2], shape.width) || !ReadSide(words[3], shape.height)) {
        return fail("\"template\" wants a name, a width and a height (1 to " + std::to_string(kMaxArtSide) + ")");
      }
      // A second template of the same name replaces the first one and its body.
      open = &(table.templates[words[1]] = shape);
      openedAt = number;
    } else if (first[0] == "item") {
      // Read word by word, so no KEY=VALUE can contain a blank; the leading "item" is read into
      // word and dropped.
      std::istringstream words(line);
      std::string word;
      TArtTable::TItem item;
      item.line = number;
      words >> word >> item.out >> item.templateName;
      if (item.templateName.empty()) return fail("\"item\" wants an output name and a template");
      // The template must be defined above the item.
      if (table.templates.count(item.templateName) == 0) return fail("unknown template '" + item.templateName + "'");
      while (words >> word) {
        const size_t equals = word.find('=');
        // The key may not be empty, but the value may be ("K=").
        if (equals == std::string::npos || equals == 0) return fail("'" + word + "' is no KEY=VALUE");
        item.values.emplace_back(word.substr(0, equals), word.substr(equals + 1));
      }
      table.items.push_back(std::move(item));
    } else {
      return fail("unknown statement '" + first[0] + "'");
    }
  }
  if (open != nullptr) {
    // An unclosed template is reported at the line that opened it.
    number = openedAt;
    return fail("a template without \"end\"");
  }
  return true;
}

bool ExpandArtText(const std::string& text, const std::map<std::string, std::string>& values, std::string& out,
                   std::string& error) {
  out = text;
  // Each round replaces one reference. A value that refers to itself, such as set a ${a},
  // therefore runs out of rounds, and so would a text with more references than kMaxArtExpansions.
  for (int32_t round = 0; round < kMaxArtExpansions; ++round) {
    // Innermost first: the first "}" after a "${" closes the last "${" before it.
    const size_t start = out.find("${");
    if (start == std::string::npos) return true;
    const size_t close = out.find('}', start);
    if (close == std::string::npos) {
      error = "\"${\" without \"}\"";
      return false;
    }
    // Searching back from the first "}" finds the innermost "${". With state=on,
    // "${fill-${state}}" becomes "${fill-on}" in the first round.
    const size_t open = out.rfind("${", close);
    const std::string name = out.substr(open + 2, close - open - 2);
    const auto found = values.find(name);
    if (found == values.end()) {
      error = "'" + name + "' has no value";
      return false;
    }
    // The inserted value is scanned again in later rounds, which is how values use other values.
    out.replace(open, close + 1 - open, found->second);
  }
  error = "values that refer to each other without end";
  return false;
}

bool DrawArtTable(const TArtTable& table, std::vector<TArtPicture>& pictures, std::string& error) {
  for (const TArtTable::TItem& item : table.items) {
    // at() finds the template, since ParseArtTable refused items naming unknown templates.
    const TArtTable::TTemplate& shape = table.templates.at(item.templateName);
    std::vector<std::map<std::string, std::string>> choices;
    std::map<std::string, std::string> current;
    Combine(item.values, 0, current, choices);
    for (const std::map<std::string, std::string>& chosen : choices) {
      if (pictures.size() >= kMaxArtPictures) {
        error = "more than " + std::to_string(kMaxArtPictures) + " pictures";
        return false;
      }
      // An item's chosen values override the table's values of the same name for this picture
      // only.
      std::map<std::string, std::string> values = table.values;
      for (const auto& [key, value] : chosen) values[key] = value;
      TArtPicture picture;
      std::string body;
      if (!ExpandArtText(item.out, values, picture.name, error) || !ExpandArtText(shape.body, values, body, error)) {
        error = "item of line " + std::to_string(item.line) + ": " + error;
        return false;
      }
      // Refuses an empty name, any "..", and a leading "/", so every output stays below the output
      // folder.
      if (picture.name.empty() || picture.name.find("..") != std::string::npos || picture.name[0] == '/') {
        error = "item of line " + std::to_string(item.line) + ": '" + picture.name + "' is no name below the folder";
        return false;
      }
      const std::string width = std::to_string(shape.width);
      const std::string height = std::to_string(shape.height);
      // The size is given both as width and height and as the viewBox, so template coordinates are
      // pixels.
      picture.svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
                    "\" viewBox=\"0 0 " + width + " " + height + "\">\n" + body + "</svg>\n";
      pictures.push_back(std::move(picture));
    }
  }
  return true;
}

}  // namespace RE50
