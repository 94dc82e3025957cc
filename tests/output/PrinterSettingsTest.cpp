// Paper and bin tables, and the driver settings read from and written to a fake driver.
#include <gtest/gtest.h>

#include "output/PrinterSettings.h"
#include "tests/platform/printing/FakePrinterDriver.h"

namespace {

// Measures are in tenths of a millimetre, so A4 is 2100 by 2970.
struct PaperRow {
  TVXPaperSize size;
  int code, width, length;
};

// Every row of the table, as the system holds it.
const PaperRow kRows[] = {
    {TVXPaperSize::Default, 0, 0, 0},          {TVXPaperSize::Letter, 1, 2159, 2794},
    {TVXPaperSize::LetterSmall, 2, 2159, 2794}, {TVXPaperSize::Tabloid, 3, 2794, 4318},
    {TVXPaperSize::Ledger, 4, 4318, 2794},      {TVXPaperSize::Legal, 5, 2159, 3556},
    {TVXPaperSize::Statement, 6, 1397, 2159},   {TVXPaperSize::Executive, 7, 1905, 2540},
    {TVXPaperSize::A3, 8, 2970, 4200},          {TVXPaperSize::A4, 9, 2100, 2970},
    {TVXPaperSize::A4Small, 10, 2100, 2970},    {TVXPaperSize::A5, 11, 1480, 2100},
    {TVXPaperSize::B4, 12, 2500, 3540},         {TVXPaperSize::B5, 13, 1820, 2570},
    {TVXPaperSize::Folio, 14, 2159, 3302},      {TVXPaperSize::Quarto, 15, 2150, 2750},
    {TVXPaperSize::vx10X14, 16, 2540, 3556},    {TVXPaperSize::vx11X17, 17, 2794, 4318},
    {TVXPaperSize::Note, 18, 2159, 2790},       {TVXPaperSize::Env9, 19, 984, 2254},
    {TVXPaperSize::Env10, 20, 1048, 2413},      {TVXPaperSize::Env11, 21, 1143, 2635},
    {TVXPaperSize::Env12, 22, 1016, 2794},      {TVXPaperSize::Env14, 23, 1270, 2921},
    {TVXPaperSize::CSheet, 24, 1000, 1000},     {TVXPaperSize::DSheet, 25, 1000, 1000},
    {TVXPaperSize::ESheet, 26, 1000, 1000},     {TVXPaperSize::Custom, 256, 0, 0},
};
// Fails the build when the paper sizes and these rows no longer match in number, so a new size
// cannot go untested.
static_assert(std::size(kRows) == kPaperSizeCount);

// A printer object on a fake driver with one queue whose defaults a test sets.
struct Rig {
  TFakePrinterDriver driver;
  std::unique_ptr<TPrinter> printer;
  TPrinterSettings settings;
  explicit Rig(TFakePrinterDriver::Queue q) {
    driver.queues.push_back(std::move(q));
    printer = std::make_unique<TPrinter>(driver);
    // Attaching already reads the driver's values, as the tests query the settings without a
    // further call.
    settings.AttachPrinter(printer.get());
  }
  // Returns a copy of the printer's current device mode. It does not follow later changes, so a
  // test must call again after each ApplyToPrinter.
  TDeviceMode Mode() {
    std::string d, dr, p;
    TDeviceModeHandle m;
    printer->GetPrinter(d, dr, p, m);
    return *m;
  }
};

// Takes a plain function pointer, so only lambdas without captures fit. The change goes into the
// queue's defaults before any printer sees them.
TFakePrinterDriver::Queue WithMode(void (*change)(TDeviceMode&)) {
  auto q = TFakePrinterDriver::A4Printer("Laser");
  change(q.Defaults);
  return q;
}

}  // namespace

