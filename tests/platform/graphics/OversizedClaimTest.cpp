// Files whose header claims far more bytes than the file holds (a 70-byte bitmap of
// 8000 x 8000 pixels, a 128-byte metafile of 256 MB): loading is refused, and the reader
// never asks the stream for more than a megabyte at once, so it never allocated what the
// header claimed before finding the bytes missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/Streams.h"
#include "tests/TestSupport.h"

namespace {

// A memory stream that remembers the largest read asked of it.
class TLargestReadStream : public TMemoryStream {
 public:
  std::int64_t Read(void* buffer, std::int64_t count) override {
    Largest = std::max(Largest, count);
    return TMemoryStream::Read(buffer, count);
  }
  std::int64_t Largest = 0;
};

struct TClaimCase {
  const char* File;  // under tests/fixtures
  std::function<std::unique_ptr<TGraphic>()> Make;
};

TEST(OversizedClaim, IsRefusedWithoutAllocatingTheClaim) {
  const TClaimCase cases[] = {
      {"bitmap/rows-beyond-the-file.bmp", [] { return std::make_unique<TBitmap>(); }},
      {"emf/header-claims-more-than-the-file.emf", [] { return std::make_unique<TMetafile>(); }},
  };
  for (const TClaimCase& c : cases) {
    SCOPED_TRACE(c.File);
    std::string bytes = ReadFileBytes(FixturePath(c.File));
    ASSERT_FALSE(bytes.empty());
    TLargestReadStream s;
    s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    s.SetPosition(0);
    std::unique_ptr<TGraphic> g = c.Make();
    EXPECT_THROW(g->LoadFromStream(s), EInvalidGraphic);
    EXPECT_LE(s.Largest, std::int64_t{1} << 20);
  }
}

}  // namespace
