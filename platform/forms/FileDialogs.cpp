/*
 * Copies a dialog component's settings into a request, runs it through a replaceable runner and
 * copies the answer back. Execute fills a TFileDialogRequest, the runner edits it in place, and
 * only a confirmed run changes the component. The Qt runner parses the filter text into entries
 * that serve both as the dialog's type list and as the source of the suffix for saved names. The
 * runner sits in one process-wide slot that is filled on first use.
 */
#include "platform/forms/FileDialogs.h"

#include <QFileDialog>
#include <QStringList>
#include <filesystem>

#include "platform/rtl/Folders.h"
#include "platform/rtl/QtText.h"

namespace {

// The names stand in the order of TOpenOption's enumerators, from ofReadOnly to ofForceShowHidden;
// an option added to one list needs the same place in the other.
const TEnumInfo OpenOptionNames{
    {"ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir", "ofShowHelp", "ofNoValidate",
     "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist", "ofFileMustExist", "ofCreatePrompt",
     "ofShareAware", "ofNoReadOnlyReturn", "ofNoTestFileCreate", "ofNoNetworkButton", "ofNoLongNames",
     "ofOldStyleDialog", "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing", "ofDontAddToRecent",
     "ofForceShowHidden"}};

// A function-local static, so the slot exists even if a runner is set while other sources' statics
// are still being built.
std::unique_ptr<TFileDialogRunner>& Runner() {
  static std::unique_ptr<TFileDialogRunner> runner;
  return runner;
}

// Empty parts are kept: "a||b" gives "a", "" and "b". ParseFileFilter pairs parts by position, so
// a dropped one would turn masks into descriptions.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

std::vector<TFileFilter> ParseFileFilter(const std::string& filter) {
  std::vector<TFileFilter> out;
  if (filter.empty()) return out;
  const std::vector<std::string> parts = Split(filter, '|');
  // "Text|*.txt|All" has three parts: i = 0 makes an entry, and at i = 2 the test 3 < 3 fails, so
  // the lone "All" is dropped.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    TFileFilter f{parts[i], {}};
    for (std::string& mask : Split(parts[i + 1], ';'))
      if (!mask.empty()) f.Masks.push_back(std::move(mask));
    out.push_back(std::move(f));
  }
  return out;
}

std::string SaveExtensionFor(const std::vector<TFileFilter>& filters, int filterIndex, const std::string& defaultExt) {
  // The index comes straight from a property, so 0, negative and too large values are expected
  // here and give defaultExt.
  if (filterIndex < 1 || filterIndex > static_cast<int>(filters.size())) return defaultExt;
  const std::vector<std::string>& masks = filters[static_cast<std::size_t>(filterIndex - 1)].Masks;
  if (masks.empty()) return defaultExt;
  const std::string& mask = masks.front();
  // Needs "*." and at least one character more. Only the first mask counts: "*.txt;*.log" gives
  // "txt", while "*.*" leaves "*" and falls back to defaultExt below.
  if (mask.size() < 3 || mask.compare(0, 2, "*.") != 0) return defaultExt;
  const std::string extension = mask.substr(2);
  return extension.find_first_of("*?[") == std::string::npos ? extension : defaultExt;
}

TFileDialogRunner& FileDialogRunner() {
  // Filled again after SetFileDialogRunner(nullptr). The reference returned is good only until the
  // runner is next replaced.
  if (!Runner()) Runner() = std::make_unique<TQtFileDialogRunner>();
  return *Runner();
}

void SetFileDialogRunner(std::unique_ptr<TFileDialogRunner> runner) { Runner() = std::move(runner); }

