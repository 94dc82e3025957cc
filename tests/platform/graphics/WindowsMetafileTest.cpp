// Placeable Windows metafiles as drawing programs write them: read into a picture, streamed
// back as they came, drawn through the enhanced form they play into; damaged records are
// skipped and a damaged frame is refused.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Streams.h"
#include "tests/TestSupport.h"

namespace {

// Records of the 16-bit format: the size in words, the function, then 16-bit parameters
// (points y before x, rectangles bottom, right, top, left, as the format has them).
class TWmf {
 public:
  TWmf& Record(std::uint16_t function, std::initializer_list<int> words, const std::string& tail = "") {
    std::string params;
    for (int w : words) Put16(params, static_cast<std::uint16_t>(w));
    params += tail;
    if (params.size() % 2) params += '\0';
    Put32(records_, static_cast<std::uint32_t>(3 + params.size() / 2));
    Put16(records_, function);
    records_ += params;
    return *this;
  }
  // A record as it stands, for damaged ones: size in words as given.
  TWmf& Raw(std::uint32_t words, std::uint16_t function, const std::string& params) {
    Put32(records_, words);
    Put16(records_, function);
    records_ += params;
    return *this;
  }
  // The placeable header (box in logical units, units an inch), the metafile header, the
  // records and the end-of-file record.
  std::string Bytes(int right, int bottom, int inch, int objects = 8) const {
    std::string out;
    Put32(out, 0x9AC6CDD7);
    Put16(out, 0);
    for (int v : {0, 0, right, bottom}) Put16(out, static_cast<std::uint16_t>(v));
    Put16(out, static_cast<std::uint16_t>(inch));
    Put32(out, 0);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<std::uint16_t>(std::uint8_t(out[i]) | (std::uint8_t(out[i + 1]) << 8));
    Put16(out, sum);
    const std::string body = records_ + std::string("\x03\x00\x00\x00\x00\x00", 6);
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    Put32(out, static_cast<std::uint32_t>((18 + body.size()) / 2));
    Put16(out, static_cast<std::uint16_t>(objects));
    Put32(out, 0);
    Put16(out, 0);
    return out + body;
  }
  static void Put16(std::string& s, std::uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
  }
  static void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
  }

 private:
  std::string records_;
};

constexpr std::uint16_t kSetMapMode = 0x0103, kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C,
                        kSetViewportOrg = 0x020D, kCreatePen = 0x02FA, kCreateBrush = 0x02FC,
                        kCreateFont = 0x02FB, kSelectObject = 0x012D, kDeleteObject = 0x01F0,
                        kRectangle = 0x041B, kEllipse = 0x0418, kMoveTo = 0x0214, kLineTo = 0x0213,
                        kPolyline = 0x0325, kPolygon = 0x0324, kPolyPolygon = 0x0538, kTextOut = 0x0521,
                        kExtTextOut = 0x0A32, kSetTextColor = 0x0209, kSetBkMode = 0x0102,
                        kStretchDib = 0x0F43;

// A font record: height, width, escapement, orientation, weight, then italic, underline,
// strike-out, character set, precisions, quality, pitch (a byte each) and the face.
std::string FontTail(const std::string& face) { return std::string(8, '\0') + face + '\0'; }

// A bottom-up 24-bit DIB of two pixels, red then blue.
std::string RedBlueDib() {
  std::string dib;
  TWmf::Put32(dib, 40);
  TWmf::Put32(dib, 2);
  TWmf::Put32(dib, 1);
  TWmf::Put16(dib, 1);
  TWmf::Put16(dib, 24);
  for (int i = 0; i < 6; ++i) TWmf::Put32(dib, 0);
  return dib + std::string("\x00\x00\xFF\xFF\x00\x00\x00\x00", 8);
}

