/*
 * Prints, paints and streams image controls and compares the outcome with drawing records and with
 * pixels. In the printing tests ImageOn places an image on the report of a recorded page,
 * PrintOnce draws it, and Finish comes before the records and the pixels are read. The records
 * show the exact rectangles, clipping and bitmap sizes, while the pixels show that the played page
 * looks right. Bitmaps with a red left half and a blue right half tell which part of a picture is
 * visible. The design view is painted onto an image canvas instead, and the streaming tests write
 * a report as text and read it into another one.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "tests/engine/EngineTesting.h"
#include "tests/engine/PictureTesting.h"
#include "tests/engine/RecordedPage.h"

namespace {

using namespace engine_test;

// The position and the size are in native units, 254 to the inch, whatever the resolution of the
// page.
TVXImage* ImageOn(TLumbrel& report, const TGraphic& graphic, long double left, long double top, long double width,
                  long double height) {
  auto* image = PlaceOn<TVXImage>(report, left, top, width, height);
  image->Picture().SetGraphic(&graphic);
  return image;
}

// The records from the first one of that kind on.
std::vector<std::string> From(const std::vector<std::string>& records, const std::string& kind) {
  // Compares the start of each record. Without a match the result is empty, so a caller that takes
  // its front has to be sure that there is one.
  auto it = std::find_if(records.begin(), records.end(), [&](const std::string& r) { return r.rfind(kind, 0) == 0; });
  return {it, records.end()};
}

// The 96 by 96 bitmap on a 600-dpi page with the screen at 96: 600 device units each way
// whatever the printable's size, cut by the printable, centred by half the difference.
// The printable's corner is at 100 native, device 236.
TEST(Image, UnstretchedAtItsNaturalSizeClippedAndCentred) {
  struct Row {
    const char* name;
    long double size;  // native, square
    bool center;
    int screenDpi;
    std::vector<std::string> drawing;
    int row;        // a row through the picture
    int red, blue;  // visible pixels of each half on it
  };
  // In the first row 508 native units are two inches, 1200 device units, so the clip ends at 236 +
  // 1200 = 1436. The picture is one inch, 600 units, and ends at 836, with its red half from 236
  // to 536. In the second row the clip ends at 472, before the blue half begins, which leaves 236
  // red pixels and no blue one.
  const Row rows[] = {
      {"TopLeftInALargerPrintable", 508, false, 96,
       {"INTERSECTCLIPRECT 236,236,1436,1436", "STRETCHDIBITS dest=236,236,836,836 src=0,0,96,96 info=40 bits=27648 rop=CC0020", "SELECTCLIP mode=5 none"},
       500,
       300, 300},
      {"TopLeftInASmallerOneIsCut", 100, false, 96,
       {"INTERSECTCLIPRECT 236,236,472,472", "STRETCHDIBITS dest=236,236,836,836 src=0,0,96,96 info=40 bits=27648 rop=CC0020", "SELECTCLIP mode=5 none"},
       400,
       236, 0},
      // Two inches: 1200 device units, so the picture starts 300 units right and down.
      {"CentredInTwoInches", 508, true, 96,
       {"INTERSECTCLIPRECT 236,236,1436,1436", "STRETCHDIBITS dest=536,536,1136,1136 src=0,0,96,96 info=40 bits=27648 rop=CC0020", "SELECTCLIP mode=5 none"},
       800,
       300, 300},
      // 300 device units: moved by -150, cut by 150 on both sides.
      {"CentredInASmallerOneIsCutEqually", 127, true, 96,
       {"INTERSECTCLIPRECT 236,236,536,536", "STRETCHDIBITS dest=86,86,686,686 src=0,0,96,96 info=40 bits=27648 rop=CC0020", "SELECTCLIP mode=5 none"},
       400,
       150, 150},
      // The screen's resolution is read when printing: at 192 a picture pixel is half as long.
      {"ScreenAt192WhenPrinting", 508, false, 192,
       {"INTERSECTCLIPRECT 236,236,1436,1436", "STRETCHDIBITS dest=236,236,536,536 src=0,0,96,96 info=40 bits=27648 rop=CC0020", "SELECTCLIP mode=5 none"},
       400,
       150, 150},
  };
  const TBitmap bitmap = RedBlueBitmap(96, 96);
  for (const Row& r : rows) {
    TRecordedPage page(600, 700, 700);
    TVXImage* image = ImageOn(page.Report(), bitmap, 100, 100, r.size, r.size);
    image->SetCenter(r.center);
    {
      // The other resolution holds for the print alone; the end of the block puts the previous one
      // back before the page is finished.
      TScreenDpi screen(r.screenDpi);
      PrintOnce(*image, 0, 0);
    }
    page.Finish();
    EXPECT_EQ(page.Drawing(), r.drawing) << r.name;

    const int row = r.row;
    int red = 0, blue = 0;
    for (int x = 0; x < page.Image().width(); ++x) {
      // Each test adds 0 or 1, so the sums count the visible pixels of each half along the row.
      red += IsRed(page.Pixel(x, row));
      blue += IsBlue(page.Pixel(x, row));
    }
    EXPECT_NEAR(red, r.red, 1) << r.name;
    EXPECT_NEAR(blue, r.blue, 1) << r.name;
    // Column 235 is the last one before the clip. The picture centred in a smaller printable
    // starts at 86, so without the clip it would show here.
    EXPECT_FALSE(IsRed(page.Pixel(235, row)) || IsBlue(page.Pixel(235, row))) << r.name << ": nothing left of the clip";
  }
}

TEST(Image, StretchedBitmapsGoThroughTheirDibWithColorOnColorUnlessMonochrome) {
  struct Row {
    const char* name;
    TBitmap bitmap;
    bool colorOnColor;
    const char* dib;  // the info block's size and the bits' (the bitmap's own format)
  };
  // The colour bitmap has three bytes a pixel: 8 * 3 = 24 bytes a row, 96 for four rows. The
  // monochrome one needs one byte a row, padded to 4, so 16 in all, and its info block grows from
  // 40 to 48 by a palette of two colours.
  const Row rows[] = {
      {"Colour", RedBlueBitmap(8, 4), true, "info=40 bits=96"},
      {"Monochrome", MonochromeBitmap(8, 4), false, "info=48 bits=16"},
  };
  for (const Row& r : rows) {
    TRecordedPage page(96);
    TVXImage* image = ImageOn(page.Report(), r.bitmap, 0, 0, 254, 127);
    image->SetStretch(true);
    PrintOnce(*image, 0, 0);
    page.Finish();
    const std::vector<std::string> records = page.Records();
    auto draw = std::find_if(records.begin(), records.end(),
                             [](const std::string& s) { return s.rfind("STRETCHDIBITS", 0) == 0; });
    ASSERT_NE(draw, records.end()) << r.name;
    // The record is cut before its info part, so both formats share one expected rectangle: 254 by
    // 127 native units are 96 by 48 pixels at 96 dpi.
    EXPECT_EQ(draw->substr(0, draw->find(" info=")), "STRETCHDIBITS dest=0,0,96,48 src=0,0,8,4") << r.name;
    EXPECT_NE(draw->find(r.dib), std::string::npos) << *draw;
    // The search ends at the drawing record, because a stretch mode set after it would have no
    // effect on it. When nothing is found, find returns draw itself.
    const bool mode3 = std::find(records.begin(), draw, "SETSTRETCHBLTMODE 3") != draw;
    EXPECT_EQ(mode3, r.colorOnColor) << r.name;
    EXPECT_EQ(std::find(records.begin(), records.end(), "INTERSECTCLIPRECT 0,0,96,48"), records.end())
        << r.name << ": a stretched picture is not clipped";
    // The red test is waived for the monochrome bitmap, which has no colours; its left half is
    // still expected to be dark.
    EXPECT_TRUE(IsRed(page.Pixel(10, 20)) || r.bitmap.Monochrome()) << r.name;
    EXPECT_EQ(page.Dark(10, 20), true) << r.name;
    EXPECT_EQ(page.Dark(80, 20), !r.bitmap.Monochrome()) << r.name << ": blue is dark, white is not";
  }
}

// A photograph stretched into a printable far smaller than its pixels is recorded with the
// printable's pixels on the page's device, no more: at 96 dpi its 96 by 48, at 600 dpi its
// 600 by 300.
TEST(Image, APhotographStretchedSmallIsRecordedAtTheSizeItIsDrawn) {
  // Larger than both drawn sizes, so the picture has to be reduced for either resolution before it
  // is recorded.
  const TBitmap photo = RedBlueBitmap(1920, 960);
  for (int dpi : {96, 600}) {
    TRecordedPage page(dpi);
    TVXImage* image = ImageOn(page.Report(), photo, 0, 0, 254, 127);
    image->SetStretch(true);
    PrintOnce(*image, 0, 0);
    page.Finish();
    // The printable is one inch by half an inch, so the resolution itself gives its size in
    // pixels.
    const int w = dpi, h = dpi / 2;
    // Bitmap rows are padded to a multiple of four bytes, which the last term works out. At 96 dpi
    // a row takes 288 bytes and 48 rows 13824; at 600 dpi it is 1800 bytes and 300 rows, 540000.
    const std::string expected = "STRETCHDIBITS dest=0,0," + std::to_string(w) + "," + std::to_string(h) +
                                 " src=0,0," + std::to_string(w) + "," + std::to_string(h) +
                                 " info=40 bits=" + std::to_string(((w * 3 + 3) / 4 * 4) * h);
    // Only the start of the record is compared, so what follows the byte count does not matter
    // here.
    EXPECT_EQ(From(page.Drawing(), "STRETCHDIBITS").front().substr(0, expected.size()), expected) << dpi;
    EXPECT_TRUE(IsRed(page.Pixel(w / 4, h / 2)) && IsBlue(page.Pixel(3 * w / 4, h / 2))) << dpi;
  }
}

TEST(Image, AStretchedMetafileIsPlayedIntoTheRectangle) {
  TRecordedPage page(96, 700, 700);
  const TMetafile metafile = GreenMetafile(20, 10);
  // At 96 dpi the corner at 254 native units is pixel 96, and the size of 254 by 127 puts the
  // opposite corner at 192, 144. The metafile's own size of 20 by 10 plays no part in the result.
  TVXImage* image = ImageOn(page.Report(), metafile, 254, 254, 254, 127);
  image->SetStretch(true);
  PrintOnce(*image, 0, 0);
  page.Finish();
  EXPECT_TRUE(From(page.Drawing(), "STRETCHDIBITS").empty()) << "no bitmap of it";
  EXPECT_EQ(From(page.Drawing(), "PATBLT"), std::vector<std::string>{"PATBLT 96,96,192,144 rop=F00021"});
  EXPECT_TRUE(IsGreen(page.Pixel(96, 96)) && IsGreen(page.Pixel(191, 143)));
  // The right edge is not part of the rectangle: column 191 is green and column 192 is not.
  EXPECT_FALSE(IsGreen(page.Pixel(192, 120)) || IsGreen(page.Pixel(95, 120)));
}

// Turning DrawOutput off leaves the picture in the records and drops the four sides of the frame.
TEST(Image, DrawsInExportRunsTooAndItsFrameOnlyOnFinalPasses) {
  for (bool drawOutput : {true, false}) {
    TRecordedPage page(96);
    page.Report().Run().DrawOutput = drawOutput;
    const TBitmap bitmap = RedBlueBitmap(8, 8);
    TVXImage* image = ImageOn(page.Report(), bitmap, 0, 0, 254, 254);
    image->SetStretch(true);
    for (int side = 0; side < 4; ++side) image->Frame().SetSide(side, true);
    PrintOnce(*image, 0, 0);
    page.Finish();
    const std::vector<std::string> drawing = page.Drawing();
    ASSERT_FALSE(drawing.empty()) << drawOutput;
    // The picture has to be the first record: a frame drawn before it would be covered by it.
    EXPECT_EQ(drawing[0].rfind("STRETCHDIBITS", 0), 0u) << drawOutput;
    // Each side of the frame is one PATBLT, hence four or none.
    EXPECT_EQ(From(drawing, "PATBLT").size(), drawOutput ? 4u : 0u) << "the frame after the picture";
  }
}

// An image counts as opaque when a bitmap covers the whole control. 120 by 110 covers 105 by 105,
// while a width of 100 leaves five columns free. With AutoSize the control takes the picture's
// size and is covered by definition, but an empty picture changes nothing, and a metafile may
// leave gaps whatever its size.
TEST(Image, PictureChangedSizesAndMakesOpaque) {
  struct Row {
    const char* name;
    bool autoSize;
    int width, height;  // the bitmap's; 0 by 0 is an empty picture
    bool metafile;
    int controlWidth, controlHeight;
    bool opaque;
  };
  const Row rows[] = {
      {"BitmapCoveringTheControl", false, 120, 110, false, 105, 105, true},
      {"BitmapNarrowerThanTheControl", false, 100, 110, false, 105, 105, false},
      {"AutoSizeTakesThePictureSize", true, 40, 30, false, 40, 30, true},
      {"AutoSizeWithAnEmptyPictureKeepsTheSize", true, 0, 0, false, 105, 105, false},
      {"MetafileIsNeverOpaque", true, 200, 200, true, 200, 200, false},
  };
  for (const Row& r : rows) {
    TLumbrel report(nullptr);
    auto* image = new TVXImage(&report);
    image->SetParent(&report);
    // This is the size of a new control, which the rows without AutoSize have to keep.
    EXPECT_EQ(image->Width(), 105) << r.name;
    image->SetAutoSize(r.autoSize);
    if (r.metafile) {
      const TMetafile m = GreenMetafile(r.width, r.height);
      image->Picture().SetGraphic(&m);
    } else if (r.width) {
      const TBitmap b = RedBlueBitmap(r.width, r.height);
      image->Picture().SetGraphic(&b);
    } else {
      // This call hands the graphic over with its ownership, while the calls above pass the
      // address of a local one.
      image->Picture().SetGraphic(std::make_unique<TBitmap>());
    }
    EXPECT_EQ(image->Width(), r.controlWidth) << r.name;
    EXPECT_EQ(image->Height(), r.controlHeight) << r.name;
    EXPECT_EQ(image->Transparent(), !r.opaque) << r.name;
    // The native width follows from the pixels without rounding: 40 pixels are 40 * 254 / 96,
    // about 105.83.
    if (r.autoSize && r.width) EXPECT_NEAR(image->Size().Native(3), r.width * 254.0L / 96, 1e-9L) << r.name;
  }
}

// Centred, the picture starts at (40 - 16) / 2 = 12 across and (20 - 8) / 2 = 6 down: red runs
// from 12 to 19, blue from 20 to 27, and 11 stays white. At the top left it ends at column 15. A
// zoom of 200 doubles it to 32 by 16, so blue begins at 16 and 33 is white.
TEST(Image, DesignViewStretchedCentredOrAtZoomedPixelSize) {
  struct Row {
    const char* name;
    bool stretch, center;
    int zoom;
    // On row y: a point of the red half, one of the blue half, and one the picture leaves
    // white.
    int y, redX, blueX, whiteX;
  };
  // A 16 by 8 picture in a 40 by 20 control.
  const Row rows[] = {
      {"Stretched", true, false, 100, 4, 5, 35, -1},
      {"Centred", false, true, 100, 10, 13, 26, 11},
      {"TopLeft", false, false, 100, 4, 2, 12, 17},
      {"TopLeftAtZoom200", false, false, 200, 4, 10, 20, 33},
  };
  const TBitmap bitmap = RedBlueBitmap(16, 8);
  for (const Row& r : rows) {
    TLumbrel report(nullptr);
    auto* image = new TVXImage(&report);
    image->SetParent(&report);
    // The zoom is set before the bounds, so the control is 40 by 20 pixels in every row and the
    // zoom shows in the picture alone.
    report.SetZoom(r.zoom);
    image->SetBounds(0, 0, 40, 20);
    image->SetStretch(r.stretch);
    image->SetCenter(r.center);
    image->Picture().SetGraphic(&bitmap);
    TImageCanvas canvas(40, 20);
    image->Paint(canvas.Canvas());
    const auto px = [&](int x) { return canvas.Image().pixel(x, r.y); };
    EXPECT_TRUE(IsRed(px(r.redX))) << r.name;
    EXPECT_TRUE(IsBlue(px(r.blueX))) << r.name;
    // A whiteX of -1 means that the picture fills the row and there is no white point to test. The
    // mask drops the alpha byte.
    if (r.whiteX >= 0) EXPECT_EQ(px(r.whiteX) & 0xFFFFFF, 0xFFFFFFu) << r.name;
  }

  // While designed, a dashed outline.
  TVXImage designed(nullptr);
  designed.SetBounds(0, 0, 40, 20);
  // No picture is set here, so dark pixels along the top row can come from the outline alone.
  designed.SetStateFlag(TComponentStateFlag::Designing, true);
  TImageCanvas canvas(40, 20);
  designed.Paint(canvas.Canvas());
  int dark = 0;
  for (int x = 0; x < 40; ++x) dark += canvas.Dark(x, 0);
  EXPECT_GT(dark, 10);
  EXPECT_LT(dark, 40) << "dashed";
}

// A report text holding an icon or a placeable Windows metafile loads, writes it back as it
// came and prints it.
TEST(Image, IconsAndWindowsMetafilesLoadStreamBackAndPrint) {
  // Reading the text creates the image from its class name, which has to be registered by then.
  RegisterClass(TVXImage::StaticClass());
  for (const std::string& bytes : {GreenIconBytes(), GreenWindowsMetafileBytes()}) {
    TPicture picture;
    picture.LoadFromBlob(bytes);
    TLumbrel report(nullptr);
    report.SetName("Lumbrel1");
    auto* image = new TVXImage(&report);
    image->SetName("VXImage1");
    image->SetParent(&report);
    image->SetPicture(picture);
    const std::string text = WriteComponentText(report);

    TRecordedPage page(96);
    // The text is read straight into the report of the recorded page, so the image that came out
    // of the text is the one printed below.
    ReadInto(page.Report(), text);
    auto* back = dynamic_cast<TVXImage*>(page.Report().FindComponent("VXImage1"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Picture().Data(), picture.Data()) << "written back as it came";
    back->SetStretch(true);
    // The units are changed first, so that 254 is taken as native units: one inch, 96 pixels on
    // this page. The two points tested lie near opposite corners of that square.
    back->Size().ChangeUnits(TVXUnit::Native);
    back->Size().SetWidth(254);
    back->Size().SetHeight(254);
    PrintOnce(*back, 0, 0);
    page.Finish();
    EXPECT_TRUE(IsGreen(page.Pixel(10, 10)) && IsGreen(page.Pixel(85, 85))) << text.substr(0, 200);
  }
}

TEST(Image, StreamsItsPictureAndSettings) {
  RegisterClass(TVXImage::StaticClass());
  TLumbrel report(nullptr);
  report.SetName("Lumbrel1");
  auto* image = new TVXImage(&report);
  image->SetName("VXImage1");
  image->SetParent(&report);
  const TBitmap bitmap = RedBlueBitmap(6, 4);
  image->Picture().SetGraphic(&bitmap);
  image->SetStretch(true);
  const std::string text = WriteComponentText(report);
  EXPECT_NE(text.find("Picture.Data"), std::string::npos) << text;
  // A setting at its default is left out of the text, while Stretch, which was changed, has to
  // come back true.
  EXPECT_EQ(text.find("Center"), std::string::npos) << "false is the default";

  TLumbrel loaded(nullptr);
  ReadInto(loaded, text);
  auto* back = dynamic_cast<TVXImage*>(loaded.FindComponent("VXImage1"));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->Stretch());
  // Checked before the bitmap is used below, where a null pointer would end the whole test
  // program.
  ASSERT_NE(back->Picture().Bitmap(), nullptr);
  EXPECT_EQ(back->Picture().Width(), 6);
  // Column 5 is the last of six and lies in the blue half, so the pixels have come through in
  // their places and not just the size.
  EXPECT_TRUE(IsBlue(back->Picture().Bitmap()->Image().pixel(5, 0)));
}

}  // namespace
