/*
 * Stores metafile pages as records linked in both directions in one stream, and finds them again
 * by number. AppendPage writes a record at the end and then publishes the new count; ReadPage
 * seeks the record through GoToPage, checks its links and has LoadBody decode it. The stream
 * position doubles as the cursor of the walk, so each read leaves it at a record or at the end.
 * Complete must run after the last page to put the final count into the header. Page and file
 * operations hold the recursive lock throughout; the private helpers rely on their caller holding
 * it.
 */
#include "PageList.h"

#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <limits>

#include "output/SplayCoder.h"
#include "platform/rtl/AtomicFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace {

constexpr std::int64_t kFirstRecord = TVXStream::HeaderLength();
constexpr const char* kNoStream = "The page list has no page stream";

// Little-endian whatever the host. Each byte is widened to unsigned first, so shifting the top
// byte by 24 cannot overflow a signed int. Bytes 80 01 00 00 give 384.
std::int32_t GetI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                                   (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
}

void PutI32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
  p[2] = static_cast<std::uint8_t>(u >> 16);
  p[3] = static_cast<std::uint8_t>(u >> 24);
}

// The local date and time as days since 30 December 1899, the time of day as the fraction.
double LocalTimeAsDays() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // tm counts years from 1900 and months from 0.
  const auto date = year{local.tm_year + 1900} / month{unsigned(local.tm_mon + 1)} /
                    day{unsigned(local.tm_mday)};
  constexpr auto epoch = year{1899} / December / day{30};
  const double days = static_cast<double>((sys_days{date} - sys_days{epoch}).count());
  // time_t carries whole seconds here, so the milliseconds come from the same clock reading; a
  // second reading could fall in the next second.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ms / 1000.0;
  // Noon on 1 January 1900 gives 2.5.
  return days + seconds / 86400.0;
}

// Where a record can start in a stream of the given size: after the header, with room for
// its page number, forward link and back link.
bool CanStartRecord(std::int64_t offset, std::int64_t size) {
  // The smallest file with a record has 128 + 12 = 140 bytes, and there only offset 128 passes.
  // Passing also means that the number and forward link at the offset can be read within the file.
  return offset >= kFirstRecord && offset <= size - kPageRecordOverhead;
}

}  // namespace

TVXPageList::TVXPageList() = default;

TVXPageList::~TVXPageList() {
  std::lock_guard guard(lock_);
  stream_.reset();
}

bool TVXPageList::Compressed() {
  std::lock_guard guard(lock_);
  return compressed_;
}

void TVXPageList::SetCompressed(bool compressed) {
  std::lock_guard guard(lock_);
  compressed_ = compressed;
}

void TVXPageList::SetStream(std::unique_ptr<TVXStream> stream) {
  std::lock_guard guard(lock_);
  stream_ = std::move(stream);
}

// Leaves stream_ null but count_ unchanged, which is why ReadPage tests the stream as well as the
// count.
std::unique_ptr<TVXStream> TVXPageList::TakeStream() {
  std::lock_guard guard(lock_);
  return std::move(stream_);
}

// ---- framing

std::int32_t TVXPageList::ReadInt32At(std::int64_t offset) {
  // Moves the cursor to 4 bytes past offset; a caller that still needs the old position must save
  // it first.
  std::uint8_t b[4];
  stream_->Seek(offset, TSeekOrigin::Beginning);
  stream_->ReadBuffer(b, 4);
  return GetI32(b);
}

void TVXPageList::WriteInt32(std::int32_t value) {
  std::uint8_t b[4];
  PutI32(b, value);
  stream_->WriteBuffer(b, 4);
}

// Bytes not set below stay 0. The low byte goes first, so 350 is stored as 5E 01. The time is
// taken anew at every call, and the cursor ends at the first record.
void TVXPageList::WriteHeader(std::int32_t pageCount) {
  std::array<std::uint8_t, TVXStream::HeaderLength()> header{};
  header[0] = kSavedReportWord0 & 0xFF;
  header[1] = kSavedReportWord0 >> 8;
  header[2] = kSavedReportWord1 & 0xFF;
  header[3] = kSavedReportWord1 >> 8;
  PutI32(header.data() + kSavedReportCountOffset, pageCount);
  const double now = LocalTimeAsDays();
  static_assert(sizeof now == 8 && std::numeric_limits<double>::is_iec559);
  std::memcpy(header.data() + kSavedReportTimeOffset, &now, 8);
  header[kSavedReportCompressionOffset] = compressed_ ? 1 : 0;
  stream_->Seek(0, TSeekOrigin::Beginning);
  stream_->WriteBuffer(header.data(), static_cast<std::int64_t>(header.size()));
}

