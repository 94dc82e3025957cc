/*
 * Keeps a growing run of bytes in one of two stores and hides which one from the caller. Read,
 * Write, Seek and Size all go through Backing, which picks the memory or file stream by inMemory_.
 * Write is the one place that triggers MoveToFile, which copies everything to a fresh temporary
 * file and switches over only once the copy is complete.
 */
#include "PageStream.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace {

constexpr std::int64_t kCopyBlock = 10240;

std::string TempFolder() {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) {
    const char* named = std::getenv("TMPDIR");
    throw EFCreateError(Format(rtl_messages::FCreateError,
                               std::string(named && *named ? named : "/tmp") + "/" +
                                   kPageTempFilePrefix + "XXXXXX",
                               ec.message()));
  }
  return dir.string();
}

}  // namespace

std::string MakePageTempFileName(std::unique_ptr<THandleStream>& file) {
  std::string name = TempFolder();
  if (name.empty() || name.back() != '/') name += '/';
  name += kPageTempFilePrefix;
  name += "XXXXXX";
  // mkostemp creates the file with O_EXCL and mode 0600: nobody else can have it open.
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw EFCreateError(Format(rtl_messages::FCreateError, name, std::strerror(errno)));
  file = std::make_unique<THandleStream>(fd, true);
  return name;
}

TVXStream::TVXStream(std::int32_t memoryLimit)
    : memory_(std::make_unique<TMemoryStream>()), inMemory_(true), memoryLimit_(memoryLimit) {}

TVXStream::TVXStream(const std::string& fileName)
    : file_(std::make_unique<TFileStream>(fileName, fmOpenRead)), inMemory_(false), memoryLimit_(0) {}

TVXStream::~TVXStream() {
  std::lock_guard guard(lock_);
  memory_.reset();
  file_.reset();
  // The name is set only by a completed move, so a file opened by name is left alone.
  if (!tempFileName_.empty()) ::unlink(tempFileName_.c_str());
}

// Callers hold lock_, since a move swaps the store that this reference points to.
TStream& TVXStream::Backing() {
  if (inMemory_) return *memory_;
  return *file_;
}

std::int64_t TVXStream::Read(void* buffer, std::int64_t count) {
  std::lock_guard guard(lock_);
  return Backing().Read(buffer, count);
}

std::int64_t TVXStream::Write(const void* buffer, std::int64_t count) {
  std::lock_guard guard(lock_);
  if (count <= 0) return 0;
  TStream& store = Backing();
  std::int64_t pos = store.Seek(0, TSeekOrigin::Current);
  // Subtracting instead of adding keeps the test itself from overflowing. With count 10, position
  // 2147483637 passes and ends exactly at the maximum; 2147483638 is refused.
  if (pos > kPageStreamMaxSize - count)
    throw EWriteError(Format("%s: the page store cannot grow beyond %d bytes",
                             rtl_messages::WriteError, static_cast<long long>(kPageStreamMaxSize)));
  std::int64_t written = store.Write(buffer, count);
  // Tested after the write: with a limit of 100000, a size of 100000 stays and 100001 moves.
  if (inMemory_ && memory_->Size() > memoryLimit_) MoveToFile();
  return written;
}

void TVXStream::MoveToFile() {
  std::unique_ptr<THandleStream> file;
  std::string name = MakePageTempFileName(file);
  try {
    const std::int64_t size = memory_->Size();
    const std::uint8_t* p = memory_->Memory();
    std::int64_t done = 0;
    while (done < size) {
      std::int64_t n = file->Write(p + done, size - done);
      if (n <= 0) {
        // A write that stores nothing may leave errno at 0, so EIO stands in.
        int err = errno ? errno : EIO;
        throw EFCreateError(Format(rtl_messages::FCreateError, name, std::strerror(err)));
      }
      done += n;
    }
    // The position need not be at the end; carrying it over lets the next call continue where the
    // memory stream stood.
    file->Seek(memory_->Position(), TSeekOrigin::Beginning);
  } catch (...) {
    // Nothing half-made stays behind: the bytes are still in memory and the stream goes on there.
    file.reset();
    ::unlink(name.c_str());
    throw;
  }
  // Reached only when every byte is in the file, so a failure above leaves the members untouched.
  tempFileName_ = std::move(name);
  file_ = std::move(file);
  inMemory_ = false;
  memory_.reset();
}

std::int64_t TVXStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::lock_guard guard(lock_);
  return Backing().Seek(offset, origin);
}

std::int64_t TVXStream::Size() {
  std::lock_guard guard(lock_);
  return Backing().Size();
}

void TVXStream::SetSize(std::int64_t newSize) {
  std::lock_guard guard(lock_);
  if (newSize > kPageStreamMaxSize)
    throw EWriteError(Format("%s: the page store cannot grow beyond %d bytes",
                             rtl_messages::WriteError, static_cast<long long>(kPageStreamMaxSize)));
  Backing().SetSize(newSize);
}

void TVXStream::CopyAllTo(TStream& target) {
  std::lock_guard guard(lock_);
  // Seek and Read take the lock again, which works because it is recursive; holding it throughout
  // keeps other threads from moving the position between blocks.
  Seek(0, TSeekOrigin::Beginning);
  std::vector<std::uint8_t> buffer(kCopyBlock);
  for (;;) {
    std::int64_t n = Read(buffer.data(), kCopyBlock);
    if (n <= 0) break;
    target.WriteBuffer(buffer.data(), n);
  }
}
