// XML documents through the file layer, plain and "ZXML".
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "core/files/file.h"
#include "core/files/memory_file.h"
#include "core/files/name_map.h"
#include "core/files/pack_files.h"
#include "core/files/settings_xml.h"
#include "core/files/xml_document.h"
#include "core/settings/settings.h"
#include "tests/files/files_fixture.h"
#include "tests/files/parser_inputs.h"

namespace RE50 {
namespace {

using XmlDocumentTest = FilesTest;

const std::string kLevels = "<levels><level id=\"1\">first</level><level id=\"2\"/></levels>";

// Loads a path and answers the document's error text, "" when it loaded.
std::string LoadError(const char* path, TiXmlDocument& document) {
  return LoadXmlFile(document, path) ? std::string() : std::string(document.ErrorDesc());
}

TEST_F(XmlDocumentTest, TheSameDocumentLoosePackedCompressedAndInMemory) {
  WriteFile("assets/loose.xml", kLevels);
  GetNameMap()["loose.xml"] = "assets/loose.xml";
  WriteFile("assets/zipped.xml", BuildCompressedXml(kLevels));
  GetNameMap()["zipped.xml"] = "assets/zipped.xml";
  WriteFile("assets/xml.ztp", BuildPack({{"packed.xml", kLevels}, {"packedzipped.xml", BuildCompressedXml(kLevels)}}));
  MountPack("::assets/xml.ztp", GetNameMap());
  AddMemoryFile("memory.xml", kLevels.data(), kLevels.size());
  for (const char* path : {"loose.xml", "zipped.xml", "packed.xml", "packedzipped.xml", "memory.xml",
                           "::assets/loose.xml"}) {
    TiXmlDocument document;
    ASSERT_EQ(LoadError(path, document), "") << path;
    const TiXmlElement* level = document.RootElement()->FirstChildElement("level");
    ASSERT_NE(level, nullptr) << path;
    EXPECT_STREQ(level->GetText(), "first") << path;
    EXPECT_STREQ(level->NextSiblingElement()->Attribute("id"), "2") << path;
  }
  AddMemoryFile("memory.xml", nullptr, 0);
}

TEST_F(XmlDocumentTest, CompressedSizesAreCheckedAgainstWhatZlibProduces) {
  const std::string eighty = "<r>" + std::string(73, 'a') + "</r>";
  ASSERT_EQ(eighty.size(), 80u);
  std::string damaged = BuildCompressedXml(eighty);
  damaged[14] ^= 0x55;
  std::string shortStream = BuildCompressedXml(eighty);
  shortStream.resize(shortStream.size() - 3);
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"smaller than claimed", BuildCompressedXml(eighty, 100), ""},
      {"exactly as claimed", BuildCompressedXml(eighty, 80), ""},
      {"larger than claimed", BuildCompressedXml(eighty, 79), "Failed to open file"},
      {"damaged stream", damaged, "Failed to open file"},
      {"stream shorter than stated", shortStream, "Failed to open file"},
      {"claims 4 GiB", BuildCompressedXml(eighty, 0xFFFFFFFFu), "Failed to open file"},
      {"claims more than deflate can give", BuildCompressedXml(eighty, 200000), "Failed to open file"},
      {"claims a 4 GiB stream", "ZXML" + LittleEndian32(0xFFFFFFFFu) + LittleEndian32(80) + "xx", "Failed to open file"},
      {"header cut short", std::string("ZXML\x10\x00\x00", 7), ""},
      {"empty file", "", "Error document empty."},
      {"plain text", "<r>plain</r>", ""},
      {"broken plain text", "<r>plain</x>", "Error reading end tag."},
  };
  for (const Case& c : cases) {
    WriteFile("case.xml", c.bytes);
    TiXmlDocument document;
    bool loaded = LoadXmlFile(document, "::case.xml");
    if (std::string(c.what) == "header cut short") {
      EXPECT_FALSE(loaded) << c.what;
      continue;
    }
    EXPECT_EQ(loaded, c.error.empty()) << c.what;
    EXPECT_EQ(loaded ? std::string() : std::string(document.ErrorDesc()), c.error) << c.what;
  }
}

