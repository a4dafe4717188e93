/*
 * Parses the sheet description language into a TSheetDescription, lays its frames out in a grid,
 * and writes that grid both as SVG and as the animation definition XML. TSheetParser reads the
 * text line by line. It drops comments, expands ${KEY} from earlier set statements, and hands each
 * line to Statement, which either runs a top-level statement or adds the line to the open defs,
 * frame or timeline block. An include recurses into Parse on the same parser, so set values, the
 * default reg point and the key count carry across files. ParseSheetDescription must succeed
 * before LayOutSheet fills in the sheet size and frame positions, and SheetSvg and
 * SheetDefinitionXml read those positions, so they run last.
 */
#include "tools/animgen/sheet_description.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace RE50 {
namespace {

// Longest timed key frame: 600000 ms, ten minutes. A "pause" key is kept apart as -1 and is not
// bound by this.
constexpr int32_t kMaxKeyMs = 600000;

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The line from its word "count" on (words are separated by blanks).
std::string RestAfterWords(const std::string& line, size_t count) {
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    at = line.find_first_not_of(" \t", at);
    at = line.find_first_of(" \t", at);
  }
  at = line.find_first_not_of(" \t", at);
  return at == std::string::npos ? std::string() : line.substr(at);
}

// The whole text must be a number. "12px", " 12" and "" all fail, and so does a leading '+', which
// from_chars does not take.
bool ToInt(const std::string& text, int32_t& value) {
  const char* end = text.data() + text.size();
  auto [last, fault] = std::from_chars(text.data(), end, value);
  return fault == std::errc() && last == end;
}

// from_chars accepts "inf" and "nan", so the isfinite check is what keeps them out.
bool ToFloat(const std::string& text, float& value) {
  const char* end = text.data() + text.size();
  auto [last, fault] = std::from_chars(text.data(), end, value);
  return fault == std::errc() && last == end && std::isfinite(value);
}

// Names land in XML attributes and Lua strings: keep them plain.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == '.';
  });
}

// Escapes the characters that matter inside a double-quoted XML attribute. It is applied to the
// sheet and image names, which can come from the output path; frame and timeline names pass
// IsPlainName and go out unescaped.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// %g gives at most six significant digits and no trailing zeros, so 0.5 becomes "0.5" and 1
// becomes "1".
std::string FloatText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

class TSheetParser {
 public:
  TSheetParser(const TSheetIncludeReader& include, TSheetDescription& sheet, std::string& error)
      : include(include), sheet(sheet), error(error) {}

  // The top file is parsed at depth 0 and each include at one more. The number counts raw lines,
  // blanks and comments included, so error locations match the file. Block state is shared, but
  // include is only read outside a block and every file must close its own blocks, so no block
  // spans two files.
  bool Parse(const std::string& text, const std::string& file, int32_t depth) {
    std::istringstream lines(text);
    int32_t number = 0;
    for (std::string raw; std::getline(lines, raw);) {
      ++number;
      // Files saved with CRLF endings would otherwise leave '\r' on the last word.
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      const std::vector<std::string> firstWords = Words(raw);
      // The comment test looks at the raw first word, before any substitution, and it applies
      // inside blocks too. So blank lines and lines starting with '#' never reach a drawing.
      if (firstWords.empty() || firstWords[0][0] == '#') continue;
      std::string line;
      // Substitute leaves its message without a location; Fail prefixes the file and line.
      if (!Substitute(raw, line)) return Fail(file, number, error);
      if (!Statement(line, file, number, depth)) return false;
    }
    if (block != TBlock::kNone) return Fail(file, number, "\"" + blockWord + "\" has no \"end\"");
    return true;
  }

 private:
  enum class TBlock { kNone, kDefs, kFrame, kTimeline };

  bool Fail(const std::string& file, int32_t line, const std::string& what) {
    error = file + ":" + std::to_string(line) + ": " + what;
    return false;
  }

  // A single pass: an inserted value is not scanned again. Because "set" lines are themselves
  // substituted, "set B ${A}" stores A's value as it stands at that line, and later changes to A
  // do not reach B.
  bool Substitute(const std::string& raw, std::string& line) {
    line.clear();
    for (size_t at = 0; at < raw.size();) {
      // compare with a count past the end just compares the shorter tail, so a lone '$' at the end
      // is copied as-is.
      if (raw.compare(at, 2, "${") != 0) {
        line += raw[at++];
        continue;
      }
      const size_t close = raw.find('}', at);
      if (close == std::string::npos) {
        error = "\"${\" without \"}\"";
        return false;
      }
      const std::string key = raw.substr(at + 2, close - at - 2);
      auto found = values.find(key);
      if (found == values.end()) {
        error = "\"" + key + "\" has not been set";
        return false;
      }
      line += found->second;
      at = close + 1;
    }
    return true;
  }

