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

// Mounts the bytes as a pack ("assets/m.ztp" below the working folder) and
// reads every entry it gives, also as XML.
void FeedPack(const std::string& input);

// Loads the bytes as an XML file (plain or "ZXML") and applies them as
// settings, then parses them directly in TinyXML's default encoding and in
// UTF-8. False when the scan that guards the parser and the parse disagree:
// a text the scan refuses (past a limit, or lost) is parsed all the same; a
// parse that went well built elements other than the scan counted; or one
// that stopped with an error built deeper, or more attributes, than
// counted.
bool FeedXml(const std::string& input);

}  // namespace RE50
