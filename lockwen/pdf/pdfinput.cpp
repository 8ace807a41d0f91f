#include "lockwen/pdf/pdfinput.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <utility>

namespace lockwen {
std::string ReadWholeFile(const std::string& fileName);
}  // namespace lockwen

namespace lockwen::pdf {

namespace {
// A file on a network or user-space file system is read whole: a connection lost while it is mapped
// would stop the process on the next page it touches, where a read reports an error.
bool LocalFileSystem(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x517BUL:      // SMB
    case 0x564CUL:      // NCP
    case 0x65735546UL:  // FUSE
      return false;
    default:
      return true;
  }
}
}  // namespace

TPDFInputData TPDFInputData::FromFile(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat info {};
    void* map = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && LocalFileSystem(fd))
      map = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map != MAP_FAILED) {
      TPDFInputData result;
      result.FMap = static_cast<const char*>(map);
      result.FMapSize = static_cast<size_t>(info.st_size);
      return result;
    }
  }
  // Not mappable, or not readable at all: the plain read says why in the library's words.
  return TPDFInputData(ReadWholeFile(fileName));
}

TPDFInputData::TPDFInputData(TPDFInputData&& other) noexcept
    : FOwned(std::move(other.FOwned)),
      FMap(std::exchange(other.FMap, nullptr)),
      FMapSize(std::exchange(other.FMapSize, 0)) {}

TPDFInputData& TPDFInputData::operator=(TPDFInputData&& other) noexcept {
  if (this != &other) {
    Unmap();
    FOwned = std::move(other.FOwned);
    FMap = std::exchange(other.FMap, nullptr);
    FMapSize = std::exchange(other.FMapSize, 0);
  }
  return *this;
}

TPDFInputData::~TPDFInputData() { Unmap(); }

void TPDFInputData::Unmap() {
  if (FMap) ::munmap(const_cast<char*>(FMap), FMapSize);
  FMap = nullptr;
  FMapSize = 0;
}

void TPDFInputData::ReleasePages() const {
  // The mapping is private and never written, so every page dropped is still the file's.
  if (FMap) ::madvise(const_cast<char*>(FMap), FMapSize, MADV_DONTNEED);
}

}  // namespace lockwen::pdf
