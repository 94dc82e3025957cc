// The ready-made preview window: construction from its definition, paging and zoom, the
// key table, printing, saving and loading, the progress and page status, and its unit's
// start-up.
#include <memory>
#include <string>

#include "output/ExportFilter.h"
#include "output/PreviewInterface.h"
#include "output/PreviewPictures.h"
#include "output/SavedReportCheck.h"
#include "output/VXPrev.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FileDialogs.h"
#include "platform/forms/KeyCodes.h"
#include "platform/rtl/Folders.h"

// Builds a preview form around a printer object and turns its buttons, keys and run announcements
// into calls on that printer and on the page view. Handlers fetch the printer through Printer()
// when they need it and do nothing, or disable buttons, when it is null. Page moves and loads end
// in ShowPageStatus, which reads page number and count back instead of keeping its own.
// UpdateButtons and the progress handler both go by the printer's Finished status.
// StartStandardPreview hooks the window in for modeless and modal use, and StopStandardPreview
// takes it out again.
extern const char kVXStandardPreviewDefinition[];

namespace texts = standard_preview_texts;

const TClassInfo& TVXStandardPreview::StaticClass() {
  using P = TVXStandardPreview;
  // Built once, on the first call. Handlers are published under these strings, so a string has to
  // change together with whatever refers to the handler by name.
  static const TClassInfo info(
      "TVXStandardPreview", &TForm::StaticClass(), nullptr, {},
      {props::Method<P>("FormClose", &P::FormClose), props::Method<P>("ZoomToFitClick", &P::ZoomToFitClick),
       props::Method<P>("ZoomTo100Click", &P::ZoomTo100Click),
       props::Method<P>("ZoomToWidthClick", &P::ZoomToWidthClick),
       props::Method<P>("FirstPageClick", &P::FirstPageClick), props::Method<P>("PrevPageClick", &P::PrevPageClick),
       props::Method<P>("NextPageClick", &P::NextPageClick), props::Method<P>("LastPageClick", &P::LastPageClick),
       props::Method<P>("PrintClick", &P::PrintClick), props::Method<P>("ExitClick", &P::ExitClick),
       props::Method<P>("FormResize", &P::FormResize), props::Method<P>("FormKeyDown", &P::FormKeyDown),
       props::Method<P>("SaveClick", &P::SaveClick), props::Method<P>("PrintSetupClick", &P::PrintSetupClick),
       props::Method<P>("LoadClick", &P::LoadClick),
       props::Method<P>("VXPreviewPageAvailable", &P::VXPreviewPageAvailable),
       props::Method<P>("VXPreviewProgressUpdate", &P::VXPreviewProgressUpdate),
       props::Method<P>("FormCreate", &P::FormCreate)});
  return info;
}

// The order matters: InitializeForm comes before BindComponents, which looks the components up by
// name, and the lines after that use the bound pointers. A null printer is accepted: the title
// stays as it was and the buttons are disabled.
TVXStandardPreview::TVXStandardPreview(TComponent* owner, TVXPrinter* printer) : TForm(owner) {
  InitializeForm();
  BindComponents();
  for (const QImage& picture : StandardPreviewPictures()) Images->Add(picture);
  SetWindowState(TWindowState::wsMaximized);
  VXPreview->AttachPrinter(printer);
  if (printer && !printer->Title().empty()) SetText(printer->Title());
  // Must precede ShowRunProgress, whose handler compares the new percentage with this value.
  shownProgress_ = 0;
  ZoomToWidth->SetDown(true);
  UpdateButtons();
  ShowRunProgress();
}

std::string TVXStandardPreview::WindowDefinition() const { return kVXStandardPreviewDefinition; }