TEST_F(XmlDocumentTest, MissingFileSetsTheOpenError) {
  TiXmlDocument document;
  EXPECT_EQ(LoadError("no/such.xml", document), "Failed to open file");
  EXPECT_FALSE(LoadXmlDocument(document, nullptr, TIXML_DEFAULT_ENCODING));
  EXPECT_STREQ(document.ErrorDesc(), "Failed to open file");
}

TEST_F(XmlDocumentTest, EveryLineEndReachesTheParserAsALineFeed) {
  // Condensing would turn every line end into a blank and hide the rule.
  const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
  TiXmlBase::SetCondenseWhiteSpace(false);
  WriteFile("ends.xml", "<r a=\"x\">one\r\ntwo\rthree\nfour</r>");
  WriteFile("zends.xml", BuildCompressedXml("<r a=\"x\">one\r\ntwo\rthree\nfour</r>"));
  for (const char* path : {"::ends.xml", "::zends.xml"}) {
    TiXmlDocument document;
    ASSERT_EQ(LoadError(path, document), "");
    EXPECT_STREQ(document.RootElement()->GetText(), "one\ntwo\nthree\nfour") << path;
  }
  TiXmlBase::SetCondenseWhiteSpace(condensed);
}

TEST_F(XmlDocumentTest, SavingKeepsTheByteOrderMarkAndGoesThroughTheFileLayer) {
  UseTestRoots();
  TiXmlDocument withMark;
  withMark.Parse("\xEF\xBB\xBF<r>x</r>", nullptr, TIXML_ENCODING_UNKNOWN);
  TiXmlDocument withoutMark;
  withoutMark.Parse("<r>x</r>", nullptr, TIXML_ENCODING_UTF8);
  EXPECT_EQ(std::string(XmlDocumentToText(withMark).CStr()), "\xEF\xBB\xBF<r>x</r>\n");
  EXPECT_EQ(std::string(XmlDocumentToText(withoutMark).CStr()), "<r>x</r>\n");

  TFile file;
  ASSERT_TRUE(file.Open("user:saves/profile.xml", kOpenWrite));
  EXPECT_TRUE(SaveXmlDocument(withoutMark, &file));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFile("user/saves/profile.xml"), "<r>x</r>\n");
  EXPECT_FALSE(SaveXmlDocument(withoutMark, nullptr));

  TiXmlDocument again;
  EXPECT_EQ(LoadError("user:saves/profile.xml", again), "");
}

TEST_F(XmlDocumentTest, SettingsComeFromTheChildrenOfTheRoot) {
  WriteFile("assets/settings.xml",
            "<settings><gamename>X</gamename><nojit/><!-- c --><deep><inner>1</inner></deep>"
            "<windowtitle a=\"b\">T</windowtitle></settings>");
  EXPECT_TRUE(LoadSettingsXml());
  EXPECT_STREQ(GetConfig("gamename", "none").CStr(), "X");
  EXPECT_STREQ(GetConfig("nojit", "none").CStr(), "");
  EXPECT_FALSE(IsEnabled("nojit"));
  EXPECT_STREQ(GetConfig("deep", "none").CStr(), "");
  EXPECT_STREQ(GetConfig("inner", "none").CStr(), "none");
  EXPECT_STREQ(GetConfig("windowtitle", "none").CStr(), "T");
}

TEST_F(XmlDocumentTest, BrokenOrMissingSettingsLeaveTheStoreAlone) {
  SetConfig("gamename", "kept");
  EXPECT_FALSE(LoadSettingsXml());
  WriteFile("assets/settings.xml", "<settings><gamename>X</gamename>");
  EXPECT_FALSE(LoadSettingsXml());
  EXPECT_STREQ(GetConfig("gamename", "none").CStr(), "kept");
  WriteFile("assets/settings.xml", BuildCompressedXml("<settings><gamename>Z</gamename></settings>"));
  EXPECT_TRUE(LoadSettingsXml());
  EXPECT_STREQ(GetConfig("gamename", "none").CStr(), "Z");
}

