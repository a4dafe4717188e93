#include "core/model3d/l3d_reader.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/stubs/logging.h>

#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "core/files/file.h"
#include "core/log/log.h"

namespace RE50 {

namespace {

// The runtime's own complaints (a message missing required fields, a check
// that failed) belong in the engine log, not on stderr.
void ForwardRuntimeLog(google::protobuf::LogLevel level, const char*, int, const std::string& message) {
  const bool error = level >= google::protobuf::LOGLEVEL_ERROR;
  LogFormat(error ? "ERROR: protobuf: %s" : "protobuf: %s", TString(message.c_str()));
}

// Once, before the first parse: the generated classes and the linked runtime
// must agree on the version, and the runtime's log lines go to the engine log.
void PrepareRuntime() {
  static std::once_flag prepared;
  std::call_once(prepared, [] {
    GOOGLE_PROTOBUF_VERIFY_VERSION;
    google::protobuf::SetLogHandler(&ForwardRuntimeLog);
  });
}

void SetReason(TString* reason, const TString& text) {
  if (reason != nullptr) {
    *reason = text;
  }
}

TString TooLargeReason(int64_t size) {
  return TString::Format("it is %lld bytes, more than the %d an L3D file may hold",
                         static_cast<long long>(size), kL3dMaxFileBytes);
}

// Frees whatever a failed parse left behind; Clear alone would keep the
// emptied elements allocated for reuse.
void Discard(RuZadidIzu::L3dFile& file) {
  RuZadidIzu::L3dFile().Swap(&file);
}

bool ParseWithinLimits(const void* bytes, size_t size, RuZadidIzu::L3dFile& file, TString* reason) {
  google::protobuf::io::CodedInputStream input(static_cast<const uint8_t*>(bytes), static_cast<int>(size));
  input.SetTotalBytesLimit(kL3dMaxFileBytes);
  input.SetRecursionLimit(kL3dMaxNesting);
  file.Clear();
  if (!file.MergePartialFromCodedStream(&input)) {
    SetReason(reason, "the data is malformed, truncated or nested too deeply");
    return false;
  }
  // The read also stops at a zero tag or an end-of-group tag; only the end of
  // the bytes is a proper end of the file.
  if (!input.ConsumedEntireMessage()) {
    SetReason(reason, "the data ends before its last byte at a zero or end-of-group tag");
    return false;
  }
  if (!file.IsInitialized()) {
    SetReason(reason, "required fields are missing");
    return false;
  }
  return true;
}

}  // namespace

bool ParseL3dBytes(const void* bytes, size_t size, RuZadidIzu::L3dFile& file, TString* reason) {
  PrepareRuntime();
  if (size > static_cast<size_t>(kL3dMaxFileBytes)) {
    Discard(file);
    SetReason(reason, TooLargeReason(static_cast<int64_t>(size)));
    return false;
  }
  bool parsed = false;
  // 64 MiB of empty records become gigabytes of message objects; the runtime
  // reports running out with std::bad_alloc, which must not leave here.
  try {
    parsed = ParseWithinLimits(bytes, size, file, reason);
  } catch (const std::bad_alloc&) {
    SetReason(reason, "there is not enough memory for its contents");
  } catch (const std::exception& failure) {
    SetReason(reason, TString::Format("the protobuf runtime failed: %s", failure.what()));
  } catch (...) {
    SetReason(reason, "the protobuf runtime failed");
  }
  if (!parsed) {
    Discard(file);
  }
  return parsed;
}

namespace {

bool ReadAndParse(const TString& path, RuZadidIzu::L3dFile& file, TString* reason) {
  TFile handle;
  if (!handle.Open(path, kOpenRead)) {
    SetReason(reason, "it does not open");
    return false;
  }
  const int32_t size = handle.Size();
  if (size < 0 || size > kL3dMaxFileBytes) {
    SetReason(reason, TooLargeReason(size));
    return false;
  }
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
  if (!bytes) {
    SetReason(reason, "there is not enough memory for its bytes");
    return false;
  }
  const int32_t read = handle.Read(bytes.get(), size);
  if (read != size) {
    SetReason(reason, TString::Format("only %d of its %d bytes could be read", read, size));
    return false;
  }
  // A file that grew after its size was taken would otherwise parse cut short.
  if (handle.Read(bytes.get() + size, 1) != 0) {
    SetReason(reason, "it changed while it was read");
    return false;
  }
  return ParseL3dBytes(bytes.get(), static_cast<size_t>(size), file, reason);
}

}  // namespace

bool ReadL3dFile(const TString& path, RuZadidIzu::L3dFile& file, TString* reason) {
  TString why;
  if (ReadAndParse(path, file, &why)) {
    return true;
  }
  Discard(file);
  LogFormat("ERROR: the L3D file %s is refused: %s", path, why);
  SetReason(reason, why);
  return false;
}

}  // namespace RE50