// Each name must match a component of this form with the requested type. A component added to the
// window needs its line here before other methods may use its pointer.
void TVXStandardPreview::BindComponents() {
  StatusBar = RequireComponent<TStatusBar>(*this, "StatusBar");
  ToolBar1 = RequireComponent<TToolBar>(*this, "ToolBar1");
  ToolButton1 = RequireComponent<TToolButton>(*this, "ToolButton1");
  ZoomFit = RequireComponent<TToolButton>(*this, "ZoomFit");
  Zoom100 = RequireComponent<TToolButton>(*this, "Zoom100");
  ZoomToWidth = RequireComponent<TToolButton>(*this, "ZoomToWidth");
  Separator1 = RequireComponent<TToolButton>(*this, "Separator1");
  FirstPage = RequireComponent<TToolButton>(*this, "FirstPage");
  PreviousPage = RequireComponent<TToolButton>(*this, "PreviousPage");
  ToolButton2 = RequireComponent<TToolButton>(*this, "ToolButton2");
  LastPage = RequireComponent<TToolButton>(*this, "LastPage");
  Separator2 = RequireComponent<TToolButton>(*this, "Separator2");
  PrintSetup = RequireComponent<TToolButton>(*this, "PrintSetup");
  Print = RequireComponent<TToolButton>(*this, "Print");
  Separator3 = RequireComponent<TToolButton>(*this, "Separator3");
  SaveReport = RequireComponent<TToolButton>(*this, "SaveReport");
  LoadReport = RequireComponent<TToolButton>(*this, "LoadReport");
  Separator4 = RequireComponent<TToolButton>(*this, "Separator4");
  ExitButton = RequireComponent<TSpeedButton>(*this, "ExitButton");
  VXPreview = RequireComponent<TVXPreview>(*this, "VXPreview");
  Images = RequireComponent<TImageList>(*this, "Images");
}

void TVXStandardPreview::UpdateButtons() {
  TVXPrinter* p = Printer();
  const bool finished = p && p->Status() == TVXPrinterStatus::Finished;
  Print->SetEnabled(finished);
  // Saving before the end would write nothing; a loaded report has no report to set up.
  SaveReport->SetEnabled(finished);
  // The stored pages must be finished and a setup handler assigned; a null p makes finished false,
  // so p is not dereferenced here.
  PrintSetup->SetEnabled(finished && static_cast<bool>(p->OnPrinterSetup));
}

void TVXStandardPreview::ShowRunProgress() {
  // What the run announced before the window attached reached no one.
  TVXPrinter* p = Printer();
  // Replays the current state through the ordinary handler. A run already at 40 shows "40%" at
  // once, one at 3 shows nothing yet because it is below the step of 5, and a finished document
  // clears the panel.
  if (p && (p->Status() == TVXPrinterStatus::Finished || p->Progress() > 0)) VXPreviewProgressUpdate(this, p->Progress());
}

void TVXStandardPreview::ShowPageStatus() {
  TVXPrinter* p = Printer();
  if (!p) return;
  // Panel 1 holds the page status and panel 0 the progress. The count is taken afresh each time
  // because it can grow while the report is still generating.
  StatusBar->Panels()[1].SetText(std::string(texts::Page) + " " + std::to_string(VXPreview->PageNumber()) + " " +
                                 texts::Of + " " + std::to_string(p->PageCount()));
}

void TVXStandardPreview::ShowWithStatus() {
  Show();
  ShowPageStatus();
}

// ---- zoom and paging

void TVXStandardPreview::ZoomToFitClick(TObject*) {
  // Messages already waiting, a resize among them, are handled before the zoom is set.
  TApplication::Instance().ProcessMessages();
  VXPreview->FitWholePage();
}

void TVXStandardPreview::ZoomTo100Click(TObject*) {
  TApplication::Instance().ProcessMessages();
  VXPreview->SetZoom(100);
}

void TVXStandardPreview::ZoomToWidthClick(TObject*) {
  TApplication::Instance().ProcessMessages();
  VXPreview->FitPageWidth();
}

void TVXStandardPreview::FirstPageClick(TObject*) {
  VXPreview->SetPageNumber(1);
  ShowPageStatus();
}

void TVXStandardPreview::PrevPageClick(TObject*) {
  // No range check here: on page 1 this asks for page 0, and ShowPageStatus then shows whatever
  // number the view reports.
  VXPreview->SetPageNumber(VXPreview->PageNumber() - 1);
  ShowPageStatus();
}

