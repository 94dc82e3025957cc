// Recording, reading back and playing enhanced metafiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/graphics/Dib.h"
#include "platform/graphics/EmfRecords.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"
#include "platform/rtl/Streams.h"

namespace {

// A small page with one of each primitive the reports draw.
TMetafile RecordSmallPage() {
  TMetafile mf;
  mf.SetWidth(200);
  mf.SetHeight(100);
  {
    TMetafileCanvas c(mf, 96);
    c.Brush().SetColor(clRed);
    c.FillRect(Rect(10, 10, 20, 20));
    c.Pen().SetColor(clBlack);
    c.Pen().SetWidth(0);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.Rectangle(30, 10, 60, 30);
    c.MoveTo(5, 50);
    c.LineTo(50, 50);
    c.Font().SetName("Arial");
    c.Font().SetHeight(-13);
    c.Font().SetColor(clBlue);
    c.TextOut(70, 10, "Hi");
    c.TextOut(70, 40, "Hi");  // same font: selected once
    c.Polygon(std::vector<TPoint>{{5, 70}, {45, 70}, {25, 95}});
    c.MoveTo(5, 60);
    c.Pen().SetColor(clRed);  // the pen changes between the move and the line
    c.LineTo(50, 60);
    c.Brush().SetColor(clRed);  // the first brush again: selected by its handle
    c.FillRect(Rect(55, 60, 60, 64));
  }
  return mf;
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Offset of the first record of a type after the header.
std::size_t FindRecord(const std::vector<std::uint8_t>& b, std::uint32_t type) {
  std::size_t pos = U32(b, 4);
  while (pos + 8 <= b.size()) {
    if (U32(b, pos) == type) return pos;
    pos += U32(b, pos + 4);
  }
  return 0;
}

QRgb Pixel(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
constexpr QRgb kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000;

}  // namespace

TEST(MetafileTest, RecordedPageReadsBackAsTheSameRecords) {
  TMetafile mf = RecordSmallPage();
  std::vector<std::string> lines = DumpMetafile(mf);
  ASSERT_FALSE(lines.empty());
  // What was drawn, in order, without the advances the text records carry.
  std::vector<std::string> got;
  for (const std::string& l : lines) got.push_back(l.substr(0, l.find(" dx=")));
  std::vector<std::string> want = {
      "HEADER bounds=0,0,199,99 frame=0,0,5292,2646 records=" + std::to_string(mf.Header().Records) +
          " handles=4",
      // The first state is written out, whatever a reader starts with.
      "SETTEXTALIGN 0",
      "SETSTRETCHBLTMODE 1",
      "SETBKMODE 2",
      "CREATEBRUSH 1 style=0 color=#FF0000 hatch=0",
      "SELECTOBJECT 1",
      "SETBKCOLOR #FF0000",
      "PATBLT 10,10,20,20 rop=F00021",
      "SELECTOBJECT BLACK_PEN",
      "SELECTOBJECT NULL_BRUSH",
      "SETBKMODE 1",
      "RECTANGLE 30,10,60,30",
      "MOVETO 5,50",
      "LINETO 50,50",
      "CREATEFONT 2 height=-13 weight=400 charset=1 face=Arial",
      "SELECTOBJECT 2",
      "SETTEXTCOLOR #0000FF",
      "TEXT 70,10 options=0 \"Hi\"",
      "TEXT 70,40 options=0 \"Hi\"",
      "POLYGON 5,70 45,70 25,95",
      // The pen is selected before the line's start, as path-gathering readers need.
      "CREATEPEN 3 style=0 width=0 color=#FF0000",
      "SELECTOBJECT 3",
      "MOVETO 5,60",
      "LINETO 50,60",
      "SELECTOBJECT 1",
      "SETBKMODE 2",
      // A fill goes with the null pen, so that no reader outlines it.
      "SELECTOBJECT NULL_PEN",
      "PATBLT 55,60,60,64 rop=F00021",
      "SELECTOBJECT 3",
  };
  EXPECT_EQ(got, want);

  // Saved and loaded again: the same bytes, the same records.
  TMemoryStream s;
  mf.SaveToStream(s);
  s.SetPosition(0);
  TMetafile back;
  back.LoadFromStream(s);
  EXPECT_EQ(back.Bytes(), mf.Bytes());
  EXPECT_EQ(DumpMetafile(back), lines);
  EXPECT_EQ(back.Width(), 200);
  EXPECT_EQ(back.Height(), 100);
}

TEST(MetafileTest, HeaderFieldsDescribeThePage) {
  TMetafile mf = RecordSmallPage();
  const TEmfHeader& h = mf.Header();
  EXPECT_EQ(h.Size, emf::kHeaderSize);
  EXPECT_EQ(h.Bytes, mf.Bytes().size());
  // Every record counts, the header and the end record too.
  EXPECT_EQ(h.Records, DumpMetafile(mf).size() + 1);
  EXPECT_EQ(h.Handles, 4);  // a brush, a font, a pen and the reserved index 0
  EXPECT_EQ(std::vector<int>(h.Bounds, h.Bounds + 4), (std::vector<int>{0, 0, 199, 99}));
  // 200 x 100 pixels at 96 dpi in hundredths of a millimetre.
  EXPECT_EQ(std::vector<int>(h.Frame, h.Frame + 4), (std::vector<int>{0, 0, 5292, 2646}));
  EXPECT_EQ(mf.MMWidth(), 5292);
  // The reference device: 96 pixels per inch exactly.
  EXPECT_EQ(h.DevicePixels[0], 960);
  EXPECT_EQ(h.DeviceMillimeters[0], 254);
  EXPECT_EQ(h.Version, 0x10000u);
  std::vector<std::uint8_t> b = mf.Bytes();
  EXPECT_EQ(U32(b, b.size() - 20), emf::EMR_EOF);
  EXPECT_EQ(U32(b, 100), 254000u);  // szlMicrometers
}

TEST(MetafileTest, PlayedPageShowsThePixels) {
  TMetafile mf = RecordSmallPage();
  TImageDevice dev(200, 100, 96);
  PlayMetafile(mf, dev, Rect(0, 0, 200, 100));
  QImage img = dev.TakeImage();
  // The filled rectangle excludes its right and bottom edge.
  EXPECT_EQ(Pixel(img, 10, 10), kRed);
  EXPECT_EQ(Pixel(img, 19, 19), kRed);
  EXPECT_EQ(Pixel(img, 20, 19), kWhite);
  EXPECT_EQ(Pixel(img, 19, 20), kWhite);
  EXPECT_EQ(Pixel(img, 9, 10), kWhite);
  // The framed rectangle: outline on 30 and 59, 10 and 29, nothing inside.
  EXPECT_EQ(Pixel(img, 30, 20), kBlack);
  EXPECT_EQ(Pixel(img, 59, 20), kBlack);
  EXPECT_EQ(Pixel(img, 60, 20), kWhite);
  EXPECT_EQ(Pixel(img, 45, 29), kBlack);
  EXPECT_EQ(Pixel(img, 45, 30), kWhite);
  EXPECT_EQ(Pixel(img, 45, 20), kWhite);
  // The line leaves out its end point.
  EXPECT_EQ(Pixel(img, 5, 50), kBlack);
  EXPECT_EQ(Pixel(img, 49, 50), kBlack);
  EXPECT_EQ(Pixel(img, 50, 50), kWhite);
  // The text lies inside its box below and right of its reference point, in blue.
  TCanvas probe;
  probe.Font().SetName("Arial");
  probe.Font().SetHeight(-13);
  TSize ext = probe.TextExtent("Hi");
  int inked = 0, outside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 65; x < 200; ++x) {
      QRgb p = Pixel(img, x, y);
      if (p == kWhite) continue;
      bool inBox = (x >= 70 && x < 70 + ext.cx) &&
                   ((y >= 10 && y < 10 + ext.cy) || (y >= 40 && y < 40 + ext.cy));
      (inBox ? inked : outside)++;
      if (inBox) {
        EXPECT_GT(qBlue(img.pixel(x, y)), qRed(img.pixel(x, y)));
      }
    }
  EXPECT_GT(inked, 10);
  EXPECT_EQ(outside, 0);
}

TEST(MetafileTest, PlaysScaledIntoARectangle) {
  TMetafile mf = RecordSmallPage();
  TImageDevice dev(420, 220, 192);
  PlayMetafile(mf, dev, Rect(10, 10, 410, 210));  // twice the size, moved by 10
  QImage img = dev.TakeImage();
  EXPECT_EQ(Pixel(img, 30, 30), kRed);
  EXPECT_EQ(Pixel(img, 49, 49), kRed);
  EXPECT_EQ(Pixel(img, 50, 49), kWhite);
  EXPECT_EQ(Pixel(img, 29, 30), kWhite);
}

TEST(MetafileTest, StretchDrawIntoAnotherRecordingScalesTheRecords) {
  TMetafile inner = RecordSmallPage();
  TMetafile outer;
  outer.SetWidth(400);
  outer.SetHeight(200);
  {
    TMetafileCanvas c(outer, 96);
    c.StretchDraw(Rect(0, 0, 400, 200), inner);
  }
  std::vector<std::string> lines = DumpMetafile(outer);
  auto has = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) != lines.end(); };
  EXPECT_TRUE(has("PATBLT 20,20,40,40 rop=F00021"));
  EXPECT_TRUE(has("RECTANGLE 60,20,120,60"));
  EXPECT_TRUE(has("SAVEDC"));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("height=-26 weight=400 charset=1 face=Arial") != std::string::npos;
  }));
}

