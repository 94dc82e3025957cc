// Damaged metafiles that the fuzz target found (or that show a fault of the same kind):
// each one is refused with EInvalidGraphic when loaded or played, or plays without fault.
// Under the sanitizer build these rows are what keeps the faults from coming back.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"
#include "platform/rtl/Streams.h"
#include "tests/TestSupport.h"

namespace {

enum class TOutcome { RefusedOnLoad, RefusedOnPlay, Plays };

struct TDamagedCase {
  const char* File;  // under tests/fixtures/emf
  TOutcome Outcome;
  const char* Reason;  // part of the message when refused
};

const TDamagedCase kCases[] = {
    // The header's bounds give a width or height beyond int.
    {"header-bounds-width-overflow.emf", TOutcome::RefusedOnLoad,
     "Metafile is not valid (record 0 at offset 0: the header's bounds or frame leave the coordinate range)"},
    {"header-bounds-height-overflow.emf", TOutcome::RefusedOnLoad,
     "Metafile is not valid (record 0 at offset 0: the header's bounds or frame leave the coordinate range)"},
    // A transfer's position plus its extent beyond int.
    {"bitblt-destination-overflow.emf", TOutcome::RefusedOnPlay,
     "EMR_BITBLT: the destination rectangle lies beyond the coordinate range"},
    // The source rectangle of a bottom-up bitmap: its height less the row, or the row plus
    // the extent, beyond int.
    {"stretchdibits-source-row-overflow.emf", TOutcome::RefusedOnPlay,
     "EMR_STRETCHDIBITS: the source rectangle lies beyond the coordinate range"},
    {"stretchdibits-source-extent-overflow.emf", TOutcome::RefusedOnPlay,
     "EMR_STRETCHDIBITS: the source rectangle lies beyond the coordinate range"},
    // A font turned by -2^31 tenths of a degree.
    {"font-escapement-int-min.emf", TOutcome::Plays, ""},
    // A line from (-2^31, -2^31) to (2^31 - 1, 2^31 - 1): clamped ends whose distance the
    // device takes.
    {"line-across-the-coordinate-range.emf", TOutcome::Plays, ""},
};

std::string NameOf(const ::testing::TestParamInfo<TDamagedCase>& info) {
  std::string name = info.param.File;
  name = name.substr(0, name.find('.'));
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

class DamagedMetafile : public ::testing::TestWithParam<TDamagedCase> {};

TEST_P(DamagedMetafile, IsRefusedOrPlaysWithoutFault) {
  const TDamagedCase& c = GetParam();
  TFileStream in(FixturePath(std::string("emf/") + c.File), fmOpenRead);
  TMetafile mf;
  if (c.Outcome == TOutcome::RefusedOnLoad) {
    try {
      mf.LoadFromStream(in);
      FAIL() << "loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
    }
    return;
  }
  ASSERT_NO_THROW(mf.LoadFromStream(in));
  TImageDevice device(64, 64, 96);
  if (c.Outcome == TOutcome::RefusedOnPlay) {
    EXPECT_THROW(DumpMetafile(mf), EInvalidGraphic);
    try {
      PlayMetafile(mf, device, Rect(0, 0, 64, 64));
      FAIL() << "played";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
    }
    return;
  }
  EXPECT_FALSE(DumpMetafile(mf).empty());
  EXPECT_NO_THROW(PlayMetafile(mf, device, Rect(0, 0, 64, 64)));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedMetafile, ::testing::ValuesIn(kCases), NameOf);

TEST(DamagedMetafileTest, ALineBeyondTheCoordinateRangeStillCrossesThePicture) {
  TFileStream in(FixturePath("emf/line-across-the-coordinate-range.emf"), fmOpenRead);
  TMetafile mf;
  mf.LoadFromStream(in);
  TImageDevice device(64, 64, 96);
  PlayMetafile(mf, device, Rect(0, 0, 64, 64));
  QImage img = device.TakeImage();
  // The diagonal through the picture, as the unclamped line would draw it.
  EXPECT_EQ(img.pixel(10, 10) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(img.pixel(50, 50) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(img.pixel(50, 10) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