void TVXStandardPreview::NextPageClick(TObject*) {
  VXPreview->SetPageNumber(VXPreview->PageNumber() + 1);
  ShowPageStatus();
}

void TVXStandardPreview::LastPageClick(TObject*) {
  if (TVXPrinter* p = Printer()) VXPreview->SetPageNumber(p->PageCount());
  ShowPageStatus();
}

void TVXStandardPreview::FormKeyDown(TObject*, std::uint16_t& key, TShiftState shift) {
  // Compares the whole shift state, so Ctrl must be held alone: Ctrl+Page Down goes to the last
  // page, but Ctrl+Shift+Page Down moves one page on.
  const bool ctrl = shift == TShiftState{TShiftStateFlag::ssCtrl};
  switch (key) {
    case VK_ESCAPE: ExitClick(this); break;
    case VK_PRIOR: ctrl ? FirstPageClick(this) : PrevPageClick(this); break;
    case VK_NEXT: ctrl ? LastPageClick(this) : NextPageClick(this); break;
    case VK_END: LastPageClick(this); break;
    case VK_HOME: FirstPageClick(this); break;
    default: break;
  }
}

void TVXStandardPreview::FormResize(TObject*) {
  // A resize can arrive while the form is still being set up, before BindComponents has assigned
  // the view.
  if (VXPreview) VXPreview->ApplyZoom();
}

void TVXStandardPreview::FormCreate(TObject*) {
  HorzScrollBar().SetTracking(true);
  VertScrollBar().SetTracking(true);
}

// ---- the run's announcements

void TVXStandardPreview::VXPreviewPageAvailable(TObject*, int) {
  // Both are refreshed because a new page changes the count and the status may have become
  // Finished by then.
  ShowPageStatus();
  UpdateButtons();
}

void TVXStandardPreview::VXPreviewProgressUpdate(TObject*, int progress) {
  TVXPrinter* p = Printer();
  if (!p) return;
  TStatusPanel& panel = StatusBar->Panels()[0];
  // A document that is finished (or a saved report loaded in the run's place) has no
  // progress to show, whatever a late announcement of the run says.
  if (p->Status() == TVXPrinterStatus::Finished) {
    panel.SetText("");
    return;
  }
  // Updates the text in steps of at least 5 points. Starting from 0, an announcement of 3 is
  // skipped, 5 shows "5%", 9 is skipped and 10 shows "10%".
  if (progress >= shownProgress_ + 5) {
    panel.SetText(std::to_string(progress) + "%");
    shownProgress_ = progress;
  }
  // Runs after the step above, so a jump from 90 to 100 writes "100%" and clears it straight away.
  if (progress == 0 || progress == 100) panel.SetText("");
}

// ---- printing, saving, loading, closing

void TVXStandardPreview::PrintClick(TObject*) {
  TVXPrinter* p = Printer();
  if (!p) return;
  // A report prints itself afresh, which it cannot while it is still generating.
  TVXPrinterMaster* master = p->Master();
  // A printer without a master has no run of its own to wait for and goes on to print.
  if (master && master->OwnRunBusy()) return;
  // Stored pages print here, letting messages through between pages: a close meanwhile
  // stops the print (FormClose).
  struct TPrinting {
    // The initializer sets the member to true and binds this reference to it; the destructor
    // clears it on every way out, an exception from printing included.
    bool& Flag;
    ~TPrinting() { Flag = false; }
  } printing{printingStoredPages_ = true};
  p->PrintStoredPages();
}

void TVXStandardPreview::PrintSetupClick(TObject*) {
  if (TVXPrinter* p = Printer()) p->RequestPrinterSetup(PrintSetup);
}

