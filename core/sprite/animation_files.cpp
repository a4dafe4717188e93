// The readers of animation definitions: the XML form and the older binary
// ".anm" form.
#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "core/files/file.h"
#include "core/files/name_map.h"
#include "core/files/path_rules.h"
#include "core/files/xml_document.h"
#include "core/log/log.h"
#include "core/settings/settings.h"
#include "core/sprite/animated_texture.h"

namespace RE50 {

namespace {

// An attribute's text, "" when missing (never a null pointer).
const char* Attribute(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value != nullptr ? value : "";
}

// Clamped to int32, where atoi has no defined answer past it.
int32_t AttributeInt(const TiXmlElement& element, const char* name) {
  return TString(Attribute(element, name)).ToInt();
}

// Frame numbers are bounded far past any real sheet, so that the sums and
// differences drawing makes of them (x + w, w - regX) stay inside int32.
constexpr int32_t kMaxFrameNumber = 1 << 24;

// Clamps into [least, kMaxFrameNumber]. The flag can only turn true. Example: a w of -5 with least
// 0 becomes 0 and sets clamped.
int32_t BoundedNumber(int32_t value, int32_t least, bool& clamped) {
  const int32_t bounded = std::clamp(value, least, kMaxFrameNumber);
  clamped = clamped || bounded != value;
  return bounded;
}

// Sizes are never negative; every other number stays within the bound.
void BoundFrameNumbers(TAnimFrame& frame, const char* name, size_t index) {
  // One flag covers every field and anchor, so each frame logs at most once.
  bool clamped = false;
  frame.x = BoundedNumber(frame.x, -kMaxFrameNumber, clamped);
  frame.y = BoundedNumber(frame.y, -kMaxFrameNumber, clamped);
  frame.w = BoundedNumber(frame.w, 0, clamped);
  frame.h = BoundedNumber(frame.h, 0, clamped);
  frame.regX = BoundedNumber(frame.regX, -kMaxFrameNumber, clamped);
  frame.regY = BoundedNumber(frame.regY, -kMaxFrameNumber, clamped);
  for (TAnimAnchor& anchor : frame.anchors) {
    anchor.x = BoundedNumber(anchor.x, -kMaxFrameNumber, clamped);
    anchor.y = BoundedNumber(anchor.y, -kMaxFrameNumber, clamped);
  }
  if (clamped) {
    // The logged frame number is one-based.
    LogFormat("Animation %s: frame %d has numbers out of range; they were clamped", name,
              static_cast<int32_t>(index + 1));
  }
}

// Definitions from the assets folder or a pack may carry Lua; the player's
// folders may not, since anyone can put a file there.
bool IsTrustedDefinition(const TString& path) {
  const TString location = ResolvePath(path, true);
  // A path that resolves to nothing is untrusted. A location starting with '@' is accepted at
  // once.
  if (location.IsEmpty()) {
    return false;
  }
  if (location.CStr()[0] == '@') {
    return true;
  }
  // The trailing "/" keeps a sibling folder such as "assets2" from matching. The folder is found
  // ignoring case, but the prefix comparison is byte for byte.
  const TString assets = FindPathIgnoringCase(TString(), "assets") + "/";
  return std::strncmp(location.CStr(), assets.CStr(), static_cast<size_t>(assets.ByteLength())) == 0;
}

// Reads an ".anm" file; every count is checked against the bytes left before
// it drives an allocation or a loop.
class TAnmReader {
 public:
  // The size is taken once, when the reader is made.
  explicit TAnmReader(TFile& file) : m_file(file), m_size(file.Size()) {}

  // Never negative, even when the position lies past the recorded size.
  int32_t BytesLeft() { return std::max(0, m_size - m_file.Tell()); }

  // Past the end: zeros.
  int32_t Int() {
    uint8_t bytes[4] = {0, 0, 0, 0};
    m_file.Read(bytes, 4);
    // Little-endian: the first byte is the lowest. Example: bytes 01 00 00 00 give 1.
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) |
                                (static_cast<uint32_t>(bytes[1]) << 8) |
                                (static_cast<uint32_t>(bytes[2]) << 16) |
                                (static_cast<uint32_t>(bytes[3]) << 24));
  }
  float Float() {
    const int32_t bits = Int();
    float value = 0.0f;
    // Copies the bits unchanged instead of converting the number.
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // False when the count claims more bytes than the file has left.
  bool String(TString& out) {
    const int32_t count = Int();
    out = TString();
    // A zero or negative count gives an empty string and reads no further bytes.
    if (count <= 0) {
      return true;
    }
    if (count > BytesLeft()) {
      return false;
    }
    std::string bytes(static_cast<size_t>(count), '\0');
    m_file.Read(bytes.data(), count);
    // The text ends at its first NUL. Example: a count of 6 over "abc" and three NULs gives "abc".
    out = TString::FromBytes(bytes.data(), std::strlen(bytes.c_str()));
    return true;
  }
  bool Tag(const char* tag) {
    char bytes[4] = {0, 0, 0, 0};
    // Four bytes are consumed even when the tag does not match.
    m_file.Read(bytes, 4);
    return std::memcmp(bytes, tag, 4) == 0;
  }

 private:
  TFile& m_file;
  int32_t m_size;
};

}  // namespace

