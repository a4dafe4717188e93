#pragma once
// What the mutation loops and the fuzz targets feed to the file layer's
// parsers of outside data, one input at a time.
#include <tinyxml.h>

#include <string>

#include "core/files/xml_document.h"

namespace RE50 {

// The deepest element of what the parser built below the node, and the
// most attributes one of its elements holds.
TXmlShape XmlDomShape(const TiXmlNode& root);

// The elements the parser built below the node, with their attributes in
// order, as compact XML ("<r><s p=\"1\"/></r>"); nothing else it built
// (text, comments, declarations). An element the parser makes without a
// name (a byte-order mark after "<", then no name) is left out: no reader
// can ask for it, and where the count is lost there it keeps nothing of it.
std::string XmlElements(const TiXmlNode& root);

// Mounts the bytes as a pack ("assets/m.ztp" below the working folder) and
// reads every entry it gives, also as XML.
void FeedPack(const std::string& input);

// Loads the bytes as an XML file (plain or "ZXML") and applies them as
// settings, then parses them directly in TinyXML's default encoding and in
// UTF-8. False when the scan that guards the parser and the parse disagree:
// a text the scan refuses past a limit is parsed all the same; a text it
// lost reads as well formed; a parse that went well built elements other
// than the scan counted; one that stopped with an error built deeper, or
// more attributes, than counted; or the elements kept are not those the
// parser alone builds of the whole text, up to its error where it stops
// with one (a scan lost where the parser reads on builds less).
bool FeedXml(const std::string& input);

}  // namespace RE50
