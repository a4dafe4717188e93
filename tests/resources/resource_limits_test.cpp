// The check that lasts for the readers of outside files: each small hostile
// file (made here) is read in a child process under a memory and a time
// limit, and must either be refused with a log line or be read within them.
// A refusal never reports success, and a reader that should refuse must not
// read.
//
// Memory is measured as the child's resident set, not its address space:
// AddressSanitizer reserves terabytes of address space for its shadow at
// start-up, so an address-space limit means nothing in the sanitizer tree.
// The child watches its own resident set and ends itself past the budget
// (before a runaway allocation can take the machine), and the parent checks
// the peak the kernel recorded for it. Outside the sanitizer tree an
// address-space limit backs this up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/hiscores/hiscore_impl.h"
#include "core/image/image_codecs.h"
#include "core/log/log.h"
#include "core/model3d/collada/dae_file.h"
#include "core/model3d/l3d_reader.h"
#include "core/prefs/prefs_db.h"
#include "core/settings/settings.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound_data_source.h"
#include "core/sprite/animated_texture.h"
#include "core/ui/font_manager.h"
#include "core/ui/rich_text.h"
#include "core/ui/string_table.h"
#include "core/vecdraw/mini_vec_font.h"
#include "game/data/level_table.h"
#include "game/data/player_data.h"
#include "platform/renderer/pixel_texture.h"
#include "game/data/token_table.h"
#include "proto/l3dfile.pb.h"
#include "tests/hiscores/hiscores_fixture.h"
#include "tests/image/image_fixture.h"
#include "tests/support/child_process.h"
#include "tools/dae2l3d/dae_converter.h"

namespace RE50 {
namespace {

constexpr const char* kHiscoreKey = "c2VjcmV0a2V5MTI=";

constexpr int64_t kMemoryBudget = int64_t{128} << 20;  // above what the test process holds
constexpr unsigned kSecondsBudget = 10;
constexpr int kExitOverMemory = 90;

enum TOutcome : char { kRead = 'R', kRefusedWithLog = 'L', kRefusedSilently = 'N' };

struct TResourceCase {
  const char* label;
  const char* file;  // written below the assets folder
  std::function<std::string()> bytes;
  std::function<bool(const TString& file)> read;
  TOutcome expected;
};

// The process's address space and resident set, in bytes.
struct TMemoryUse {
  int64_t space = 0;
  int64_t resident = 0;
};

TMemoryUse MemoryUse() {
  long pages = 0;
  long resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return {};
  const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
  std::fclose(statm);
  const int64_t page = sysconf(_SC_PAGESIZE);
  return read ? TMemoryUse{pages * page, resident * page} : TMemoryUse{};
}

int64_t ResidentBytes() { return MemoryUse().resident; }

// In the child: the read, judged, as one byte on the pipe. Never returns.
[[noreturn]] void ReadInChild(const TResourceCase& c, const TImageFolder& folder, int64_t limit, int out) {
  alarm(kSecondsBudget);
#ifndef RE50_ASAN
  // 512 MiB more address space than the process already has.
  const rlim_t space = static_cast<rlim_t>(MemoryUse().space + (int64_t{512} << 20));
  const rlimit spaceLimit = {space, space};
  setrlimit(RLIMIT_AS, &spaceLimit);
#endif
  std::thread([limit] {
    for (;;) {
      if (ResidentBytes() > limit) _exit(kExitOverMemory);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }).detach();
  // A log of the child's own: the parent's log writer would place the
  // child's lines where its own next line goes.
  const std::string logFolder = folder.Root() + "/child-log-" + std::to_string(getpid());
  std::filesystem::create_directories(logFolder);
  SetLogDirectory(logFolder.c_str());
  const bool read = c.read(TString(c.file));
  std::error_code error;
  const bool logged = std::filesystem::file_size(logFolder + "/logfile.txt", error) > 0 && !error;
  const char outcome = read ? kRead : logged ? kRefusedWithLog : kRefusedSilently;
  (void)!write(out, &outcome, 1);
  _exit(0);
}

void ExpectWithinLimits(const TResourceCase& c, TImageFolder& folder) {
  SCOPED_TRACE(c.label);
  const std::string bytes = c.bytes();
  folder.WriteAsset(c.file, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  const int64_t limit = ResidentBytes() + kMemoryBudget;
  char outcome = 0;
  bool answered = false;
  const pid_t child =
      ForkAndAwaitByte([&](int out) { ReadInChild(c, folder, limit, out); }, outcome, answered);
  ASSERT_GE(child, 0);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  if (WIFSIGNALED(status)) {
    ADD_FAILURE() << "the child ended by signal " << WTERMSIG(status)
                  << (WTERMSIG(status) == SIGALRM ? " (over the time limit)" : "");
    return;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), kExitOverMemory) << "over the memory budget";
  ASSERT_TRUE(answered) << "the child gave no answer (exit code " << WEXITSTATUS(status) << ")";
  EXPECT_LE(static_cast<int64_t>(usage.ru_maxrss) * 1024, limit) << "peak resident set";
  EXPECT_EQ(outcome, c.expected) << "R: read, L: refused with a log line, N: refused without one";
}

// ------------------------------------------------------------------ files

std::string BigEndian32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string Png(uint32_t width, uint32_t height) {
  const std::vector<uint8_t> one = MakePng(TPngSpec{1, 1, 8, 0, {{0}}, {}, {}, false, 0});
  std::string png(one.begin(), one.end());
  png.replace(16, 4, BigEndian32(width));
  png.replace(20, 4, BigEndian32(height));
  png.replace(29, 4, BigEndian32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data()) + 12, 17))));
  return png;
}