bool TAnimatedTexture::ReadDefinition(const TString& path) {
  TAnimatedTextureData& d = *m_data;
  const char* name = d.assetName.CStr();
  // Only the timelines are dropped up front. Frames and image fields keep their earlier values
  // until the steps that set them are reached.
  d.animations.clear();
  TiXmlDocument document;
  if (!LoadXmlFile(document, path)) {
    LogFormat("Animation %s could not be read: %s", name, document.ErrorDesc());
    return false;
  }
  // The root is the first element, whatever its tag.
  const TiXmlElement* root = document.FirstChildElement();
  if (root == nullptr) {
    LogFormat("Animation %s does not contain a sequence node", name);
    return false;
  }
  d.sequenceName = Attribute(*root, "name");
  d.source = Attribute(*root, "source");

  const TiXmlElement* img = root->FirstChildElement("img");
  if (img == nullptr) {
    LogFormat("Animation %s does not contain an img node", name);
    return false;
  }
  // regy is read only when regx is present.
  if (img->Attribute("regx") != nullptr) {
    d.imageRegX = AttributeInt(*img, "regx");
    d.imageRegY = AttributeInt(*img, "regy");
  }
  // Each image field absent here keeps its earlier value.
  if (img->Attribute("w") != nullptr) d.imageWidth = AttributeInt(*img, "w");
  if (img->Attribute("h") != nullptr) d.imageHeight = AttributeInt(*img, "h");
  if (img->Attribute("name") != nullptr) d.imageName = Attribute(*img, "name");
  if (img->Attribute("mask") != nullptr) d.maskName = Attribute(*img, "mask");

  const TiXmlElement* list = root->FirstChildElement("framelist");
  if (list == nullptr) {
    LogFormat("Animation %s does not contain a framelist node", name);
    return false;
  }
  // The frames are counted first so the vector is sized once. This keeps the pointer to the
  // previous frame valid during the loop.
  size_t count = 0;
  for (const TiXmlElement* f = list->FirstChildElement("frame"); f != nullptr;
       f = f->NextSiblingElement("frame")) {
    ++count;
  }
  if (count == 0) {
    LogFormat("Animation %s does not contain any frames!", name);
    return false;
  }
  d.frames.assign(count, TAnimFrame());
  d.maxFrameWidth = 0;
  d.maxFrameHeight = 0;
  size_t index = 0;
  for (const TiXmlElement* f = list->FirstChildElement("frame"); f != nullptr;
       f = f->NextSiblingElement("frame"), ++index) {
    TAnimFrame& frame = d.frames[index];
    const TAnimFrame* previous = index > 0 ? &d.frames[index - 1] : nullptr;
    frame.x = AttributeInt(*f, "x");
    frame.y = AttributeInt(*f, "y");
    frame.w = AttributeInt(*f, "w");
    frame.h = AttributeInt(*f, "h");
    frame.name = Attribute(*f, "name");
    const TString alpha = Attribute(*f, "alpha");
    frame.alpha = alpha.NotEmpty() ? alpha.ToFloat() : 1.0f;
    // Without regx, a frame inherits the previous frame's point. The first frame keeps (0, 0).
    if (f->Attribute("regx") != nullptr) {
      frame.regX = AttributeInt(*f, "regx");
      frame.regY = AttributeInt(*f, "regy");
    } else if (previous != nullptr) {
      frame.regX = previous->regX;
      frame.regY = previous->regY;
    }
    // atof reads the number at the cursor, then the cursor jumps to the next space. Example: "1 0
    // 0 1 5 7" gives a=1, b=0, c=0, d=1, tx=5, ty=7. Entries past the last number stay 0.
    if (const char* xform = f->Attribute("xform")) {
      const char* at = xform;
      for (int v = 0; v < 6; ++v) {
        frame.transform[v] = static_cast<float>(std::atof(at));
        if (*at == '\0') break;
        const char* space = std::strchr(at + 1, ' ');
        if (space == nullptr) break;
        at = space;
      }
    } else if (previous != nullptr) {
      // Without xform, the previous frame's transform is copied, including the no-transform
      // marker.
      std::memcpy(frame.transform, previous->transform, sizeof frame.transform);
    }
    for (const TiXmlElement* a = f->FirstChildElement("anchor"); a != nullptr;
         a = a->NextSiblingElement("anchor")) {
      frame.anchors.push_back(TAnimAnchor{Attribute(*a, "name"), AttributeInt(*a, "x"),
                                          AttributeInt(*a, "y")});
    }
    // Bounding comes before the maxima, so the maxima see the clamped, non-negative sizes.
    BoundFrameNumbers(frame, name, index);
    d.maxFrameWidth = std::max(d.maxFrameWidth, frame.w);
    d.maxFrameHeight = std::max(d.maxFrameHeight, frame.h);
  }

  const bool trusted = IsTrustedDefinition(path);
  const TString documentName = document.Value() != nullptr ? document.Value() : "";
  bool anyTimeline = false;
  for (const TiXmlElement* t = root->FirstChildElement("timeline"); t != nullptr;
       t = t->NextSiblingElement("timeline")) {
    anyTimeline = true;
    std::shared_ptr<TKeyFramedAnimation> animation =
        ReadKeyFramedAnimation(*t, path.IsEmpty() ? documentName : path, trusted);
    // Names compare ignoring case, so a later "Main" replaces the animation of an earlier "main"
    // while the key keeps its first spelling.
    d.animations[animation->GetName()] = animation;
  }
  // The default timeline is made only when the file has no timeline.
  if (!anyTimeline) {
    CreateDefaultAnimation();
  }
  if (IsEnabled("animreadoldscript")) {
    if (const TiXmlElement* script = root->FirstChildElement("script")) {
      // The luascript attribute takes precedence. The element's text is used only when that
      // attribute is empty.
      d.script = Attribute(*script, "luascript");
      if (d.script.IsEmpty() && script->GetText() != nullptr) {
        d.script = script->GetText();
      }
    }
  }
  return true;
}