bool TQtFileDialogRunner::Run(TFileDialogRequest& r) {
  const std::string title = !r.Title.empty() ? r.Title : r.Save ? "Save As" : "Open";
  QFileDialog dialog(nullptr, ToQString(title), ToQString(r.InitialDir));
  // Qt's own dialog everywhere: the same behaviour with or without a desktop's portal.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(r.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(!r.Save && r.Options.Contains(TOpenOption::ofFileMustExist) ? QFileDialog::ExistingFile
                                                                                  : QFileDialog::AnyFile);
  // Qt asks before overwriting unless told not to, so the option's absence has to be passed on.
  if (r.Save && !r.Options.Contains(TOpenOption::ofOverwritePrompt))
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  const std::vector<TFileFilter> parsed = ParseFileFilter(r.Filter);
  // Entry i here is built from parsed[i], so one 1-based index serves both lists.
  QStringList filters;
  for (const TFileFilter& f : parsed) {
    QStringList masks;
    for (const std::string& m : f.Masks) masks << ToQString(m);
    // Qt takes the masks from the last parentheses of an entry.
    filters << ToQString(f.Description) + " (" + masks.join(' ') + ")";
  }
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    if (r.FilterIndex >= 1 && r.FilterIndex <= filters.size()) dialog.selectNameFilter(filters[r.FilterIndex - 1]);
  }
  if (r.Save) {
    // A name typed without an extension takes that of the type chosen in the dialog, and
    // follows the choice while the dialog is open.
    const auto suffixOf = [&parsed, defaultExt = r.DefaultExt](int index) {
      return ToQString(SaveExtensionFor(parsed, index, defaultExt));
    };
    // With no valid index the first type supplies the suffix; with no filters at all, index 1 is
    // out of range and DefaultExt is used.
    const bool chosen = r.FilterIndex >= 1 && r.FilterIndex <= filters.size();
    dialog.setDefaultSuffix(suffixOf(chosen ? r.FilterIndex : 1));
    // A text not found in the list gives -1 + 1 = 0, for which SaveExtensionFor returns the
    // default extension. The captured locals of Run are alive throughout exec.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &filters, suffixOf](const QString& f) {
      dialog.setDefaultSuffix(suffixOf(static_cast<int>(filters.indexOf(f)) + 1));
    });
  } else if (!r.DefaultExt.empty()) {
    dialog.setDefaultSuffix(ToQString(r.DefaultExt));
  }
  if (!r.FileName.empty()) dialog.selectFile(ToQString(r.FileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  r.FileName = FromQString(dialog.selectedFiles().first());
  // Without a match FilterIndex stays as requested; of two identical entries the first is
  // reported.
  if (const int at = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())); at >= 0) r.FilterIndex = at + 1;
  return true;
}

// The defaults given here for FilterIndex (1) and Options repeat the member initializers in the
// class; the two have to agree.
const TClassInfo& TOpenDialog::StaticClass() {
  static const TClassInfo info(
      "TOpenDialog", &TComponent::StaticClass(), ComponentFactory<TOpenDialog>(),
      {props::String<TOpenDialog>("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle),
       props::String<TOpenDialog>("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter),
       props::Integer<TOpenDialog>("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex, 1),
       props::String<TOpenDialog>("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt),
       props::String<TOpenDialog>("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName),
       props::String<TOpenDialog>("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir),
       props::Set<TOpenDialog, TOpenOption>("Options", OpenOptionNames, &TOpenDialog::Options,
                                            &TOpenDialog::SetOptions, kDefaultOpenOptions),
       // Help and look settings of the original platform's dialogs.
       props::Inert("HelpContext"), props::Inert("Ctl3D"),
       props::Inert("OptionsEx")});
  return info;
}

const TClassInfo& TSaveDialog::StaticClass() {
  static const TClassInfo info("TSaveDialog", &TOpenDialog::StaticClass(), ComponentFactory<TSaveDialog>());
  return info;
}

bool TOpenDialog::Execute() {
  TFileDialogRequest r;
  r.Save = SaveDialog();
  r.Title = title_;
  r.Filter = filter_;
  r.FilterIndex = filterIndex_;
  r.DefaultExt = defaultExt_;
  r.FileName = fileName_;
  r.InitialDir = initialDir_;
  r.Options = options_;
  // The runner works on a copy, so a cancelled dialog leaves the file name and filter index as
  // they were.
  if (!FileDialogRunner().Run(r)) return false;
  fileName_ = r.FileName;
  filterIndex_ = r.FilterIndex;
  if (!options_.Contains(TOpenOption::ofNoChangeDir)) {
    // "/data/a.txt" makes "/data" current; a bare "a.txt" has no parent path and leaves the
    // current folder alone.
    const std::string dir = std::filesystem::path(fileName_).parent_path().string();
    if (!dir.empty()) SetCurrentDir(dir);
  }
  return true;
}
