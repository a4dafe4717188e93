#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace RE50 {

// A short text description of an animation sheet: frames drawn in SVG and the
// timelines that play them. One statement a line; a line whose first word
// begins with "#" is a comment (inside drawings too, so colours such as
// fill="#fff" are fine where they do not start a line):
//
//   name NAME              the sequence name (default: the output's base name)
//   size W H               every frame's size in pixels (before the first frame)
//   reg X Y                registration point of the frames that follow, pixels
//                          from a frame's top-left corner (default 0 0)
//   set KEY VALUE...       "${KEY}" in later lines becomes VALUE (the rest of
//                          the line); a later "set" of the same key replaces it
//   include FILE           reads another description here (relative to the
//                          including file), e.g. a shared set of looks drawn
//                          with colours the includer "set"s first
//   defs ... end           SVG definitions shared by every frame (gradients,
//                          filters); ids are shared by the whole sheet
//   frame NAME [reg X Y] [alpha A] ... end
//                          one frame; the lines up to "end" are its SVG
//                          drawing in frame pixels (0,0 to W,H), clipped to
//                          the frame
//   timeline NAME [loop] ... end
//                          the lines up to "end" are key frames "FRAME MS":
//                          a frame name and how long it shows in
//                          milliseconds, or "pause" to hold it; without
//                          "loop" the timeline stops on its last key frame
//
// A sheet without any timeline plays its frames once, 50 ms each, as "main".
struct TSheetFrame {
  std::string name;
  int32_t regX = 0;
  int32_t regY = 0;
  float alpha = 1.0f;
  std::string drawing;
  // Top-left corner in the sheet, set by LayOutSheet.
  int32_t x = 0;
  int32_t y = 0;
};

struct TSheetKey {
  int32_t frame = 0;  // index into the frames
  int32_t ms = 0;     // -1 holds the frame (pause)
};

struct TSheetTimeline {
  std::string name;
  bool loop = false;
  std::vector<TSheetKey> keys;
};

struct TSheetDescription {
  std::string name;
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  std::string defs;
  std::vector<TSheetFrame> frames;
  std::vector<TSheetTimeline> timelines;
  // Sheet size, set by LayOutSheet.
  int32_t width = 0;
  int32_t height = 0;
};

// Bounds that keep a sheet within one texture and a description finite.
inline constexpr int32_t kSheetMaxFrameSide = 2048;
inline constexpr int32_t kSheetMaxSide = 8192;
inline constexpr size_t kSheetMaxFrames = 1024;
inline constexpr size_t kSheetMaxKeys = 4096;
inline constexpr int32_t kSheetMaxIncludeDepth = 8;
// Empty pixels between frames, so that filtering never bleeds a neighbour in.
inline constexpr int32_t kSheetGap = 2;

// An included file: the name it is known by (what its own includes are
// relative to, and what errors cite) and its text.
struct TSheetInclude {
  std::string path;
  std::string text;
};

// Reads a file named in an "include" of the file "including"; nothing when
// it cannot be read.
using TSheetIncludeReader = std::function<std::optional<TSheetInclude>(const std::string& including,
                                                                        const std::string& name)>;

// Parses a description; on failure "error" says where ("file:line: what").
bool ParseSheetDescription(const std::string& text, const std::string& fileName, const TSheetIncludeReader& include,
                           TSheetDescription& sheet, std::string& error);

// Places the frames in rows; false (with the error) when the sheet would not fit.
bool LayOutSheet(TSheetDescription& sheet, std::string& error);

// The sheet picture as SVG, and its animation definition as XML naming
// "imageName" as its picture.
std::string SheetSvg(const TSheetDescription& sheet);
std::string SheetDefinitionXml(const TSheetDescription& sheet, const std::string& imageName);

}  // namespace RE50