// A document that looks at the buffer the parser is given: the parser (a
// library built without the sanitizers) steps by a UTF-8 lead byte's length,
// up to three bytes past the terminator, so those bytes must be there and be
// zero.
class TPaddingCheckedDocument : public TiXmlDocument {
 public:
  const char* Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding) override {
    const size_t length = std::strlen(p);
    for (size_t i = 1; i <= 3; ++i) {
      EXPECT_EQ(p[length + i], '\0') << "byte " << i << " after the text";
    }
    checked = true;
    return TiXmlDocument::Parse(p, data, encoding);
  }
  bool checked = false;
};

TEST_F(XmlDocumentTest, TextEndingInsideAUtf8SequenceStaysInsideTheBuffer) {
  // Cut at its first zero byte, the text ends on a lead byte; the parser
  // steps by the lead byte's length and must still find the end.
  const std::string cases[] = {
      std::string("<settings><gamename value=\"abcdefghijklmnopqrstuvwxyz\xC6") + '\0' + "more",
      "<settings><gamename>abcdefghijklmnopqrstuvwxyz0123456789\xF0",
      "<settings abcdefghijklmnopqrstuvwxyz0123456789=\xE2\x82",
      "\xEF\xBB\xBF<r a='abcdefghijklmnopqrstuvwxyz0123456789\xC6",
  };
  for (const std::string& text : cases) {
    AddMemoryFile("cut.xml", text.data(), text.size());
    TPaddingCheckedDocument document;
    EXPECT_FALSE(LoadXmlFile(document, "cut.xml", TIXML_ENCODING_UTF8)) << text;
    EXPECT_TRUE(document.checked);
    WriteFile("assets/settings.xml", text);
    EXPECT_FALSE(LoadSettingsXml()) << text;
  }
  AddMemoryFile("cut.xml", nullptr, 0);
}