  bool Statement(const std::string& line, const std::string& file, int32_t number, int32_t depth) {
    const std::vector<std::string> words = Words(line);
    if (block != TBlock::kNone) {
      if (words.size() == 1 && words[0] == "end") {
        block = TBlock::kNone;
        return EndBlock(file, number);
      }
      // Inside a timeline every line must be a key frame. Inside defs or a frame, lines are kept
      // verbatim as SVG markup.
      if (block == TBlock::kTimeline) return Key(words, file, number);
      // frames.back() exists here because the frame block is only opened after Frame pushes its
      // frame.
      std::string& drawing = block == TBlock::kDefs ? sheet.defs : sheet.frames.back().drawing;
      drawing += line;
      drawing += '\n';
      return true;
    }
    const std::string& word = words[0];
    // A "name" whose value is not plain falls through to the final "cannot read" failure.
    if (word == "name" && words.size() == 2 && IsPlainName(words[1])) {
      sheet.name = words[1];
      return true;
    }
    if (word == "size" && words.size() == 3) {
      int32_t w = 0, h = 0;
      if (!ToInt(words[1], w) || !ToInt(words[2], h) || w < 1 || h < 1 || w > kSheetMaxFrameSide ||
          h > kSheetMaxFrameSide) {
        return Fail(file, number, "a frame size is two whole numbers from 1 to " + std::to_string(kSheetMaxFrameSide));
      }
      // Repeating "size" with the same values after frames is allowed; only a change is refused.
      if (!sheet.frames.empty() && (w != sheet.frameWidth || h != sheet.frameHeight)) {
        return Fail(file, number, "the frame size cannot change after the first frame");
      }
      sheet.frameWidth = w;
      sheet.frameHeight = h;
      return true;
    }
    if (word == "reg" && words.size() == 3) {
      // Sets the default registration point copied into each frame declared after it. Frames
      // already declared keep theirs.
      if (!ToInt(words[1], regX) || !ToInt(words[2], regY)) return Fail(file, number, "\"reg\" takes two whole numbers");
      return true;
    }
    if (word == "set" && words.size() >= 3) {
      // The value is everything after the key, so it may contain blanks. Trailing blanks are
      // trimmed. Setting a key again replaces it for the lines that follow.
      std::string value = RestAfterWords(line, 2);
      while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
      values[words[1]] = value;
      return true;
    }
    if (word == "include" && words.size() == 2) return Include(words[1], file, number, depth);
    if (word == "defs" && words.size() == 1) return Open(TBlock::kDefs, word);
    if (word == "frame") return Frame(words, file, number);
    if (word == "timeline") return Timeline(words, file, number);
    return Fail(file, number, "cannot read \"" + line + "\"");
  }

  bool Open(TBlock kind, const std::string& word) {
    block = kind;
    blockWord = word;
    return true;
  }

  bool EndBlock(const std::string& file, int32_t number) {
    if (blockWord == "timeline" && sheet.timelines.back().keys.empty()) {
      return Fail(file, number, "timeline \"" + sheet.timelines.back().name + "\" has no key frames");
    }
    return true;
  }

  bool Include(const std::string& name, const std::string& file, int32_t number, int32_t depth) {
    // With the top file at depth 0, a chain of includes holds at most kSheetMaxIncludeDepth files.
    // This also ends a file that includes itself.
    if (depth + 1 >= kSheetMaxIncludeDepth) return Fail(file, number, "includes nest too deep");
    // The reader gets the including file's path as this parser knows it. For nested files that is
    // the path the reader itself returned.
    std::optional<TSheetInclude> found = include ? include(file, name) : std::nullopt;
    if (!found) return Fail(file, number, "cannot read \"" + name + "\"");
    return Parse(found->text, found->path, depth + 1);
  }