TEST(MetafileTest, TruncatedOrLyingMetafilesAreRefused) {
  const std::vector<std::uint8_t> good = RecordSmallPage().Bytes();
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    bool refusedOnLoad;  // else when read or played
  };
  std::vector<Case> cases = {
      {"cut short", [](auto& b) { b.resize(b.size() - 20); }, true},
      {"record longer than what remains",
       [](auto& b) { Put32(b, FindRecord(b, emf::EMR_RECTANGLE) + 4, 4000); }, true},
      {"record size not a multiple of 4",
       [](auto& b) { Put32(b, FindRecord(b, emf::EMR_RECTANGLE) + 4, 22); }, true},
      {"record size below 8", [](auto& b) { Put32(b, FindRecord(b, emf::EMR_RECTANGLE) + 4, 4); }, true},
      {"header claims more bytes", [](auto& b) { Put32(b, 48, U32(b, 48) + 64); }, true},
      {"text count beyond its record",
       [](auto& b) { Put32(b, FindRecord(b, emf::EMR_EXTTEXTOUTW) + 44, 100000); }, false},
      {"spacing array beyond its record",
       [](auto& b) { Put32(b, FindRecord(b, emf::EMR_EXTTEXTOUTW) + 72, 0xFFFFFFF0u); }, false},
      {"object index beyond the handle table",
       [](auto& b) { Put32(b, FindRecord(b, emf::EMR_CREATEBRUSHINDIRECT) + 8, 999); }, false},
      {"point count beyond its record",
       [](auto& b) { Put32(b, FindRecord(b, emf::EMR_POLYGON16) + 24, 1000); }, false},
      {"font record cut short",
       [](auto& b) {
         // The font record shrinks to 20 bytes; a comment record fills the rest.
         std::size_t at = FindRecord(b, emf::EMR_EXTCREATEFONTINDIRECTW);
         std::uint32_t size = U32(b, at + 4);
         Put32(b, at + 4, 20);
         Put32(b, at + 20, emf::EMR_GDICOMMENT);
         Put32(b, at + 24, size - 20);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> b = good;
    c.spoil(b);
    TMetafile mf;
    if (c.refusedOnLoad) {
      EXPECT_THROW(mf.SetBytes(b), EInvalidGraphic);
      TMemoryStream s;
      s.WriteBuffer(b.data(), static_cast<std::int64_t>(b.size()));
      s.SetPosition(0);
      EXPECT_THROW(mf.LoadFromStream(s), EInvalidGraphic);
    } else {
      ASSERT_NO_THROW(mf.SetBytes(b));
      EXPECT_THROW(DumpMetafile(mf), EInvalidGraphic);
      TImageDevice dev(200, 100, 96);
      EXPECT_THROW(PlayMetafile(mf, dev, Rect(0, 0, 200, 100)), EInvalidGraphic);
    }
  }
}

TEST(MetafileTest, UnknownRecordsAreSkipped) {
  std::vector<std::uint8_t> b = RecordSmallPage().Bytes();
  Put32(b, FindRecord(b, emf::EMR_RECTANGLE), 0x7F);
  TMetafile mf;
  mf.SetBytes(b);
  std::vector<std::string> lines = DumpMetafile(mf);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SKIPPED EMR_127 size=24"), lines.end());
  TImageDevice dev(200, 100, 96);
  PlayMetafile(mf, dev, Rect(0, 0, 200, 100));
  EXPECT_EQ(Pixel(dev.TakeImage(), 30, 20), kWhite);  // the rectangle is gone, the rest plays
}

// A page that is thrown away records nothing: however much is drawn on it, it holds no more
// than its header and one record, it measures text as a kept page does, and it ends as a
// valid metafile without drawing.
TEST(MetafileTest, ADiscardingRecordingKeepsNothingAndMeasuresAsAKeptOne) {
  const TDib dib = ImageToDib(QImage(64, 64, QImage::Format_RGB32), 24);
  TEmfRecorder kept({200, 100}, 96, 96), discarded({200, 100}, 96, 96, TRecording::Discard);
  std::size_t largest = 0;
  std::vector<TSize> extents;
  for (TEmfRecorder* r : {&kept, &discarded}) {
    TCanvas c(r);
    c.Font().SetName("Arial");
    c.Font().SetHeight(-13);
    for (int i = 0; i < 50; ++i) {
      c.StretchDIBits(Rect(0, 0, 64, 64), Rect(0, 0, 64, 64), dib);
      c.TextOut(10, 10, "Hello");
      if (r == &discarded) largest = std::max(largest, r->RecordedBytes());
    }
    extents.push_back(c.TextExtent("Hello"));
  }
  EXPECT_EQ(extents[0], extents[1]);
  EXPECT_GT(kept.RecordedBytes(), 50u * dib.Bits.size());
  EXPECT_LT(largest, 2 * dib.Bits.size());
  TMetafile page;
  page.SetBytes(discarded.Finish());
  EXPECT_EQ(DumpMetafile(page).size(), 1u) << "the header alone, and the end of file";
  EXPECT_EQ(page.Width(), 200);
}
