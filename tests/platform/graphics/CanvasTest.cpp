// The canvas and its devices: GDI's rules on images, text measured alike on every device
// and thread, the font mapping, bitmaps and pictures.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <algorithm>
#include <future>
#include <thread>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/FontCache.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Streams.h"

namespace {
// Drops the alpha byte, so colours compare as plain 0xRRGGBB.
QRgb Px(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// Leaves the font selected on the canvas; later measurements on the same canvas still use it.
TSize Measure(TCanvas& c, const char* face, int height, const std::string& text) {
  c.Font().SetName(face);
  c.Font().SetHeight(height);
  return c.TextExtent(text);
}
}  // namespace

TEST(CanvasTest, ShapesFollowThePlatformsRules) {
  TImageDevice dev(100, 100, 96);
  TCanvas c(&dev);
  // A rectangle without a pen fills one pixel less at the right and bottom.
  c.Pen().SetStyle(TPenStyle::psClear);
  c.Brush().SetColor(clBlack);
  c.Rectangle(10, 10, 20, 20);
  // A wide pen is drawn in device units.
  c.Pen().SetStyle(TPenStyle::psSolid);
  // A width of 5 is centred on the line: at y = 50 it covers rows 48 to 52, and row 45 stays
  // white.
  c.Pen().SetWidth(5);
  c.Pen().SetColor(clBlue);
  c.MoveTo(30, 50);
  c.LineTo(90, 50);
  QImage img = dev.TakeImage();
  // The rectangle from 10 to 20 fills pixels 10 to 18 when it has no pen; 19, where the outline
  // would be, stays white.
  EXPECT_EQ(Px(img, 18, 18), 0u);
  EXPECT_EQ(Px(img, 19, 15), 0xFFFFFFu);
  EXPECT_EQ(Px(img, 15, 19), 0xFFFFFFu);
  EXPECT_EQ(Px(img, 60, 48), 0x0000FFu);
  EXPECT_EQ(Px(img, 60, 52), 0x0000FFu);
  EXPECT_EQ(Px(img, 60, 45), 0xFFFFFFu);
}

TEST(CanvasTest, TextColourAndAlignmentChangesReachTheDevice) {
  TImageDevice dev(300, 60, 96);
  TCanvas c(&dev);
  // Without a background fill, only the glyphs leave colour on the image, so every pixel that is
  // not white belongs to a text.
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Font().SetName("Arial");
  c.Font().SetHeight(-20);
  c.Font().SetColor(clRed);
  c.TextOut(5, 5, "MMM");
  c.Font().SetColor(clBlue);
  // Colour and alignment change after the first text was drawn; a device that kept its old state
  // would draw the second text red or start it at 295.
  c.SetTextAlign(TA_RIGHT | TA_TOP);
  c.TextOut(295, 5, "MMM");
  QImage img = dev.TakeImage();
  int width = c.TextWidth("MMM");
  int red = 0, blue = 0, stray = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 300; ++x) {
      QRgb p = img.pixel(x, y);
      if ((p & 0xFFFFFF) == 0xFFFFFF) continue;
      // Smoothed edges give pale tints, so the stronger channel decides, not an exact colour. One
      // extra pixel is allowed beside each text; a tint in the wrong place counts as stray.
      if (x < 5 + width + 1 && qRed(p) > qBlue(p)) ++red;
      else if (x >= 295 - width - 1 && qBlue(p) > qRed(p)) ++blue;
      else ++stray;
    }
  EXPECT_GT(red, 30);
  EXPECT_GT(blue, 30);
  EXPECT_EQ(stray, 0);
}