// A drawing of one of each record the reports' pictures commonly hold: one inch by half an
// inch at 1440 units an inch, whose window of 2000 by 1000 logical units maps 0.72 of a unit
// onto each of the frame's.
std::string Drawing() {
  return TWmf()
      .Record(kSetMapMode, {8})
      .Record(kSetWindowOrg, {0, 0})
      .Record(kSetWindowExt, {1000, 2000})
      .Record(kCreatePen, {0, 20, 0, 0x00FF, 0x0000})     // object 0: red, 20 units wide
      .Record(kCreateBrush, {0, 0x0000, 0x00FF, 0})       // object 1: blue
      .Record(kSelectObject, {0})
      .Record(kSelectObject, {1})
      .Record(kRectangle, {900, 900, 100, 100})
      .Record(kEllipse, {900, 1900, 100, 1000})
      .Record(kMoveTo, {950, 0})
      .Record(kLineTo, {950, 2000})
      .Record(kPolyline, {3, 0, 0, 100, 100, 200, 0})
      .Record(kPolygon, {3, 1000, 0, 900, 100, 1000, 200})
      .Record(kDeleteObject, {0})
      .Record(kCreatePen, {0, 0, 0, 0x0000, 0x0000})      // object 0 again, the lowest free
      .Record(kCreateFont, {static_cast<std::uint16_t>(-200), 0, 0, 0, 700}, FontTail("Arial"))
      .Record(kSelectObject, {2})
      .Record(kSetTextColor, {0xFF00, 0x0000})
      .Record(kSetBkMode, {1})
      .Record(kTextOut, {2}, "Hi" + std::string("\x32\x01\x64\x00", 4))  // at (100, 306)
      .Record(kExtTextOut, {500, 1000, 2, 0}, std::string("ok\x64\x00\x64\x00", 6))
      .Record(kStretchDib, {0x0020, 0x00CC, 0, 1, 2, 0, 0, 100, 200, 0, 1800}, RedBlueDib())
      .Bytes(1440, 720, 1440);
}

// The drawing records of the enhanced form and the pens and fonts it makes (without their
// handles), texts without their spacing.
std::vector<std::string> DrawnRecords(const TMetafile& mf) {
  std::vector<std::string> out;
  for (std::string r : DumpMetafile(mf)) {
    if (r.rfind("CREATEPEN ", 0) == 0 || r.rfind("CREATEFONT ", 0) == 0) {
      const std::size_t handle = r.find(' ') + 1;
      r.erase(handle, r.find(' ', handle) - handle + 1);
    }
    for (const char* kind : {"RECTANGLE", "ELLIPSE", "MOVETO", "LINETO", "POLY", "TEXT", "STRETCHDIBITS",
                             "CREATEPEN", "CREATEFONT"})
      if (r.rfind(kind, 0) == 0) out.push_back(r.substr(0, r.find(" dx=")));
  }
  return out;
}

TMetafile Loaded(const std::string& bytes) {
  TStringStream s(bytes);
  TMetafile mf;
  mf.LoadFromStream(s);
  return mf;
}

TEST(WindowsMetafile, PlaysItsRecordsIntoTheEnhancedForm) {
  const TMetafile mf = Loaded(Drawing());
  EXPECT_FALSE(mf.Enhanced());
  EXPECT_EQ(mf.Width(), 96) << "an inch of the screen";
  EXPECT_EQ(mf.Height(), 48);
  // At 1440 dpi the frame's units are the recording's pixels: logical units times 0.72.
  EXPECT_EQ(DrawnRecords(mf), (std::vector<std::string>{
                                  "CREATEFONT height=-195 weight=400 charset=1 face=",  // the default, 13 screen pixels
                                  "CREATEPEN style=0 width=14 color=#FF0000",
                                  "RECTANGLE 72,72,648,648",
                                  "ELLIPSE 720,72,1368,648",
                                  "MOVETO 0,684",
                                  "LINETO 1440,684",
                                  "POLYLINE 0,0 72,72 144,0",
                                  "POLYGON 720,0 648,72 720,144",
                                  "CREATEFONT height=-144 weight=700 charset=0 face=Arial",
                                  "TEXT 72,220 options=0 \"Hi\"",
                                  "TEXT 720,360 options=0 \"ok\"",
                                  "STRETCHDIBITS dest=1296,0,1440,72 src=0,0,2,1 info=40 bits=8 rop=CC0020",
                              }));
  // Played as a picture: the red outline, the blue fill, the green text, the bitmap's halves.
  TImageDevice device(192, 96, 96);
  PlayMetafile(mf, device, Rect(0, 0, 192, 96));
  const QImage image = device.TakeImage();
  auto rgb = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(rgb(40, 40), 0x0000FFu) << "inside the rectangle";
  EXPECT_EQ(rgb(10, 40), 0xFF0000u) << "its outline";
  EXPECT_EQ(rgb(135, 40), 0x0000FFu) << "inside the ellipse";
  EXPECT_EQ(rgb(175, 4), 0xFF0000u) << "the bitmap's left pixel";
  EXPECT_EQ(rgb(188, 4), 0x0000FFu) << "its right pixel";
}

