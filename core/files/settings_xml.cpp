#include "core/files/settings_xml.h"

#include <tinyxml.h>

#include "core/base/engine_string.h"
#include "core/base/thread_index.h"
#include "core/files/xml_document.h"
#include "core/settings/settings.h"

namespace RE50 {

bool LoadSettingsXml() {
  AssignThreadIndex();
  TiXmlDocument document;
  if (!LoadXmlFile(document, "::assets/settings.xml", TIXML_ENCODING_UTF8)) {
    return false;
  }
  return ApplySettingsDocument(document);
}

}  // namespace RE50