// The brush is left solid here, so TextOut paints the text's whole cell yellow before the glyphs
// show on it.
TEST(CanvasTest, OpaqueTextFillsItsCell) {
  TImageDevice dev(200, 40, 96);
  TCanvas c(&dev);
  c.Brush().SetColor(clYellow);
  c.Font().SetName("Arial");
  c.Font().SetHeight(-13);
  TSize ext = c.TextExtent("Hello");
  c.TextOut(10, 10, "Hello");
  QImage img = dev.TakeImage();
  EXPECT_EQ(Px(img, 10, 10), 0xFFFF00u);
  // The last row of the cell is at 10 + cy - 1. The checks outside it leave a small gap, so they
  // do not depend on the exact edge.
  EXPECT_EQ(Px(img, 10, 10 + ext.cy - 1), 0xFFFF00u);
  EXPECT_EQ(Px(img, 10, 10 + ext.cy + 1), 0xFFFFFFu);
  EXPECT_EQ(Px(img, 10 + ext.cx + 2, 12), 0xFFFFFFu);
}

TEST(CanvasTest, TextMeasuresTheSameOnEveryDeviceAndThread) {
  TCanvas screen;  // no device: the screen's resolution
  TImageDevice image(10, 10, 96);
  TCanvas onImage(&image);
  TMetafile mf;
  TMetafileCanvas recording(mf, 96);
  // Mixes ASCII with characters of several UTF-8 bytes, so measuring byte by byte would give a
  // different width.
  const char* text = "Total 1,234.56 \xE9\x87\x91\xE9\xA1\x8D";
  TSize a = Measure(screen, "Arial", -13, text);
  TSize b = Measure(onImage, "Arial", -13, text);
  TSize r = Measure(recording, "Arial", -13, text);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, r);
  EXPECT_GT(a.cx, 60);
  EXPECT_GE(a.cy, 13);
  // A worker thread measures, records and draws without the user-interface thread.
  auto worker = std::async(std::launch::async, [&] {
    TCanvas c;
    TSize w = Measure(c, "Arial", -13, text);
    TImageDevice dev(200, 40, 96);
    TCanvas d(&dev);
    d.Font().SetName("Arial");
    d.TextOut(0, 0, "worker");
    TMetafile page;
    page.SetWidth(100);
    page.SetHeight(100);
    {
      // The inner scope ends the recording: the canvas has to be destroyed before the page is
      // dumped.
      TMetafileCanvas pc(page, 96);
      pc.TextOut(0, 0, "worker");
    }
    return std::make_pair(w, DumpMetafile(page).size());
  });
  // Waits for the worker, and rethrows here an exception thrown in it.
  auto [w, records] = worker.get();
  EXPECT_EQ(w, a);
  EXPECT_GT(records, 2u);
  // The cached advances add up to what Qt lays out, which the devices anchor by.
  for (int height : {-11, -13, -83}) {
    TLogFont lf;
    lf.FaceName = u"Arial";
    lf.Height = height;
    const TFontEntry& fe = FontEntryFor(lf);
    for (const char16_t* t : {u"Customer name 147", u"1,234,567.00", u"fi ffl AV To", u"\u91d1\u984d 12"}) {
      QString q = QString::fromUtf16(t);
      // Compares the sum of single advances with Qt's width for the whole string; pairs such as
      // "AV" and "fi" would show kerning or ligatures that the sum leaves out.
      EXPECT_NEAR(fe.TextAdvance(std::u16string_view(t)), fe.Metrics().horizontalAdvance(q), 1.0)
          << q.toStdString() << " at " << height;
    }
  }
  // Twice the resolution, twice the size (give or take the hinting).
  TImageDevice hi(10, 10, 192);
  TCanvas onHi(&hi);
  onHi.Font().SetName("Arial");
  onHi.Font().SetSize(10);
  // The screen canvas still has Arial from the first measurement. Sizes are in points: 10 points
  // are about 13 pixels at 96 dpi and about 27 at 192.
  screen.Font().SetSize(10);
  EXPECT_NEAR(onHi.TextWidth("Report"), 2 * screen.TextWidth("Report"), 3);
}