std::string Jpeg(uint32_t side) {
  const std::vector<uint8_t> small = MakeSolidJpeg(8, 8, Argb(255, 1, 2, 3));
  std::string jpeg(small.begin(), small.end());
  const size_t frame = jpeg.find("\xFF\xC0");
  jpeg[frame + 5] = static_cast<char>(side >> 8);
  jpeg[frame + 6] = static_cast<char>(side);
  jpeg[frame + 7] = static_cast<char>(side >> 8);
  jpeg[frame + 8] = static_cast<char>(side);
  return jpeg;
}

// A code stream of its image and tile size marker alone.
std::string Jp2(uint32_t side, uint32_t tile, uint32_t components) {
  std::string out = "\xFF\x4F\xFF\x51";
  auto u16 = [&out](uint32_t v) { out += {static_cast<char>(v >> 8), static_cast<char>(v)}; };
  u16(38 + 3 * components);
  u16(0);
  for (uint32_t v : {side, side, 0u, 0u, tile, tile, 0u, 0u}) out += BigEndian32(v);
  u16(components);
  for (uint32_t c = 0; c < components; ++c) out += std::string("\x07\x01\x01", 3);
  return out;
}

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// One element carrying the given number of distinct attributes.
std::string ManyAttributes(const char* element, int count) {
  std::string text = std::string("<") + element;
  for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=''";
  return text + "/>";
}

// <root><" > <row a0=1 a1=1 .../> "></root>: a pseudo-element whose quote
// seems to hold a row of many attributes.
std::string QuotedAttributes(const char* root, int count) {
  std::string text = std::string("<") + root + "><\" > <row";
  for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=1";
  return text + "/> \"></" + root + ">";
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// "<", a byte-order mark and a space before a name: the parser passes both
// and reads the element.
constexpr const char* kMarkedOpening = "<\xEF\xBB\xBF ";

// A hiscore reply of 149,000 elements nested each behind a marked opening,
// just under 1 MiB.
std::string MarkedNestedReply() { return "<hiscore>" + Repeat(std::string(kMarkedOpening) + "a>", 149000); }

// A hiscore reply of one row of scores, then a row whose attribute has no
// value (where the parser stops with an error, and the count cannot follow
// it), then a nesting far too deep.
std::string LostReply() {
  return "<hiscore><scores><score name='amy' score='5' rank='1'/><score rank>" + Repeat("<a>", 100000);
}

std::string AnmHugeCount() {
  std::string out = "ANIM";
  auto u32 = [&out](uint32_t v) { out += {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)}; };
  u32(0);
  u32(2);
  u32(0);
  u32(0);
  out += "IMGN";
  for (int i = 0; i < 6; ++i) u32(0);
  out += "FRMS";
  u32(0x7FFFFFFF);
  return out;
}