TEST(PaperTablesTest, RowsCodesAndNativeSizes) {
  for (const PaperRow& r : kRows) {
    SCOPED_TRACE(PaperSizeNames.NameOf(static_cast<int>(r.size)));
    EXPECT_EQ(PaperInfo(r.size).DriverCode, r.code);
    // Default and Custom have no measures of their own in the table, so only their codes are
    // compared.
    if (r.size != TVXPaperSize::Default && r.size != TVXPaperSize::Custom) {
      EXPECT_EQ(PaperNativeWidth(r.size), r.width);
      EXPECT_EQ(PaperNativeLength(r.size), r.length);
    }
  }
  EXPECT_EQ(PaperSizeOfCode(9), TVXPaperSize::A4);
  EXPECT_EQ(PaperSizeOfCode(256), TVXPaperSize::Custom);
  // A code that is not in the table gives no size, and the caller has to choose the fallback.
  EXPECT_EQ(PaperSizeOfCode(70), std::nullopt);
  // The table keeps fractions of a millimetre: 98.43 mm is 984.3 native units, which gives the 984
  // above.
  EXPECT_EQ(PaperInfo(TVXPaperSize::Env9).WidthMM, 98.43L);

  // First shares code 1 with Upper, and Last shares 14 with Cassette. The way back is therefore
  // ambiguous, and the checks below fix it to First and Cassette.
  const std::pair<TVXBin, int> bins[] = {
      {TVXBin::First, 1}, {TVXBin::Upper, 1}, {TVXBin::Lower, 2}, {TVXBin::Middle, 3},
      {TVXBin::Manual, 4}, {TVXBin::Envelope, 5}, {TVXBin::EnvManual, 6}, {TVXBin::Auto, 7},
      {TVXBin::Tractor, 8}, {TVXBin::SmallFormat, 9}, {TVXBin::LargeFormat, 10},
      {TVXBin::LargeCapacity, 11}, {TVXBin::Cassette, 14}, {TVXBin::Last, 14}};
  for (auto [bin, code] : bins) EXPECT_EQ(BinCode(bin), code) << BinNames.NameOf(static_cast<int>(bin));
  EXPECT_EQ(BinOfCode(1), TVXBin::First);
  EXPECT_EQ(BinOfCode(14), TVXBin::Cassette);
  EXPECT_EQ(BinOfCode(15), std::nullopt);
}

TEST(PrinterSettingsTest, ReadsTheDriver) {
  Rig rig(WithMode([](TDeviceMode& m) {
    m.Copies = 2;
    m.DefaultSource = 14;
    m.Duplex = DMDUP_VERTICAL;
  }));
  const TPrinterSettings& s = rig.settings;
  EXPECT_EQ(s.DeviceName(), "Laser");
  EXPECT_EQ(s.DriverName(), "Fake Laser");
  EXPECT_EQ(s.PaperSize(), TVXPaperSize::A4);
  EXPECT_EQ(s.Copies(), 2);
  EXPECT_EQ(s.OutputBin(), TVXBin::Cassette);
  // Either two-sided mode reads as duplex; here the driver is set to the vertical one.
  EXPECT_TRUE(s.Duplex());
  EXPECT_EQ(s.PixelsPerInchX(), 600);
  // Round(100 / 600 x 254) and Round(120 / 600 x 254).
  EXPECT_EQ(s.LeftOffset(), 42);
  EXPECT_EQ(s.TopOffset(), 51);
  EXPECT_TRUE(s.Supported(TVXPaperSize::Letter));
  EXPECT_TRUE(s.Supported(TVXPaperSize::A5));
  EXPECT_TRUE(s.Supported(TVXPaperSize::Custom));
  EXPECT_FALSE(s.Supported(TVXPaperSize::A3));
  EXPECT_EQ(s.Orientation(), TPrinterOrientation::poPortrait);
}

