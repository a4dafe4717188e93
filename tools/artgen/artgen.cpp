// Our picture family maker: a table (see art_table.h) of templates and
// items becomes one SVG per picture, drawn to PNG (or, for a name ending in
// ".jpg", to a JPEG still) by the asset build.
//
//   re50_artgen TABLE OUTFOLDER
//
// Writes OUTFOLDER/NAME.svg for every picture and OUTFOLDER/pictures.txt,
// the list of the names, which the build draws.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/artgen/art_table.h"
#include "tools/tool_usage/tool_usage.h"

namespace fs = std::filesystem;

namespace {

// Written aside and renamed, so that a half-written file never looks finished.
bool WriteWhole(const fs::path& path, const std::string& text) {
  std::error_code fault;
  fs::create_directories(path.parent_path(), fault);
  fs::path aside = path;
  aside += ".part";
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  fs::rename(aside, path, fault);
  return !fault;
}

}  // namespace

constexpr const char* kUsage =
    "usage: re50_artgen TABLE OUTFOLDER\n"
    "Draws a family of pictures from a table of SVG templates: writes OUTFOLDER/NAME.svg for\n"
    "every picture and OUTFOLDER/pictures.txt, which the build draws to PNG (a name ending in\n"
    ".jpg becomes a JPEG still). Statements: set NAME [TEXT], template NAME W H ... end,\n"
    "item OUT TEMPLATE KEY=VALUE ...; ${NAME} is replaced innermost first and a value a|b|c\n"
    "makes one picture for each choice. tools/artgen/art_table.h has it in full.\n";

int main(int argc, char** argv) {
  if (RE50::AsksForHelp(argc, argv)) return RE50::PrintUsage(kUsage, true);
  if (argc != 3) return RE50::PrintUsage(kUsage, false);
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "re50_artgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  RE50::TArtTable table;
  std::vector<RE50::TArtPicture> pictures;
  std::string error;
  if (!RE50::ParseArtTable(text.str(), table, error) || !RE50::DrawArtTable(table, pictures, error)) {
    std::fprintf(stderr, "re50_artgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const fs::path folder = argv[2];
  std::string list;
  for (const RE50::TArtPicture& picture : pictures) {
    if (!WriteWhole(folder / (picture.name + ".svg"), picture.svg)) {
      std::fprintf(stderr, "re50_artgen: cannot write %s.svg in %s\n", picture.name.c_str(), argv[2]);
      return 1;
    }
    list += picture.name + "\n";
  }
  if (!WriteWhole(folder / "pictures.txt", list)) {
    std::fprintf(stderr, "re50_artgen: cannot write the list in %s\n", argv[2]);
    return 1;
  }
  return 0;
}
