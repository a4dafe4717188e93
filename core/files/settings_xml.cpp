#include "core/files/settings_xml.h"

#include <tinyxml.h>

#include "core/base/engine_string.h"
#include "core/base/thread_index.h"
#include "core/files/xml_document.h"
#include "core/log/log.h"
#include "core/settings/settings.h"

namespace RE50 {

bool LoadSettingsXml() {
  AssignThreadIndex();
  TiXmlDocument document;
  if (!LoadXmlFile(document, "::assets/settings.xml", TIXML_ENCODING_UTF8)) {
    return false;
  }
  if (const TiXmlElement* root = document.FirstChildElement()) {
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
      if (IsCheckedSettingKey(TString(element->Value()))) {
        LogWrite(TString::Format("ERROR: settings.xml may not set \"%s\"; ignored", element->Value()));
      }
    }
  }
  return ApplySettingsDocument(document);
}

}  // namespace RE50
