/*
 * TFile picks a TFileData by path. "buffer:" gets a string buffer, pack entries and memory blocks
 * get their own readers, and disk paths get either a read-only stream or, in writing modes, a save
 * buffer that is replaced atomically on close. The C-style functions forward to a handle and treat
 * null as closed; FileGets builds lines from FileGetc. WriteFileReplacing uses no handle: it
 * resolves, makes folders and writes atomically.
 */
#include "core/files/file.h"

#include <unistd.h>

#include <string_view>

#include "core/files/atomic_file.h"
#include "core/files/memory_file.h"
#include "core/files/name_map.h"
#include "core/files/pack_files.h"
#include "core/files/path_rules.h"

namespace RE50 {
namespace {

// True when location lies below root ("/" after the root's text).
bool LiesBelow(const TString& location, const TString& root) {
  // For root "/r", "/r/a" lies below it, while "/rx/a" (no slash after the root) and "/r" itself
  // do not.
  std::string_view text(location.CStr());
  std::string_view rootText(root.CStr());
  return !rootText.empty() && text.size() > rootText.size() && text.starts_with(rootText) &&
         text[rootText.size()] == '/';
}

// Creates the folders between root and the file that location names; the
// file name itself is left alone. Failures are ignored: the open that follows
// reports them.
void CreateFoldersBelow(const TString& location, const TString& root) {
  std::string_view text(location.CStr());
  // Starts just past the root and its slash. For root "/r" and "/r/a/b/c.txt", the folders tried
  // are "/r/a" and then "/r/a/b"; the file "c.txt" is left alone because no slash follows it.
  size_t at = static_cast<size_t>(root.ByteLength()) + 1;
  while ((at = text.find('/', at)) != std::string_view::npos) {
    TString folder = TString::FromBytes(text.data(), at);
    // Mode 6 asks for read and write access; a folder without it is made.
    if (!FileAccess(folder, 6)) {
      MakeFolder(folder);
    }
    ++at;
  }
}

// Pack entries ("@...") and memory blocks ("&...") are the locations that
// are not files on disk.
bool IsDiskLocation(const TString& location) {
  const char kind = location.CStr()[0];
  return kind != '@' && kind != '&';
}

// A disk location about to be written gets the folders it needs.
void PrepareFoldersForWriting(const TString& location) {
  TString user = GetUserRoot();
  TString common = GetCommonRoot();
  if (LiesBelow(location, user)) {
    CreateFoldersBelow(location, user);
  } else if (LiesBelow(location, common)) {
    CreateFoldersBelow(location, common);
  }
}

}  // namespace

TFile::TFile() { InitFileSystemLocks(); }

// A file written and never closed is still saved (and a failure logged).
TFile::~TFile() { Close(); }

bool TFile::Open(const TString& path, int32_t mode) {
  Close();
  // "buffer:" is not resolved at all; each open gets a new empty buffer.
  if (path == "buffer:") {
    m_data = std::make_unique<TStringFileData>();
    return m_data->Open(path, mode);
  }
  const TResolvedPath resolved = ResolvePathKind(path, mode < kOpenWrite);
  const TString& location = resolved.location;
  if (location.IsEmpty()) {
    return false;
  }
  std::unique_ptr<TFileData> data;
  if (resolved.kind == TLocationKind::kPackEntry) {
    data = std::make_unique<TFlatFileMap>();
  } else if (resolved.kind == TLocationKind::kMemoryBlock) {
    data = std::make_unique<TMemoryFile>();
  } else {
    // Folders are made before the save data opens, because its temporary file is created beside
    // the target.
    if (mode >= kOpenWrite) {
      PrepareFoldersForWriting(location);
    }
    if (mode >= kOpenWrite) {
      data = std::make_unique<TDiskSaveData>();
    } else {
      data = std::make_unique<TDiskFileData>();
    }
  }
  // A handle whose open failed holds nothing, so IsOpen tells the truth.
  if (!data->Open(location, mode)) {
    return false;
  }
  m_data = std::move(data);
  return true;
}

bool TFile::Close() {
  if (!m_data) {
    return true;
  }
  // For save data this is the result of the atomic commit; for every other kind it is true.
  bool kept = m_data->Close();
  m_data.reset();
  return kept;
}

void TFile::Discard() {
  if (m_data) {
    // Discard runs before the reset so that the save data drops its temporary file instead of
    // committing it on destruction.
    m_data->Discard();
    m_data.reset();
  }
}

void TFile::Seek(int32_t offset, int32_t origin) {
  if (m_data) {
    m_data->Seek(offset, origin);
  }
}

int32_t TFile::Size() { return m_data ? m_data->Size() : 0; }

int32_t TFile::Tell() { return m_data ? m_data->Tell() : -1; }

int32_t TFile::Read(void* buffer, int32_t count) { return m_data ? m_data->Read(buffer, count) : 0; }

int32_t TFile::Write(const void* buffer, int32_t count) { return m_data ? m_data->Write(buffer, count) : 0; }

void TFile::Unget() {
  if (m_data) {
    m_data->Unget();
  }
}

bool TFile::IsEOF() { return m_data ? m_data->IsEOF() : true; }

const void* TFile::GetBuffer() { return m_data ? m_data->GetBuffer() : nullptr; }

TFile* OpenFile(const TString& path, int32_t mode) {
  TFile* file = new TFile();
  if (!file->Open(path, mode)) {
    delete file;
    return nullptr;
  }
  return file;
}

TFile* OpenFile(const char* path, int32_t mode) { return OpenFile(TString(path), mode); }

bool FileClose(TFile* file) {
  if (file == nullptr) {
    return true;
  }
  bool kept = file->Close();
  delete file;
  return kept;
}

void FileSeek(TFile* file, int32_t offset, int32_t origin) {
  if (file != nullptr) {
    file->Seek(offset, origin);
  }
}

int32_t FileTell(TFile* file) { return file != nullptr ? file->Tell() : -1; }

int32_t FileRead(TFile* file, void* buffer, int32_t count) {
  return file != nullptr ? file->Read(buffer, count) : 0;
}

int32_t FileWrite(TFile* file, const void* buffer, int32_t count) {
  return file != nullptr ? file->Write(buffer, count) : 0;
}

bool FileEOF(TFile* file) { return file == nullptr || file->IsEOF(); }

int FileGetc(TFile* file) {
  if (FileEOF(file)) {
    return -1;
  }
  unsigned char byte = 0;
  // The byte is unsigned, so 0xFF comes back as 255 and is not taken for the end marker -1.
  return file->Read(&byte, 1) == 1 ? byte : -1;
}

void FileUnget(TFile* file) {
  if (file != nullptr) {
    file->Unget();
  }
}

bool FileIsClosed(TFile* file) { return file == nullptr || !file->IsOpen(); }

char* FileGets(TFile* file, char* buffer, int32_t n) {
  if (buffer == nullptr || n <= 0) {
    return nullptr;
  }
  int32_t stored = 0;
  // Stops at n - 1 bytes to leave room for the terminator; with n = 1 the line is empty.
  while (stored < n - 1) {
    int byte = FileGetc(file);
    if (byte < 0) {
      break;
    }
    if (byte == '\r') {
      // A carriage return not followed by a line feed is stored alone. Seeking back one puts the
      // byte read ahead back in place, so "a\rb" reads as "a\rb".
      int next = FileGetc(file);
      if (next == '\n') {
        buffer[stored++] = '\n';
        break;
      }
      buffer[stored++] = '\r';
      if (next >= 0) {
        FileSeek(file, -1, kSeekCurrent);
      }
      continue;
    }
    buffer[stored++] = static_cast<char>(byte);
    if (byte == '\n') {
      break;
    }
  }
  buffer[stored] = '\0';
  // A line ended by the end of the file is a line too; only a read that got
  // nothing at the end answers null.
  if (stored == 0 && FileEOF(file)) {
    return nullptr;
  }
  return buffer + stored;
}

int32_t FileWriteString(TFile* file, const TString& text) {
  if (FileIsClosed(file)) {
    return 0;
  }
  return file->Write(text.CStr(), text.ByteLength());
}

bool FileAccess(const TString& path, int32_t mode) {
  if (path.IsEmpty()) {
    return false;
  }
  // Only the read, write and execute bits of mode reach access().
  return ::access(path.CStr(), mode & (R_OK | W_OK | X_OK)) == 0;
}

bool FileAccess(const char* path, int32_t mode) { return path != nullptr && FileAccess(TString(path), mode); }

bool WriteFileReplacing(const TString& path, const void* bytes, size_t size) {
  // No TFile is constructed here, so the locks that its constructor sets up are set up directly.
  InitFileSystemLocks();
  const TString location = ResolvePath(path, false);
  // Pack entries and memory blocks cannot be replaced on disk, so they are refused.
  if (location.IsEmpty() || !IsDiskLocation(location)) {
    return false;
  }
  PrepareFoldersForWriting(location);
  return WriteFileAtomically(location.CStr(), bytes, size);
}

}  // namespace RE50
