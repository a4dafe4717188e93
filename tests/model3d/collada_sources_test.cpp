// COLLADA number lists, arrays and accessors: white-space separated values,
// counts that disagree with the text, hostile counts and the accessor's
// walk over its array.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "core/model3d/collada/collada_parsers.h"
#include "core/model3d/collada/collada_sources.h"
#include "tests/render/render_fixture.h"

namespace RE50 {
namespace {

// ParseFloatList splits on spaces, tabs, carriage returns and newlines. It stops at count and pads
// a short text with zeros. In these cases it reports success even for a non-number, which reads as
// 0 while reading goes on to the 7.
TEST(ColladaParsers, FloatListsTakeAnyWhiteSpaceAndPadTheCount) {
  struct TCase {
    const char* text;
    int32_t count;
    std::vector<float> expected;
  } cases[] = {
      {"1.5\n2.5 3.5", 2, {1.5f, 2.5f}},
      {"1.5\r\n\t2.5  3.5", 3, {1.5f, 2.5f, 3.5f}},
      {"  -1e2 +2 .5", 3, {-100.0f, 2.0f, 0.5f}},
      {"1 2", 4, {1.0f, 2.0f, 0.0f, 0.0f}},
      {"1 2 3 4", 2, {1.0f, 2.0f}},
      {"", 2, {0.0f, 0.0f}},
      {"x 7", 2, {0.0f, 7.0f}},
  };
  for (const TCase& c : cases) {
    std::vector<float> list;
    // The last argument multiplies every value, so 1 keeps them unchanged.
    EXPECT_TRUE(ParseFloatList(list, c.text, c.count, 1.0f));
    EXPECT_EQ(list, c.expected) << c.text;
  }
  std::vector<float> scaled;
  // A factor of 0.5 turns 2 and 4 into 1 and 2.
  ParseFloatList(scaled, "2 4", 2, 0.5f);
  EXPECT_EQ(scaled, (std::vector<float>{1.0f, 2.0f}));
}

TEST(ColladaParsers, IntListsAreCutOrPaddedToTheirCount) {
  struct TCase {
    const char* text;
    int32_t count;
    std::vector<int32_t> expected;
  } cases[] = {
      {"1 2 3 4 5 6", 4, {1, 2, 3, 4}},
      {"1 2", 6, {1, 2, 0, 0, 0, 0}},
      {"7\n8\t9", 3, {7, 8, 9}},
      {"", 2, {0, 0}},
  };
  for (const TCase& c : cases) {
    std::vector<int32_t> list;
    // Extra values are cut, and a short text is padded with zeros to count.
    EXPECT_TRUE(ParseIntListCounted(list, c.text, c.count));
    EXPECT_EQ(list, c.expected) << c.text;
  }
  std::vector<int32_t> all;
  // Without a count, empty text yields a single 0 rather than an empty list.
  ParseIntList(all, "");
  EXPECT_EQ(all, std::vector<int32_t>{0});
}

TEST(ColladaParsers, NamesKeepTheirWholeLengthAndRunningOutFails) {
  const std::string longName(80, 'n');
  std::vector<TString> names;
  // A newline separates names just as a space does.
  EXPECT_TRUE(ParseNameList(names, ("a\n" + longName + " c").c_str(), 3));
  ASSERT_EQ(names.size(), 3u);
  EXPECT_STREQ(names[1].CStr(), longName.c_str());
  // Asking for three names from a text holding two fails.
  EXPECT_FALSE(ParseNameList(names, "a b", 3));
  // The failed call still refills the list with the names it read, so index 1 now holds b.
  EXPECT_STREQ(names[1].CStr(), "b");
}

TEST(ColladaParsers, MatricesKeepTheFileRowsAndScaleTheTranslation) {
  // Values fill rows as written. The factor 0.5 scales only the top three rows' translation,
  // turning 10, 20 and 30 into 5, 10 and 15, while the bottom row's 1 is unscaled.
  const TMat4 m = ParseMatrix("1 0 0 10\n0 1 0 20\n0 0 1 30\n0 0 0 1", 0.5f);
  EXPECT_FLOAT_EQ(m.rows[0].w, 5.0f);
  EXPECT_FLOAT_EQ(m.rows[1].w, 10.0f);
  EXPECT_FLOAT_EQ(m.rows[2].w, 15.0f);
  EXPECT_FLOAT_EQ(m.rows[3].w, 1.0f);
  // Values missing from a short text are 0, so the corner is 0, not 1.
  EXPECT_FLOAT_EQ(ParseMatrix("1 2", 1.0f).rows[3].w, 0.0f);
}

TEST(ColladaParsers, CountsBeyondTheDocumentAreRefused) {
  TLogCapture log;
  struct TCase {
    int64_t count;
    bool fits;
  } cases[] = {{0, true}, {50, true}, {51, false}, {-1, false}, {int64_t{1} << 40, false}};
  // A count fits only from 0 up to the limit of 50: 51, -1 and 2^40 are refused.
  for (const TCase& c : cases) EXPECT_EQ(ColladaCountFits(c.count, 50, "float_array"), c.fits) << c.count;
  // The log message names the label and the refused count.
  EXPECT_TRUE(log.Contains("ERROR: Collada float_array count -1 is more than the file can hold."));
}

// A source element parsed from text, kept alive with its document.
class TSourceText {
 public:
  explicit TSourceText(const std::string& text) { m_document.Parse(text.c_str()); }
  // Dereferences the root without a check, so the text must parse.
  const TiXmlElement& Root() const { return *m_document.RootElement(); }
  // Walks to the i-th source child; the caller must ask only for one that exists.
  const TiXmlElement& Source(int i) const {
    const TiXmlElement* source = Root().FirstChildElement("source");
    while (i-- > 0) source = source->NextSiblingElement("source");
    return *source;
  }