// The parser recurses once per level, and looks each attribute up among the
// element's others (an element of thousands costs seconds): every reader
// refuses a nesting too deep or an element of too many attributes,
// wherever it stands.
TEST_F(XmlDocumentTest, DocumentsPastTheShapeLimitsAreRefusedBeforeTheParse) {
  auto nested = [](int depth, const std::string& open, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  auto attributes = [](int count, const std::string& name) {
    std::string text;
    for (int i = 0; i < count; ++i) text += " " + name + std::to_string(i) + "='1'";
    return text;
  };
  struct Case {
    const char* what;
    std::string text;
    bool loads;
  };
  const Case cases[] = {
      {"at the limit", nested(kMaxXmlDepth, "<a>", "</a>"), true},
      {"one past it", nested(kMaxXmlDepth + 1, "<a>", "</a>"), false},
      {"far past it", nested(1500, "<a x='1'>", "</a>"), false},
      {"an empty element at the bottom", nested(kMaxXmlDepth, "<a>", "</a>").insert(3 * kMaxXmlDepth, "<b/>"),
       false},
      {"siblings do not add up", "<r>" + nested(3000, "<a/>", "") + "</r>", true},
      {"comments, CDATA and quotes hide no closing",
       nested(kMaxXmlDepth + 1, "<a t='</a>' u=\"</a>\"><!-- </a> --><![CDATA[</a>]]>", "</a>"), false},
      {"a declaration's odd attribute hides no opening",
       "<?xml foo=\"a>" + nested(kMaxXmlDepth + 1, "<a>", "</a>") + "\"?>", false},
      {"attributes at the limit", "<r" + attributes(kMaxXmlAttributes, "a") + "/>", true},
      {"one attribute past it, deep inside", "<r><s><t" + attributes(kMaxXmlAttributes + 1, "a") + "/></s></r>",
       false},
      {"siblings' attributes do not add up",
       "<r><s" + attributes(kMaxXmlAttributes, "a") + "/><s" + attributes(kMaxXmlAttributes, "b") + "/></r>", true},
      {"attributes past it behind a quoted pseudo-element",
       "<r><\" > <s" + attributes(kMaxXmlAttributes + 1, "a") + "/> \"></r>", false},
  };
  for (const Case& c : cases) {
    WriteFile("assets/deep.xml", c.text);
    GetNameMap()["deep.xml"] = "assets/deep.xml";
    TiXmlDocument document;
    EXPECT_EQ(LoadXmlFile(document, "deep.xml"), c.loads) << c.what;
  }
  EXPECT_NE(LogText().find("ERROR: XML document deep.xml is nested deeper than 256 elements"), std::string::npos)
      << LogText();
  EXPECT_NE(LogText().find("ERROR: XML document deep.xml has an element of more than 64 attributes; not read"),
            std::string::npos)
      << LogText();
}

// Attributes are counted on the elements the parser reads: a quote in a
// node that is not an element hides nothing (the parser ends such a node at
// its first ">"), while quoted values, comments and CDATA hold no elements.
TEST_F(XmlDocumentTest, AttributesAreCountedWhereTheParserReadsThem) {
  struct Case {
    const char* what;
    const char* text;
    int depth;
    int attributes;
  };
  const Case cases[] = {
      {"quoted and bare values", "<a x=\"1\" y='2'><b z=3/></a>", 2, 2},
      {"a row behind a quoted pseudo-element", "<a><\" > <row p=1 q=2 r=3/> \"></a>", 2, 3},
      {"a row behind a declaration-like node", "<a><!x \"> <row p=1 q=2/> \"></a>", 2, 2},
      {"signs inside a value", "<a v=\"x=y=z\" w='<b c=1 d=2>'/>", 1, 2},
      {"a comment", "<a><!-- <b c=1 d=2 e=3/> --></a>", 1, 0},
      {"CDATA", "<a><![CDATA[<b c=1 d=2/>]]></a>", 1, 0},
  };
  for (const Case& c : cases) {
    const TXmlShape shape = MeasureXml(c.text, std::strlen(c.text), kMaxXmlDepth, 100);
    EXPECT_EQ(shape.depth, c.depth) << c.what;
    EXPECT_EQ(shape.attributes, c.attributes) << c.what;
  }
}

// TinyXML passes byte-order marks as white space only in UTF-8; in its
// default encoding a mark is a letter of a name and the parser reads what
// the count passed over. Every reader's text is read in UTF-8, so the two
// agree whatever encoding the reader names, and a document that began with
// a mark is still saved with one in the default encoding.
TEST_F(XmlDocumentTest, TheCountAndTheParseAgreeAboutByteOrderMarksInEveryEncoding) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"a mark where an attribute's name would be", "<a \xEF\xBB\xBF=1 b=2 c=3/>"},
      {"the other marks before a digit", "<r><a \xEF\xBF\xBE" "1=1 \xEF\xBF\xBF" "2=2 b=3/></r>"},
      {"a mark before a declaration's quoted \">\"", "<?xml \xEF\xBB\xBFversion='><r><s p=1 q=2/></r>'?>"},
      {"a mark after leading white space", " \xEF\xBB\xBF<r><s p=1/></r>"},
      {"a mark between elements and before a closing \">\"", "<r>\xEF\xBB\xBF<s p=1 \xEF\xBB\xBF/></r \xEF\xBB\xBF>"},
      {"a leading mark", "\xEF\xBB\xBF<r><s p=1 q=2/></r>"},
  };
  for (const Case& c : cases) {
    const TXmlShape counted = MeasureXml(c.text.c_str(), c.text.size(), kMaxXmlDepth, kMaxXmlAttributes);
    WriteFile("assets/mark.xml", c.text);
    GetNameMap()["mark.xml"] = "assets/mark.xml";
    for (const TiXmlEncoding encoding : {TIXML_DEFAULT_ENCODING, TIXML_ENCODING_UTF8}) {
      SCOPED_TRACE(std::string(c.what) + (encoding == TIXML_ENCODING_UTF8 ? " in UTF-8" : " in the default encoding"));
      TiXmlDocument document;
      LoadXmlFile(document, "mark.xml", encoding);
      const TXmlShape built = XmlDomShape(document);
      // Where the parser stops at the mark with an error, the count is lost
      // there and only what came before it is parsed.
      if (counted.lost) {
        EXPECT_LE(built.depth, counted.depth);
        EXPECT_LE(built.attributes, counted.attributes);
      } else {
        EXPECT_EQ(built.depth, counted.depth);
        EXPECT_EQ(built.attributes, counted.attributes);
      }
    }
  }
  TiXmlDocument marked;
  ASSERT_TRUE(LoadXmlFile(marked, "mark.xml"));
  EXPECT_EQ(std::string(XmlDocumentToText(marked).CStr()), "\xEF\xBB\xBF<r>\n    <s p=\"1\" q=\"2\" />\n</r>\n");
}