// A device keeps the metrics of its selected font between texts; measuring many other
// fonts in between (a rich text of hundreds of formats) refills the thread's font cache,
// and the device must not draw with an entry the cache has let go.
TEST(CanvasTest, TextAfterTheFontCacheWasRefilled) {
  TMetafile mf;
  mf.SetWidth(200);
  mf.SetHeight(50);
  TImageDevice image(200, 50, 96);
  {
    TMetafileCanvas recording(mf, 96);
    TCanvas painting(&image);
    // The cast gives both list elements the same pointer type, which the braced list needs.
    for (TCanvas* c : {static_cast<TCanvas*>(&recording), &painting}) {
      c->Font().SetName("Arial");
      c->Font().SetHeight(-20);
      // Drawing once makes each device select the font and take its metrics before the cache is
      // refilled.
      c->TextOut(0, 0, "before");
    }
    // Each height is a different font, so the loop asks the cache for 600 entries on this same
    // thread.
    for (int h = 1; h <= 600; ++h) {
      TLogFont other;
      other.FaceName = u"Arial";
      other.Height = -h;
      FontEntryFor(other).Metric();
    }
    EXPECT_EQ(recording.TextWidth("after"), painting.TextWidth("after"));
    // The font has not changed since "before", so the devices may rely on what they kept; that
    // must still be usable now.
    for (TCanvas* c : {static_cast<TCanvas*>(&recording), &painting}) c->TextOut(0, 20, "after");
  }
  // Read only after the scope above has closed the recording.
  std::vector<std::string> dump = DumpMetafile(mf);
  EXPECT_TRUE(std::any_of(dump.begin(), dump.end(), [](const std::string& l) { return l.find("\"after\"") != std::string::npos; }));
}

TEST(CanvasTest, ReportFontsMapToInstalledFaces) {
  struct Row {
    const char* name;
    const char* family;
  };
  const Row rows[] = {
      {"Arial", "Liberation Sans"},          {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},    {"MS Sans Serif", "Liberation Sans"},
      {"\xE6\xA8\x99\xE6\xA5\xB7\xE9\xAB\x94", "AR PL UKai TW"},
      {"\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94", "AR PL UMing TW"},
      {"PMingLiU", "AR PL UMing TW"},        {"DFKai-SB", "AR PL UKai TW"},
      {"\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94", "AR PL UMing TW MBE"},
      {"\xE9\xBB\x91\xE9\xAB\x94", "Noto Sans CJK TC"},
  };
  for (const Row& r : rows) {
    TFont f;
    f.SetName(r.name);
    // QFontInfo tells which face is really used; the QFont itself would only repeat the family
    // that was asked for. The test therefore needs these fonts to be installed.
    QFontInfo info(LogFontToQFont(LogFontOf(f)));
    EXPECT_EQ(info.family().toStdString(), r.family) << r.name;
  }
}

