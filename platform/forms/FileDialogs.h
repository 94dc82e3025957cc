#pragma once
// The open and save dialogs. Execute hands a request to the process-wide runner (Qt's file
// dialog unless tests replace it, as the print dialog's runner is replaced), so no test
// waits for a person.
//
// The filter is the platform's "description|pattern|description|pattern", a pattern being
// one or more masks separated by ";". FilterIndex is 1-based: the filter preselected, and
// after Execute the one chosen. As the platform's dialogs do, a confirmed dialog makes the
// chosen file's folder the current one unless Options hold ofNoChangeDir.
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Component.h"

enum class TOpenOption {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
  ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
  ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks,
  ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;
inline constexpr TOpenOptions kDefaultOpenOptions{TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};

// One entry of a filter text.
struct TFileFilter {
  std::string Description;
  std::vector<std::string> Masks;
  bool operator==(const TFileFilter&) const = default;
};
// The entries of a filter text; a description without a pattern is left out.
std::vector<TFileFilter> ParseFileFilter(const std::string& filter);
// The extension a save dialog gives a name typed without one: that of the filter chosen
// (1-based) when its first mask names one ("*.vxp": "vxp"), else defaultExt ("*.*", "*",
// a mask with wildcards after the dot, no such filter). A name with an extension keeps it.
std::string SaveExtensionFor(const std::vector<TFileFilter>& filters, int filterIndex, const std::string& defaultExt);

struct TFileDialogRequest {
  bool Save = false;
  std::string Title;  // empty: "Open" or "Save As"
  std::string Filter;
  int FilterIndex = 1;
  std::string DefaultExt;
  std::string FileName;
  std::string InitialDir;
  TOpenOptions Options = kDefaultOpenOptions;
};

class TFileDialogRunner {
 public:
  virtual ~TFileDialogRunner() = default;
  // True when the user chose a file: FileName and FilterIndex then say which.
  virtual bool Run(TFileDialogRequest& request) = 0;
};

// The process-wide runner; nullptr puts Qt's back.
TFileDialogRunner& FileDialogRunner();
void SetFileDialogRunner(std::unique_ptr<TFileDialogRunner> runner);

// Qt's file dialog (user-interface thread), modal over the application's windows.
class TQtFileDialogRunner : public TFileDialogRunner {
 public:
  bool Run(TFileDialogRequest& request) override;
};

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& v) { title_ = v; }
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& v) { filter_ = v; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int v) { filterIndex_ = v; }
  const std::string& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const std::string& v) { defaultExt_ = v; }
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& v) { fileName_ = v; }
  const std::string& InitialDir() const { return initialDir_; }
  void SetInitialDir(const std::string& v) { initialDir_ = v; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions v) { options_ = v; }

  // Runs the dialog; true when a file was chosen.
  bool Execute();

 protected:
  virtual bool SaveDialog() const { return false; }

 private:
  std::string title_;
  std::string filter_;
  int filterIndex_ = 1;
  std::string defaultExt_;
  std::string fileName_;
  std::string initialDir_;
  TOpenOptions options_ = kDefaultOpenOptions;
};

class TSaveDialog : public TOpenDialog {
 public:
  using TOpenDialog::TOpenDialog;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

 protected:
  bool SaveDialog() const override { return true; }
};