TEST(PrinterSettingsTest, DriverCodesReadBack) {
  struct Case {
    const char* name;
    int paper, source;
    TVXPaperSize size;
    TVXBin bin;
  };
  const Case cases[] = {
      {"A4, first bin", 9, 1, TVXPaperSize::A4, TVXBin::First},
      {"user size", 256, 14, TVXPaperSize::Custom, TVXBin::Cassette},
      {"code outside the table", 70, 15, TVXPaperSize::Default, TVXBin::First},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto q = TFakePrinterDriver::A4Printer("Laser");
    q.Defaults.PaperSize = static_cast<std::int16_t>(c.paper);
    q.Defaults.DefaultSource = static_cast<std::int16_t>(c.source);
    Rig rig(q);
    EXPECT_EQ(rig.settings.PaperSize(), c.size);
    EXPECT_EQ(rig.settings.OutputBin(), c.bin);
    // These two sizes have no table entry, so their measures come from the sheet the driver
    // reports.
    if (c.size == TVXPaperSize::Custom || c.size == TVXPaperSize::Default) {
      // The driver's physical sheet: Round(4960 / 600 x 254), Round(7016 / 600 x 254).
      EXPECT_EQ(rig.settings.PaperWidth(), 2100);
      EXPECT_EQ(rig.settings.PaperLength(), 2970);
    }
  }
}

TEST(PrinterSettingsTest, SettersTakeOnlyWhatTheDriverSupports) {
  // A driver that lists neither copies nor bins nor orientation.
  Rig rig(WithMode([](TDeviceMode& m) { m.Fields = DM_PAPERSIZE; }));
  TPrinterSettings& s = rig.settings;
  // The device mode's Fields word lacks the bits for these three values, so each setter leaves the
  // driver's value alone without an error.
  s.SetCopies(3);
  s.SetOutputBin(TVXBin::Manual);
  s.SetOrientation(TPrinterOrientation::poLandscape);
  EXPECT_EQ(s.Copies(), 1);
  EXPECT_EQ(s.OutputBin(), TVXBin::First);
  EXPECT_EQ(s.Orientation(), TPrinterOrientation::poPortrait);

  s.SetPaperSize(TVXPaperSize::A3);  // not in the driver's paper list
  EXPECT_EQ(s.PaperSize(), TVXPaperSize::A4);
  s.SetPaperWidth(1000);  // only a Custom size takes a width
  EXPECT_EQ(s.PaperWidth(), 2100);
  // Custom is accepted although A3 was refused, and from here on the width and length setters take
  // effect.
  s.SetPaperSize(TVXPaperSize::Custom);
  s.SetPaperWidth(1000);
  s.SetPaperLength(1500);
  EXPECT_EQ(s.PaperWidth(), 1000);
  EXPECT_EQ(s.PaperLength(), 1500);
  s.SetPaperSize(TVXPaperSize::Default);
  EXPECT_EQ(s.PaperSize(), TVXPaperSize::Default);

  // Writing the settings adds the bits to the device mode: the setters take values now.
  s.ApplyToPrinter();
  s.SetCopies(3);
  s.SetOutputBin(TVXBin::Manual);
  s.SetOrientation(TPrinterOrientation::poLandscape);
  EXPECT_EQ(s.Copies(), 3);
  EXPECT_EQ(s.OutputBin(), TVXBin::Manual);
  EXPECT_EQ(s.Orientation(), TPrinterOrientation::poLandscape);
  // ...until the printer is chosen again with the driver's defaults.
  ResetPrinterDevice(*rig.printer);
  // The reset alone changes the printer, not the values already read. Reading again brings back
  // the missing copies bit, so 5 is refused and the count is 1.
  s.ReadFromPrinter();
  s.SetCopies(5);
  EXPECT_EQ(s.Copies(), 1);
}