 private:
  // Owns every element handed out by Root and Source, so references to them last only as long as
  // this object.
  TiXmlDocument m_document;
};

// The count attribute comes from the argument, not from values, and the accessor markup goes into
// technique_common as given, empty included.
std::string FloatSource(const std::string& id, const std::string& arrayId, const std::string& values, int count,
                        const std::string& accessor) {
  return "<source id='" + id + "'><float_array id='" + arrayId + "' count='" + std::to_string(count) + "'>" +
         values + "</float_array><technique_common>" + accessor + "</technique_common></source>";
}

// Each case reads the array 0 to 5 at offset + element*stride + component offset. The middle param
// is unnamed, so the offsets are 0 and 2 and element 1 reads 3 and 5. With offset 1 and stride 2,
// element 1 starts at 3. An unknown type takes one value.
TEST(ColladaSources, AccessorsWalkTheirArray) {
  struct TCase {
    const char* name;
    std::string accessor;
    int element;
    std::vector<float> components;
  } cases[] = {
      {"unnamed param skipped",
       "<accessor source='#a' count='2' stride='3'><param name='X' type='float'/><param type='float'/>"
       "<param name='Z' type='float'/></accessor>",
       1, {3, 5}},
      {"stride missing is 1", "<accessor source='#a' count='6'><param name='X' type='float'/></accessor>", 4, {4}},
      {"stride 0 is 1", "<accessor source='#a' count='6' stride='0'><param name='X' type='float'/></accessor>", 2,
       {2}},
      {"offset shifts", "<accessor source='#a' count='2' stride='2' offset='1'><param name='U' type='float'/>"
                        "<param name='V' type='float'/></accessor>", 1, {3, 4}},
      {"capital type", "<accessor source='#a' count='1' stride='6'><param name='M' type='FLOAT2X3'/></accessor>", 0,
       {0, 1, 2, 3, 4, 5}},
      {"unknown type one value", "<accessor source='#a' count='2' stride='2'><param name='Q' type='quux'/>"
                                 "<param name='R' type='float'/></accessor>", 1, {2, 3}},
  };
  for (const TCase& c : cases) {
    TSourceText text("<mesh>" + FloatSource("s", "a", "0 1 2 3 4 5", 6, c.accessor) + "</mesh>");
    // The argument is the document's byte size. By the rule stated below, 1000 bytes allows 500
    // values.
    TColladaSources sources(1000);
    EXPECT_TRUE(sources.ReadSource(text.Source(0))) << c.name;
    const TColladaFloatAccessor* accessor = sources.FindFloatAccessor("s");
    ASSERT_NE(accessor, nullptr) << c.name;
    // Only named parameters become components.
    ASSERT_EQ(accessor->componentOffsets.size(), c.components.size()) << c.name;
    for (size_t k = 0; k < c.components.size(); ++k) {
      EXPECT_FLOAT_EQ(accessor->ValueAt(c.element, static_cast<int>(k)), c.components[k]) << c.name << " " << k;
    }
  }
}

TEST(ColladaSources, Float4x4GivesSixteenComponents) {
  TSourceText text("<s>" +
                   FloatSource("m", "ma", "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", 16,
                               "<accessor source='#ma' count='1' stride='16'><param name='T' type='float4x4'/>"
                               "</accessor>") +
                   "</s>");
  TColladaSources sources(1000);
  ASSERT_TRUE(sources.ReadSource(text.Source(0)));
  const TColladaFloatAccessor* accessor = sources.FindFloatAccessor("m");
  ASSERT_NE(accessor, nullptr);
  std::vector<int32_t> expected;
  for (int i = 0; i < 16; ++i) expected.push_back(i);
  // float4x4 gives components at offsets 0 to 15.
  EXPECT_EQ(accessor->componentOffsets, expected);
  std::vector<TMat4> matrices;
  // A stride-16 accessor with components is read as matrices in row order.
  ASSERT_TRUE(ReadAccessorMatrices(matrices, *accessor, 2.0f));
  ASSERT_EQ(matrices.size(), 1u);
  // Factor 2 scales only translations: value 3 becomes 6, while the bottom row's 12 stays.
  EXPECT_FLOAT_EQ(matrices[0].rows[0].w, 6.0f);
  EXPECT_FLOAT_EQ(matrices[0].rows[3].x, 12.0f);
}

TEST(ColladaSources, ReadsOutsideTheArrayGiveZeroAndTheSourceCountsAsBroken) {
  TLogCapture log;
  // The accessor claims more elements and a wider stride than the array has.
  TSourceText text("<s>" +
                   FloatSource("s", "a", "1 2 3", 3,
                               "<accessor source='#a' count='1000' stride='7' offset='-5'>"
                               "<param name='X' type='float'/></accessor>") +
                   "</s>");
  TColladaSources sources(1000);
  // Count 1000 times stride 7 plus offset -5 asks for 6995 values from 3. ReadSource fails, yet
  // the accessor is still kept.
  EXPECT_FALSE(sources.ReadSource(text.Source(0)));
  EXPECT_TRUE(log.Contains("ERROR: Collada accessor of source s reads 6995 values from an array of 3."));
  const TColladaFloatAccessor* accessor = sources.FindFloatAccessor("s");
  ASSERT_NE(accessor, nullptr);
  // Only element 1 lands inside: -5 + 1*7 = 2 reads the value 3. Element 0 falls at -5, the larger
  // ones run past the end, and each gives 0.
  for (int64_t i : {int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{999}, int64_t{1000}, int64_t{1} << 40}) {
    EXPECT_FLOAT_EQ(accessor->ValueAt(i, 0), i == 1 ? 3.0f : 0.0f) << i;
  }
  // With one param there is no component 1, nor -1, so both read 0.
  EXPECT_FLOAT_EQ(accessor->ValueAt(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(accessor->ValueAt(1, -1), 0.0f);
  std::vector<TMat4> matrices;
  // A broken accessor yields no matrices and appends nothing.
  EXPECT_FALSE(ReadAccessorMatrices(matrices, *accessor, 1.0f));
  EXPECT_TRUE(matrices.empty());
}

TEST(ColladaSources, SelfNamingSourcesAndRepeatedArrayIds) {
  TSourceText text(
      "<s>"
      "<source id='self'><Name_array id='names' count='2'>joint_a joint_b</Name_array>"
      "<technique_common><accessor source='#self' count='2'><param name='JOINT' type='name'/></accessor>"
      "</technique_common></source>" +
      FloatSource("first", "dup", "1 2", 2, "<accessor source='#dup' count='2'><param name='X' type='float'/></accessor>") +
      FloatSource("second", "dup", "8 9", 2, "<accessor source='#dup' count='2'><param name='X' type='float'/></accessor>") +
      "<source id='lost'><technique_common><accessor source='#nowhere' count='1'/></technique_common></source>"
      "</s>");
  TColladaSources sources(1000);
  // The accessor names its own source, not the Name_array, and still resolves to the names.
  EXPECT_TRUE(sources.ReadSource(text.Source(0)));
  const TColladaNameAccessor* names = sources.FindNameAccessor("self");
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(names->NameAt(1, 0).CStr(), "joint_b");
  EXPECT_TRUE(sources.ReadSource(text.Source(1)));
  // The array id dup is already taken, yet the second source is still read.
  EXPECT_TRUE(sources.ReadSource(text.Source(2)));
  ASSERT_NE(sources.FindFloatAccessor("second"), nullptr);
  // The second accessor reads 1 and 2, so the first array registered under an id is kept.
  EXPECT_FLOAT_EQ(sources.FindFloatAccessor("second")->ValueAt(1, 0), 2.0f);
  // An accessor pointing at an unknown array fails and registers no accessor.
  EXPECT_FALSE(sources.ReadSource(text.Source(3)));
  EXPECT_EQ(sources.FindFloatAccessor("lost"), nullptr);
}

TEST(ColladaSources, HostileArrayCountsAllocateNothing) {
  TLogCapture log;
  // The counts are negative, over the 100-value budget of 200 bytes, and too large for a 32-bit
  // int.
  for (const char* count : {"-3", "2000000000", "99999999999999"}) {
    TSourceText text(std::string("<s><source id='s'><float_array id='a' count='") + count +
                     "'>1 2</float_array><int_array id='i' count='" + count +
                     "'>1</int_array><Name_array id='n' count='" + count + "'>x</Name_array></source></s>");
    TColladaSources sources(200);
    EXPECT_FALSE(sources.ReadSource(text.Source(0))) << count;
    // Refused arrays are still registered, but left empty.
    ASSERT_NE(sources.FindFloatArray("a"), nullptr);
    EXPECT_TRUE(sources.FindFloatArray("a")->empty()) << count;
    EXPECT_TRUE(sources.FindIntArray("i")->empty()) << count;
    EXPECT_TRUE(sources.FindNameArray("n")->empty()) << count;
  }
  EXPECT_TRUE(log.Contains("ERROR: Collada float_array count 2000000000 is more than the file can hold."));
}

// Every array is allocated before its values are read: together they may
// hold at most one value for each two bytes of the document.
TEST(ColladaSources, ArrayCountsAreBoundedTogetherByTheDocument) {
  TLogCapture log;
  std::string sources = "<s>";
  for (int i = 0; i < 3; ++i) {
    const std::string id = std::to_string(i);
    // Each array claims 40 values although its text holds one, because allocation follows the
    // count attribute.
    sources += FloatSource("s" + id, "a" + id, "1", 40, "");
  }
  TSourceText text(sources + "</s>");
  // 200 bytes give a budget of 100 values.
  TColladaSources store(200);
  EXPECT_TRUE(store.ReadSource(text.Source(0)));
  EXPECT_TRUE(store.ReadSource(text.Source(1)));
  // 40 + 40 = 80 fits, but a third array would make 120.
  EXPECT_FALSE(store.ReadSource(text.Source(2)));
  EXPECT_TRUE(store.FindFloatArray("a2")->empty());
  EXPECT_TRUE(log.Contains("ERROR: Collada float_array count 40 is more than the file can hold."));
  // 80 + 20 = 100 fits exactly.
  EXPECT_TRUE(store.ClaimValues(20, "primitive"));
  // One more would make 101.
  EXPECT_FALSE(store.ClaimValues(1, "primitive"));
}

}  // namespace
}  // namespace RE50
