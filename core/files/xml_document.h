#pragma once
#include <tinyxml.h>

#include "core/base/engine_string.h"

namespace RE50 {

class TFile;

// XML documents read and written through the file layer, so they come from
// packs, memory blocks and "buffer:" files as well as from disk. A file that
// begins with "ZXML" holds a zlib stream: the magic, the compressed size and
// the plain size (both 32-bit little-endian), then the stream.

// Elements nested deeper than this are refused before the parse: the parser
// recurses once per level, and a script coroutine's stack is small. No file
// of ours comes near it.
constexpr int kMaxXmlDepth = 256;
// Elements with more attributes than this are refused before the parse too:
// the parser looks each attribute up among those before it on the element,
// so one element costs the square of its attributes. Our fullest element
// holds 15.
constexpr int kMaxXmlAttributes = 64;

// The limits a reader holds a text to before the parse.
struct TXmlLimits {
  int depth = kMaxXmlDepth;
  int attributes = kMaxXmlAttributes;
};

// The engine's one way into the parser, which every reader uses: refuses text
// nested deeper than kMaxXmlDepth or with an element of more than
// kMaxXmlAttributes attributes, reads a text that the count cannot follow as
// the parser will read it only as far as the count followed it (a tag
// damaged after its name keeps its name and the attributes before the
// damage), and fails (with a log line naming the document's value, its file
// name when it has one); it gives the parser zero padding after the text, so
// that text ending inside a UTF-8 sequence cannot make it read past the end.
// The text is cleaned to UTF-8 and read as UTF-8 whatever the encoding given,
// so that the parser passes byte-order marks where the count does; the
// encoding decides only whether a leading mark is kept for the save:
// TIXML_ENCODING_UNKNOWN (TinyXML's default) keeps it, as TinyXML does.
bool ParseXmlText(TiXmlDocument& document, const char* text, size_t length, TiXmlEncoding encoding);

// Why a text was or was not given to the parser.
enum class EXmlShape { kWithin, kTooDeep, kTooManyAttributes, kNotFollowed };
struct TXmlVerdict {
  EXmlShape shape = EXmlShape::kWithin;
  int line = 0;  // for kNotFollowed: the line (from 1) where the count lost the parser's reading
};
// ParseXmlText's work, for a reader with limits of its own that says a
// refusal in its own words: nothing is logged. The whole text is parsed only
// when the verdict is kWithin (the document's error then says how the parse
// went); for kNotFollowed the part before the piece the count could not
// follow is parsed (in a tag, up to its last whole attribute), and the
// document holds an error; otherwise it holds an error and nothing of the
// text.
TXmlVerdict ParseXmlTextWithin(TiXmlDocument& document, const char* text, size_t length, TiXmlEncoding encoding,
                               const TXmlLimits& limits);

// The deepest nesting and the most attributes on one element, counted as the
// parser will meet them in UTF-8 (an attribute it would refuse, a repeated
// name, may count: never fewer than it reads). The walk is linear and stops
// once either passes its limit. It fails closed: where it cannot be sure of
// the parser's reading (wherever the parser would stop with an error) it
// stops, lost, and no more than counted is to be parsed. Otherwise counted is
// how much of the text the parser is to be given: all of it, or up to the
// text outside every element where the parser ends the document. The text is to
// be well-formed UTF-8 (as a TString holds it) and zero-terminated after
// length.
struct TXmlShape {
  int depth = 0;
  int attributes = 0;
  // Lost, counted ends where the piece the count could not follow begins,
  // or, for a tag lost after its name (openTag), after the name or the tag's
  // last whole attribute: the parser is then to be given a "/" after it, so
  // that it keeps that attribute and stops there with an error, as it does
  // in the whole text.
  size_t counted = 0;
  bool lost = false;
  bool openTag = false;
  size_t lostAt = 0;  // lost: where the piece the count could not follow begins
};
TXmlShape MeasureXml(const char* text, size_t length, int depthLimit, int attributeLimit);

// Reads an open file into the document; line ends reach the parser as line
// feeds. On failure the document's error says why ("Failed to open file",
// "Error document empty." or the parser's own). textBytes, when given,
// receives the length of the text the parser was given (for compressed XML
// what the stream really inflated to, not what its header claims).
bool LoadXmlDocument(TiXmlDocument& document, TFile* file, TiXmlEncoding encoding,
                     size_t* textBytes = nullptr);
// Opens the virtual path for reading and loads it: the engine's way of doing
// TiXmlDocument::LoadFile.
bool LoadXmlFile(TiXmlDocument& document, const TString& path,
                 TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
// Writes the document (with the UTF-8 byte-order mark when it was read with
// one); true when every byte went to the file. A file on disk is kept only at
// its close (FileClose or TFile::Close), which answers whether it was.
bool SaveXmlDocument(const TiXmlDocument& document, TFile* file);
// Opens the virtual path for writing, saves the document and closes it: the
// engine's way of doing TiXmlDocument::SaveFile. False when the file could
// not be written whole; the old file is then untouched and the log names it.
bool SaveXmlFile(const TiXmlDocument& document, const TString& path);
// The document as it would be saved.
TString XmlDocumentToText(const TiXmlDocument& document);

}  // namespace RE50