std::string ColladaArrays(int arrays) {
  // Each array claims nearly half of the document before a value is read.
  const std::string count = std::to_string(arrays * 80 / 2);
  std::string text = "<COLLADA><library_geometries><geometry id='g'><mesh>";
  for (int i = 0; i < arrays; ++i) {
    text += "<source id='s" + std::to_string(i) + "'><float_array id='a" + std::to_string(i) + "' count='" + count +
            "'>1</float_array></source>";
  }
  return text + "</mesh></geometry></library_geometries></COLLADA>";
}

// A "ZXML" file of the text whose header claims as much plain text as the
// format lets its stream claim.
std::string Zxml(const std::string& plain) {
  uLongf length = compressBound(static_cast<uLong>(plain.size()));
  std::string stream(length, '\0');
  compress2(reinterpret_cast<Bytef*>(stream.data()), &length, reinterpret_cast<const Bytef*>(plain.data()),
            static_cast<uLong>(plain.size()), 9);
  stream.resize(length);
  const uint32_t claimed = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{256} << 20, uint64_t{length} * 1032));
  auto little = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  return "ZXML" + little(static_cast<uint32_t>(length)) + little(claimed) + stream;
}

// A strings file of one entry, "huge", holding the markup.
std::string MarkupStrings(const std::string& markup) {
  std::string text;
  for (const char c : markup) text += c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  return "<Table><Row><Cell><Data>huge</Data></Cell><Cell><Data>" + text + "</Data></Cell></Row></Table>";
}

std::string Letters(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>('a' + i % 26);
  return out;
}

// ------------------------------------------------------------------ readers

// The strings entry laid out as a text window of the 800x600 picture (or
// of the size given) would and drawn into a target of that size with the
// vector drawer, as text drawn to a texture is; read when it drew something.
bool DrawStringsEntry(const TString& file, int32_t flags, int32_t width = 800, int32_t height = 600) {
  TStringTable table;
  if (!table.Load(file) || !table.Has("huge")) return false;
  TFontManager fonts;
  TRichText text(table.RawText("huge"), width, height, flags, "", 16, TColor(1, 1, 1, 1), &fonts);
  const std::shared_ptr<TPixelTexture> target = TPixelTexture::Create(width, height, true, false);
  text.Draw(TVec2(0.0f, 0.0f), static_cast<float>(height), 1.0f, 1.0f, true, target);
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (!target->Lock(pixels, pitch, 1)) return false;
  bool lit = false;
  for (int32_t y = 0; y < height && !lit; ++y) {
    lit = std::any_of(pixels + y * pitch, pixels + y * pitch + width, [](uint32_t p) { return (p & 0xFFFFFFu) != 0; });
  }
  target->Unlock();
  return lit;
}

bool ReadImage(bool (*load)(const TString&, TDecodedImage&, uint32_t), const TString& file, uint32_t side) {
  TDecodedImage image;
  return load(file, image, side);
}

// The player's record with the given number of attributes more than its
// own, as a preferences file could hold it, opened as given.
std::string PlayerAttributes(int count, const std::string& opening = "<") {
  std::string text = opening + "player version=\"1\" lives=\"3\"";
  for (int i = 0; i < count; ++i) text += " x" + std::to_string(i) + "=\"1\"";
  return text + " /><plans />";
}

