/*
 * Moves bytes between callers and a descriptor, a vector or a string behind one Read/Write/Seek
 * contract. The base class builds exact-count transfers, copying and the default size from those
 * three virtual calls. Each stream has one position that reading and writing share: the kernel
 * keeps it for descriptors, pos_ for the in-memory streams. A descriptor's Read or Write reports
 * failure as a count of 0, which ReadBuffer and WriteBuffer turn into exceptions while ReadGrowing
 * and ReadToEnd just stop.
 */
#include "Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "Exceptions.h"
#include "Format.h"

// Measures by seeking to the end and back, so it needs a seekable stream. THandleStream relies on
// this version.
std::int64_t TStream::Size() {
  std::int64_t pos = Seek(0, TSeekOrigin::Current);
  std::int64_t end = Seek(0, TSeekOrigin::End);
  Seek(pos, TSeekOrigin::Beginning);
  return end;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream cannot change its size"); }

// Loops because Read may deliver less than asked. When it throws, the bytes already read stay in
// the buffer and the position has moved past them.
void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (count > 0) {
    std::int64_t n = Read(p, count);
    if (n <= 0) throw EReadError(rtl_messages::ReadError);
    p += n;
    count -= n;
  }
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  auto* p = static_cast<const std::uint8_t*>(buffer);
  while (count > 0) {
    std::int64_t n = Write(p, count);
    // A count of 0 must end the loop, or a stream that accepts nothing would keep it spinning.
    if (n <= 0) throw EWriteError(rtl_messages::WriteError);
    p += n;
    count -= n;
  }
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::int64_t total = count;
  // The block is at most 61440 bytes: a count of 100000 goes in two rounds, 61440 and 38560.
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::int64_t>(count, 61440)));
  while (count > 0) {
    std::int64_t n = std::min<std::int64_t>(count, static_cast<std::int64_t>(buf.size()));
    // A source shorter than count raises EReadError here, after the earlier blocks were already
    // written.
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    count -= n;
  }
  return total;
}

bool ReadGrowing(TStream& stream, std::vector<std::uint8_t>& out, std::uint64_t count) {
  constexpr std::uint64_t kStep = 1 << 20;
  while (count > 0) {
    std::size_t at = out.size();
    std::size_t step = static_cast<std::size_t>(std::min(count, kStep));
    out.resize(at + step);
    std::int64_t n = stream.Read(out.data() + at, static_cast<std::int64_t>(step));
    if (n <= 0) {
      // Takes back the unfilled step, so out ends with the last byte that really came.
      out.resize(at);
      return false;
    }
    out.resize(at + static_cast<std::size_t>(n));
    count -= static_cast<std::uint64_t>(n);
  }
  return true;
}

// ---- THandleStream

THandleStream::THandleStream(int fd, bool ownsHandle) : fd_(fd), ownsHandle_(ownsHandle) {}

// Also runs when the TFileStream constructor throws, because the base part is complete by then;
// fd_ is -1 if nothing is open.
THandleStream::~THandleStream() {
  if (ownsHandle_ && fd_ >= 0) ::close(fd_);
}

std::int64_t THandleStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  for (;;) {
    ssize_t n = ::read(fd_, buffer, static_cast<std::size_t>(count));
    if (n >= 0) return n;
    // A signal only repeats the call. Other errors return 0, the same as the end of the file.
    if (errno != EINTR) return 0;
  }
}

std::int64_t THandleStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  for (;;) {
    ssize_t n = ::write(fd_, buffer, static_cast<std::size_t>(count));
    if (n >= 0) return n;
    if (errno != EINTR) return 0;
  }
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::Beginning ? SEEK_SET
               : origin == TSeekOrigin::Current ? SEEK_CUR
                                                : SEEK_END;
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (r < 0) throw EStreamError(Format("Seek failed: %s", std::strerror(errno)));
  return r;
}

void THandleStream::SetSize(std::int64_t newSize) {
  if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
    throw EWriteError(Format("%s: %s", rtl_messages::WriteError, std::strerror(errno)));
  // ftruncate leaves the offset alone; without this a later write behind the new end would leave a
  // gap of zeros.
  if (Position() > newSize) SetPosition(newSize);
}

