// Prints every object of an L3D file, or writes the sample scenes:
//   l3d_dump FILE          the file's objects; a refused file prints the
//                          reason and exits with 1
//   l3d_dump --sample DIR  writes DIR/box.l3d and DIR/two_bone_rig.l3d
//   l3d_dump --pose SECONDS FILE
//                          each skeleton's bone matrices at that time under
//                          the file's animations, and each skin's first
//                          skinned positions
#include <google/protobuf/stubs/common.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "core/files/atomic_file.h"
#include "core/model3d/l3d_reader.h"
#include "tools/l3d_dump/l3d_printer.h"
#include "tools/l3d_dump/l3d_samples.h"
#include "tools/tool_usage/tool_usage.h"

namespace {

int Usage(bool asked = false) {
  return RE50::PrintUsage(
      "usage: l3d_dump FILE\n"
      "       l3d_dump --pose SECONDS FILE\n"
      "       l3d_dump --sample DIR\n"
      "Prints every object of an L3D model file, or why it is refused (exit code 1).\n"
      "--pose SECONDS also prints each skeleton's bone matrices that far into the file's\n"
      "animations and each skin's first skinned positions. --sample DIR writes two small\n"
      "sample models there.\n",
      asked);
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
// A time of 0 or more seconds, at most a day.
bool ParseSeconds(const char* text, float* seconds) {
  char* end = nullptr;
  const float value = std::strtof(text, &end);
  if (end == text || *end != '\0' || !(value >= 0.0f) || value > 86400.0f) return false;
  *seconds = value;
  return true;
}

int Dump(const char* fileArgument, const float* poseSeconds) {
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
  bool written = false;
  try {
    written = poseSeconds != nullptr ? RE50::WriteL3dPose(document.File(), *poseSeconds, stdout)
                                     : RE50::WriteL3dFile(document.File(), stdout);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "l3d_dump: there is not enough memory to describe %s\n", fileArgument);
    return 1;
  }
  if (!written || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "l3d_dump: the description of %s could not be written\n", fileArgument);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (RE50::AsksForHelp(argc, argv)) return Usage(true);
  int exitCode;
  if (argc == 3 && std::strcmp(argv[1], "--sample") == 0) {
    exitCode = WriteSamples(argv[2]);
  } else if (argc == 2 && argv[1][0] != '-') {
    exitCode = Dump(argv[1], nullptr);
  } else if (argc == 4 && std::strcmp(argv[1], "--pose") == 0) {
    float seconds = 0.0f;
    exitCode = ParseSeconds(argv[2], &seconds) ? Dump(argv[3], &seconds) : Usage();
  } else {
    exitCode = Usage();
  }
  google::protobuf::ShutdownProtobufLibrary();
  return exitCode;
}
