#pragma once
#include <tinyxml.h>

#include "core/base/engine_string.h"

namespace RE50 {

class TFile;

// XML documents read and written through the file layer, so they come from
// packs, memory blocks and "buffer:" files as well as from disk. A file that
// begins with "ZXML" holds a zlib stream: the magic, the compressed size and
// the plain size (both 32-bit little-endian), then the stream.

// Reads an open file into the document; line ends reach the parser as line
// feeds. On failure the document's error says why ("Failed to open file",
// "Error document empty." or the parser's own).
bool LoadXmlDocument(TiXmlDocument& document, TFile* file, TiXmlEncoding encoding);
// Opens the virtual path for reading and loads it: the engine's way of doing
// TiXmlDocument::LoadFile.
bool LoadXmlFile(TiXmlDocument& document, const TString& path,
                 TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
// Writes the document (with the UTF-8 byte-order mark when it was read with
// one); true when the file is open.
bool SaveXmlDocument(const TiXmlDocument& document, TFile* file);
// The document as it would be saved.
TString XmlDocumentToText(const TiXmlDocument& document);

}  // namespace RE50