TEST(CanvasTest, BitmapsRoundTripAsBmp) {
  for (TPixelFormat pf : {TPixelFormat::pf1bit, TPixelFormat::pf8bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    // A width of 7 does not fill whole 4-byte rows in the 1, 8 and 24 bit formats, so the padding
    // of rows is tested too.
    TBitmap b(7, 5, pf);
    b.Image().setPixel(0, 0, qRgb(0, 0, 0));
    b.Image().setPixel(6, 4, qRgb(0, 0, 0));
    TMemoryStream s;
    b.SaveToStream(s);
    // Saving leaves the stream at its end; without going back, the load would find nothing to
    // read.
    s.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(s);
    EXPECT_EQ(back.PixelFormat(), pf);
    EXPECT_EQ(back.Width(), 7);
    EXPECT_EQ(back.Height(), 5);
    EXPECT_EQ(Px(back.Image(), 0, 0), 0u);
    // Opposite corners are marked, so rows read in the wrong order would move the black pixels.
    EXPECT_EQ(Px(back.Image(), 6, 4), 0u);
    EXPECT_EQ(Px(back.Image(), 3, 2), 0xFFFFFFu);
    EXPECT_EQ(back.Monochrome(), pf == TPixelFormat::pf1bit);
  }
}

TEST(CanvasTest, LyingBitmapsAreRefused) {
  TBitmap b(4, 4);
  TMemoryStream good;
  b.SaveToStream(good);
  // Each case changes one 32-bit field of the file (offset 0: none) and may cut its end.
  struct Case {
    const char* name;
    std::size_t at;
    std::uint32_t value;
    std::size_t cut;
  };
  const Case cases[] = {
      {"huge width", 18, 0x7FFFFFFF, 0},
      {"bits cut short", 0, 0, 8},
      {"unknown bit count", 28, 7 | (1u << 16), 0},
      {"more colours than the depth holds", 46, 1000, 0},
      {"info header of an unknown size", 14, 20, 0},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of the good file, so one damage never carries over into
    // the next.
    std::vector<std::uint8_t> bytes = good.Bytes();
    if (c.at) std::memcpy(bytes.data() + c.at, &c.value, 4);
    bytes.resize(bytes.size() - c.cut);
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    s.SetPosition(0);
    TBitmap back;
    // The load has to end in EInvalidGraphic itself; any other exception, such as a failed
    // allocation for the huge width, fails the test.
    EXPECT_THROW(back.LoadFromStream(s), EInvalidGraphic) << c.name;
  }
}

TEST(CanvasTest, BitmapDrawsAsADeviceIndependentBitmap) {
  TBitmap b(2, 2);
  b.Image().setPixel(0, 0, qRgb(255, 0, 0));
  b.Image().setPixel(1, 1, qRgb(0, 0, 255));
  TMetafile mf;
  mf.SetWidth(40);
  mf.SetHeight(40);
  {
    TMetafileCanvas c(mf, 96);
    // Each source pixel becomes a 10 by 10 block: red at the top left, blue at the bottom right.
    // An image drawn upside down would leave both points white.
    c.StretchDraw(Rect(0, 0, 20, 20), b);
  }
  TImageDevice dev(40, 40, 96);
  PlayMetafile(mf, dev, Rect(0, 0, 40, 40));
  QImage img = dev.TakeImage();
  EXPECT_EQ(Px(img, 4, 4), 0xFF0000u);
  EXPECT_EQ(Px(img, 15, 15), 0x0000FFu);
  EXPECT_EQ(Px(img, 25, 25), 0xFFFFFFu);
}

TEST(CanvasTest, PictureDataRoundTrips) {
  TPicture p;
  p.SetGraphic(std::make_unique<TBitmap>(3, 2, TPixelFormat::pf24bit));
  std::vector<std::uint8_t> data = p.Data();
  ASSERT_GT(data.size(), 8u);
  // The data starts with one byte for the length of the class name, then the name itself;
  // "TBitmap" takes bytes 1 to 7, which puts the graphic's own length at byte 8.
  EXPECT_EQ(std::string(data.begin() + 1, data.begin() + 8), "TBitmap");
  TPicture back;
  back.SetData(data);
  ASSERT_NE(back.Bitmap(), nullptr);
  EXPECT_EQ(back.Width(), 3);

  TMetafile mf;
  mf.SetWidth(10);
  mf.SetHeight(10);
  { TMetafileCanvas c(mf, 96); c.Rectangle(0, 0, 5, 5); }
  p.SetGraphic(&mf);
  // The picture still holds a bitmap from before; the class name in the data decides that a
  // metafile takes its place.
  back.SetData(p.Data());
  auto* m = dynamic_cast<const TMetafile*>(back.Graphic());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Bytes(), mf.Bytes());

  std::vector<std::uint8_t> lying = data;
  lying[8] = 0xFF;  // the bitmap's length beyond the data
  // Two rows of 12 bytes and the headers come to far less than 255, so the claimed length runs
  // past the end and must be refused before it is read.
  EXPECT_THROW(back.SetData(lying), EInvalidGraphic);
}