// The text stored as the first player's data in the preferences file, then
// read from the file opened again, as choosing the player reads it.
bool ReadPlayerDataFromPreferences(const std::string& text) {
  SetConfig("encryptionkey", "TestGameKey1");
  TPrefsDB(true).SetValue("playerdata", TString::FromBytes(text.data(), text.size()), 0, true);
  TPlayerData player;
  return player.Read(TPrefsDB(true).GetValue("playerdata", "", 0));
}

class ResourceLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterOggDataSourceBuilder(); }
  TImageFolder folder;
};

TEST_F(ResourceLimitsTest, EveryReaderRefusesOrReadsWithinItsLimits) {
  const std::vector<TResourceCase> cases = {
      {"a 67-byte PNG claiming 16384x4096", "claims.png", [] { return Png(16384, 4096); },
       [](const TString& f) { return ReadImage(LoadPng, f, kMaxImageSide); }, kRefusedWithLog},
      {"a PNG past the texture limit", "wide.png", [] { return Png(4096, 1); },
       [](const TString& f) { return ReadImage(LoadPng, f, 2048); }, kRefusedWithLog},
      {"a 632-byte JPEG claiming 8192x8192", "claims.jpg", [] { return Jpeg(8192); },
       [](const TString& f) { return ReadImage(LoadJpeg, f, kMaxImageSide); }, kRefusedWithLog},
      {"JPEG-2000 of 64 components", "many.jp2", [] { return Jp2(4096, 4096, 64); },
       [](const TString& f) { return ReadImage(LoadJpeg2000, f, kMaxImageSide); }, kRefusedWithLog},
      {"JPEG-2000 of 16384 components", "more.jp2", [] { return Jp2(4096, 4096, 16384); },
       [](const TString& f) { return ReadImage(LoadJpeg2000, f, kMaxImageSide); }, kRefusedWithLog},
      {"JPEG-2000 of 65,535 one-pixel tiles", "tiles.jp2", [] { return Jp2(255, 1, 4); },
       [](const TString& f) { return ReadImage(LoadJpeg2000, f, kMaxImageSide); }, kRefusedWithLog},
      {"a 94-byte JPEG-2000 stream of empty packets announcing 8192x8192 of 4 components", "empty8192.j2k",
       [] { return Bytes(MakeEmptyJpeg2000Stream(8192, 4)); },
       [](const TString& f) { return ReadImage(LoadJpeg2000, f, kMaxImageSide); }, kRefusedWithLog},
      {"a 94-byte JPEG-2000 stream of empty packets announcing 2048x2048 of 4 components", "empty2048.j2k",
       [] { return Bytes(MakeEmptyJpeg2000Stream(2048, 4)); },
       [](const TString& f) { return ReadImage(LoadJpeg2000, f, kMaxImageSide); }, kRefusedWithLog},
      {"a progressive JPEG of 2048x2048 at 4:4:4", "progressive.jpg",
       [] { return Bytes(MakeProgressiveJpeg(2048, 2048, true)); },
       [](const TString& f) { return ReadImage(LoadJpeg, f, 2048); }, kRead},
      {"a level drawing two thousand million upgrades", "data/leveldata.xml",
       [] {
         return std::string("<levels><level name='a' gridw='3' gridh='3' blocksize='50' time='60' mask='1'>"
                            "<upgrades active='2000000000'><upgrade name='hammer' token='hammercharge' odds='4'/>"
                            "</upgrades></level></levels>");
       },
       [](const TString& f) { return TLevelTable(f).GetLevel("a") != nullptr; }, kRefusedWithLog},
      {"a level with its board at x = -2147483000, slots inside the window", "data/leveldata.xml",
       [] {
         return std::string("<levels><level name='a' x='-2147483000' y='0' w='800' h='600' gridx='150' gridy='50'"
                            " gridw='8' gridh='8' blocksize='50' time='60' mask='1'/></levels>");
       },
       [](const TString& f) { return TLevelTable(f).GetLevel("a") != nullptr; }, kRefusedWithLog},
      {"an animation of huge frames and numbers", "anims/big.xml",
       [] {
         return "<anim><img name='big.png'/><framelist>" +
                Repeat("<frame x='2147483647' y='-2147483648' w='2048' h='2048' regx='-2147483648'/>", 1000) +
                "</framelist><timeline totaltime='10'>" + Repeat("<keyframe frame='-2147483648'/>", 1000) +
                "</timeline></anim>";
       },
       [](const TString& f) {
         TAnimatedTexture texture(f);
         return texture.ReadDefinition(f) && texture.GetTotalBounds().right <= (1 << 25);
       },
       kRead},
      {"an .anm claiming 2^31 frames", "anims/old.anm", AnmHugeCount,
       [](const TString& f) { return TAnimatedTexture(f).ReadAnm(f); }, kRefusedWithLog},
      {"a vector font claiming 65535 glyphs", "fonts/bad.mvec", [] { return std::string("MVC4\xFF\xFF", 6) + std::string(60, '\0'); },
       [](const TString& f) {
         TMiniVecFont font;
         return font.LoadFile(f);
       },
       kRefusedWithLog},
      {"150,000 empty string rows", "strings.xml", [] { return "<Table>" + Repeat("<Row></Row>", 150000) + "</Table>"; },
       [](const TString& f) {
         TStringTable table;
         return table.Load(f) && table.Size() == 0;
       },
       kRead},
      {"rich text of lines two thousand million high", "text.txt", [] { return std::string(); },
       [](const TString&) {
         TRichText text("<font size='2000000000'>a<br>b<br>c<tab pos='2000000000'>d<outline size='1e39' track='wide'>e",
                        400, 300, 0, "", 16, TColor(1, 1, 1, 1), nullptr);
         return text.TotalHeight() >= 0;
       },
       kRead},
      {"a strings entry of five letters in an outline of size 10000, drawn", "outline_strings.xml",
       [] { return MarkupStrings("<outline size='10000'>abcde</outline>"); },
       [](const TString& f) { return DrawStringsEntry(f, 0); }, kRead},
      {"a strings entry of a 351-letter word in a font of size 10000, drawn", "font_strings.xml",
       [] { return MarkupStrings("<font size='10000'>" + Letters(351) + "</font>"); },
       [](const TString& f) { return DrawStringsEntry(f, 0); }, kRead},
      {"the same word drawn on one line, far past the target's right edge", "font_strings.xml",
       [] { return MarkupStrings("<font size='10000'>" + Letters(351) + "</font>"); },
       [](const TString& f) { return DrawStringsEntry(f, TRichText::kNoWrap); }, kRead},
      // Markup numbers that overflow, or cost seconds, within the bounds of
      // their sizes.
      {"lines padded by 2147483647 pixels, laid out and drawn", "huge_pad_strings.xml",
       [] { return MarkupStrings("a<br pad='2147483647'>b<br pad='2147483647'>c"); },
       [](const TString& f) { return DrawStringsEntry(f, 0); }, kRead},
      {"30,000 words of size 1 in an outline of 32, drawn", "small_outline_strings.xml",
       [] { return MarkupStrings("<font size='1'><outline size='32'>" + Repeat("word ", 30000)); },
       [](const TString& f) { return DrawStringsEntry(f, 0); }, kRead},
      {"800 outlined letters of size 200 stacked by tabs on one line in a window of 100x100 that cuts them, drawn",
       "cut_tab_strings.xml",
       [] { return MarkupStrings("<font size='200'><outline size='32'>" + Repeat("W<tab pos='1'>", 800)); },
       [](const TString& f) { return DrawStringsEntry(f, TRichText::kNoWrap, 100, 100); }, kRead},
      {"4,000 outlined letters of size 200 stacked by tabs, drawn", "tab_strings.xml",
       [] { return MarkupStrings("<font size='200'><outline size='32'>" + Repeat("W<tab pos='1'>", 4000)); },
       [](const TString& f) { return DrawStringsEntry(f, 0); }, kRead},
      {"4,000 lines of outlined letters of size 200 stacked by negative pads, drawn", "pad_strings.xml",
       [] { return MarkupStrings("<font size='200'><outline size='32'>" + Repeat("W<br pad='-200'>", 4000)); },
       [](const TString& f) { return DrawStringsEntry(f, 0); }, kRead},
      {"an empty Ogg file in memory", "sounds/empty.ogg", [] { return std::string(); },
       [](const TString& f) { return BuildSoundDataSource(f, false) != nullptr; }, kRefusedWithLog},
      {"a megabyte of empty L3D model records", "models/empty.l3d", [] { return Repeat(std::string("\x2A\x00", 2), 512 * 1024); },
       [](const TString& f) { return TL3dDocument().Read(f); }, kRefusedWithLog},
      {"2,500 COLLADA arrays each claiming half the document", "models/arrays.dae", [] { return ColladaArrays(2500); },
       [](const TString& f) {
         const std::string text = ColladaArrays(2500);
         RuZadidIzu::L3dFile file;
         bool imported = false;
         TString reason;
         return ConvertDaeText(text, f, file, imported, reason) && imported;
       },
       kRefusedWithLog},
      {"compressed COLLADA claiming far more text than it inflates to", "models/packed.dae",
       [] { return Zxml(ColladaArrays(2500)); },
       [](const TString& f) { return std::make_shared<TDaeFile>(f)->Load(); }, kRefusedWithLog},
      {"compressed strings claiming far more text than they inflate to", "packed_strings.xml",
       [] { return Zxml("<Table>" + Repeat("<Row></Row>", 20000) + "</Table>"); },
       [](const TString& f) {
         TStringTable table;
         return table.Load(f);
       },
       kRead},
      {"a hiscore file whose text ends inside a character", "hiscore.dat",
       [] { return SealHiscoreText("<a>xxx\xF0", kHiscoreKey); },
       [](const TString&) {
         const std::string sealed = SealHiscoreText("<a>xxx\xF0", kHiscoreKey);
         THiscoreImpl impl(kHiscoreKey, false);
         return DecodeHiscoreFile(impl, std::vector<char>(sealed.begin(), sealed.end()));
       },
       kRead},
      {"a hiscore file with 100,000 attributes on one element", "hiscore.dat",
       [] { return SealHiscoreText(ManyAttributes("score", 100000), kHiscoreKey); },
       [](const TString&) {
         const std::string sealed = SealHiscoreText(ManyAttributes("score", 100000), kHiscoreKey);
         THiscoreImpl impl(kHiscoreKey, false);
         return DecodeHiscoreFile(impl, std::vector<char>(sealed.begin(), sealed.end()));
       },
       kRefusedWithLog},
      {"a hiscore reply with 80,000 attributes on one element (under 1 MiB)", "reply.xml",
       [] { return "<hiscore><scores>" + ManyAttributes("score", 80000) + "</scores></hiscore>"; },
       [](const TString&) {
         THiscoreImpl impl(kHiscoreKey, false);
         return impl.ParseScores(("<hiscore><scores>" + ManyAttributes("score", 80000) + "</scores></hiscore>").c_str());
       },
       kRefusedWithLog},
      // The parser ends the pseudo-element "<\"" at its first ">", and
      // reads the element behind it whole.
      {"a hiscore reply with 80,000 attributes behind a quoted pseudo-element (under 1 MiB)", "quoted_reply.xml",
       [] { return QuotedAttributes("hiscore", 80000); },
       [](const TString&) {
         THiscoreImpl impl(kHiscoreKey, false);
         return impl.ParseScores(QuotedAttributes("hiscore", 80000).c_str());
       },
       kRefusedWithLog},
      {"a hiscore file with 100,000 attributes behind a quoted pseudo-element", "quoted_hiscore.dat",
       [] { return SealHiscoreText(QuotedAttributes("score", 100000), kHiscoreKey); },
       [](const TString&) {
         const std::string sealed = SealHiscoreText(QuotedAttributes("score", 100000), kHiscoreKey);
         THiscoreImpl impl(kHiscoreKey, false);
         return DecodeHiscoreFile(impl, std::vector<char>(sealed.begin(), sealed.end()));
       },
       kRefusedWithLog},
      {"a hiscore reply of 2 MiB", "big_reply.xml",
       [] { return "<hiscore><scores>" + Repeat("<score name='p' score='1' rank='1'/>", 60000) + "</scores></hiscore>"; },
       [](const TString&) {
         THiscoreImpl impl(kHiscoreKey, false);
         const std::string rows = Repeat("<score name='p' score='1' rank='1'/>", 60000);
         return impl.ParseScores(("<hiscore><scores>" + rows + "</scores></hiscore>").c_str());
       },
       kRefusedWithLog},
      {"token data nested 100,000 deep", "data/tokens.xml", [] { return Repeat("<a>", 100000); },
       [](const TString& f) {
         TTokenTable table;
         return table.Read(f);
       },
       kRefusedWithLog},
      // XML read in TinyXML's default encoding: a byte-order mark is no
      // white space to its parser there, and hid from the count what the
      // parser read; and elements of many attributes cost their square.
      {"token data nested 100,000 deep behind a byte-order mark where an attribute would be", "data/tokens.xml",
       [] { return "<a \xEF\xBB\xBF=1>" + Repeat("<a>", 100000); },
       [](const TString& f) {
         TTokenTable table;
         return table.Read(f);
       },
       kRefusedWithLog},
      {"an animation nested 100,000 deep behind a byte-order mark in its declaration", "anims/marked.xml",
       [] { return "<?xml \xEF\xBB\xBFversion='>" + Repeat("<a>", 100000) + "'?>"; },
       [](const TString& f) { return TAnimatedTexture(f).ReadDefinition(f); }, kRefusedWithLog},
      {"player data of 20,000 attributes in the preferences file", "playerdata.xml",
       [] { return PlayerAttributes(20000); },
       [](const TString&) { return ReadPlayerDataFromPreferences(PlayerAttributes(20000)); }, kRefusedWithLog},
      // The parser passes white space and byte-order marks between "<" and
      // a name: the count reads the element behind them too.
      {"a hiscore reply of 149,000 elements nested each behind \"<\" and a byte-order mark", "marked_reply.xml",
       MarkedNestedReply,
       [](const TString&) {
         THiscoreImpl impl(kHiscoreKey, false);
         return impl.ParseScores(MarkedNestedReply().c_str());
       },
       kRefusedWithLog},
      {"player data of 40,000 attributes behind \"<\" and a byte-order mark in the preferences file",
       "marked_playerdata.xml", [] { return PlayerAttributes(40000, kMarkedOpening); },
       [](const TString&) { return ReadPlayerDataFromPreferences(PlayerAttributes(40000, kMarkedOpening)); },
       kRefusedWithLog},
      // Where the count cannot follow the parser, the text is refused whole:
      // nothing of it is read, not even what comes before.
      {"a hiscore reply the count cannot follow past a row of scores", "lost_reply.xml", LostReply,
       [](const TString&) {
         THiscoreImpl impl(kHiscoreKey, false);
         return impl.ParseScores(LostReply().c_str());
       },
       kRefusedWithLog},
  };
  for (const TResourceCase& c : cases) ExpectWithinLimits(c, folder);
}

}  // namespace
}  // namespace RE50
