#pragma once
// The host's preview window: a borderless window inside the main window that shows the
// pages of a printer object through its preview control while a worker thread may still be
// making them. Its tool panel pages through them with a page counter (SpinEdit1) and page
// buttons, zooms (clicks on the page: left +5, right -5 down to 50; "整頁顯示" fits the page
// width), saves them (".csv" and ".htm" through the export filters, any other name as a saved
// report), prints them, sets up the printer, opens a saved report in their place, and closes.
//
// The window keeps no pointer to its printer object: it asks its preview control, which a
// freed printer object detaches, and then does nothing. The page buttons follow the counter
// and the page total at every announcement of the run, when the window opens and after a
// saved report was opened; saving, printing and printer setup wait for the end of the
// run ("儲存", "列印" and "印表設定" are enabled once the document is finished). Closing frees
// the window after its handler has returned and first detaches its printer object, which
// cancels a run still making pages; the next preview opens a new window.
//
// User-interface thread only; the run reaches the window through the preview control's
// events.
#include <cstdint>

#include "output/Preview.h"
#include "output/Printer.h"
#include "output/VXExport.h"
#include "platform/forms/FileDialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Spin.h"
#include "platform/forms/StdCtrls.h"

class TForm1;
class TLumbrel;

class TFormpreview : public TForm {
 public:
  // Made by TCustomForm::Create<TFormpreview>(owner), which reads the window's definition
  // and runs FormCreate.
  using TForm::TForm;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // ---- the components of the definition, bound once it has been read
  TPanel* Panel1 = nullptr;
  TLabel* Label1 = nullptr;
  TSpinEdit* SpinEdit1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  TButton* Button3 = nullptr;
  TButton* Button4 = nullptr;
  TButton* Button5 = nullptr;
  TButton* Button6 = nullptr;
  TButton* Button7 = nullptr;
  TButton* Button8 = nullptr;
  TButton* Button9 = nullptr;
  TButton* Button10 = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSheet1 = nullptr;
  TTabSheet* TabSheet2 = nullptr;
  TVXPreview* VXPreview1 = nullptr;
  TLumbrel* Lumbrel1 = nullptr;
  TSaveDialog* SaveDialog1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TVXCSVFilter* VXCSVFilter1 = nullptr;
  TVXTextFilter* VXTextFilter1 = nullptr;
  TVXHTMLFilter* VXHTMLFilter1 = nullptr;

  // The printer object shown; nullptr when none (or it was freed).
  TVXPrinter* Printer() const { return VXPreview1->ShownPrinter(); }
  // The window's preview was started: by ShowPreviewWindow, or by FormActivate.
  bool Started() const { return started_; }
  void SetStarted(bool started) { started_ = started; }

  // ---- published handlers
  // The page counter back to 1.
  void sh();
  void VXPreview1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void Button8Click(TObject* sender);
  void Button1Click(TObject* sender);
  void Button2Click(TObject* sender);
  void Button3Click(TObject* sender);
  void Button4Click(TObject* sender);
  void Button5Click(TObject* sender);
  void Button7Click(TObject* sender);
  void Button6Click(TObject* sender);
  // The page total and counter for the printer object's page count (PageNum is not used).
  void VXPreview1PageAvailable(TObject* sender, int pageNum);
  void SpinEdit1Change(TObject* sender);
  void Button9Click(TObject* sender);
  void Lumbrel1Preview(TObject* sender);
  void FormCreate(TObject* sender);
  void FormActivate(TObject* sender);
  void Button10Click(TObject* sender);

 protected:
  std::string WindowDefinition() const override;
  void Loaded() override;
  // Closing frees the window; its printer object is detached first.
  void DoClose(TCloseAction& action) override;

 private:
  // The printer object's page count; 0 without one.
  int PageTotal() const;
  // Whether the printer object's document is finished (or a saved report is shown).
  bool DocumentFinished() const;
  // The page buttons from the counter and the total; saving, printing and printer setup
  // from the document's state.
  void UpdateButtons();

  bool started_ = false;
};

// Opens a new preview window for the printer object inside the main window, covering its
// client area, with the printer object's pages from page 1. The main window owns the
// window until it closes. Returns the window.
TFormpreview* ShowPreviewWindow(TForm1* mainWindow, TVXPrinter* printer);