  bool Frame(const std::vector<std::string>& words, const std::string& file, int32_t number) {
    if (words.size() < 2 || !IsPlainName(words[1])) {
      return Fail(file, number, "a frame needs a name of letters, digits, \"_\", \"-\" or \".\"");
    }
    if (sheet.frameWidth == 0) return Fail(file, number, "\"size\" comes before the first frame");
    // Names are unique across the top file and all its includes, since they share one sheet.
    if (FindFrame(words[1]) >= 0) return Fail(file, number, "frame \"" + words[1] + "\" is already drawn");
    if (sheet.frames.size() >= kSheetMaxFrames) {
      return Fail(file, number, "a sheet has at most " + std::to_string(kSheetMaxFrames) + " frames");
    }
    TSheetFrame frame;
    frame.name = words[1];
    frame.regX = regX;
    frame.regY = regY;
    // reg and alpha may come in any order and may repeat; the last one wins.
    for (size_t i = 2; i < words.size();) {
      if (words[i] == "reg" && i + 2 < words.size() && ToInt(words[i + 1], frame.regX) &&
          ToInt(words[i + 2], frame.regY)) {
        i += 3;
      } else if (words[i] == "alpha" && i + 1 < words.size() && ToFloat(words[i + 1], frame.alpha) &&
                 frame.alpha >= 0.0f && frame.alpha <= 1.0f) {
        i += 2;
      } else {
        return Fail(file, number, "a frame takes \"reg X Y\" and \"alpha A\" (0 to 1)");
      }
    }
    sheet.frames.push_back(std::move(frame));
    return Open(TBlock::kFrame, "frame");
  }

  bool Timeline(const std::vector<std::string>& words, const std::string& file, int32_t number) {
    const bool loop = words.size() == 3 && words[2] == "loop";
    if (words.size() < 2 || !IsPlainName(words[1]) || (words.size() > 2 && !loop)) {
      return Fail(file, number, "a timeline is \"timeline NAME\" or \"timeline NAME loop\"");
    }
    for (const TSheetTimeline& timeline : sheet.timelines) {
      if (timeline.name == words[1]) return Fail(file, number, "timeline \"" + words[1] + "\" is already written");
    }
    sheet.timelines.push_back(TSheetTimeline{words[1], loop, {}});
    return Open(TBlock::kTimeline, "timeline");
  }

  bool Key(const std::vector<std::string>& words, const std::string& file, int32_t number) {
    TSheetKey key;
    // Only frames declared earlier are found, so a timeline cannot name a frame that comes after
    // it.
    key.frame = words.size() == 2 ? FindFrame(words[0]) : -1;
    if (key.frame < 0) return Fail(file, number, "a key frame is \"FRAME MS\" with a frame drawn before");
    if (words[1] == "pause") {
      key.ms = -1;
    } else if (!ToInt(words[1], key.ms) || key.ms < 1 || key.ms > kMaxKeyMs) {
      return Fail(file, number, "a key frame lasts 1 to " + std::to_string(kMaxKeyMs) + " ms or \"pause\"");
    }
    // The count runs over every timeline in the sheet, not per timeline.
    if (++keyCount > kSheetMaxKeys) return Fail(file, number, "too many key frames");
    sheet.timelines.back().keys.push_back(key);
    return true;
  }

  int32_t FindFrame(const std::string& name) const {
    for (size_t i = 0; i < sheet.frames.size(); ++i) {
      if (sheet.frames[i].name == name) return static_cast<int32_t>(i);
    }
    return -1;
  }

  // The caller's reader, held by reference. It may be empty, and Include then fails every include.
  const TSheetIncludeReader& include;
  TSheetDescription& sheet;
  std::string& error;
  std::map<std::string, std::string> values;
  TBlock block = TBlock::kNone;
  // The opening word of the current block, used in messages and by EndBlock.
  std::string blockWord;
  int32_t regX = 0;
  int32_t regY = 0;
  size_t keyCount = 0;
};

}  // namespace

// The sheet is reset first. On failure it may hold a partial parse and error holds "file:line:
// message".
bool ParseSheetDescription(const std::string& text, const std::string& fileName, const TSheetIncludeReader& include,
                           TSheetDescription& sheet, std::string& error) {
  sheet = TSheetDescription{};
  TSheetParser parser(include, sheet, error);
  if (!parser.Parse(text, fileName, 0)) return false;
  if (sheet.frames.empty()) {
    error = fileName + ": the sheet has no frames";
    return false;
  }
  return true;
}

