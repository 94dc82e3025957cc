#pragma once
// What the host's tests share: the program's modules started once for the test binary (with
// a fake printer driver of one queue, so nothing asks the machine's printers), environment
// variables set for one test, and the main window made from a plain executable on a
// connection the test names.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Unit1.h"
#include "platform/forms/Dialogs.h"
#include "tests/host/PackageWriter.h"
#include "tests/TestSupport.h"

namespace printer_test {
class THookedDriver;
}
class TFormpreview;

// The fake printer driver the modules were started with.
printer_test::THookedDriver& HostPrinterDriver();

// Sets (or, with none, unsets) an environment variable and puts it back when it goes.
class TEnvironmentScope {
 public:
  TEnvironmentScope(std::string name, const std::optional<std::string>& value);
  ~TEnvironmentScope();
  TEnvironmentScope(const TEnvironmentScope&) = delete;
  TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// The demo database the build puts beside the program, as scripts/run names it.
std::string DemoDatabaseConnection();

// Every message box, every exception that reaches the application's handler, and the main
// window on a connection: the window is made from a plain executable (no package) with
// VX_CONNECTION set to the connection and the settings folder pointed at an empty one.
class TMainWindowFixture {
 public:
  TMainWindowFixture();
  ~TMainWindowFixture();

  // A new main window, made from the executable's bytes (by default without a package);
  // the one made before is freed first.
  TForm1& Open(const std::optional<std::string>& connection, const std::string& executable = PlainExecutable());
  TForm1& Form() { return *form_; }
  void Close() { form_.reset(); }
  // A folder of the test's own.
  const TTempDir& Dir() const { return dir_; }

  // Presses the preview button as a click does: an exception goes to the application's
  // handler.
  void PressPreview();
  // Delivers posted messages until the report's run has ended (its worker joined), at most
  // ten seconds; false when it had not by then.
  bool FinishReportRun();

  std::vector<std::string> Boxes;  // texts of the message boxes, in order
  // What each box answers: by default it closes with OK; a test may act while it is up.
  std::function<void(const std::string& text)> WhileBoxIsUp;

 private:
  TTempDir dir_;
  TMessageBoxHook previousHook_;
  std::unique_ptr<TEnvironmentScope> connection_;
  std::unique_ptr<TEnvironmentScope> configHome_;
  std::unique_ptr<TForm1> form_;
};

// Replaces the filter edits of the main window's panel by new ones, in this order; texts
// are UTF-8 and go into the edits in the system code page.
void SetFilterEdits(TForm1& form, const std::vector<TFilterEditValues>& edits);
// The preview windows the main window owns, in the order it made them.
std::vector<TFormpreview*> PreviewWindowsOf(TForm1& form);
// The DEPT_NO of every row of the main window's query, sorted; nothing when it is closed.
std::vector<std::string> QueriedDepartments(TForm1& form);
