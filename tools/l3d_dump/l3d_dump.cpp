// Prints every object of an L3D file, or writes the sample scenes:
//   l3d_dump FILE          the file's objects; a refused file prints the
//                          reason and exits with 1
//   l3d_dump --sample DIR  writes DIR/box.l3d and DIR/two_bone_rig.l3d
#include <google/protobuf/stubs/common.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/files/atomic_file.h"
#include "core/model3d/l3d_reader.h"
#include "tools/l3d_dump/l3d_printer.h"
#include "tools/l3d_dump/l3d_samples.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: l3d_dump FILE\n       l3d_dump --sample DIR\n");
  return 2;
}

bool WriteSample(const std::filesystem::path& folder, const char* name, const RuZadidIzu::L3dFile& file) {
  std::string bytes;
  if (!file.SerializeToString(&bytes)) {
    std::fprintf(stderr, "l3d_dump: %s could not be encoded\n", name);
    return false;
  }
  const std::string target = (folder / name).string();
  if (!RE50::WriteFileAtomically(target, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "l3d_dump: could not write %s\n", target.c_str());
    return false;
  }
  std::printf("wrote %s (%zu bytes)\n", target.c_str(), bytes.size());
  return true;
}

int WriteSamples(const char* folderArgument) {
  const std::filesystem::path folder(folderArgument);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "l3d_dump: could not make %s: %s\n", folderArgument, error.message().c_str());
    return 1;
  }
  const bool written = WriteSample(folder, "box.l3d", RE50::BuildBoxSample()) &&
                       WriteSample(folder, "two_bone_rig.l3d", RE50::BuildTwoBoneRigSample());
  return written ? 0 : 1;
}

// The file layer reads real files only as "::" paths below the working
// folder, so the tool works from the file's own folder.
int Dump(const char* fileArgument) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(fileArgument, error);
  if (error || !path.has_filename() || ::chdir(path.parent_path().c_str()) != 0) {
    std::fprintf(stderr, "l3d_dump: %s is refused: it does not open\n", fileArgument);
    return 1;
  }
  RE50::TL3dDocument document;
  RE50::TString reason;
  if (!document.Read(RE50::TString("::") + RE50::TString(path.filename().c_str()), &reason)) {
    std::fprintf(stderr, "l3d_dump: %s is refused: %s\n", fileArgument, reason.CStr());
    return 1;
  }
  const std::string text = RE50::DescribeL3dFile(document.File());
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int exitCode;
  if (argc == 3 && std::strcmp(argv[1], "--sample") == 0) {
    exitCode = WriteSamples(argv[2]);
  } else if (argc == 2 && argv[1][0] != '-') {
    exitCode = Dump(argv[1]);
  } else {
    exitCode = Usage();
  }
  google::protobuf::ShutdownProtobufLibrary();
  return exitCode;
}