void TVXPageList::ReadHeader() {
  std::array<std::uint8_t, TVXStream::HeaderLength()> header{};
  stream_->Seek(0, TSeekOrigin::Beginning);
  std::int64_t got = 0;
  // Read may deliver less than asked, hence the loop. In a short file the missing bytes stay 0.
  while (got < static_cast<std::int64_t>(header.size())) {
    std::int64_t n = stream_->Read(header.data() + got, static_cast<std::int64_t>(header.size()) - got);
    if (n <= 0) break;
    got += n;
  }
  // Comes before any field is used: if it throws, compressed_ and count_ have not been touched.
  stream_->AcceptHeader(header.data());
  compressed_ = header[kSavedReportCompressionOffset] != 0;
  count_.store(CountFileHolds(GetI32(header.data() + kSavedReportCountOffset)),
               std::memory_order_release);
  // Counting the records moved the cursor, so it is put back behind the bytes read.
  stream_->Seek(got, TSeekOrigin::Beginning);
}

// Cuts the count twice. In a file of 1128 bytes, a header count of 1000 first drops to (1128 -
// 128) / 12 = 83, the most records that could fit. If the last record is sound and numbered 5, the
// result is 5. A last number above the count does not raise it.
std::int32_t TVXPageList::CountFileHolds(std::int32_t headerCount) {
  if (headerCount <= 0) return 0;
  const std::int64_t size = stream_->Size();
  if (size < kFirstRecord + kPageRecordOverhead) return 0;
  std::int64_t count = std::min<std::int64_t>(headerCount, (size - kFirstRecord) / kPageRecordOverhead);
  // The last record's number is the number of records the file really has: with a sound
  // last record, pages beyond it are not there, whatever the header claims.
  if (auto last = LastRecord(size); last && ReadInt32At(*last + 4) == size) {
    const std::int32_t lastNumber = ReadInt32At(*last);
    if (lastNumber >= 1 && lastNumber < count) count = lastNumber;
  }
  return static_cast<std::int32_t>(count);
}

// Returns the record's start, which EndRecord needs for the back link; the forward link to patch
// lies 4 bytes behind it.
std::int64_t TVXPageList::BeginRecord(std::int32_t pageNumber) {
  const std::int64_t start = stream_->Seek(0, TSeekOrigin::End);
  WriteInt32(pageNumber);
  WriteInt32(0);  // the forward link, known when the record is complete
  return start;
}

// The cursor must stand right behind the body. For a first record with a body of 100 bytes, start
// is 128, the body fills 136 to 235, the back link goes to 236, and the forward link becomes 240.
void TVXPageList::EndRecord(std::int64_t recordStart, std::int64_t linkPosition) {
  WriteInt32(static_cast<std::int32_t>(recordStart));
  const std::int64_t end = stream_->Position();
  stream_->Seek(linkPosition, TSeekOrigin::Beginning);
  WriteInt32(static_cast<std::int32_t>(end));
  stream_->Seek(end, TSeekOrigin::Beginning);
}

// ---- the walk

void TVXPageList::GoFirstRecord() { stream_->Seek(kFirstRecord, TSeekOrigin::Beginning); }

// Checks only that the offset can be a record's start. Whether the record's forward link agrees is
// left to the callers.
std::optional<std::int64_t> TVXPageList::LastRecord(std::int64_t size) {
  if (size < kFirstRecord + kPageRecordOverhead) return std::nullopt;
  const std::int64_t start = ReadInt32At(size - 4);
  if (!CanStartRecord(start, size)) return std::nullopt;
  return start;
}

std::optional<std::int64_t> TVXPageList::WalkFrom(std::int64_t cursor, std::int32_t n,
                                                  std::int64_t size, std::int32_t count) {
  if (!CanStartRecord(cursor, size)) return std::nullopt;
  std::int32_t number = ReadInt32At(cursor);
  // The direction is set once, from the number of the starting record.
  const bool forward = n > number;
  // Every step must move strictly away in the direction of the walk, by at least one whole
  // record, so a damaged file cannot make it loop; the page count bounds it as well.
  for (std::int32_t steps = 0; number != n; ++steps) {
    if (steps >= count) return std::nullopt;
    std::int64_t next;
    if (forward) {
      next = ReadInt32At(cursor + 4);
      if (next < cursor + kPageRecordOverhead || !CanStartRecord(next, size)) return std::nullopt;
    } else {
      // The 4 bytes in front of a record are the back link of the one before. In front of the
      // first record they are header bytes, written as 0, which cannot start a record and so end
      // the walk.
      next = ReadInt32At(cursor - 4);
      if (!CanStartRecord(next, size) || next > cursor - kPageRecordOverhead) return std::nullopt;
    }
    cursor = next;
    number = ReadInt32At(cursor);
  }
  return cursor;
}

