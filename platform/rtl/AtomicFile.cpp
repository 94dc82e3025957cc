/*
 * Output goes to a temporary sibling of the target, and a rename then puts that file in the
 * target's place. The constructor follows a symbolic link, creates the sibling and keeps its
 * descriptor in fd_. Commit has to be the last step, since it closes the descriptor; the
 * destructor unlinks the sibling unless Commit ran to its end.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace {

// A new file beside target, created exclusively with the usual permissions.
int CreateSibling(const std::string& target, std::string& name) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = Format("%s.%x%x.tmp", target, random(), random());
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a taken name is worth another try; other errors go back at once with errno intact for
    // the message.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

TAtomicFileStream::TAtomicFileStream(const std::string& fileName) : fileName_(fileName), target_(fileName) {
  std::error_code ec;
  if (std::filesystem::is_symlink(target_, ec)) {
    auto resolved = std::filesystem::weakly_canonical(target_, ec);
    if (!ec) target_ = resolved.string();
  }
  fd_ = CreateSibling(target_, temp_);
  if (fd_ < 0) throw EFCreateError(Format(rtl_messages::FCreateError, fileName, std::strerror(errno)));
  ownsHandle_ = true;
  struct stat old {};
  if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 07777);
}

TAtomicFileStream::~TAtomicFileStream() {
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void TAtomicFileStream::Commit() {
  if (committed_) return;
  // Syncing before the rename keeps the target's name from pointing at data that has not reached
  // the disk.
  if (::fsync(fd_) != 0) throw EWriteError(Format("%s: %s", rtl_messages::WriteError, std::strerror(errno)));
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw EWriteError(Format("%s: %s", rtl_messages::WriteError, std::strerror(errno)));
  if (::rename(temp_.c_str(), target_.c_str()) != 0)
    throw EFCreateError(Format(rtl_messages::FCreateError, fileName_, std::strerror(errno)));
  committed_ = true;
}
