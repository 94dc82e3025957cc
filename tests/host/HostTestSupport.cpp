/*
 * Starts the host's modules once for the test binary and gives tests a main window they can open,
 * press and inspect. A global test environment installs the fake printer driver before the modules
 * start and removes it after they stop. The window fixture collects message boxes in a list and
 * sets its environment variables through scopes that restore them; Open has to come before any
 * call that uses the window. A press can start a threaded report run, which FinishReportRun brings
 * to its end by delivering posted messages.
 */
#include "tests/host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/Lumbrel.h"

#include "host/EditN.h"
#include "host/Modules.h"
#include "host/preview.h"
#include "platform/data/AdoQuery.h"
#include "platform/forms/Application.h"
#include "platform/forms/Controls.h"
#include "platform/rtl/CodePage.h"
#include "tests/host/PackageWriter.h"
#include "tests/output/PrinterTestSupport.h"

namespace {

// Borrowed: SetPrinterDriver is given the owning pointer. It is set only between SetUp and
// TearDown, so HostPrinterDriver must not be called outside them.
printer_test::THookedDriver* gDriver = nullptr;

class THostEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    TApplication::Instance().Initialize();
    auto driver = std::make_unique<printer_test::THookedDriver>();
    driver->queues = {printer_test::OfficePrinter()};
    gDriver = driver.get();
    SetPrinterDriver(std::move(driver));
    StartModules();
  }
  void TearDown() override {
    // Messages still waiting are delivered before the modules stop.
    printer_test::DeliverPosted();
    StopModules();
    SetPrinterDriver(nullptr);
    gDriver = nullptr;
  }
};

// Initialised before main runs, so the environment is registered by the time the tests start.
// GoogleTest takes ownership and deletes it; the constant exists only to make the call.
[[maybe_unused]] ::testing::Environment* const kHostEnvironment =
    ::testing::AddGlobalTestEnvironment(new THostEnvironment);

}  // namespace

printer_test::THookedDriver& HostPrinterDriver() { return *gDriver; }

TEnvironmentScope::TEnvironmentScope(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // The old value is copied before setenv, which may invalidate getenv's pointer. A variable that
  // was unset leaves saved_ without a value, so the destructor unsets it again instead of making
  // it empty.
  if (const char* v = std::getenv(name_.c_str())) saved_ = v;
  if (value)
    setenv(name_.c_str(), value->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

TEnvironmentScope::~TEnvironmentScope() {
  if (saved_)
    setenv(name_.c_str(), saved_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

std::string DemoDatabaseConnection() { return std::string("Provider=SQLite;Data Source=") + VX_PROGRAM_DIR "/demo.db"; }

TMainWindowFixture::TMainWindowFixture() {
  previousHook_ = SetMessageBoxHook([this](const std::string& text, const std::string&, unsigned) {
    // Recorded before the callback runs, so boxes that the callback itself brings up come later in
    // the list.
    Boxes.push_back(text);
    if (WhileBoxIsUp) WhileBoxIsUp(text);
    return IDOK;
  });
  std::filesystem::create_directories(dir_.Path() / "config");
  configHome_ = std::make_unique<TEnvironmentScope>("XDG_CONFIG_HOME", dir_.File("config"));
}

TMainWindowFixture::~TMainWindowFixture() {
  // The window goes and its posted messages are delivered while the hook still records boxes. The
  // hook captures this, so it must be replaced before the fixture is gone.
  form_.reset();
  printer_test::DeliverPosted();
  TApplication::Instance().SetExeName("");
  SetMessageBoxHook(previousHook_);
}

TForm1& TMainWindowFixture::Open(const std::optional<std::string>& connection, const std::string& executable) {
  form_.reset();
  WriteFileBytes(dir_.File("tovrin"), executable);
  // The old scope must end before the new one begins. Otherwise, with the variable unset at first
  // and Open called for A and then B, the new scope would save A and set B, and the old scope's
  // destructor would then unset the variable under the new window.
  connection_.reset();
  connection_ = std::make_unique<TEnvironmentScope>("VX_CONNECTION", connection);
  TApplication::Instance().SetExeName(dir_.File("tovrin"));
  form_.reset(TCustomForm::Create<TForm1>(nullptr));
  return *form_;
}

void TMainWindowFixture::PressPreview() {
  GuardedCall([this] { form_->BitBtn1()->Click(); });
}

bool TMainWindowFixture::FinishReportRun() {
  TLumbrel* report = form_->Lumbrel1();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // Delivery comes before the check, so a run that ends through a posted message is seen in the
    // same round; Idle is tested before the deadline, so a run that ends late in the wait still
    // counts.
    printer_test::DeliverPosted();
    if (report->Run().Idle.load()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::vector<TFormpreview*> PreviewWindowsOf(TForm1& form) {
  std::vector<TFormpreview*> windows;
  for (TComponent* c : form.PreviewWindows()->Components())
    if (auto* w = dynamic_cast<TFormpreview*>(c)) windows.push_back(w);
  return windows;
}

void SetFilterEdits(TForm1& form, const std::vector<TFilterEditValues>& edits) {
  TPanel* panel = form.Panel1();
  // Collected first, because deleting a component takes it out of its owner's list, which must not
  // change while it is being walked.
  std::vector<TComponent*> old;
  for (TComponent* c : panel->Components())
    if (dynamic_cast<TEditN*>(c)) old.push_back(c);
  for (TComponent* c : old) delete c;
  for (const TFilterEditValues& e : edits) {
    // The panel as owner frees the edit and lists it in Components, where the next call finds it.
    auto* edit = new TEditN(panel);
    edit->SetParent(panel);
    edit->SetFieldName(e.FieldName);
    edit->SetOp(e.Op);
    edit->SetText(Utf8ToSystem(e.Text));
  }
}

// Moves the query's own cursor and leaves it at the end. The numbers sort as text, so "104" would
// come before "99".
std::vector<std::string> QueriedDepartments(TForm1& form) {
  std::vector<std::string> rows;
  TADOQuery* query = form.ADOQuery1();
  if (!query->Active()) return rows;
  for (query->First(); !query->Eof(); query->Next()) rows.push_back(query->FieldByName("DEPT_NO")->AsString());
  std::sort(rows.begin(), rows.end());
  return rows;
}
