/*
 * Prepares the process that the engine's tests run in and supplies their helpers. A global
 * environment sets up application, screen, printer driver and engine before the first test and
 * takes the engine down after the last. The image helpers count dark pixels on a canvas's own
 * image.
 */
#include "tests/engine/EngineTesting.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Screen.h"
#include "platform/printing/Printers.h"
#include "tests/platform/printing/FakePrinterDriver.h"

namespace engine_test {

namespace {

// Settings made here hold for all tests of the process, so a test that changes one must put it
// back, as TScreenDpi does.
class TEngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    TApplication::Instance().Initialize();
    InitializeFormsModule();
    SetScreenPixelsPerInch(96);
    SetPrinterDriver(std::make_unique<TFakePrinterDriver>());  // no printer installed
    InitializeVXExpr();
    StartLumbrelUnit();
    ChooseDesignColours(-1);
    SetMeasureIsUS(false);
    SetStartupLocaleIsJapanese(false);
    RegisterReportClasses();
    RegisterClass(TPlainPrintable::StaticClass());
  }
  void TearDown() override {
    StopLumbrelUnit();
    FinalizeVXExpr();
    SetPrinterDriver(nullptr);
  }
};

// Registered during static initialisation; the test framework owns the object and deletes it.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TEngineEnvironment);

}  // namespace

const TClassInfo& TPlainPrintable::StaticClass() {
  static const TClassInfo info("TTestPrintable", &TVXPrintable::StaticClass(), ComponentFactory<TPlainPrintable>());
  return info;
}

void ReadInto(TComponent& root, const std::string& text) { ReadComponentText(text, root); }

TScreenDpi::TScreenDpi(int dpi) : previous_(ScreenPixelsPerInch()) { SetScreenPixelsPerInch(dpi); }
TScreenDpi::~TScreenDpi() { SetScreenPixelsPerInch(previous_); }

// The canvas keeps a pointer to device_, which is declared first and so outlives it.
TImageCanvas::TImageCanvas(int width, int height, int dpi) : device_(width, height, dpi), canvas_(&device_) {}

bool TImageCanvas::Dark(int x, int y) const {
  const QImage& img = device_.Image();
  return x >= 0 && y >= 0 && x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 128;
}

// Ends at the image's border, since Dark is false outside. The step must not be (0, 0).
int TImageCanvas::DarkRun(int x, int y, int dx, int dy) const {
  int n = 0;
  while (Dark(x + n * dx, y + n * dy)) ++n;
  return n;
}

}  // namespace engine_test