void TVXStandardPreview::SaveClick(TObject*) {
  if (!Printer()) return;
  auto dialog = std::make_unique<TSaveDialog>(&TApplication::Instance());
  dialog->SetTitle(texts::SaveTitle);
  dialog->SetFilter(ExportFilterLibrary().BuildSaveFilter());
  dialog->SetDefaultExt(texts::SavedReportExtension);
  if (!dialog->Execute()) return;
  // The dialog may have run messages that freed the printer object.
  TVXPrinter* p = Printer();
  if (!p) return;
  const int index = dialog->FilterIndex();
  if (index == 1) {
    p->StoreSavedReport(dialog->FileName());
    return;
  }
  TVXExportFilterLibrary& library = ExportFilterLibrary();
  // Filter entries count from 1: entry 1 is the saved report and entry 2 is library item 0. With
  // two filters, index 3 picks item 1 and index 4 is refused. BuildSaveFilter has to list the
  // filters in library order for this to hold.
  if (index < 2 || index - 2 >= library.Count()) return;
  // The filter belongs to this handler and is destroyed when it returns, after RequestExport has
  // come back.
  std::unique_ptr<TVXExportFilter> filter = library.Entry(index - 2).FilterClass->Create(dialog->FileName());
  p->RequestExport(*filter);
}

void TVXStandardPreview::LoadClick(TObject*) {
  if (!Printer()) return;
  auto dialog = std::make_unique<TOpenDialog>(&TApplication::Instance());
  dialog->SetTitle(texts::LoadTitle);
  dialog->SetFilter(texts::SavedReportFilter);
  if (!dialog->Execute()) return;
  // Fetched again after the dialog for the same reason as in SaveClick.
  TVXPrinter* p = Printer();
  if (!p) return;
  const std::string file = dialog->FileName();
  if (!FileExists(file)) {
    ShowMessage(texts::FileDoesNotExist);
    return;
  }
  // A file that will not open leaves the pages, the status and the buttons as they are.
  CheckSavedReport(file);
  // Reached only when the check has not thrown; it reads the file through a page list of its own,
  // so this printer is untouched until here.
  p->LoadSavedReport(file);
  VXPreview->SetPageNumber(1);
  // Asks for the image explicitly, since the view may have been on page 1 of the previous document
  // already.
  VXPreview->PageImage()->ShowPage(1);
  ShowPageStatus();
  UpdateButtons();
  // Clears a percentage left over from the run once the loaded report counts as finished.
  ShowRunProgress();
}

void TVXStandardPreview::ExitClick(TObject*) { Close(); }

void TVXStandardPreview::FormClose(TObject*, TCloseAction& action) {
  if (TVXPrinter* p = Printer()) {
    // The cancel request goes out before the master is told of the close. Without it, a
    // stored-page print started by PrintClick would carry on after the window was closed.
    if (printingStoredPages_) p->RequestCancel();
    // The master stops a run of its own (also an export this window asked for).
    p->NotifyPreviewClosed();
  }
  action = TCloseAction::caFree;
}

// ---- the unit

void StartStandardPreview() {
  // The hooks are set before the interface class is switched, so that class is not in place
  // without them.
  SetStandardPreviewHooks(
      {[](TComponent* owner, TVXPrinter& printer) -> TWinControl* {
         // No one deletes this pointer here: FormClose answers with caFree, so the window frees
         // itself.
         auto* window = new TVXStandardPreview(owner, &printer);
         window->ShowWithStatus();
         return window;
       },
       [](TComponent* owner, TVXPrinter& printer) {
         auto* window = new TVXStandardPreview(owner, &printer);
         // Must come before ShowModal, which returns only when the window has closed.
         window->ShowPageStatus();
         window->ShowModal();  // the window frees itself as the loop ends
       }});
  // Replaces the class that StartReportPrinterUnit sets, so this start-up has to run after that
  // one or its choice is overwritten.
  SetPreviewInterfaceClass(TVXStandardPreviewInterface::StaticClass());
}

void StopStandardPreview() {
  // Reverse order of the start: the plain interface class is back in place before the hooks are
  // emptied.
  SetPreviewInterfaceClass(TVXPreviewInterface::StaticClass());
  SetStandardPreviewHooks({});
}