// ---- TFileStream

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : fileName_(fileName) {
  ownsHandle_ = true;
  // Must be compared whole and first: 0xFF00 & 3 is 0, which would pass for fmOpenRead below.
  if (mode == fmCreate) {
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
      throw EFCreateError(Format(rtl_messages::FCreateError, fileName, std::strerror(errno)));
    return;
  }
  int flags = O_CLOEXEC;
  switch (mode & 3) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
  }
  fd_ = ::open(fileName.c_str(), flags);
  if (fd_ < 0) throw EFOpenError(Format(rtl_messages::FOpenError, fileName, std::strerror(errno)));
  struct stat st {};
  // Opening a directory for reading succeeds and only its reads fail, which Read would show as an
  // empty file.
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    // Keeps the base destructor from closing the descriptor a second time.
    fd_ = -1;
    throw EFOpenError(Format(rtl_messages::FOpenError, fileName, std::strerror(EISDIR)));
  }
}

// ---- TMemoryStream

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  // Seek sets no upper limit, so pos_ may lie behind the end.
  if (count <= 0 || pos_ >= Size()) return 0;
  std::int64_t n = std::min(count, Size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  std::int64_t end = pos_ + count;
  // Writing behind the end fills the gap with zeros: 2 bytes at position 10 of a 4-byte stream
  // give size 12, with bytes 4 to 9 zero.
  if (end > Size()) {
    try {
      data_.resize(static_cast<std::size_t>(end));
    } catch (const std::bad_alloc&) {
      throw EStreamError(rtl_messages::MemoryStreamError);
    }
  }
  std::memcpy(data_.data() + pos_, buffer, static_cast<std::size_t>(count));
  pos_ = end;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == TSeekOrigin::Beginning ? 0
                      : origin == TSeekOrigin::Current ? pos_
                                                       : Size();
  std::int64_t p = base + offset;
  if (p < 0) p = 0;
  pos_ = p;
  return pos_;
}

void TMemoryStream::SetSize(std::int64_t newSize) {
  if (newSize < 0) newSize = 0;
  try {
    data_.resize(static_cast<std::size_t>(newSize));
  } catch (const std::bad_alloc&) {
    throw EStreamError(rtl_messages::MemoryStreamError);
  }
  if (pos_ > newSize) pos_ = newSize;
}

void TMemoryStream::Clear() {
  data_.clear();
  // clear() alone would keep the capacity.
  data_.shrink_to_fit();
  pos_ = 0;
}

// Uses Read alone, so it also serves streams whose Size throws, such as TZDecompressionStream.
std::string ReadToEnd(TStream& stream) {
  std::string bytes;
  char buf[65536];
  for (;;) {
    const std::int64_t n = stream.Read(buf, sizeof buf);
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return bytes;
}

// Takes the whole source from its start, wherever it stood, and replaces the old content. If the
// read throws, the size has already changed.
void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  std::int64_t n = source.Size();
  SetSize(n);
  pos_ = 0;
  if (n) source.ReadBuffer(data_.data(), n);
}

// Writes everything regardless of pos_, which stays put, at the target's current position.
void TMemoryStream::SaveToStream(TStream& target) {
  if (!data_.empty()) target.WriteBuffer(data_.data(), Size());
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, fmOpenRead);
  LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream f(fileName, fmCreate);
  SaveToStream(f);
}

// ---- TStringStream

std::int64_t TStringStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0 || pos_ >= Size()) return 0;
  std::int64_t n = std::min(count, Size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return n;
}

std::int64_t TStringStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  std::int64_t end = pos_ + count;
  // The gap behind the old end is filled with NUL characters, as in TMemoryStream; a failed
  // allocation passes through as it is.
  if (end > Size()) data_.resize(static_cast<std::size_t>(end));
  std::memcpy(data_.data() + pos_, buffer, static_cast<std::size_t>(count));
  pos_ = end;
  return count;
}

std::int64_t TStringStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == TSeekOrigin::Beginning ? 0
                      : origin == TSeekOrigin::Current ? pos_
                                                       : Size();
  pos_ = std::max<std::int64_t>(0, base + offset);
  return pos_;
}

void TStringStream::SetSize(std::int64_t newSize) {
  data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, newSize)));
  if (pos_ > Size()) pos_ = Size();
}