std::optional<std::int64_t> TVXPageList::GoToPage(std::int32_t n, std::int64_t size) {
  const std::int32_t count = count_.load(std::memory_order_acquire);
  std::optional<std::int64_t> found;
  // The first and last pages are found by position alone, without a walk.
  if (n == 1) {
    if (CanStartRecord(kFirstRecord, size)) found = kFirstRecord;
  } else if (n == count) {
    found = LastRecord(size);
  } else {
    // From the cursor (from the last record when it stands at the end). In a sound file that
    // walk finds the page; in a damaged one the walks from the last and from the first
    // record still reach every sound record on their side of the damage.
    const std::int64_t cursor = stream_->Position();
    std::optional<std::int64_t> last;
    bool lastRead = false;
    // Reads the last link at most once, and only when a walk needs it.
    auto lastRecord = [&] {
      if (!lastRead) last = LastRecord(size);
      lastRead = true;
      return last;
    };
    const std::optional<std::int64_t> start = cursor == size ? lastRecord() : std::optional(cursor);
    if (start) found = WalkFrom(*start, n, size, count);
    // A start that has already been tried is not walked again, here and in the attempt from the
    // first record.
    if (!found && lastRecord() && last != start) found = WalkFrom(*last, n, size, count);
    if (!found && start != kFirstRecord && last != kFirstRecord)
      found = WalkFrom(kFirstRecord, n, size, count);
  }
  if (found) stream_->Seek(*found, TSeekOrigin::Beginning);
  return found;
}

// ---- pages

