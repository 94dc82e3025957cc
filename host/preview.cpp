// The host's preview window: its definition and components, paging through the page
// counter, zoom, saving and exporting, printing, printer setup, opening a saved report,
// closing, and ShowPreviewWindow.
#include "host/preview.h"

#include "engine/Lumbrel.h"
#include "host/Unit1.h"
#include "output/SavedReportCheck.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Folders.h"

extern const char kFormpreviewWindowDefinition[];

namespace {

// The current folder when the object was made, set back when it goes.
class TFolderKeeper {
 public:
  TFolderKeeper() : folder_(GetCurrentDir()) {}
  ~TFolderKeeper() { SetCurrentDir(folder_); }
  TFolderKeeper(const TFolderKeeper&) = delete;
  TFolderKeeper& operator=(const TFolderKeeper&) = delete;

 private:
  std::string folder_;
};

}  // namespace

const TClassInfo& TFormpreview::StaticClass() {
  using P = TFormpreview;
  static const TClassInfo info(
      "TFormpreview", &TForm::StaticClass(), ComponentFactory<TFormpreview>(), {},
      {props::Method<P>("sh", &P::sh), props::Method<P>("VXPreview1MouseDown", &P::VXPreview1MouseDown),
       props::Method<P>("Button8Click", &P::Button8Click), props::Method<P>("Button1Click", &P::Button1Click),
       props::Method<P>("Button2Click", &P::Button2Click), props::Method<P>("Button3Click", &P::Button3Click),
       props::Method<P>("Button4Click", &P::Button4Click), props::Method<P>("Button5Click", &P::Button5Click),
       props::Method<P>("Button7Click", &P::Button7Click), props::Method<P>("Button6Click", &P::Button6Click),
       props::Method<P>("VXPreview1PageAvailable", &P::VXPreview1PageAvailable),
       props::Method<P>("SpinEdit1Change", &P::SpinEdit1Change), props::Method<P>("Button9Click", &P::Button9Click),
       props::Method<P>("Lumbrel1Preview", &P::Lumbrel1Preview), props::Method<P>("FormCreate", &P::FormCreate),
       props::Method<P>("FormActivate", &P::FormActivate), props::Method<P>("Button10Click", &P::Button10Click)});
  return info;
}

std::string TFormpreview::WindowDefinition() const { return kFormpreviewWindowDefinition; }

// The window's own Loaded runs before its components' and after all of them were made, so
// FormCreate finds them bound.
void TFormpreview::Loaded() {
  TForm::Loaded();
  Panel1 = RequireComponent<TPanel>(*this, "Panel1");
  Label1 = RequireComponent<TLabel>(*this, "Label1");
  SpinEdit1 = RequireComponent<TSpinEdit>(*this, "SpinEdit1");
  Label2 = RequireComponent<TLabel>(*this, "Label2");
  Label3 = RequireComponent<TLabel>(*this, "Label3");
  Button1 = RequireComponent<TButton>(*this, "Button1");
  Button2 = RequireComponent<TButton>(*this, "Button2");
  Button3 = RequireComponent<TButton>(*this, "Button3");
  Button4 = RequireComponent<TButton>(*this, "Button4");
  Button5 = RequireComponent<TButton>(*this, "Button5");
  Button6 = RequireComponent<TButton>(*this, "Button6");
  Button7 = RequireComponent<TButton>(*this, "Button7");
  Button8 = RequireComponent<TButton>(*this, "Button8");
  Button9 = RequireComponent<TButton>(*this, "Button9");
  Button10 = RequireComponent<TButton>(*this, "Button10");
  PageControl1 = RequireComponent<TPageControl>(*this, "PageControl1");
  TabSheet1 = RequireComponent<TTabSheet>(*this, "TabSheet1");
  TabSheet2 = RequireComponent<TTabSheet>(*this, "TabSheet2");
  VXPreview1 = RequireComponent<TVXPreview>(*this, "VXPreview1");
  Lumbrel1 = RequireComponent<TLumbrel>(*this, "Lumbrel1");
  SaveDialog1 = RequireComponent<TSaveDialog>(*this, "SaveDialog1");
  OpenDialog1 = RequireComponent<TOpenDialog>(*this, "OpenDialog1");
  VXCSVFilter1 = RequireComponent<TVXCSVFilter>(*this, "VXCSVFilter1");
  VXTextFilter1 = RequireComponent<TVXTextFilter>(*this, "VXTextFilter1");
  VXHTMLFilter1 = RequireComponent<TVXHTMLFilter>(*this, "VXHTMLFilter1");
}

int TFormpreview::PageTotal() const {
  TVXPrinter* p = Printer();
  return p ? p->PageCount() : 0;
}

bool TFormpreview::DocumentFinished() const {
  TVXPrinter* p = Printer();
  return p && p->Status() == TVXPrinterStatus::Finished;
}

void TFormpreview::UpdateButtons() {
  const int shown = SpinEdit1->Value();
  const int total = PageTotal();
  Button1->SetEnabled(shown > 1);
  Button2->SetEnabled(shown > 1);
  Button3->SetEnabled(shown != total);
  Button4->SetEnabled(shown != total);
  // Before the end of the run a save would write nothing and a print would be refused.
  const bool finished = DocumentFinished();
  Button5->SetEnabled(finished);
  Button6->SetEnabled(finished);
  Button7->SetEnabled(finished);
}

// ---- creation

