// Converts a COLLADA file to an L3D file, or writes the samples:
//   dae2l3d IN.dae OUT.l3d   imports IN and writes its meshes, skins, models
//                            and animations to OUT; a file without a COLLADA
//                            root exits with 1, one whose import failed in
//                            part is written and exits with 3; the import's
//                            error lines are printed
//   dae2l3d --sample DIR     writes DIR/box.dae and DIR/rig.dae
#include <google/protobuf/stubs/common.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/files/asset_index.h"
#include "core/files/atomic_file.h"
#include "core/files/path_rules.h"
#include "core/log/log_echo.h"
#include "tools/dae2l3d/dae_converter.h"
#include "tools/dae2l3d/dae_sample.h"
#include "tools/tool_usage/tool_usage.h"

namespace {

int Usage(bool asked = false) {
  return RE50::PrintUsage(
      "usage: dae2l3d IN.dae OUT.l3d\n"
      "       dae2l3d --sample DIR\n"
      "Imports a COLLADA file's geometry, skins, skeletons and animations as the engine does and\n"
      "writes them as an L3D model file (a geometry with several primitive elements gives meshes\n"
      "named by its id, then the id with \"_\" appended). Exit code 1 for a file that is no\n"
      "COLLADA document, 3 when parts of it could not be imported or are not read (polygon lists:\n"
      "export triangulated); the reasons are printed.\n"
      "--sample DIR writes the tests' box.dae and rig.dae there.\n",
      asked);
}

bool Write(const std::string& target, const std::string& bytes) {
  if (!RE50::WriteFileAtomically(target, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "dae2l3d: could not write %s\n", target.c_str());
    return false;
  }
  std::printf("wrote %s (%zu bytes)\n", target.c_str(), bytes.size());
  return true;
}

int WriteSample(const char* folderArgument) {
  std::error_code error;
  std::filesystem::create_directories(folderArgument, error);
  if (error) {
    std::fprintf(stderr, "dae2l3d: could not make %s: %s\n", folderArgument, error.message().c_str());
    return 1;
  }
  const std::filesystem::path folder(folderArgument);
  const bool written = Write((folder / "box.dae").string(), RE50::SampleBoxDae()) &&
                       Write((folder / "rig.dae").string(), RE50::SampleRigDae());
  return written ? 0 : 1;
}

int Convert(const char* input, const char* output) {
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "dae2l3d: %s does not open\n", input);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RuZadidIzu::L3dFile file;
  bool imported = false;
  RE50::TString reason;
  std::vector<std::string> notes;
  // The import's log lines say why a part is missing (an accessor past its
  // array, a count too large); each is printed once, as it comes, and a note
  // that repeats one is not printed again.
  std::set<std::string> said;
  auto sayOnce = [&said](const std::string& line) {
    if (said.insert(line).second) std::fprintf(stderr, "dae2l3d: %s\n", line.c_str());
  };
  // The import looks for the model's textures in the "textures" folder
  // beside it (in any letter case), by the names the file gives; indexing
  // that folder under those names tells a texture that is missing from one
  // that is there.
  const std::filesystem::path beside = std::filesystem::path(input).parent_path();
  const std::filesystem::path textures =
      beside / RE50::FindPathIgnoringCase(beside.string().c_str(), "textures").CStr();
  RE50::ScanAssetFolder(textures.string().c_str(), (textures.string() + "/").c_str());
  RE50::SetLogEcho([&sayOnce](const RE50::TString& message) { sayOnce(message.CStr()); });
  const bool converted = RE50::ConvertDaeText(text, input, file, imported, reason, &notes);
  RE50::SetLogEcho(nullptr);
  if (!converted) {
    sayOnce(reason.CStr());
    return 1;
  }
  std::string bytes;
  if (!file.SerializeToString(&bytes)) {
    std::fprintf(stderr, "dae2l3d: %s could not be encoded\n", output);
    return 1;
  }
  if (!Write(output, bytes)) return 1;
  for (const std::string& note : notes) sayOnce(note);
  std::printf("%d meshes\n%d skins\n%d models\n%d animations\n", file.meshes_size(), file.skins_size(),
              file.models_size(), file.animations_size());
  if (!imported) {
    std::fprintf(stderr, "dae2l3d: parts of %s could not be imported\n", input);
    return 3;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (RE50::AsksForHelp(argc, argv)) return Usage(true);
  int exitCode = 0;
  if (argc == 3 && std::string(argv[1]) == "--sample") {
    exitCode = WriteSample(argv[2]);
  } else if (argc == 3) {
    exitCode = Convert(argv[1], argv[2]);
  } else {
    exitCode = Usage();
  }
  google::protobuf::ShutdownProtobufLibrary();
  return exitCode;
}
