/*
 * Checks how a picture from a blob field is printed, by reading back the drawing records and
 * pixels of real pages. The fixture writes a fresh SQLite file of good, empty, NULL and broken
 * pictures for every test; a printable is then bound to a table or query over it and printed. The
 * source field is looked up during output, held until the output ends or the data set goes, and
 * then cleared, and several tests follow that pointer. On a recorded page Finish comes before the
 * records are read. The later tests cover streaming, the design view and whole generations that
 * fail and recover.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "output/Printer.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/data/SqliteSource.h"
#include "platform/data/Table.h"
#include "tests/TestSupport.h"
#include "tests/engine/EngineTesting.h"
#include "tests/engine/PictureTesting.h"
#include "tests/engine/RecordedPage.h"
#include "tests/engine/StyledText.h"

namespace {

using namespace engine_test;

// Writes bytes as an SQLite blob literal, two hex digits each with the high half first, so the
// byte 77 becomes 4D. The loop variable is unsigned because a negative char would index outside
// the digits. No bytes give x'', an empty blob and not a NULL.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "x'";
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + "'";
}

// Counts the records that begin with kind, since rfind from position 0 can match only at the
// start. "PATBLT" therefore counts every such record, and "PATBLT 0,0,96,96" just those with that
// rectangle.
int CountOf(const std::vector<std::string>& records, const std::string& kind) {
  return static_cast<int>(
      std::count_if(records.begin(), records.end(), [&](const std::string& r) { return r.rfind(kind, 0) == 0; }));
}

// A real database file: PICS (ID integer, PIC blob) with a bitmap without and with the
// graphic field's header, a PNG, an empty blob, a NULL and bytes of no picture.
class DBImage : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dir_.File("pictures.db");
    WriteFileBytes(db_, "");
    ExecuteSqlite(db_, "create table PICS (ID integer, PIC blob)", nullptr);
    const std::string bmp = BmpBytes(RedBlueBitmap(16, 8));
    const std::string rows[] = {Hex(bmp), Hex(WithGraphicFieldHeader(bmp)), Hex(PngBytes(RedBlueImage(16, 8))),
                                "x''", "null", Hex("this is no picture at all")};
    std::string insert = "insert into PICS values ";
    // Builds one insert of the form (1, x'...'), (2, x'...') with IDs from 1, so a picture's ID is
    // its place in rows plus one. The bound 6 has to follow the length of rows.
    for (int i = 0; i < 6; ++i) insert += (i ? ", (" : "(") + std::to_string(i + 1) + ", " + rows[i] + ")";
    ExecuteSqlite(db_, insert, nullptr);
  }

  // A picture printable 96 pixels square at 96 dpi, framed, yellow, on the page's report.
  TVXDBImage* ImageOn(TRecordedPage& page, TDataSet* dataSet, const std::string& field) {
    // The size is in tenths of a millimetre: 254 of them are one inch, which is 96 pixels at 96
    // dpi. The expected rectangles in the tests rest on this.
    auto* image = PlaceOn<TVXDBImage>(page.Report(), 0, 0, 254, 254);
    image->SetColor(clYellow);
    for (int side = 0; side < 4; ++side) image->Frame().SetSide(side, true);
    image->SetDataSet(dataSet);
    image->SetDataField(field);
    return image;
  }

  // The query is returned closed, so the caller decides when it opens and can give ID another
  // value between a Close and the next Open.
  TQuery* QueryFor(TComponent* owner, int id) {
    auto* q = new TQuery(owner);
    q->SetDatabaseName(db_);
    q->SQL().SetText("select ID, PIC from PICS where ID = :ID");
    q->ParamByName("ID").SetAsInteger(id);
    return q;
  }

  TTempDir dir_;
  std::string db_;
};

TEST_F(DBImage, PicturesOfTheBlobFieldInPlace) {
  struct Row {
    const char* name;
    int id;
    bool stretch;
    const char* picture;  // the bitmap record's start, or none
    bool fill, error;
  };
  // 16 by 8 pixels centred in 96 by 96: from 40, 44.
  const Row rows[] = {
      {"Bitmap", 1, false, "STRETCHDIBITS dest=40,44,56,52 src=0,0,16,8", false, false},
      {"BitmapAfterTheFieldHeader", 2, false, "STRETCHDIBITS dest=40,44,56,52 src=0,0,16,8", false, false},
      {"Png", 3, false, "STRETCHDIBITS dest=40,44,56,52 src=0,0,16,8", false, false},
      {"BitmapStretched", 1, true, "STRETCHDIBITS dest=0,0,96,96 src=0,0,16,8", false, false},
      {"EmptyStretchedIsFilled", 4, true, nullptr, true, false},
      {"EmptyUnstretchedOnlyFramed", 4, false, nullptr, false, false},
      {"NullStretchedIsFilled", 5, true, nullptr, true, false},
      {"NoPicture", 6, false, nullptr, false, true},
  };
  for (const Row& r : rows) {
    TRecordedPage page(96);
    auto* table = new TTable(&page.Report());
    table->SetDatabaseName(db_);
    table->SetTableName("PICS");
    table->Open();
    // An open table stands on its first row, so id - 1 steps reach the wanted one. This relies on
    // the rows coming back in the order they were inserted.
    for (int i = 1; i < r.id; ++i) table->Next();
    // The field is asked for in lower case while the column is PIC, so each row of this test also
    // needs a lookup that ignores case.
    TVXDBImage* image = ImageOn(page, table, "pic");
    image->SetStretch(r.stretch);
    if (r.error) {
      try {
        PrintOnce(*image, 0, 0);
        ADD_FAILURE() << r.name << ": no error";
      } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Bitmap image is not valid") << r.name;
      }
    } else {
      PrintOnce(*image, 0, 0);
    }
    // This holds for the broken picture too: the field is let go even when the printing ended in
    // an exception.
    EXPECT_EQ(image->SourceField(), nullptr) << r.name << ": cleared at the end of the output";
    page.Finish();
    const std::vector<std::string> drawing = page.Drawing();
    const std::vector<std::string>& records = page.Records();
    if (r.picture) {
      ASSERT_EQ(CountOf(drawing, r.picture), 1) << r.name;
      // The bitmap is red on the left and blue on the right, with the change at x = 48 in both
      // modes. Unstretched it covers 40 to 56, so 42 and 53 lie on either side; stretched it
      // covers 0 to 96, and 20 and 70 do.
      EXPECT_TRUE(IsRed(page.Pixel(r.stretch ? 20 : 42, 48)) && IsBlue(page.Pixel(r.stretch ? 70 : 53, 48))) << r.name;
      EXPECT_EQ(std::count(records.begin(), records.end(), "SETSTRETCHBLTMODE 3"), 0)
          << r.name << ": the canvas's own stretched draw";
    } else {
      EXPECT_EQ(CountOf(drawing, "STRETCHDIBITS"), 0) << r.name;
    }
    // The frame is four strips; a fill is one more, before them.
    EXPECT_EQ(CountOf(drawing, "PATBLT"), r.error ? 0 : r.fill ? 5 : 4) << r.name;
    // The centre pixel tells a filled picture from a merely framed one: yellow where the fill ran,
    // and the page's white where nothing was drawn inside the frame.
    if (r.fill) {
      EXPECT_EQ(CountOf(drawing, "PATBLT 0,0,96,96"), 1) << r.name;
      EXPECT_EQ(page.Pixel(48, 48), 0xFFFF00u) << r.name;
    } else if (!r.picture) {
      EXPECT_EQ(page.Pixel(48, 48), 0xFFFFFFu) << r.name;
    }
  }
}

// A query reopened for every master record makes its fields anew and frees the old ones:
// the printable finds its field again, also when the query opens only after the output
// began.
TEST_F(DBImage, TheFieldIsFoundAgainWhenTheDataSetMadeItsFieldsAnew) {
  TRecordedPage page(96);
  TQuery* query = QueryFor(&page.Report(), 1);
  TVXDBImage* image = ImageOn(page, query, "PIC");
  image->SetStretch(true);
  // The output begins while the query is closed and has no fields, so none can be found yet.
  // PrintAt has to look again, or the first picture would be lost.
  image->BeginOutput();
  EXPECT_EQ(image->SourceField(), nullptr) << "the query is closed";
  query->Open();
  image->PrintAt(0, 0);
  ASSERT_NE(image->SourceField(), nullptr);
  EXPECT_EQ(image->SourceField(), query->FindField("PIC"));

  // Closing frees the field the printable found, and the reopened query has a new one under the
  // same name. Printing through the old pointer would read freed memory.
  query->Close();
  query->ParamByName("ID").SetAsInteger(4);  // the empty blob: a yellow fill
  query->Open();
  image->PrintAt(0, 0);
  EXPECT_EQ(image->SourceField(), query->FindField("PIC"));
  image->EndOutput();
  EXPECT_EQ(image->SourceField(), nullptr);
  page.Finish();
  EXPECT_EQ(CountOf(page.Drawing(), "STRETCHDIBITS dest=0,0,96,96"), 1);
  EXPECT_EQ(CountOf(page.Drawing(), "PATBLT 0,0,96,96"), 1);
}

TEST_F(DBImage, WithoutItsFieldOnlyTheFrame) {
  struct Row {
    const char* name;
    bool dataSet;
    const char* field;
  };
  // Three ways to have no usable field: no data set, a name the query does not have, and a field
  // that exists but holds an integer. Stretch is on, yet unlike an empty blob these get no yellow
  // fill.
  const Row rows[] = {{"NoDataSet", false, "PIC"}, {"UnknownField", true, "PHOTO"}, {"NotABlobField", true, "ID"}};
  for (const Row& r : rows) {
    TRecordedPage page(96);
    TQuery* query = QueryFor(&page.Report(), 1);
    query->Open();
    TVXDBImage* image = ImageOn(page, r.dataSet ? query : nullptr, r.field);
    image->SetStretch(true);
    PrintOnce(*image, 0, 0);
    page.Finish();
    // The total of four shows that nothing else was drawn, and the count on the next line shows
    // that the four are the strips of the frame.
    EXPECT_EQ(page.Drawing().size(), 4u) << r.name;
    EXPECT_EQ(CountOf(page.Drawing(), "PATBLT"), 4) << r.name;
  }
}

TEST_F(DBImage, ADataSetThatGoesIsForgottenByEveryPictureOfIt) {
  TLumbrel report(nullptr);
  auto* table = new TTable(&report);
  table->SetDatabaseName(db_);
  table->SetTableName("PICS");
  table->Open();
  auto* first = new TVXDBImage(&report);
  auto* second = new TVXDBImage(&report);
  for (TVXDBImage* image : {first, second}) {
    image->SetParent(&report);
    image->SetDataSet(table);
    image->SetDataField("PIC");
  }
  // Only the first picture has begun its output and holds a field; the second merely refers to the
  // table. Both have to drop the reference on the delete, and the first its field too, so that the
  // EndOutput below touches nothing freed.
  first->BeginOutput();
  ASSERT_NE(first->SourceField(), nullptr);
  delete table;
  EXPECT_EQ(first->DataSet(), nullptr);
  EXPECT_EQ(first->SourceField(), nullptr) << "cleared with its data set";
  EXPECT_EQ(second->DataSet(), nullptr);
  first->EndOutput();
}

TEST_F(DBImage, StreamsItsReferenceAndDefaults) {
  RegisterClass(TVXDBImage::StaticClass());
  TLumbrel report(nullptr);
  ReadInto(report,
           "object Lumbrel1: TLumbrel\n"
           "  object Table1: TTable\n"
           "    TableName = 'PICS'\n"
           "  end\n"
           "  object VXDBImage1: TVXDBImage\n"
           "    DataSet = Table1\n"
           "    DataField = 'PIC'\n"
           "    Stretch = True\n"
           "  end\n"
           "end\n");
  auto* image = dynamic_cast<TVXDBImage*>(report.FindComponent("VXDBImage1"));
  ASSERT_NE(image, nullptr);
  // The text names the data set, and reading turns that name into a pointer to the component read
  // beside it.
  EXPECT_EQ(image->DataSet(), report.FindComponent("Table1"));
  EXPECT_EQ(image->DataField(), "PIC");
  EXPECT_TRUE(image->Center());
  EXPECT_TRUE(image->Stretch());
  EXPECT_FALSE(image->Transparent());
  EXPECT_EQ(image->Width(), 105);
  const std::string text = WriteComponentText(report);
  // Center was not in the text read and came out true, so true is its default, and a property at
  // its default is not written back.
  EXPECT_EQ(text.find("Center"), std::string::npos) << text;
  EXPECT_NE(text.find("DataSet = Table1"), std::string::npos) << text;
}

TEST_F(DBImage, DesignViewShowsColorTheFieldNameAndTheMarks) {
  TLumbrel report(nullptr);
  auto* image = new TVXDBImage(&report);
  image->SetName("VXDBImage1");
  image->SetParent(&report);
  image->SetBounds(0, 0, 120, 40);
  image->SetColor(clYellow);
  TImageCanvas canvas(120, 40);
  image->Paint(canvas.Canvas());
  // The mask drops the alpha byte, leaving red, green and blue to compare.
  EXPECT_EQ(canvas.Image().pixel(10, 10) & 0xFFFFFF, 0xFFFF00u) << "not covered by the base's white";
  EXPECT_TRUE(canvas.Dark(0, 0)) << "the corner marks";
  int dark = 0;
  // The caption is looked for in an inner area of 100 by 16 pixels, away from the corner marks. A
  // count of dark pixels is used so that the test does not depend on the shapes of the font's
  // letters.
  for (int x = 10; x < 110; ++x)
    for (int y = 12; y < 28; ++y) dark += canvas.Dark(x, y);
  EXPECT_GT(dark, 20) << "the caption";
}

// A whole generation over the query: the blob of no picture ends the run with the error and
// leaves the report idle, so a second run over the good rows makes its pages.
TEST_F(DBImage, APictureErrorEndsTheRunAndTheNextRunWorks) {
  // The printer is declared first so that it outlives the report that points to it.
  TVXPrinter printer;
  TLumbrel report(nullptr);
  report.SetPrinterObject(&printer);
  auto* query = new TQuery(&report);
  query->SetDatabaseName(db_);
  query->SQL().SetText("select ID, PIC from PICS order by ID");
  report.SetDataSet(query);
  auto* detail = new TVXBand(&report);
  detail->SetParent(&report);
  detail->SetBandType(TVXBandType::rbDetail);
  // The units are changed before the sizes are set, so that 300 and 254 are taken as native units.
  detail->Size().ChangeUnits(TVXUnit::Native);
  detail->Size().SetHeight(300);
  auto* image = new TVXDBImage(&report);
  image->SetParent(detail);
  image->Size().ChangeUnits(TVXUnit::Native);
  image->Size().SetWidth(254);
  image->Size().SetHeight(254);
  image->SetDataSet(query);
  image->SetDataField("PIC");

  query->Open();
  try {
    report.Generate(false);
    ADD_FAILURE() << "no error";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Bitmap image is not valid");
  }
  // An error in the middle of a run still has to put the report back to idle and let go of the
  // field, or the second Generate would start from a half-finished state.
  EXPECT_TRUE(report.Run().Idle);
  EXPECT_EQ(image->SourceField(), nullptr);

  query->Close();
  query->SQL().SetText("select ID, PIC from PICS where ID < 6 order by ID");
  query->Open();
  // Pages left by the failed run are dropped, so the count below is that of the second run alone.
  // Its five records of 300 units each fit on one page.
  printer.ReleasePages();
  report.Generate(false);
  EXPECT_TRUE(report.Run().Idle);
  ASSERT_EQ(printer.PageCount(), 1);
  int pictures = 0;
  for (const std::string& r : PlayedPage(printer, 1, 96).Records) pictures += r.rfind("STRETCHDIBITS", 0) == 0;
  EXPECT_EQ(pictures, 3) << "the two bitmaps and the PNG; the empty and NULL blobs draw none";
  report.SetPrinterObject(nullptr);
}

}  // namespace
