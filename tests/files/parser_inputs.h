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
// settings. False when the parser, in TinyXML's default encoding or in
// UTF-8, built elements deeper, or with more attributes, than the scan that
// guards it counted: the guard would have let such a document through.
bool FeedXml(const std::string& input);

}  // namespace RE50