// Between "<" and an element's name the parser passes white space and
// byte-order marks, once the character after "<" is one it takes for a
// letter (a mark's first byte is); white space alone makes an unknown node up
// to the first ">". The count reads the elements the parser builds. Where it
// cannot follow the parser (where the parser would stop with an error), the
// reading fails with a log line naming the line of the damage, and only the
// part before that piece is parsed: nothing uncounted is, and what came
// before the damage is kept as the parser keeps it of the whole damaged
// text; in a tag damaged after its name, that is the element with its name
// and the attributes before the damage.
TEST_F(XmlDocumentTest, TheCountReadsWhatTheParserBuildsAfterTheOpeningBracket) {
  struct Counted {
    const char* what;
    std::string text;
    int depth;
    int attributes;
  };
  const Counted counted[] = {
      {"a mark and a space before the name", "<r><\xEF\xBB\xBF s p=1 q=2/></r>", 2, 2},
      {"the other marks among white space of every kind",
       "<r><\xEF\xBF\xBE \t\n\xEF\xBF\xBF\xEF\xBB\xBF s p=1/></r>", 2, 1},
      {"a marked root holding a marked nesting", "<\xEF\xBB\xBF\na x=1><\xEF\xBB\xBF b><c d=1 e=2 f=3/></b></a>", 3, 3},
      {"a mark against the name is passed as well", "<r><\xEF\xBB\xBFs p=1></s></r>", 2, 1},
      {"white space alone makes an unknown node", "<r>< s p=1 q=2/><t u=1/></r>", 2, 1},
      {"a mark and a space after an end tag's name", "<r><s p=1/></r\xEF\xBB\xBF >", 2, 1},
      {"text after the element ends the document", "<r/>text<s p=1 q=2/>", 1, 0},
  };
  for (const Counted& c : counted) {
    SCOPED_TRACE(c.what);
    const TXmlShape shape = MeasureXml(c.text.c_str(), c.text.size(), kMaxXmlDepth, kMaxXmlAttributes);
    WriteFile("assets/shape.xml", c.text);
    GetNameMap()["shape.xml"] = "assets/shape.xml";
    TiXmlDocument document;
    EXPECT_TRUE(LoadXmlFile(document, "shape.xml")) << document.ErrorDesc();
    const TXmlShape built = XmlDomShape(document);
    EXPECT_EQ(shape.depth, c.depth);
    EXPECT_EQ(shape.attributes, c.attributes);
    EXPECT_EQ(built.depth, c.depth);
    EXPECT_EQ(built.attributes, c.attributes);
  }

  // An element of as many attributes as the count allows, then damage.
  std::string full = "<r";
  std::string fullKept = "<r";
  for (int i = 0; i < kMaxXmlAttributes; ++i) {
    full += " a" + std::to_string(i) + "='1'";
    fullKept += " a" + std::to_string(i) + "=\"1\"";
  }
  fullKept += "/>";
  struct Refused {
    const char* what;
    std::string text;
    int line;
    std::string kept;  // the elements read before the damage
  };
  const Refused refused[] = {
      {"a mark before an end tag's slash", "<r><\xEF\xBB\xBF/r><s p=1/>", 1, "<r/>"},
      {"a mark before no name", "<r><s/>\n<\xEF\xBB\xBF 1 p=1/></r>", 2, "<r><s/></r>"},
      {"an attribute without a value", "<r>\n<s p=1/>\n<t a b=1/>\n</r>", 3, "<r><s p=\"1\"/><t/></r>"},
      {"a quote in a value without quotes", "<r p=a'b'><s/></r>", 1, "<r/>"},
      {"a character reference that is no number", "<r><s/>&#1x;<t/></r>", 1, "<r><s/></r>"},
      {"an end tag with more than its name", "<r><s></s t><u/></r>", 1, "<r><s/></r>"},
      {"a declaration's attribute the parser cannot read", "<?xml version=1\"?>\n<r><s/></r>", 1, ""},
      {"an attribute without \"=\" after two whole ones, on a line of its own",
       "<r>\n<s p=1/><t a=\"1\" b='2'\n c d=3/>\n<u/></r>", 3, "<r><s p=\"1\"/><t a=\"1\" b=\"2\"/></r>"},
      {"a quote right after a quoted value", "<r><s a=\"1\" b=\"2\"'x'/></r>", 1, "<r><s a=\"1\" b=\"2\"/></r>"},
      {"a name without \"=\" against a quoted value", "<r a='1'b c='3'/>", 1, "<r a=\"1\"/>"},
      {"a quote after a value without quotes", "<r a=1 b=2\" c=3/>", 1, "<r a=\"1\"/>"},
      {"a slash that does not close the tag", "<r><s a=1 b=2/x><t/></s></r>", 1, "<r><s a=\"1\" b=\"2\"/></r>"},
      {"a slash that does not close the tag after an empty value", "<r a=1 b=/x/>", 1, "<r a=\"1\" b=\"\"/>"},
      {"white space and a slash after \"=\"", "<r a=\n/x/>", 2, "<r a=\"\"/>"},
      {"a character reference that is no number in a quoted value", "<r a='&#38;' b='&#1x;' c='3'/>", 1,
       "<r a=\"&\"/>"},
      {"damage right after the name", "<r><s'x a=1/></r>", 1, "<r><s/></r>"},
      {"damage after as many attributes as are allowed", full + " b/>", 1, fullKept},
  };
  for (size_t i = 0; i < std::size(refused); ++i) {
    const Refused& c = refused[i];
    SCOPED_TRACE(c.what);
    const std::string name = "refused" + std::to_string(i) + ".xml";
    WriteFile(name, c.text);
    TiXmlDocument document;
    EXPECT_FALSE(LoadXmlFile(document, ("::" + name).c_str()));
    EXPECT_EQ(XmlElements(document), c.kept);
    // The parser alone, given the whole text, builds the same up to its
    // error (or, for the declaration, stops there without one).
    TiXmlDocument whole;
    whole.Parse(c.text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    EXPECT_EQ(XmlElements(whole), c.kept);
    const std::string line =
        "ERROR: XML document ::" + name + " is not well formed at line " + std::to_string(c.line) + ",";
    EXPECT_NE(LogText().find(line), std::string::npos) << LogText();
  }

  // One attribute more, and the element is refused at the cap before the
  // damage: nothing of it is read.
  WriteFile("capped.xml", full + " b='1' c/>");
  TiXmlDocument capped;
  EXPECT_FALSE(LoadXmlFile(capped, "::capped.xml"));
  EXPECT_EQ(capped.FirstChild(), nullptr);
  EXPECT_NE(LogText().find("ERROR: XML document ::capped.xml has an element of more than 64 attributes; not read"),
            std::string::npos)
      << LogText();
}

TEST_F(XmlDocumentTest, AFailedSaveLeavesTheOldDocumentAndSaysSo) {
  // A child process that may write only a little: the save runs out of room
  // half-way, as on a full disk.
  UseTestRoots();
  WriteFile("user/profile.xml", "<profile>old</profile>\n");
  TiXmlDocument document;
  TiXmlElement* root = new TiXmlElement("profile");
  document.LinkEndChild(root);
  root->LinkEndChild(new TiXmlText(std::string(64 * 1024, 'n').c_str()));

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{16 * 1024, 16 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(SaveXmlFile(document, "user:profile.xml") ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the save must answer false";
  EXPECT_EQ(ReadFile("user/profile.xml"), "<profile>old</profile>\n");
  std::string log = LogText();
  const std::string line = "ERROR: could not save " + Path("user/profile.xml");
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "one line";
  for (const auto& entry : std::filesystem::directory_iterator(Path("user"))) {
    EXPECT_EQ(entry.path().filename().string(), "profile.xml") << "no temporary file is left";
  }

  // Without the limit the same save goes through.
  EXPECT_TRUE(SaveXmlFile(document, "user:profile.xml"));
  TiXmlDocument again;
  EXPECT_EQ(LoadError("user:profile.xml", again), "");
}

}  // namespace
}  // namespace RE50