// Relies on a successful parse: at least one frame and a frame width of at least 1.
bool LayOutSheet(TSheetDescription& sheet, std::string& error) {
  const int32_t cellW = sheet.frameWidth + kSheetGap;
  const int32_t cellH = sheet.frameHeight + kSheetGap;
  const int32_t count = static_cast<int32_t>(sheet.frames.size());
  // Near square, so neither side outgrows a texture early.
  int32_t columns = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(count) * cellH / cellW)));
  // The upper bound is how many cells fit across the largest side, at least 1. The next line stops
  // one frame from getting more columns than frames.
  columns = std::clamp(columns, 1, std::max(1, kSheetMaxSide / cellW));
  columns = std::min(columns, count);
  const int32_t rows = (count + columns - 1) / columns;
  // The gap lies only between cells, so the last cell's gap is taken off.
  sheet.width = columns * cellW - kSheetGap;
  sheet.height = rows * cellH - kSheetGap;
  if (sheet.width > kSheetMaxSide || sheet.height > kSheetMaxSide) {
    error = "the frames do not fit a sheet of " + std::to_string(kSheetMaxSide) + " pixels a side";
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    sheet.frames[i].x = (i % columns) * cellW;
    sheet.frames[i].y = (i / columns) * cellH;
  }
  return true;
}

std::string SheetSvg(const TSheetDescription& sheet) {
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\""
      << sheet.width << "\" height=\"" << sheet.height << "\" viewBox=\"0 0 " << sheet.width << ' ' << sheet.height
      << "\">\n";
  if (!sheet.defs.empty()) svg << "<defs>\n" << sheet.defs << "</defs>\n";
  for (const TSheetFrame& frame : sheet.frames) {
    // A nested viewport clips the drawing to its frame.
    svg << "<svg id=\"frame-" << frame.name << "\" x=\"" << frame.x << "\" y=\"" << frame.y << "\" width=\""
        << sheet.frameWidth << "\" height=\"" << sheet.frameHeight << "\" viewBox=\"0 0 " << sheet.frameWidth << ' '
        << sheet.frameHeight << "\" overflow=\"hidden\">\n"
        << frame.drawing << "</svg>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

// Reads the positions and size set by LayOutSheet. Every timeline has at least one key, because
// EndBlock refuses an empty one and Parse refuses an unclosed block, so keys.front() and
// keys.back() exist.
std::string SheetDefinitionXml(const TSheetDescription& sheet, const std::string& imageName) {
  std::ostringstream xml;
  xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml << "<sequence name=\"" << Escaped(sheet.name) << "\" source=\"animgen\">\n";
  xml << "  <img name=\"" << Escaped(imageName) << "\" w=\"" << sheet.width << "\" h=\"" << sheet.height
      << "\" regx=\"0\" regy=\"0\"/>\n";
  xml << "  <framelist>\n";
  for (const TSheetFrame& frame : sheet.frames) {
    xml << "    <frame name=\"" << frame.name << "\" x=\"" << frame.x << "\" y=\"" << frame.y << "\" w=\""
        << sheet.frameWidth << "\" h=\"" << sheet.frameHeight << "\" regx=\"" << frame.regX << "\" regy=\""
        << frame.regY << "\" alpha=\"" << FloatText(frame.alpha) << "\"/>\n";
  }
  xml << "  </framelist>\n";
  for (const TSheetTimeline& timeline : sheet.timelines) {
    int64_t total = 0;
    // A pause (-1) counts as 0. int64 keeps many long keys from overflowing.
    for (const TSheetKey& key : timeline.keys) total += std::max(0, key.ms);
    // For keys "a pause" then "b 80", frametime is 100 and totaltime is 80.
    const int32_t frameTime = timeline.keys.front().ms > 0 ? timeline.keys.front().ms : 100;
    xml << "  <timeline name=\"" << timeline.name << "\" frametime=\"" << frameTime << "\" totaltime=\""
        << std::max<int64_t>(total, 1) << "\">\n";
    for (const TSheetKey& key : timeline.keys) {
      // Files count frames from 1.
      xml << "    <keyframe frame=\"" << key.frame + 1 << "\" time=\""
          << (key.ms < 0 ? std::string("pause") : std::to_string(key.ms)) << "\"/>\n";
    }
    // For keys a 100 and b 100 with loop, the output is a, b, then b again with time 0 and jumpto
    // 0.
    if (timeline.loop) {
      // Passed at once: back to the first key frame, which then runs its time.
      xml << "    <keyframe frame=\"" << timeline.keys.back().frame + 1 << "\" time=\"0\" jumpto=\"0\"/>\n";
    }
    xml << "  </timeline>\n";
  }
  xml << "</sequence>\n";
  return xml.str();
}

}  // namespace RE50