void TFormpreview::FormCreate(TObject*) {
  started_ = false;
  TabSheet1->SetTabVisible(false);
  TabSheet2->SetTabVisible(false);
  PageControl1->SetActivePage(TabSheet1);
}

void TFormpreview::FormActivate(TObject*) {
  if (started_) return;
  started_ = true;
  // A window not opened by ShowPreviewWindow shows its own report, through Lumbrel1Preview.
  Lumbrel1->Render();
  Lumbrel1->ShowPreview();
}

void TFormpreview::Lumbrel1Preview(TObject* sender) { VXPreview1->AttachPrinter(dynamic_cast<TVXPrinter*>(sender)); }

// ---- the page counter and the page buttons

void TFormpreview::sh() { SpinEdit1->SetValue(1); }

void TFormpreview::VXPreview1PageAvailable(TObject*, int) {
  const int total = PageTotal();
  Label3->SetText(Utf8ToSystem("共") + std::to_string(total) + Utf8ToSystem("頁"));
  SpinEdit1->SetMinValue(0);
  SpinEdit1->SetMaxValue(total);
  SpinEdit1->SetValue(total > 0 ? 1 : 0);
  // Also when the counter stays at 1 (and so fires no change) while the total grows.
  UpdateButtons();
}

void TFormpreview::SpinEdit1Change(TObject*) {
  const int total = PageTotal();
  const int v = SpinEdit1->Value();
  if (v > total)
    SpinEdit1->SetValue(total);
  else
    VXPreview1->SetPageNumber(v);
  UpdateButtons();
}

void TFormpreview::Button1Click(TObject*) { SpinEdit1->SetValue(1); }

void TFormpreview::Button2Click(TObject*) {
  if (VXPreview1->PageNumber() > 1) SpinEdit1->SetValue(SpinEdit1->Value() - 1);
}

void TFormpreview::Button3Click(TObject*) {
  if (VXPreview1->PageNumber() < PageTotal()) SpinEdit1->SetValue(SpinEdit1->Value() + 1);
}

void TFormpreview::Button4Click(TObject*) { SpinEdit1->SetValue(PageTotal()); }

// ---- zoom

void TFormpreview::VXPreview1MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  if (button == TMouseButton::mbLeft)
    VXPreview1->SetZoom(VXPreview1->Zoom() + 5);
  else if (button == TMouseButton::mbRight && VXPreview1->Zoom() > 50)
    VXPreview1->SetZoom(VXPreview1->Zoom() - 5);
}

void TFormpreview::Button8Click(TObject*) { VXPreview1->FitPageWidth(); }

// ---- saving, printing, printer setup, opening

void TFormpreview::Button5Click(TObject*) {
  if (!DocumentFinished()) return;
  // The dialog makes the chosen file's folder current; the folder goes back on every path.
  TFolderKeeper folder;
  if (!SaveDialog1->Execute()) return;
  TVXPrinter* p = Printer();  // the dialog ran messages, which may have freed it
  if (!p) return;
  const std::string file = SaveDialog1->FileName();
  // Only the name's extension decides, exactly and with case: ".CSV" and ".html" are
  // saved reports like every other name.
  const std::string extension = ExtractFileExt(file);
  if (extension == ".csv") {
    TVXCommaSeparatedFilter filter(file);
    p->RequestExport(filter);
  } else if (extension == ".htm") {
    TVXHTMLDocumentFilter filter(file);
    p->RequestExport(filter);
  } else {
    p->StoreSavedReport(file);
  }
}

void TFormpreview::Button6Click(TObject*) {
  if (DocumentFinished()) Printer()->PrintStoredPages();
}

void TFormpreview::Button7Click(TObject*) {
  if (DocumentFinished()) Printer()->RequestPrinterSetup(Button7);
}

void TFormpreview::Button9Click(TObject*) {
  if (!Printer()) return;
  if (!OpenDialog1->Execute()) return;
  TVXPrinter* p = Printer();
  if (!p) return;
  const std::string file = OpenDialog1->FileName();
  // A file that will not open raises here, before the pages shown are given up.
  CheckSavedReport(file);
  // The pages no longer belong to the report: printing prints them as they are.
  p->SetMaster(nullptr);
  p->LoadSavedReport(file);
  VXPreview1->SetPageNumber(1);
  // Page 1 of the file, also when the control showed a page 1 already.
  VXPreview1->PageImage()->ShowPage(1);
  VXPreview1PageAvailable(nullptr, 1);
}

// ---- closing

void TFormpreview::Button10Click(TObject*) { Close(); }

void TFormpreview::DoClose(TCloseAction& action) {
  action = TCloseAction::caFree;
  TForm::DoClose(action);
  // At once rather than when the window is freed: a run still making pages stops now.
  if (action == TCloseAction::caFree) VXPreview1->AttachPrinter(nullptr);
}

TFormpreview* ShowPreviewWindow(TForm1* mainWindow, TVXPrinter* printer) {
  auto* window = TCustomForm::Create<TFormpreview>(mainWindow->PreviewWindows());
  window->SetParent(mainWindow);
  window->SetAlign(TAlign::alClient);
  window->SetStarted(true);
  window->VXPreview1->AttachPrinter(printer);
  // What was announced before the window existed.
  window->VXPreview1PageAvailable(nullptr, printer ? printer->AvailablePages() : 0);
  window->sh();
  window->Show();
  return window;
}
