// Our animation sheet maker: turns a text description of frames and
// timelines (see sheet_description.h) into one sheet picture as SVG and its
// animation definition. The build runs it on every *.anim in assets-src/ and
// draws the SVG to PNG beside the definition.
//
//   re50_animgen DESCRIPTION OUT.svg OUT.xml [DEPFILE]
//
// The definition names the picture OUT.png (the SVG's base name); a depfile,
// when asked for, lists the description and its included files for the build.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tools/animgen/sheet_description.h"
#include "tools/tool_usage/tool_usage.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteText(const fs::path& path, const std::string& text) {
  std::error_code ignored;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
  // A half-written output must not look finished to the build: write aside, then rename.
  fs::path temporary = path;
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code fault;
  fs::rename(temporary, path, fault);
  return !fault;
}

// A path as a depfile writes it: blanks escaped.
std::string DepPath(const fs::path& path) {
  std::string out;
  for (char c : path.string()) {
    if (c == ' ' || c == '#') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

constexpr const char* kUsage =
    "usage: re50_animgen DESCRIPTION OUT.svg OUT.xml [DEPFILE]\n"
    "Makes an animation sheet from a text description: every frame drawn in SVG into OUT.svg\n"
    "(the build draws it to PNG) and the animation definition OUT.xml. DEPFILE, when given,\n"
    "lists the included .animpart files for the build. The description's statements, one a\n"
    "line: size W H, reg X Y, set KEY VALUE (then ${KEY} below), include FILE.animpart,\n"
    "defs ... end, frame NAME [reg X Y] [alpha A] ... end, timeline NAME [loop] ... end with\n"
    "one 'FRAME MS' a line (MS may be 'pause'), '#' comments. Without a timeline the frames\n"
    "play once, 50 ms each, as \"main\". tools/animgen/sheet_description.h has it in full.\n";

int main(int argc, char** argv) {
  if (RE50::AsksForHelp(argc, argv)) return RE50::PrintUsage(kUsage, true);
  if (argc != 4 && argc != 5) return RE50::PrintUsage(kUsage, false);
  const fs::path description = argv[1];
  const fs::path svgPath = argv[2];
  const fs::path xmlPath = argv[3];
  std::optional<std::string> text = ReadText(description);
  if (!text) {
    std::fprintf(stderr, "re50_animgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::set<std::string> included;
  // An include is relative to the file that names it.
  RE50::TSheetIncludeReader reader = [&](const std::string& including,
                                         const std::string& name) -> std::optional<RE50::TSheetInclude> {
    const fs::path path = (fs::path(including).parent_path() / name).lexically_normal();
    std::optional<std::string> found = ReadText(path);
    if (!found) return std::nullopt;
    included.insert(fs::absolute(path).string());
    return RE50::TSheetInclude{path.string(), std::move(*found)};
  };
  RE50::TSheetDescription sheet;
  std::string error;
  if (!RE50::ParseSheetDescription(*text, description.string(), reader, sheet, error) ||
      !RE50::LayOutSheet(sheet, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (sheet.name.empty()) sheet.name = svgPath.stem().string();
  const std::string imageName = svgPath.stem().string() + ".png";
  if (!WriteText(svgPath, RE50::SheetSvg(sheet)) ||
      !WriteText(xmlPath, RE50::SheetDefinitionXml(sheet, imageName))) {
    std::fprintf(stderr, "re50_animgen: cannot write %s or %s\n", argv[2], argv[3]);
    return 1;
  }
  if (argc == 5) {
    // The description itself is always listed: Ninja reads a depfile
    // naming nothing as missing and would lay the sheet out on every build.
    std::string deps = DepPath(fs::absolute(svgPath)) + ": " + DepPath(fs::absolute(description));
    for (const std::string& name : included) deps += " " + DepPath(name);
    if (!WriteText(argv[4], deps + "\n")) {
      std::fprintf(stderr, "re50_animgen: cannot write %s\n", argv[4]);
      return 1;
    }
  }
  return 0;
}
