/*
 * Reads files through a raw descriptor in fd_, where -1 means closed. OpenReadOnly must come
 * first: size, seek and read raise error 103 without an open file. The strict read is the plain
 * read plus a check of its count.
 */
#include "TypedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Exceptions.h"

namespace {
constexpr int kFileNotOpen = 103;
constexpr int kReadBeyondEnd = 100;
constexpr int kNegativeSeek = 131;
}  // namespace

TTypedFile::~TTypedFile() { Close(); }

void TTypedFile::OpenReadOnly(const std::string& fileName) {
  // The previous file is given up first, so a failed open leaves the object closed.
  Close();
  fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw EInOutError::FromErrno(errno);
}

void TTypedFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TTypedFile::CheckOpen() const {
  if (fd_ < 0) throw EInOutError(kFileNotOpen, "File not open");
}

std::int64_t TTypedFile::FileSize() const {
  CheckOpen();
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw EInOutError::FromErrno(errno);
  return st.st_size;
}

void TTypedFile::Seek(std::int64_t position) {
  CheckOpen();
  if (position < 0) throw EInOutError(kNegativeSeek, "I/O error 131: seek before the start of the file");
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) throw EInOutError::FromErrno(errno);
}

std::int64_t TTypedFile::BlockRead(void* buffer, std::int64_t count) {
  CheckOpen();
  auto* p = static_cast<char*>(buffer);
  std::int64_t total = 0;
  // One read call may return less than asked before the end, so only a count of 0 ends the loop
  // early.
  while (total < count) {
    ssize_t n = ::read(fd_, p + total, static_cast<std::size_t>(count - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EInOutError::FromErrno(errno);
    }
    if (n == 0) break;
    total += n;
  }
  return total;
}

void TTypedFile::BlockReadExact(void* buffer, std::int64_t count) {
  if (BlockRead(buffer, count) != count)
    throw EInOutError(kReadBeyondEnd, rtl_messages::ReadBeyondEnd);
}
