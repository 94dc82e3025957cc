#pragma once
// The page stream: the bytes of a printer object's stored pages (the saved-report header and
// the page records), in memory up to a limit and then, once and for good, in a temporary
// file. It carries its own re-entrant lock because a worker thread appends pages while the
// user-interface thread reads them; the page list's lock is always taken outside this one.
#include <cstdint>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/rtl/Streams.h"

// Page records store 32-bit offsets, so a page stream never grows past this size.
inline constexpr std::int64_t kPageStreamMaxSize = 2147483647;
// What a printer object's page stream keeps in memory before it moves to a file.
inline constexpr std::int32_t kPageStreamMemoryLimit = 100000;
inline constexpr const char* kPageTempFilePrefix = "VXP";

// A new, empty temporary page file in the user's temporary folder (TMPDIR, else /tmp), named
// with the prefix "VXP". It is created exclusively and readable and writable by its owner
// only, and it is handed over open: `file` receives the stream that owns its descriptor, so
// nobody ever opens it again by name. Returns the full name. Raises EFCreateError.
std::string MakePageTempFileName(std::unique_ptr<THandleStream>& file);

class TVXStream : public TStream {
 public:
  // In memory; moves to a temporary file at the first write that takes the size past
  // memoryLimit bytes (a size equal to the limit stays in memory).
  explicit TVXStream(std::int32_t memoryLimit);
  // On an existing saved-report file, read-only; other programs may still read and write
  // it. Raises EFOpenError. The file is never deleted by this stream.
  explicit TVXStream(const std::string& fileName);
  // Frees the backing store; a stream that moved deletes its temporary file.
  ~TVXStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  // Refuses (EWriteError) a write that would end beyond kPageStreamMaxSize. A failed move
  // to the temporary file raises EFCreateError; the bytes stay in memory, no file is left
  // behind, and the stream goes on in memory.
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  void SetSize(std::int64_t newSize) override;

  // The stream lock (re-entrant). Prefer a guard: std::lock_guard g(stream.Lock()).
  void Acquire() { lock_.lock(); }
  void Release() { lock_.unlock(); }
  std::recursive_mutex& Lock() { return lock_; }

  // Copies the whole content to target in 10240-byte blocks, under the stream lock; leaves
  // this stream's position at its end. Failed writes to the target raise EWriteError.
  void CopyAllTo(TStream& target);

  // The length of the saved-report header in front of the first page record.
  static constexpr std::int32_t HeaderLength() { return 128; }
  // Called with the header bytes the page list has just read; nothing is done with them.
  void AcceptHeader(const std::uint8_t* header) {}

  bool InMemory() const { return inMemory_; }
  std::int32_t MemoryLimit() const { return memoryLimit_; }
  // The temporary file's name once the stream has moved; empty before, and always empty for
  // a stream opened on an existing file.
  const std::string& TempFileName() const { return tempFileName_; }

 private:
  void MoveToFile();
  TStream& Backing();

  std::recursive_mutex lock_;
  std::unique_ptr<TMemoryStream> memory_;
  std::string tempFileName_;
  std::unique_ptr<THandleStream> file_;
  std::atomic<bool> inMemory_ = false;  // read without the lock by callers that only report it
  std::int32_t memoryLimit_ = 0;
};