std::shared_ptr<TKeyFramedAnimation> TAnimatedTexture::ReadKeyFramedAnimation(
    const TiXmlElement& timeline, const TString& documentName, bool trusted) {
  TString name = Attribute(timeline, "name");
  if (name.IsEmpty()) {
    // A timeline without a name becomes "main". It then replaces any earlier "main" in the map.
    name = "main";
  }
  const int32_t frameTime = TString(Attribute(timeline, "frametime")).ToInt();
  int32_t total = TString(Attribute(timeline, "totaltime")).ToInt();
  // A total of 0, whether missing or written as zero, is replaced by the largest int32.
  if (total == 0) {
    LogFormat("ANIM [%s:%s] missing totaltime field", documentName, name);
    total = std::numeric_limits<int32_t>::max();
  }
  auto animation = std::make_shared<TKeyFramedAnimation>(name, static_cast<uint32_t>(total),
                                                         frameTime);
  for (const TiXmlElement* k = timeline.FirstChildElement("keyframe"); k != nullptr;
       k = k->NextSiblingElement("keyframe")) {
    T2dKeyFrame key;
    // The file counts frames from 1 and the key counts from 0, so frame="1" gives 0. The value is
    // clamped first so that subtracting 1 cannot overflow.
    key.frame = std::clamp(TString(Attribute(*k, "frame")).ToInt(), -kMaxFrameNumber, kMaxFrameNumber) - 1;
    key.name = Attribute(*k, "name");
    const TString jump = Attribute(*k, "jumpto");
    const TString switchTo = Attribute(*k, "switchtotimeline");
    const TString lua = Attribute(*k, "lua");
    // Only one command is kept: jumpto over switchtotimeline over lua. An untrusted lua key keeps
    // the default command.
    if (jump.NotEmpty()) {
      key.command = kKeyFrameJumpTo;
      key.target = jump;
    } else if (switchTo.NotEmpty()) {
      key.command = kKeyFrameSwitchTo;
      key.target = switchTo;
    } else if (lua.NotEmpty()) {
      if (trusted) {
        key.command = kKeyFrameRunLua;
        key.target = lua;
      } else {
        LogFormat("ANIM [%s:%s] Lua key frame ignored: only definitions from the assets folder "
                  "or a pack may run Lua",
                  documentName, name);
      }
    }
    key.time = frameTime;
    const TString time = Attribute(*k, "time");
    if (time.NotEmpty()) {
      // "pause" becomes -1, which Advance treats as a pause key. Any other text is read as
      // milliseconds.
      key.time = time == "pause" ? -1 : time.ToInt();
    }
    animation->KeyFrames().PushBack(key);
  }
  // Named jump targets become the "index;name" form before the animation is used.
  animation->ResolveJumpTargets();
  return animation;
}