void TVXPageList::AppendPage(const TMetafile& page) {
  std::lock_guard guard(lock_);
  if (!stream_) throw EInvalidOperation(kNoStream);
  const std::int32_t count = count_.load(std::memory_order_relaxed);
  if (count == std::numeric_limits<std::int32_t>::max())
    throw EWriteError(Format("%s: the page store holds no more pages", rtl_messages::WriteError));
  const std::int32_t number = count + 1;
  TVXStream& stream = *stream_;
  // Remembered for the rollback below: cutting the stream back to this size removes a half-written
  // record.
  const std::int64_t oldSize = stream.Size();
  std::optional<std::array<std::uint8_t, TVXStream::HeaderLength()>> oldHeader;
  try {
    if (number == 1) {
      // The first page overwrites the header in place, which cutting the size cannot undo, so the
      // old bytes are kept for a failure.
      if (oldSize >= kFirstRecord) {
        oldHeader.emplace();
        stream.Seek(0, TSeekOrigin::Beginning);
        stream.ReadBuffer(oldHeader->data(), kFirstRecord);
      }
      WriteHeader(number);
    }
    if (compressed_) {
      // The count L must stand in front of the code, so the page is taken out first.
      TMemoryStream bytes;
      page.SaveToStream(bytes);
      if (bytes.Size() > std::numeric_limits<std::int32_t>::max())
        throw EWriteError(rtl_messages::WriteError);
      const std::int64_t start = BeginRecord(number);
      WriteInt32(static_cast<std::int32_t>(bytes.Size()));
      TVXCompress coder(stream, true);
      coder.EncodeBytes(bytes.Memory(), static_cast<std::size_t>(bytes.Size()));
      // The code must be finished before EndRecord, as the back link has to follow its last byte.
      coder.Finish();
      EndRecord(start, start + 4);
    } else {
      const std::int64_t start = BeginRecord(number);
      page.SaveToStream(stream);
      EndRecord(start, start + 4);
    }
  } catch (...) {
    try {
      stream.SetSize(oldSize);
      if (oldHeader) {
        stream.Seek(0, TSeekOrigin::Beginning);
        stream.WriteBuffer(oldHeader->data(), kFirstRecord);
      }
      stream.Seek(0, TSeekOrigin::End);
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
  // Published last, so a thread that reads PageCount without the lock never sees a page whose
  // record is incomplete. The header in the stream keeps count 1 until Complete.
  count_.store(number, std::memory_order_release);
}

// Returns nil when a length does not fit the record, and raises EInvalidGraphic when the body fits
// but is no metafile. The cursor is left wherever reading stopped; ReadPage places it afterwards.
std::unique_ptr<TMetafile> TVXPageList::LoadBody(std::int64_t bodyStart, std::int64_t bodyLength) {
  auto page = std::make_unique<TMetafile>();
  if (compressed_) {
    if (bodyLength < 4) return nullptr;
    // 100 code bytes can stand for at most 800 bytes, so a claimed length of 1000 is turned down
    // before memory is taken for it.
    const std::int64_t length = ReadInt32At(bodyStart);
    const std::int64_t codeBytes = bodyLength - 4;
    // Every byte costs at least one code bit.
    if (length < 0 || length > kEmfMaxBytes || length > codeBytes * 8) return nullptr;
    TMemoryStream bytes;
    bytes.SetSize(length);
    try {
      TVXCompress decoder(*stream_, false, codeBytes);
      decoder.DecodeBytes(bytes.Memory(), static_cast<std::size_t>(length));
      decoder.Finish();
    } catch (const EVXCodeError&) {
      // A broken code is reported with the same exception as a raw body that is too short to be a
      // metafile.
      throw EInvalidGraphic(kInvalidMetafile);
    }
    const TEmfHeader header = TMetafile::ParseHeader(bytes.Memory(), static_cast<std::size_t>(length));
    // The metafile states its own length too, and it must not exceed what was decoded.
    if (header.Bytes > length) return nullptr;
    bytes.SetPosition(0);
    page->LoadFromStream(bytes);
  } else {
    if (bodyLength < kEmfHeaderMinSize) throw EInvalidGraphic(kInvalidMetafile);
    std::uint8_t head[kEmfHeaderMinSize];
    stream_->Seek(bodyStart, TSeekOrigin::Beginning);
    // Only the header is read at first, so the stated length can be held against the body before
    // loading; a longer one would reach into the back link and the next record. The seek below
    // then returns to the body's start.
    stream_->ReadBuffer(head, sizeof head);
    if (TMetafile::ParseHeader(head, sizeof head).Bytes > bodyLength) return nullptr;
    stream_->Seek(bodyStart, TSeekOrigin::Beginning);
    page->LoadFromStream(*stream_);
  }
  return page;
}

std::unique_ptr<TMetafile> TVXPageList::ReadPage(std::int32_t n) {
  // Turns away impossible numbers without waiting for the lock. The test is repeated under it,
  // because ResetCount or OpenSavedFile may have lowered the count meanwhile.
  if (n < 1 || n > count_.load(std::memory_order_acquire)) return nullptr;
  std::lock_guard guard(lock_);
  if (!stream_ || n > count_.load(std::memory_order_acquire)) return nullptr;
  // Whatever fails, the cursor goes to the end of the stream, a place the next walk starts from.
  auto toEnd = [this] {
    try {
      stream_->Seek(0, TSeekOrigin::End);
    } catch (...) {
    }
  };
  try {
    const std::int64_t size = stream_->Size();
    const auto start = GoToPage(n, size);
    if (!start) {
      toEnd();
      return nullptr;
    }
    const std::int64_t next = ReadInt32At(*start + 4);
    // Both links must agree: the forward link leads to the record's end, and the 4 bytes before
    // that end must name this record's start.
    if (next < *start + kPageRecordOverhead || next > size || ReadInt32At(next - 4) != *start) {
      toEnd();
      return nullptr;
    }
    // The body lies between the two leading numbers and the back link: start 128 and next 240 give
    // offset 136 and length 100.
    auto page = LoadBody(*start + 8, next - 4 - (*start + 8));
    if (!page) {
      toEnd();
      return nullptr;
    }
    // Makes reading in page order cheap, as the next page is already under the cursor. After the
    // last page this is the end of the stream, which GoToPage handles apart.
    stream_->Seek(next, TSeekOrigin::Beginning);
    return page;
  } catch (...) {
    toEnd();
    throw;
  }
}

// Does nothing without a stream. With no pages it still writes a header, with count 0.
void TVXPageList::Complete() {
  std::lock_guard guard(lock_);
  if (!stream_) return;
  WriteHeader(count_.load(std::memory_order_acquire));
}

// ---- files

void TVXPageList::OpenSavedFile(const std::string& fileName) {
  std::lock_guard guard(lock_);
  stream_.reset();
  // Set to 0 before the new file is opened, so if opening fails the list has neither stream nor
  // pages.
  count_.store(0, std::memory_order_release);
  stream_ = std::make_unique<TVXStream>(fileName);
  try {
    ReadHeader();
  } catch (...) {
    stream_.reset();
    count_.store(0, std::memory_order_release);
    throw;
  }
}

// The lock is held for the whole copy, so no page can be appended midway. The header goes out as
// it stands, so Complete has to come first for the copy to carry the final page count.
void TVXPageList::CopyToFile(const std::string& fileName) {
  std::lock_guard guard(lock_);
  if (!stream_) throw EInvalidOperation(kNoStream);
  // Read whole before the target is replaced: the target may be the open page file itself.
  TAtomicFileStream out(fileName);
  stream_->CopyAllTo(out);
  out.Commit();
}
