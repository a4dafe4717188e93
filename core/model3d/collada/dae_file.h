#pragma once
#include <vector>

#include "core/model3d/container_file.h"

class TiXmlDocument;
class TiXmlElement;

namespace RE50 {

class TAssetManager;

// The "COLLADA" root of a parsed document; null, with the message that says
// why in *message, when the parse failed, there is no root element or it
// has another name.
const TiXmlElement* FindColladaRoot(const TiXmlDocument& document, bool parsed, const TString& fileName,
                                    TString* message);

// A COLLADA scene file as a container: loading parses it, imports its
// libraries and registers what was built. A file that cannot be read or
// imported ends failed, as the loader leaves any failed asset.
class TDaeFile : public TContainerFileImpl {
 public:
  RE50_CLASS_IDENTITY(TDaeFile, TContainerFileImpl)

  explicit TDaeFile(const TString& fileName) : m_fileName(fileName) {}

  TString GetFileName() const override { return m_fileName; }
  bool Load() override;
  // The elements of the file the import left out, one logged line each
  // (TColladaImporter::Skipped); empty until the file is loaded.
  const std::vector<TString>& Skipped() const { return m_skipped; }

 private:
  const TString m_fileName;
  std::vector<TString> m_skipped;
};

// The "dae" asset kind: names ending in ".dae" make COLLADA containers (loaded
// when the request waits or a list is asked for), and "file.dae<object>"
// finds an object of the file.
void RegisterColladaAssetKind(TAssetManager& manager);

}  // namespace RE50
