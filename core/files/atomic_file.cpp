#include "core/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/log/log.h"

namespace RE50 {
namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(std::string target, mode_t mode) : m_target(std::move(target)), m_mode(mode) {}

TAtomicFileWriter::~TAtomicFileWriter() { Abandon(); }

bool TAtomicFileWriter::Fail(const char* step, int error) {
  if (!m_failed) {
    m_failed = true;
    // A save the game tries again and again (a full disk) is one line and
    // its count at exit.
    LogOnce(FormatValues("ERROR: could not save %s: %s failed (%s)", TString(m_target.c_str()), TString(step),
                         TString(std::strerror(error))));
  }
  Abandon();
  return false;
}

bool TAtomicFileWriter::Open() {
  if (m_failed || m_fd >= 0) {
    return m_fd >= 0;
  }
  if (m_target.empty()) {
    return Fail("naming the file", EINVAL);
  }
  // mkstemp wants a writable template ending in six X's; the temporary name
  // stays in the target's folder so that the rename never crosses a device.
  std::string pattern = m_target + ".tmp.XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    return Fail("creating a temporary file", errno);
  }
  m_fd = fd;
  m_temporary.assign(name.data());
  if (::fchmod(m_fd, m_mode) != 0) {
    return Fail("setting the mode", errno);
  }
  return true;
}

bool TAtomicFileWriter::Write(const void* bytes, size_t size) {
  if (m_failed || m_fd < 0) {
    return false;
  }
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    ssize_t written = ::write(m_fd, at, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Fail("writing", errno);
    }
    if (written == 0) {
      return Fail("writing", ENOSPC);
    }
    at += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool TAtomicFileWriter::Commit() {
  if (m_failed || m_fd < 0) {
    return false;
  }
  if (::fsync(m_fd) != 0) {
    return Fail("syncing", errno);
  }
  int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) {
    return Fail("closing", errno);
  }
  if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
    return Fail("replacing the old file", errno);
  }
  m_temporary.clear();
  // The rename is durable only once the folder's entry is on disk; a failure
  // here leaves a complete file in place, so it is not reported.
  int folder = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

void TAtomicFileWriter::Abandon() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_temporary.empty()) {
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
  }
}

bool WriteFileAtomically(const std::string& target, const void* bytes, size_t size, mode_t mode) {
  TAtomicFileWriter writer(target, mode);
  return writer.Open() && writer.Write(bytes, size) && writer.Commit();
}

}  // namespace RE50
