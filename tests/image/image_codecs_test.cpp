/*
 * Exercises the engine's PNG, JPEG and JPEG-2000 load and save functions against files built in
 * memory by the fixture helpers. Each test gets its own TImageFolder: the test writes bytes with
 * WriteAsset and then loads them by bare name, while saves go to user: paths and are read back
 * from the same path. Tests check exact decoded pixels, that truncated, damaged or oversized files
 * fail with empty pixels and the expected log line, and that reads and writes on two threads both
 * succeed. Log checks go through LogHas, which searches the log the engine writes into the scratch
 * folder.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/image/image_codecs.h"
#include "tests/image/image_fixture.h"

namespace RE50 {
namespace {

// Colour type codes of the PNG header, passed through TPngSpec to png_set_IHDR by MakePng.
constexpr int kGrey = 0;
constexpr int kRgb = 2;
constexpr int kPalette = 3;
constexpr int kGreyAlpha = 4;
constexpr int kRgba = 6;

// gtest builds a fresh fixture for each TEST_F, so every test starts with its own empty scratch
// folder, asset list and log.
class ImageCodecsTest : public ::testing::Test {
 protected:
  TImageFolder folder;
};

// Decoded PNG pixels, exactly, for the colour types the engine's assets use.
struct TPngCase {
  const char* label;
  TPngSpec spec;
  // Expected pixels in row order, each packed as Argb(alpha, red, green, blue) into one 32-bit
  // value.
  std::vector<uint32_t> pixels;
  // What the decoder should report in hasAlpha; this can differ from whether any pixel is
  // translucent, as the grey transparency case shows.
  bool hasAlpha;
};

TEST_F(ImageCodecsTest, PngDecodesEveryColourTypeToBlueGreenRedAlpha) {
  // Worked cases: the 2-bit row byte 0x1B splits into indices 0, 1, 2, 3; the 16-bit samples
  // 0x1234, 0xABCD, 0xFF00 keep their high bytes 0x12, 0xAB, 0xFF; the 1-bit row 0x80 gives a set
  // pixel (255) then a clear one (0); and tRNS {0, 77} gives palette index 0 alpha 0, index 1
  // alpha 77, and index 2, which has no entry, alpha 255.
  const std::vector<TPngCase> cases = {
      {"rgb", {2, 1, 8, kRgb, {{10, 20, 30, 40, 50, 60}}, {}, {}, false, 0},
       {Argb(255, 10, 20, 30), Argb(255, 40, 50, 60)}, false},
      {"rgba", {2, 1, 8, kRgba, {{10, 20, 30, 0, 40, 50, 60, 128}}, {}, {}, false, 0},
       {Argb(0, 10, 20, 30), Argb(128, 40, 50, 60)}, true},
      {"palette with transparency counts as alpha",
       {3, 1, 8, kPalette, {{0, 1, 2}}, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {0, 77}, false, 0},
       {Argb(0, 255, 0, 0), Argb(77, 0, 255, 0), Argb(255, 0, 0, 255)}, true},
      {"palette without transparency is opaque",
       {2, 1, 8, kPalette, {{1, 0}}, {9, 8, 7, 6, 5, 4}, {}, false, 0},
       {Argb(255, 6, 5, 4), Argb(255, 9, 8, 7)}, false},
      {"2-bit palette", {4, 1, 2, kPalette, {{0x1B}}, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}, {}, false, 0},
       {Argb(255, 0, 0, 0), Argb(255, 1, 1, 1), Argb(255, 2, 2, 2), Argb(255, 3, 3, 3)}, false},
      {"16-bit rgb is cut to 8 bits",
       {1, 1, 16, kRgb, {{0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00}}, {}, {}, false, 0},
       {Argb(255, 0x12, 0xAB, 0xFF)}, false},
      {"grey", {2, 1, 8, kGrey, {{0, 200}}, {}, {}, false, 0},
       {Argb(255, 0, 0, 0), Argb(255, 200, 200, 200)}, false},
      {"1-bit grey is stretched", {2, 1, 1, kGrey, {{0x80}}, {}, {}, false, 0},
       {Argb(255, 255, 255, 255), Argb(255, 0, 0, 0)}, false},
      {"grey with alpha", {1, 1, 8, kGreyAlpha, {{90, 30}}, {}, {}, false, 0},
       {Argb(30, 90, 90, 90)}, true},
      {"grey transparency chunk gives alpha 0 yet counts as opaque",
       {2, 1, 8, kGrey, {{5, 6}}, {}, {}, true, 5},
       {Argb(0, 5, 5, 5), Argb(255, 6, 6, 6)}, false},
  };
  for (const TPngCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case reuses case.png; WriteAsset replaces the bytes and rescans the asset folder before
    // the load.
    folder.WriteAsset("case.png", MakePng(c.spec));
    TDecodedImage image;
    ASSERT_TRUE(LoadPng("case.png", image));
    EXPECT_EQ(image.width, c.spec.width);
    EXPECT_EQ(image.height, c.spec.height);
    EXPECT_EQ(image.pixels, c.pixels);
    EXPECT_EQ(image.hasAlpha, c.hasAlpha);
  }
}

TEST_F(ImageCodecsTest, PngSaveAndLoadGiveTheSamePixels) {
  // A stride wider than the row: only width pixels of each row are written.
  const std::vector<uint32_t> pixels = {Argb(1, 2, 3, 4), Argb(255, 250, 128, 0), 0xDEADBEEF,
                                        Argb(0, 0, 0, 0), Argb(9, 8, 7, 6), 0xDEADBEEF};
  // A 12-byte stride is three pixels, so row 0 is pixels[0..1] and row 1 starts at pixels[3],
  // which is why the expected result skips indices 2 and 5.
  ASSERT_TRUE(SavePng("user:shots/out.png", pixels.data(), 2, 2, 3 * 4));
  TDecodedImage image;
  ASSERT_TRUE(LoadPng("user:shots/out.png", image));
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{pixels[0], pixels[1], pixels[3], pixels[4]}));
  // Alphas of 1 and 0 are below 255, so the loaded image must report alpha.
  EXPECT_TRUE(image.hasAlpha);
}

TEST_F(ImageCodecsTest, JpegSaveAndLoadKeepTheColourAndMakeItOpaque) {
  // Alpha 0 on input: JPEG keeps no alpha, so the load must give 255 and hasAlpha false while the
  // colour survives within 3 levels of lossy coding.
  std::vector<uint32_t> pixels(16 * 8, Argb(0, 200, 100, 50));
  ASSERT_TRUE(SaveJpeg("user:out.jpg", 0.95f, 16, 8, 16 * 4, pixels.data()));
  TDecodedImage image;
  ASSERT_TRUE(LoadJpeg("user:out.jpg", image));
  ASSERT_EQ(image.width, 16u);
  ASSERT_EQ(image.height, 8u);
  EXPECT_FALSE(image.hasAlpha);
  for (uint32_t pixel : image.pixels) {
    // Alpha is in the top byte, then red, green and blue, the same order as Argb's arguments.
    EXPECT_EQ(pixel >> 24, 255u);
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 200, 3);
    EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 100, 3);
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 50, 3);
  }
}

TEST_F(ImageCodecsTest, SavingReplacesTheOldFileWhole) {
  const std::vector<uint32_t> big(64 * 64, Argb(255, 1, 2, 3));
  const std::vector<uint32_t> small(1, Argb(255, 4, 5, 6));
  ASSERT_TRUE(SavePng("user:same.png", big.data(), 64, 64, 64 * 4));
  // The load must give exactly the one new pixel, so none of the longer 64x64 file may remain past
  // the new file's end.
  ASSERT_TRUE(SavePng("user:same.png", small.data(), 1, 1, 4));
  TDecodedImage image;
  ASSERT_TRUE(LoadPng("user:same.png", image));
  EXPECT_EQ(image.pixels, small);
}

TEST_F(ImageCodecsTest, JpegCutShortDecodesWithAWarning) {
  std::vector<uint32_t> pixels(64 * 64);
  // The index times a large odd constant, wrapping in 32 bits, gives varied pixels, so the encoded
  // scan has real data to cut.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodeJpeg(pixels.data(), 64, 64, 64 * 4, 0.9f, bytes));
  // Keeping two thirds drops the end-of-image marker and part of the scan; the load must still
  // succeed with the header's width and put the library's warning in the log.
  bytes.resize(bytes.size() * 2 / 3);
  folder.WriteAsset("cut.jpg", bytes);
  TDecodedImage image;
  ASSERT_TRUE(LoadJpeg("cut.jpg", image));
  EXPECT_EQ(image.width, 64u);
  EXPECT_TRUE(folder.LogHas("Premature end of JPEG file"));
}

// Every truncation of a valid file fails or decodes, never crashes, and a
// failure leaves no pixels (ASan watches the reads and frees).
TEST_F(ImageCodecsTest, TruncatedFilesFailCleanly) {
  std::vector<uint32_t> pixels(8 * 8);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 0x01020304u);
  std::vector<uint8_t> png;
  // A 32-byte stride is exactly 8 pixels, so the rows are packed.
  ASSERT_TRUE(EncodePng(pixels.data(), 8, 8, 32, png));
  TJp2Spec jp2;
  jp2.width = 4;
  jp2.height = 4;
  jp2.components.assign(3, std::vector<int32_t>(16, 99));
  // MakeJpeg2000 encodes through a file in the scratch folder and returns its bytes, or an empty
  // vector if encoding failed, hence the check.
  const std::vector<uint8_t> j2k = MakeJpeg2000(jp2, folder.Root() + "/scratch.jp2");
  ASSERT_FALSE(j2k.empty());
  const std::vector<uint8_t> jpeg = MakeSolidJpeg(8, 8, Argb(255, 1, 2, 3));

  // Every proper prefix of the PNG, the empty file included, must fail; steps of 3, 7 and 5 bytes
  // keep the loops short while landing at varied offsets.
  for (size_t length = 0; length < png.size(); length += 3) {
    folder.WriteAsset("t.png", std::vector<uint8_t>(png.begin(), png.begin() + length));
    TDecodedImage image;
    EXPECT_FALSE(LoadPng("t.png", image)) << length;
    EXPECT_TRUE(image.pixels.empty());
  }
  for (size_t length = 0; length < j2k.size(); length += 7) {
    folder.WriteAsset("t.jp2", std::vector<uint8_t>(j2k.begin(), j2k.begin() + length));
    TDecodedImage image;
    // A JPEG-2000 prefix may still decode, so only a failure is required to leave no pixels.
    if (!LoadJpeg2000("t.jp2", image)) {
      EXPECT_TRUE(image.pixels.empty());
    }
  }
  for (size_t length = 0; length < jpeg.size(); length += 5) {
    folder.WriteAsset("t.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + length));
    TDecodedImage image;
    if (!LoadJpeg("t.jpg", image)) {
      EXPECT_TRUE(image.pixels.empty());
    } else {
      // A JPEG prefix that decodes must still give one pixel per width times height.
      EXPECT_EQ(image.pixels.size(), size_t{image.width} * image.height);
    }
  }
}

// Damaged bytes anywhere in a valid file: every decoder fails or decodes,
// never reads or writes out of bounds, and a failure leaves no pixels.
TEST_F(ImageCodecsTest, DamagedFilesFailCleanly) {
  std::vector<uint32_t> pixels(16 * 16);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u);
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePng(pixels.data(), 16, 16, 64, png));
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(EncodeJpeg(pixels.data(), 16, 16, 64, 0.8f, jpeg));
  TJp2Spec spec;
  spec.width = 8;
  spec.height = 8;
  spec.components.assign(4, std::vector<int32_t>(64, 0));
  for (auto& component : spec.components) {
    for (size_t i = 0; i < component.size(); ++i) component[i] = static_cast<int32_t>(i * 37 % 256);
  }
  const std::vector<uint8_t> jp2 = MakeJpeg2000(spec, folder.Root() + "/scratch.jp2");
  ASSERT_FALSE(jp2.empty());

  struct TFormat {
    const char* name;
    const std::vector<uint8_t>* bytes;
    // Default arguments are not part of a function's type, so calls through this pointer must pass
    // the size limit, hence kMaxImageSide below.
    bool (*load)(const TString&, TDecodedImage&, uint32_t);
  };
  const TFormat formats[] = {{"d.png", &png, LoadPng}, {"d.jpg", &jpeg, LoadJpeg},
                             {"d.jp2", &jp2, LoadJpeg2000}};
  // A fixed seed and a linear congruential step make every run damage the same bytes, so a failure
  // repeats.
  uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (const TFormat& format : formats) {
    SCOPED_TRACE(format.name);
    for (int round = 0; round < 150; ++round) {
      std::vector<uint8_t> damaged = *format.bytes;
      // One to four bytes change per round; a change may hit the same byte twice or write the
      // value already there.
      const int changes = 1 + static_cast<int>(next() % 4);
      for (int i = 0; i < changes; ++i) {
        damaged[next() % damaged.size()] = static_cast<uint8_t>(next());
      }
      folder.WriteAsset(format.name, damaged);
      TDecodedImage image;
      // Success must come with a full pixel buffer; failure must leave none.
      if (format.load(format.name, image, kMaxImageSide)) {
        EXPECT_EQ(image.pixels.size(), size_t{image.width} * image.height);
      } else {
        EXPECT_TRUE(image.pixels.empty());
      }
    }
  }
}

// The same TDecodedImage serves all four loads; each must fail, whether the content is not an
// image or no file exists under the name.
TEST_F(ImageCodecsTest, NotAnImageFailsAtOnce) {
  folder.WriteAsset("text.png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
  folder.WriteAsset("text.jp2", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
  TDecodedImage image;
  EXPECT_FALSE(LoadPng("text.png", image));
  EXPECT_FALSE(LoadJpeg2000("text.jp2", image));
  EXPECT_FALSE(LoadPng("missing.png", image));
  EXPECT_FALSE(LoadJpeg("missing.jpg", image));
}

// Headers that claim huge images fail with a log line before anything of
// that size is allocated.
TEST_F(ImageCodecsTest, HostileSizesAreRefusedBeforeAllocating) {
  TPngSpec wide{1, 1, 8, kGrey, {{0}}, {}, {}, false, 0};
  std::vector<uint8_t> png = MakePng(wide);
  // IHDR width at byte 16, big-endian: 30000 pixels wide, 30000 high
  // (within libpng's limit of 2^31, beyond the engine's).
  auto setBigEndian = [&png](size_t at, uint32_t value) {
    png[at] = static_cast<uint8_t>(value >> 24);
    png[at + 1] = static_cast<uint8_t>(value >> 16);
    png[at + 2] = static_cast<uint8_t>(value >> 8);
    png[at + 3] = static_cast<uint8_t>(value);
  };
  // IHDR height follows width at 20; 30000 by 30000 is 900,000,000 pixels.
  setBigEndian(16, 30000);
  setBigEndian(20, 30000);
  // The header's checksum is checked: recompute it over type and data.
  setBigEndian(29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
  folder.WriteAsset("huge.png", png);
  TDecodedImage image;
  EXPECT_FALSE(LoadPng("huge.png", image));
  EXPECT_TRUE(image.pixels.empty());

  // JPEG: the frame header's height and width (after FF C0, length, precision).
  std::vector<uint8_t> jpeg = MakeSolidJpeg(8, 8, Argb(255, 1, 2, 3));
  // The bound at + 9 < size keeps bytes at+5 to at+8 in range; the loop stops at the first FF C0
  // pair.
  for (size_t at = 0; at + 9 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {
      // Only the high bytes change, so the 8x8 frame becomes 0xFF08 = 65288 on each side.
      jpeg[at + 5] = 0xFF;  // height 65280 + ...
      jpeg[at + 7] = 0xFF;  // width 65280 + ...
      break;
    }
  }
  folder.WriteAsset("huge.jpg", jpeg);
  EXPECT_FALSE(LoadJpeg("huge.jpg", image));
  EXPECT_TRUE(image.pixels.empty());
  // Unlike the PNG case, the JPEG refusal is also checked in the log under the asset's name.
  EXPECT_TRUE(folder.LogHas("ERROR: image huge.jpg has an unusable size"));

  // A side past the limit fails and a zero side fails; both sides at the limit fail while the
  // limit by 4096 passes, so the check bounds the pair, not only each side.
  EXPECT_FALSE(CheckImageSize("x", kMaxImageSide + 1, 1));
  EXPECT_FALSE(CheckImageSize("x", kMaxImageSide, kMaxImageSide));
  EXPECT_FALSE(CheckImageSize("x", 0, 5));
  EXPECT_TRUE(CheckImageSize("x", kMaxImageSide, 4096));
}

// Headers that claim far more than the caller takes or the file could fill
// are refused before the pixels are allocated: a 67-byte PNG of 16384x4096,
// a 632-byte JPEG of 8192x8192, and images past the caller's own limit.
TEST_F(ImageCodecsTest, ClaimedSizesAreRefusedFromTheHeaderByTheCallersLimitAndTheFileLength) {
  auto setBigEndian = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value >> 24);
    bytes[at + 1] = static_cast<uint8_t>(value >> 16);
    bytes[at + 2] = static_cast<uint8_t>(value >> 8);
    bytes[at + 3] = static_cast<uint8_t>(value);
  };
  // Builds a valid 1x1 grey PNG, then overwrites IHDR width and height and recomputes the CRC, so
  // the header is consistent while the file holds almost no pixel data.
  auto png = [&](uint32_t width, uint32_t height) {
    std::vector<uint8_t> bytes = MakePng(TPngSpec{1, 1, 8, kGrey, {{0}}, {}, {}, false, 0});
    setBigEndian(bytes, 16, width);
    setBigEndian(bytes, 20, height);
    setBigEndian(bytes, 29, static_cast<uint32_t>(crc32(0, bytes.data() + 12, 17)));
    return bytes;
  };
  // Sets the height and width in the first FF C0 header to side; the scan data is still that of
  // the 8x8 picture.
  auto jpeg = [](uint32_t side) {
    std::vector<uint8_t> bytes = MakeSolidJpeg(8, 8, Argb(255, 1, 2, 3));
    for (size_t at = 0; at + 9 < bytes.size(); ++at) {
      if (bytes[at] == 0xFF && bytes[at + 1] == 0xC0) {
        bytes[at + 5] = static_cast<uint8_t>(side >> 8);
        bytes[at + 6] = static_cast<uint8_t>(side);
        bytes[at + 7] = static_cast<uint8_t>(side >> 8);
        bytes[at + 8] = static_cast<uint8_t>(side);
        break;
      }
    }
    return bytes;
  };
  std::vector<uint32_t> wide(3000, Argb(255, 9, 9, 9));
  std::vector<uint8_t> widePng;
  // A genuine 3000x1 PNG, whose size is legal in itself, so only the caller's maxSide can refuse
  // it.
  ASSERT_TRUE(EncodePng(wide.data(), 3000, 1, 3000 * 4, widePng));
  struct TCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t maxSide;
    const char* message;  // null: decodes
  };
  // The first two cases fail on file length under the engine's own limit; the wide and square ones
  // fail only because maxSide is 2048, and the same wide file decodes under kMaxImageSide.
  const std::vector<TCase> cases = {
      {"claims.png", png(16384, 4096), kMaxImageSide, "claims 16384x4096 pixels, more than its"},
      {"claims.jpg", jpeg(8192), kMaxImageSide, "claims 8192x8192 pixels, more than its"},
      {"wide.png", widePng, 2048, "ERROR: image wide.png is 3000x1, larger than 2048"},
      {"wide.png", widePng, kMaxImageSide, nullptr},
      {"square.jpg", jpeg(2100), 2048, "ERROR: image square.jpg is 2100x2100, larger than 2048"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    folder.WriteAsset(c.name, c.bytes);
    TDecodedImage image;
    const std::string name = c.name;
    // The loader is picked by extension so each case can pass its own maxSide.
    const bool read = name.ends_with(".png") ? LoadPng(c.name, image, c.maxSide)
                                             : LoadJpeg(c.name, image, c.maxSide);
    EXPECT_EQ(read, c.message == nullptr);
    if (c.message != nullptr) {
      EXPECT_TRUE(image.pixels.empty());
      EXPECT_TRUE(folder.LogHas(c.message));
    }
  }
}

// A JPEG-2000 code stream of nothing but its image and tile size marker:
// everything the check before the decoder reads.
std::vector<uint8_t> Jp2SizeMarker(uint32_t width, uint32_t height, uint32_t tile,
                                   uint32_t components) {
  // Start of code stream FF4F, then the image and tile size marker FF51.
  std::vector<uint8_t> out = {0xFF, 0x4F, 0xFF, 0x51};
  auto u16 = [&out](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  };
  auto u32 = [&](uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  };
  // The marker length counts itself: 2 for the length, 2 for capabilities, 32 for the eight 32-bit
  // sizes and offsets, 2 for the component count, then 3 per component, so 4 components give 50.
  u16(38 + 3 * components);
  u16(0);
  // Image width and height, image offset 0,0, tile width and height both set to tile, tile offset
  // 0,0.
  for (uint32_t v : {width, height, 0u, 0u, tile, tile, 0u, 0u}) u32(v);
  u16(components);
  for (uint32_t c = 0; c < components; ++c) {
    // 7 marks an 8-bit unsigned component, sampled every pixel across and down.
    out.push_back(7);
    out.push_back(1);
    out.push_back(1);
  }
  // End of code stream right after the header: no coding style, quantisation or tile parts follow.
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// The same stream in a JP2 file: signature, file type and code stream boxes.
std::vector<uint8_t> InJp2Box(const std::vector<uint8_t>& stream) {
  // A 12-byte signature box, then a 20-byte file type box: length, type, brand, a zero minor
  // version and one compatible brand.
  std::vector<uint8_t> out = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A,
                              0, 0, 0, 20, 'f', 't', 'y', 'p', 'j', 'p', '2', ' ',
                              0, 0, 0, 0,  'j', 'p', '2', ' '};
  // The code stream box's length covers its own 8-byte header, so a 50-byte stream gives 58.
  const uint32_t length = static_cast<uint32_t>(stream.size() + 8);
  out.insert(out.end(), {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                         static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 'j',
                         'p', '2', 'c'});
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

// Components past the four the engine uses, and tiles times components past
// a small bound, are refused before OpenJPEG sets any of them up.
TEST_F(ImageCodecsTest, Jpeg2000HeadersAreCheckedBeforeTheDecoderSeesThem) {
  struct TCase {
    const char* label;
    std::vector<uint8_t> bytes;
    uint32_t maxSide;
    const char* message;
  };
  // Worked tile case: 255x257 with 1x1 tiles is 65535 tiles, and 4 components make 262140 tile
  // components, far past 4096. The cut case announces length 41, one component's worth, but ends
  // three bytes later.
  const std::vector<TCase> cases = {
      {"64 components", Jp2SizeMarker(4096, 4096, 4096, 64), kMaxImageSide,
       "has 64 components; at most 4 are read"},
      {"16384 components", Jp2SizeMarker(4096, 4096, 4096, 16384), kMaxImageSide,
       "has 16384 components; at most 4 are read"},
      {"one-pixel tiles", Jp2SizeMarker(255, 257, 1, 4), kMaxImageSide,
       "has 65535 tiles of 4 components; at most 4096 tile components are read"},
      {"in a JP2 box", InJp2Box(Jp2SizeMarker(4096, 4096, 4096, 1024)), kMaxImageSide,
       "has 1024 components; at most 4 are read"},
      {"past the caller's side", Jp2SizeMarker(4096, 4096, 4096, 3), 2048,
       "is 4096x4096, larger than 2048"},
      {"no tiles", Jp2SizeMarker(16, 16, 0, 3), kMaxImageSide, "unusable tiles"},
      {"cut inside the marker", std::vector<uint8_t>{0xFF, 0x4F, 0xFF, 0x51, 0, 41, 0, 0, 0},
       kMaxImageSide, "no image header"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    folder.WriteAsset("hostile.jp2", c.bytes);
    TDecodedImage image;
    EXPECT_FALSE(LoadJpeg2000("hostile.jp2", image, c.maxSide));
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_TRUE(folder.LogHas(c.message));
  }
}

// Empty code blocks cost a byte a packet, and the decoder fills every sample
// all the same: the stream's length bounds what it may announce. A flat
// picture from the encoder, the best a real file compresses, still reads.
TEST_F(ImageCodecsTest, Jpeg2000StreamsAnnouncingMoreThanTheirBytesFillAreRefused) {
  // A real 2048x2048 four-component file of one value, encoded losslessly by the fixture; it must
  // read although it is small for its size.
  TJp2Spec flat;
  flat.width = flat.height = 2048;
  flat.components.assign(4, std::vector<int32_t>(size_t{2048} * 2048, 200));
  flat.resolutions = 6;
  struct TCase {
    const char* label;
    std::vector<uint8_t> bytes;
    uint32_t side;
    const char* message;  // null: reads, every pixel this one
    uint32_t pixel;
  };
  // Empty packets code no coefficients, so every 8-bit unsigned sample decodes to 128; four
  // components make the fourth alpha, three leave alpha at 255. Every four-component empty stream
  // is 94 bytes whatever its side, so 64 reads while 2048 and 8192 are refused.
  const std::vector<TCase> cases = {
      {"64x64 of 4 components in empty packets", MakeEmptyJpeg2000Stream(64, 4), 64, nullptr,
       Argb(128, 128, 128, 128)},
      {"1024x1024 of 3 components in empty packets", MakeEmptyJpeg2000Stream(1024, 3), 1024, nullptr,
       Argb(255, 128, 128, 128)},
      {"2048x2048 of 4 components in empty packets", MakeEmptyJpeg2000Stream(2048, 4), 2048,
       "claims 2048x2048 pixels, more than its 94 bytes can hold", 0},
      {"8192x8192 of 4 components in empty packets", MakeEmptyJpeg2000Stream(8192, 4), 8192,
       "claims 8192x8192 pixels, more than its 94 bytes can hold", 0},
      {"8192x8192 in a JP2 box", InJp2Box(MakeEmptyJpeg2000Stream(8192, 4)), 8192,
       "claims 8192x8192 pixels, more than its 94 bytes can hold", 0},
      {"one flat colour at six resolutions", MakeJpeg2000(flat, folder.Root() + "/scratch.jp2"), 2048, nullptr,
       Argb(200, 200, 200, 200)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    folder.WriteAsset("announces.jp2", c.bytes);
    TDecodedImage image;
    // No maxSide is passed, so only the default limit and the length check apply.
    const bool read = LoadJpeg2000("announces.jp2", image);
    ASSERT_EQ(read, c.message == nullptr) << c.bytes.size() << " bytes";
    if (c.message != nullptr) {
      EXPECT_TRUE(image.pixels.empty());
      EXPECT_TRUE(folder.LogHas(c.message));
      continue;
    }
    EXPECT_EQ(image.width, c.side);
    EXPECT_EQ(image.height, c.side);
    // Every pixel must equal the case's single expected value.
    EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), c.pixel),
              static_cast<std::ptrdiff_t>(image.pixels.size()));
  }
}

struct TJp2Case {
  const char* label;
  TJp2Spec spec;
  std::vector<uint32_t> pixels;
  bool hasAlpha;
};

TEST_F(ImageCodecsTest, Jpeg2000ScalesSamplesToEightBits) {
  // Spec fields here are width, height, precision, grey, codeStream, components, then optional
  // subsampling. 4-bit grey maps 3 to 48 and 15 to 240; 12-bit samples map 4095 to 255, 2048 to
  // 128 and 16 to 1. In the subsampled case, components 1 and 2 hold one value each that must
  // cover all four pixels.
  const std::vector<TJp2Case> cases = {
      {"three 8-bit components are opaque", {2, 1, 8, false, false, {{10, 20}, {30, 40}, {50, 60}}},
       {Argb(255, 10, 30, 50), Argb(255, 20, 40, 60)}, false},
      {"a fourth component is alpha", {1, 1, 8, false, false, {{1}, {2}, {3}, {4}}},
       {Argb(4, 1, 2, 3)}, true},
      {"4-bit grey is scaled by 16", {2, 1, 4, true, false, {{3, 15}}},
       {Argb(255, 48, 48, 48), Argb(255, 240, 240, 240)}, false},
      {"grey with alpha", {1, 1, 8, true, false, {{100}, {7}}}, {Argb(7, 100, 100, 100)}, true},
      {"12-bit samples are scaled down, not shifted by a negative amount",
       {2, 1, 12, false, false, {{4095, 16}, {2048, 0}, {0, 4095}}},
       {Argb(255, 255, 128, 0), Argb(255, 1, 0, 255)}, false},
      {"a bare code stream", {1, 1, 8, false, true, {{9}, {8}, {7}}}, {Argb(255, 9, 8, 7)}, false},
      {"subsampled components cover their pixels",
       {2, 2, 8, false, false, {{1, 2, 3, 4}, {50}, {60}}, 2},
       {Argb(255, 1, 50, 60), Argb(255, 2, 50, 60), Argb(255, 3, 50, 60), Argb(255, 4, 50, 60)},
       false},
  };
  for (const TJp2Case& c : cases) {
    SCOPED_TRACE(c.label);
    folder.WriteAsset("case.jp2", MakeJpeg2000(c.spec, folder.Root() + "/scratch.jp2"));
    TDecodedImage image;
    ASSERT_TRUE(LoadJpeg2000("case.jp2", image));
    EXPECT_EQ(image.width, c.spec.width);
    EXPECT_EQ(image.pixels, c.pixels);
    EXPECT_EQ(image.hasAlpha, c.hasAlpha);
  }
}

// A progressive file holds every coefficient of the picture while it
// decodes, about two bytes a sample: a wallpaper saved progressive at the
// texture limit needs more than the decoder's working memory.
TEST_F(ImageCodecsTest, ProgressiveJpegsAtTheTextureLimitDecode) {
  const struct {
    uint32_t width;
    uint32_t height;
    bool fullColour;
  } cases[] = {{2048, 1536, true}, {2048, 2048, true}, {2048, 2048, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.fullColour ? " 4:4:4" : " 4:2:0"));
    folder.WriteAsset("wallpaper.jpg", MakeProgressiveJpeg(c.width, c.height, c.fullColour));
    TDecodedImage image;
    ASSERT_TRUE(LoadJpeg("wallpaper.jpg", image, 2048));
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    // Corners and centre, each colour byte within 6 of ProgressivePixel; at 2048 wide the last
    // column has red 255 and the centre column 1024 has red 127.
    for (const auto& [x, y] : {std::pair{0u, 0u}, {c.width - 1, 0u}, {c.width / 2, c.height / 2},
                               {0u, c.height - 1}, {c.width - 1, c.height - 1}}) {
      const uint32_t got = image.pixels[static_cast<size_t>(y) * c.width + x];
      const uint32_t want = ProgressivePixel(x, y, c.width, c.height);
      for (int shift : {0, 8, 16}) {
        EXPECT_NEAR(static_cast<int>((got >> shift) & 255), static_cast<int>((want >> shift) & 255), 6)
            << "pixel " << x << "," << y << " byte " << shift / 8;
      }
      EXPECT_EQ(got >> 24, 255u);
    }
  }
  // No log line may mention a backing store: each decode must fit in the decoder's working memory.
  EXPECT_FALSE(folder.LogHas("Backing store"));
}

// A read on one thread and a write on another share no decoder state.
TEST_F(ImageCodecsTest, ReadsAndWritesOnTwoThreadsDoNotCollide) {
  std::vector<uint32_t> pixels(32 * 32);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u);
  ASSERT_TRUE(SavePng("user:source.png", pixels.data(), 32, 32, 32 * 4));
  // readsOk is written only by the reader thread and read here only after join, which orders the
  // two.
  bool readsOk = true;
  std::thread reader([&] {
    for (int i = 0; i < 40; ++i) {
      TDecodedImage image;
      // The && stops at the first failure, so the flag stays false from then on.
      readsOk = readsOk && LoadPng("user:source.png", image) && image.pixels == pixels;
    }
  });
  bool writesOk = true;
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t> bytes;
    // The writer encodes both formats into memory only; the reader decodes the file saved before
    // the thread started.
    writesOk = writesOk && EncodePng(pixels.data(), 32, 32, 32 * 4, bytes) &&
               EncodeJpeg(pixels.data(), 32, 32, 32 * 4, 0.5f, bytes);
  }
  reader.join();
  EXPECT_TRUE(readsOk);
  EXPECT_TRUE(writesOk);
}

}  // namespace
}  // namespace RE50
