#pragma once
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <string>
#include <vector>

namespace RE50 {

// A small file system of its own (tmpfs) mounted over a folder, and filled
// to the last byte when asked, as a full disk is; unmounted at the end of
// the scope. Mounting needs root: Mounted() tells whether it was done.
class TSmallDisk {
 public:
  TSmallDisk(std::filesystem::path folder, const std::string& size) : folder_(std::move(folder)) {
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~TSmallDisk() {
    if (mounted_ && ::umount(folder_.c_str()) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;
  bool Mounted() const { return mounted_; }

  // One file takes every free byte: blocks of halving size until not even
  // one byte more fits. False when the file could not be made.
  bool Fill() const {
    const int fd = ::open(FillerPath().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return false;
    const std::vector<char> block(1 << 16, 'f');
    for (size_t size = block.size(); size > 0; size /= 2) {
      while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
      }
    }
    ::close(fd);
    return true;
  }
  // Room again.
  void Empty() const { ::unlink(FillerPath().c_str()); }
  // Every free file name taken, on a disk mounted with few of them (a size
  // of "16m,nr_inodes=64"): no new file can be made, while the files there
  // still grow (the log). False when the names did not run out.
  bool TakeAllNames() const {
    for (int i = 0; i < 100000; ++i) {
      const int fd = ::open((folder_ / (".name" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd < 0) return errno == ENOSPC;
      ::close(fd);
    }
    return false;
  }

 private:
  std::filesystem::path FillerPath() const { return folder_ / ".filler"; }

  std::filesystem::path folder_;
  bool mounted_ = false;
};

}  // namespace RE50