void TAnimatedTexture::CreateDefaultAnimation() {
  const int32_t count = static_cast<int32_t>(m_data->frames.size());
  auto animation =
      std::make_shared<TKeyFramedAnimation>("main", static_cast<uint32_t>(count) * 50u, 50);
  for (int32_t i = 0; i < count; ++i) {
    T2dKeyFrame key;
    key.time = 50;
    key.frame = i;
    animation->KeyFrames().PushBack(key);
  }
  m_data->animations["main"] = animation;
}

bool TAnimatedTexture::ReadAnm(const TString& path) {
  std::unique_ptr<TFile> file(OpenFile(path, 0));
  if (!file) {
    return false;
  }
  TAnmReader in(*file);
  TAnimatedTextureData& d = *m_data;
  const char* name = d.assetName.CStr();
  // Broken records are logged and fail. A wrong tag fails without a log.
  auto broken = [name](const char* what) {
    LogFormat("Animation %s: %s", name, what);
    return false;
  };
  if (!in.Tag("ANIM")) return false;
  // This number is read and skipped.
  in.Int();
  const int32_t version = in.Int();
  if (!in.String(d.sequenceName) || !in.String(d.source)) {
    return broken("a name is longer than the file");
  }
  if (!in.Tag("IMGN")) return false;
  d.imageRegX = in.Int();
  d.imageRegY = in.Int();
  d.imageWidth = in.Int();
  d.imageHeight = in.Int();
  // Version 1 has four extra floats after the image sizes, and these are skipped. Later versions
  // add an alpha to each frame.
  if (version == 1) {
    for (int i = 0; i < 4; ++i) in.Float();
  }
  if (!in.String(d.imageName) || !in.String(d.maskName)) {
    return broken("an image name is longer than the file");
  }
  if (!in.Tag("FRMS")) return false;
  // The frames and timelines are cleared only here, after the header fields have already been
  // overwritten.
  d.frames.clear();
  d.animations.clear();
  const int32_t count = in.Int();
  // The smallest frame record: six numbers, the transform, a name count and
  // an anchor count (and the alpha from version 2 on).
  const int32_t smallestFrame = (6 + 6 + 2 + (version > 1 ? 1 : 0)) * 4;
  if (count > 0) {
    // Dividing the bytes left, instead of multiplying the count, keeps the check from overflowing.
    if (count > in.BytesLeft() / smallestFrame) {
      return broken("the frame count is larger than the file");
    }
    d.frames.assign(static_cast<size_t>(count), TAnimFrame());
    d.maxFrameWidth = 0;
    d.maxFrameHeight = 0;
  }
  for (TAnimFrame& frame : d.frames) {
    // Record order: reg point, rectangle, alpha, six transform floats, name, then anchors.
    frame.regX = in.Int();
    frame.regY = in.Int();
    frame.x = in.Int();
    frame.y = in.Int();
    frame.w = in.Int();
    frame.h = in.Int();
    frame.alpha = version > 1 ? in.Float() : 1.0f;
    for (float& value : frame.transform) value = in.Float();
    if (!in.String(frame.name)) {
      return broken("a frame name is longer than the file");
    }
    const int32_t anchors = in.Int();
    if (anchors > 0) {
      // An anchor is at least two numbers and a name count.
      if (anchors > in.BytesLeft() / 12) {
        return broken("an anchor count is larger than the file");
      }
      frame.anchors.resize(static_cast<size_t>(anchors));
      for (TAnimAnchor& anchor : frame.anchors) {
        anchor.x = in.Int();
        anchor.y = in.Int();
        if (!in.String(anchor.name)) {
          return broken("an anchor name is longer than the file");
        }
      }
    }
    // The frame's index comes from its position in the vector.
    BoundFrameNumbers(frame, name, static_cast<size_t>(&frame - d.frames.data()));
    d.maxFrameWidth = std::max(d.maxFrameWidth, frame.w);
    d.maxFrameHeight = std::max(d.maxFrameHeight, frame.h);
  }
  // When a script is found, no default timeline is made and the timelines stay empty. A mismatched
  // tag still uses up its four bytes before the default timeline is made.
  if (in.BytesLeft() >= 4 && in.Tag("SCRP")) {
    if (!in.String(d.script)) {
      return broken("the script is longer than the file");
    }
  } else {
    CreateDefaultAnimation();
  }
  return true;
}

}  // namespace RE50