// The picture holds the metafile as it came: it streams back unchanged, in a window
// definition's "Data" and from a blob field, and draws.
TEST(WindowsMetafile, LoadsStreamsBackAndDraws) {
  const std::string bytes = Drawing();
  TPicture fromBlob;
  fromBlob.LoadFromBlob(bytes);
  const auto* mf = dynamic_cast<const TMetafile*>(fromBlob.Graphic());
  ASSERT_NE(mf, nullptr);
  TMemoryStream saved;
  mf->SaveToStream(saved);
  EXPECT_EQ(std::string(saved.Bytes().begin(), saved.Bytes().end()), bytes);

  const std::vector<std::uint8_t> data = fromBlob.Data();
  const std::string name = "\x09TMetafile";
  EXPECT_EQ(std::string(data.begin(), data.end()), name + bytes);
  TPicture fromData;
  fromData.SetData(data);
  EXPECT_EQ(fromData.Data(), data);
  EXPECT_EQ(fromData.Width(), 96);

  // Trailing bytes after the end-of-file record are not the metafile's.
  TPicture withTail;
  withTail.LoadFromBlob(bytes + "tail");
  TMemoryStream again;
  withTail.Graphic()->SaveToStream(again);
  EXPECT_EQ(again.Size(), static_cast<std::int64_t>(bytes.size()));
}

// Each damaged record is skipped and the rectangle after it is drawn; a damaged frame is
// refused.
TEST(WindowsMetafile, DamagedRecordsAreSkippedAndADamagedFrameRefused) {
  struct Row {
    const char* name;
    TWmf damaged;
  };
  const std::string shortDib = RedBlueDib().substr(0, 44);
  const Row rows[] = {
      {"TextLongerThanItsRecord", TWmf().Raw(5, kTextOut, std::string("\xE8\x03\x00\x00", 4))},
      {"ExtTextWithoutItsRectangle", TWmf().Raw(7, kExtTextOut, std::string("\0\0\0\0\x02\0\x06\0", 8))},
      {"PolygonOfMorePointsThanItHolds", TWmf().Raw(6, kPolygon, std::string("\x10\x00\x01\x00\x01\x00", 6))},
      {"PolyPolygonOfMorePolygonsThanItHolds", TWmf().Raw(5, kPolyPolygon, std::string("\xFF\x7F\x05\x00", 4))},
      {"ObjectBeyondTheTable", TWmf().Record(kSelectObject, {999})},
      {"BitmapShorterThanItsRows", TWmf().Record(kStretchDib, {0x20, 0xCC, 0, 1, 2, 0, 0, 10, 10, 0, 0}, shortDib)},
      {"FontWithoutItsFields", TWmf().Raw(5, kCreateFont, std::string("\x10\x00\x00\x00", 4))},
      {"ViewportFarAway", TWmf().Record(kSetViewportOrg, {-32768, 32767}).Record(kSetViewportOrg, {0, 0})},
  };
  for (const Row& r : rows) {
    TWmf wmf = r.damaged;
    wmf.Record(kRectangle, {900, 900, 100, 100});
    TMetafile mf;
    ASSERT_NO_THROW(mf = Loaded(wmf.Bytes(2000, 1000, 1440))) << r.name;
    const std::vector<std::string> drawn = DrawnRecords(mf);
    ASSERT_FALSE(drawn.empty()) << r.name;
    EXPECT_EQ(drawn.back(), "RECTANGLE 100,100,900,900") << r.name;
  }

  const std::string good = TWmf().Record(kRectangle, {900, 900, 100, 100}).Bytes(2000, 1000, 1440);
  struct Refused {
    const char* name;
    std::string bytes;
  };
  const Refused refused[] = {
      {"RecordBeyondTheBytes", good.substr(0, 40) + std::string("\xFF\x00\x00\x00\x1B\x04", 6)},
      {"RecordOfNoSize", good.substr(0, 40) + std::string("\x01\x00\x00\x00\x1B\x04", 6)},
      {"EmptyBox", TWmf().Bytes(0, 1000, 1440)},
      {"NotAMetafileHeader", good.substr(0, 22) + std::string(18, '\0')},
      {"HeadersCut", good.substr(0, 30)},
  };
  for (const Refused& r : refused) {
    TStringStream s(r.bytes);
    TMetafile mf;
    try {
      mf.LoadFromStream(s);
      ADD_FAILURE() << r.name << ": no error";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), kInvalidMetafile) << r.name;
    }
  }
}

// Metafiles the fuzz target found faults with: each loads and plays.
TEST(WindowsMetafile, FilesTheFuzzerFoundLoadAndPlay) {
  for (const char* file : {"text-of-no-characters.wmf"}) {
    try {
      const TMetafile mf = Loaded(ReadFileBytes(FixturePath(std::string("wmf/") + file)));
      TImageDevice device(64, 64, 96);
      PlayMetafile(mf, device, Rect(0, 0, 64, 64));
    } catch (const Exception& e) {
      ADD_FAILURE() << file << ": " << e.Message();
    }
  }
}

}  // namespace
