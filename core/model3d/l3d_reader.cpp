#include "core/model3d/l3d_reader.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/stubs/logging.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <string>

#include "core/files/file.h"
#include "core/log/log.h"

namespace RE50 {

namespace {

// The runtime's own complaints (a check that failed, a message it could not
// handle) belong in the engine log, not on stderr.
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

// Short of memory even the reason's text may not fit; the answer false is
// what matters then.
void SetReason(TString* reason, const char* text) {
  if (reason == nullptr) {
    return;
  }
  try {
    *reason = TString(text);
  } catch (...) {
    *reason = TString();
  }
}

// The message objects of a parse may take this many bytes for each byte of
// the file. A real mesh's vertices take about three times their bytes;
// empty records of two bytes each take thirteen and more.
constexpr int64_t kL3dMemoryPerFileByte = 8;
constexpr int64_t kL3dLeastMemory = int64_t{1} << 20;

// A parse that would take more than its budget fails as it reaches it.
struct TL3dBudgetExceeded : std::bad_alloc {};

// ArenaOptions takes a plain function for its blocks, so the budget of the
// parse in progress on this thread is reached through a slot of the thread
// that the parse sets and clears (TBudgetScope); with none set, blocks are
// not counted.
thread_local int64_t* tParseBudget = nullptr;

void* BudgetedBlock(size_t size) {
  if (tParseBudget != nullptr) {
    if (static_cast<int64_t>(size) > *tParseBudget) {
      throw TL3dBudgetExceeded();
    }
    *tParseBudget -= static_cast<int64_t>(size);
  }
  return ::operator new(size);
}

void FreeBlock(void* block, size_t) { ::operator delete(block); }

class TBudgetScope {
 public:
  explicit TBudgetScope(int64_t bytes) : m_left(bytes) { tParseBudget = &m_left; }
  ~TBudgetScope() { tParseBudget = nullptr; }
  TBudgetScope(const TBudgetScope&) = delete;
  TBudgetScope& operator=(const TBudgetScope&) = delete;

 private:
  int64_t m_left;
};

TString TooLargeReason(int64_t size) {
  return TString::Format("it is %lld bytes, more than the %d an L3D file may hold",
                         static_cast<long long>(size), kL3dMaxFileBytes);
}

}  // namespace

TL3dDocument::TL3dDocument() { Reset(); }

TL3dDocument::~TL3dDocument() = default;

bool TL3dDocument::Reset() noexcept {
  m_file = nullptr;
  m_arena.reset();
  try {
    google::protobuf::ArenaOptions options;
    options.block_alloc = BudgetedBlock;
    options.block_dealloc = FreeBlock;
    m_arena = std::make_unique<google::protobuf::Arena>(options);
    m_file = google::protobuf::Arena::CreateMessage<RuZadidIzu::L3dFile>(m_arena.get());
    return true;
  } catch (...) {
    m_file = nullptr;
    m_arena.reset();
    return false;
  }
}

bool TL3dDocument::ParseWithinLimits(const void* bytes, size_t size, TString* reason) {
  google::protobuf::io::CodedInputStream input(static_cast<const uint8_t*>(bytes), static_cast<int>(size));
  input.SetTotalBytesLimit(kL3dMaxFileBytes);
  input.SetRecursionLimit(kL3dMaxNesting);
  if (!m_file->MergePartialFromCodedStream(&input)) {
    SetReason(reason, "the data is malformed, truncated or nested too deeply");
    return false;
  }
  // The read also stops at a zero tag or an end-of-group tag; only the end of
  // the bytes is a proper end of the file.
  if (!input.ConsumedEntireMessage()) {
    SetReason(reason, "the data ends before its last byte at a zero or end-of-group tag");
    return false;
  }
  if (!m_file->IsInitialized()) {
    SetReason(reason, "required fields are missing");
    return false;
  }
  return true;
}

bool TL3dDocument::Parse(const void* bytes, size_t size, TString* reason) {
  PrepareRuntime();
  // The old contents go first, so their memory is free for the new.
  if (!Reset()) {
    SetReason(reason, "there is not enough memory for its contents");
    return false;
  }
  bool parsed = false;
  bool outOfMemory = false;
  bool overBudget = false;
  const int64_t budget = std::max(kL3dLeastMemory, static_cast<int64_t>(size) * kL3dMemoryPerFileByte);
  try {
    if (size > static_cast<size_t>(kL3dMaxFileBytes)) {
      SetReason(reason, TooLargeReason(static_cast<int64_t>(size)));
    } else {
      const TBudgetScope scope(budget);
      parsed = ParseWithinLimits(bytes, size, reason);
    }
  } catch (const TL3dBudgetExceeded&) {
    overBudget = true;
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (...) {
    SetReason(reason, "the protobuf runtime failed");
  }
  if (!parsed) {
    Reset();
  }
  // Only with the partial contents freed is there room for the text.
  if (outOfMemory) {
    SetReason(reason, "there is not enough memory for its contents");
  }
  if (overBudget) {
    SetReason(reason, TString::Format("its records would take more than %lld bytes of memory",
                                      static_cast<long long>(budget)));
  }
  return parsed;
}

bool TL3dDocument::ReadAndParse(const TString& path, TString* reason) {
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
  return Parse(bytes.get(), static_cast<size_t>(size), reason);
}

bool TL3dDocument::Read(const TString& path, TString* reason) {
  TString why;
  try {
    if (ReadAndParse(path, &why)) {
      return true;
    }
  } catch (...) {
    why = TString();
  }
  Reset();
  if (why.IsEmpty()) {
    SetReason(&why, "there is not enough memory to read it");
  }
  try {
    LogFormat("ERROR: the L3D file %s is refused: %s", path, why);
  } catch (...) {
  }
  SetReason(reason, why);
  return false;
}

}  // namespace RE50