TEST(PrinterSettingsTest, AppliesToTheDriver) {
  Rig rig(WithMode([](TDeviceMode& m) {
    // Bin code 1 plus bit 256, so the test can see whether that bit survives a change of bin.
    m.DefaultSource = 257;
    m.Duplex = DMDUP_VERTICAL;
  }));
  TPrinterSettings& s = rig.settings;
  // Turning duplex off is not written to the driver, so the vertical mode set above remains after
  // the settings are applied.
  s.SetDuplex(false);
  s.SetOutputBin(TVXBin::Manual);
  s.SetCopies(4);
  s.SetOrientation(TPrinterOrientation::poLandscape);
  s.SetPaperSize(TVXPaperSize::Letter);
  s.ApplyToPrinter();
  TDeviceMode m = rig.Mode();
  EXPECT_EQ(m.DefaultSource, 260);  // Manual (4) with bit 256 kept
  EXPECT_EQ(m.Duplex, DMDUP_VERTICAL);  // duplex off leaves the driver's setting
  EXPECT_EQ(m.Copies, 4);
  EXPECT_EQ(m.Orientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(m.PaperSize, 1);
  EXPECT_TRUE(m.Fields & DM_COPIES && m.Fields & DM_DEFAULTSOURCE && m.Fields & DM_ORIENTATION);
  // A4's width does not follow the orientation.
  s.SetPaperSize(TVXPaperSize::A4);
  // The orientation is still landscape here, yet the width is the upright 2100. Swapping the sides
  // is not done at this level.
  EXPECT_EQ(s.PaperWidth(), 2100);
  EXPECT_EQ(s.PaperLength(), 2970);

  s.SetDuplex(true);
  s.SetPaperSize(TVXPaperSize::Custom);
  s.SetPaperWidth(1234);
  s.SetPaperLength(2345);
  s.ApplyToPrinter();
  // Read again, because m still holds the mode from before the second apply.
  m = rig.Mode();
  // Turning duplex on writes the horizontal mode, even over a driver that was set to vertical.
  EXPECT_EQ(m.Duplex, DMDUP_HORIZONTAL);
  EXPECT_TRUE(m.Fields & DM_DUPLEX);
  EXPECT_EQ(m.PaperSize, 256);
  EXPECT_EQ(m.PaperWidth, 1234);
  EXPECT_EQ(m.PaperLength, 2345);
  EXPECT_TRUE((m.Fields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) == (DM_PAPERWIDTH | DM_PAPERLENGTH));

  // A job takes the device mode as written.
  rig.printer->BeginDoc();
  rig.printer->EndDoc();
  ASSERT_EQ(rig.driver.jobModes.size(), 1u);
  EXPECT_EQ(rig.driver.jobModes[0].PaperSize, 256);
  EXPECT_EQ(rig.driver.jobModes[0].Copies, 4);
}

TEST(PrinterSettingsTest, NoPrinterInstalledIsANormalState) {
  TFakePrinterDriver none;
  TPrinter printer(none);
  EXPECT_TRUE(printer.Printers().empty());
  EXPECT_EQ(printer.PrinterIndex(), -1);
  TPrinterSettings s;
  s.AttachPrinter(&printer);
  // With no device mode to change, the setters must return quietly: copies read 0 and the paper
  // stays A4. Default is the one size still accepted.
  s.SetCopies(2);
  s.SetPaperSize(TVXPaperSize::Letter);
  EXPECT_EQ(s.Copies(), 0);
  EXPECT_EQ(s.PaperSize(), TVXPaperSize::A4);
  s.SetPaperSize(TVXPaperSize::Default);
  EXPECT_EQ(s.PaperSize(), TVXPaperSize::Default);
  EXPECT_FALSE(s.DriverSupports(0));
}

TEST(PrinterSettingsTest, ReportChoicesAndTheirStreamProperties) {
  TLumbrelPrinterSettings s;
  EXPECT_EQ(s.Copies, 1);
  EXPECT_EQ(s.OutputBin, TVXBin::Auto);
  EXPECT_EQ(s.PaperSize, TVXPaperSize::Letter);
  EXPECT_EQ(s.PrinterIndex, -1);
  std::vector<std::string> names;
  // Only these five properties are published for streaming. PaperSize and PrinterIndex are plain
  // members and do not appear.
  for (const TPropInfo* p : s.ClassInfo().AllProperties()) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Copies", "Duplex", "FirstPage", "LastPage", "OutputBin"}));
  const TPropInfo* bin = s.ClassInfo().FindProperty("OutputBin");
  // An enum property is set through its integer value, the form in which it passes through the
  // property interface.
  bin->Set(s, std::int64_t{static_cast<int>(TVXBin::Tractor)});
  TVXPrinterSettings copy;
  // Assign carries the value over to an object of a different settings class.
  copy.Assign(s);
  EXPECT_EQ(copy.OutputBin, TVXBin::Tractor);
}
