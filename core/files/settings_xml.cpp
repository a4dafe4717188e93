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
  // Keys the file may not set are kept by the store and logged by the
  // engine's start-up: the log is not open yet.
  return ApplySettingsDocument(document);
}

}  // namespace RE50
