#pragma once
// The page store of a printer object: each finished page (an enhanced metafile) is appended
// to the page stream as one linked record, raw or splay-coded, and found again by number by
// walking the links from the cursor (the stream's position). The stream's bytes are the
// saved-report file:
//
//   header, 128 bytes: u16 3, u16 350, 4 x 0, i32 page count, 4 x 0, f64 creation time
//     (days since 30 December 1899, local time), 1 x 0, u8 compression (1/0), 102 x 0
//   records from offset 128, one per page, each right after the one before:
//     i32 page number (1, 2, ...), i32 offset of the next record (the last: the file size),
//     body, i32 offset of this record's own start
//   body: the metafile's bytes; compressed: i32 count L of the metafile's bytes, then the
//     splay code of those L bytes.
//
// A saved-report file is outside input. The reader's rule: whatever does not fit the record
// that holds it (a link, a page count, L, the metafile's own length) ends the search without
// a page (ReadPage gives nil), before anything is read or allocated by it; a body that fits
// its record but is not a metafile raises EInvalidGraphic ("Metafile is not valid").
//
// Locks: the page-list lock is held for a whole page operation and the stream's own lock is
// taken inside it for every single read, write and seek, never the other way round.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "output/PageStream.h"
#include "platform/classes/Persistent.h"
#include "platform/graphics/Metafile.h"

inline constexpr std::uint16_t kSavedReportWord0 = 3;
inline constexpr std::uint16_t kSavedReportWord1 = 350;
inline constexpr int kSavedReportCountOffset = 8;
inline constexpr int kSavedReportTimeOffset = 16;
inline constexpr int kSavedReportCompressionOffset = 25;
// Page number, forward link and back link around every body.
inline constexpr int kPageRecordOverhead = 12;

class TVXPageList : public TObject {
 public:
  TVXPageList();
  ~TVXPageList() override;
  TVXPageList(const TVXPageList&) = delete;
  TVXPageList& operator=(const TVXPageList&) = delete;

  void Acquire() { lock_.lock(); }
  void Release() { lock_.unlock(); }
  std::recursive_mutex& Lock() { return lock_; }

  // Pages stored. Read without the lock by other threads; it only grows while a document is
  // produced, and every read checks it again under the lock.
  std::int32_t PageCount() const { return count_.load(std::memory_order_acquire); }
  void ResetCount() { count_.store(0, std::memory_order_release); }
  bool Compressed();
  void SetCompressed(bool compressed);

  // The page list owns its stream; a printer object borrows it through Stream().
  TVXStream* Stream() const { return stream_.get(); }
  // Takes stream as the page stream, freeing the one held before.
  void SetStream(std::unique_ptr<TVXStream> stream);
  std::unique_ptr<TVXStream> TakeStream();
  void FreeStream() { SetStream(nullptr); }

  // Stores the page as the next record. A failure leaves the store as it was before.
  void AppendPage(const TMetafile& page);
  // Page n as a new metafile, or nil when there is no such page or it cannot be reached.
  std::unique_ptr<TMetafile> ReadPage(std::int32_t n);
  // Rewrites the header with the current page count (the end of a document).
  void Complete();
  // Replaces the stream by the named saved-report file, read-only; count and compression come
  // from its header. The count is believed only as far as the file holds records. Raises
  // EFOpenError (the list is then without a stream).
  void OpenSavedFile(const std::string& fileName);
  // Writes the whole page stream as the named file: into a new file beside it, renamed over
  // the old one only when complete, so a failed save leaves the old file as it was.
  void CopyToFile(const std::string& fileName);

 private:
  void GoFirstRecord();
  // The record whose start the last 4 bytes of the stream name, when that can be a record.
  std::optional<std::int64_t> LastRecord(std::int64_t size);
  // Leaves the cursor at the record of page n and returns its start; nothing when a link
  // breaks the rules of the walk.
  std::optional<std::int64_t> GoToPage(std::int32_t n, std::int64_t size);
  std::optional<std::int64_t> WalkFrom(std::int64_t cursor, std::int32_t n, std::int64_t size,
                                       std::int32_t count);
  void WriteHeader(std::int32_t pageCount);
  void ReadHeader();
  std::int64_t BeginRecord(std::int32_t pageNumber);
  void EndRecord(std::int64_t recordStart, std::int64_t linkPosition);
  std::int32_t ReadInt32At(std::int64_t offset);
  void WriteInt32(std::int32_t value);
  std::unique_ptr<TMetafile> LoadBody(std::int64_t bodyStart, std::int64_t bodyLength);
  // Pages that the stream's records can hold, at most: what the header's count is cut to.
  std::int32_t CountFileHolds(std::int32_t headerCount);

  std::recursive_mutex lock_;
  bool compressed_ = false;
  std::atomic<std::int32_t> count_ = 0;
  std::unique_ptr<TVXStream> stream_;
};
