#pragma once
// The ready-made preview window: what a printer object opens when its report has no preview
// handler of its own. It shows the pages through a preview control while they are still
// being made, pages and zooms, sets up the printer and prints, saves the pages as a saved
// report or through any registered export filter, and loads a saved report in their place.
// Closing it tells the printer object's master (the report), which then cancels the run
// or lets the printer object go; the window frees itself.
//
// The window reads its printer object through its preview control: a printer object that
// is freed detaches itself from the control, and the window then has none, so its buttons
// and status do nothing and closing tells nobody. Print, Save report and Printer setup
// follow the printer object's state: Print and Save report once its document is finished
// (or a saved report is loaded), Printer setup once it is finished and has a report to ask.
//
// User-interface thread only; the run reaches the window through the preview control's
// events (the messages 1024 and 1025).
#include <cstdint>

#include "output/Preview.h"
#include "output/Printer.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/ImgList.h"

namespace standard_preview_texts {
inline constexpr const char* Caption = "Print Preview";
inline constexpr const char* Page = "Page";
inline constexpr const char* Of = "of";
inline constexpr const char* SaveTitle = "Save report";
inline constexpr const char* LoadTitle = "Load report";
inline constexpr const char* SavedReportFilter = "Lumbrel file (*.VXP)|*.VXP";
inline constexpr const char* SavedReportExtension = "VXP";
inline constexpr const char* FileDoesNotExist = "File does not exist";
}  // namespace standard_preview_texts

class TVXStandardPreview : public TForm {
 public:
  // Reads the window's definition (which runs FormCreate), maximizes it, shows the printer
  // object from page 1 and sets the caption to its title when it has one. Owned by owner
  // until it frees itself.
  TVXStandardPreview(TComponent* owner, TVXPrinter* printer);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // ---- the components of the definition
  TStatusBar* StatusBar = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TToolButton* ToolButton1 = nullptr;
  TToolButton* ZoomFit = nullptr;
  TToolButton* Zoom100 = nullptr;
  TToolButton* ZoomToWidth = nullptr;
  TToolButton* Separator1 = nullptr;
  TToolButton* FirstPage = nullptr;
  TToolButton* PreviousPage = nullptr;
  TToolButton* ToolButton2 = nullptr;
  TToolButton* LastPage = nullptr;
  TToolButton* Separator2 = nullptr;
  TToolButton* PrintSetup = nullptr;
  TToolButton* Print = nullptr;
  TToolButton* Separator3 = nullptr;
  TToolButton* SaveReport = nullptr;
  TToolButton* LoadReport = nullptr;
  TToolButton* Separator4 = nullptr;
  TSpeedButton* ExitButton = nullptr;
  TVXPreview* VXPreview = nullptr;
  TImageList* Images = nullptr;

  // The printer object shown; nullptr once it was freed.
  TVXPrinter* Printer() const { return VXPreview->ShownPrinter(); }
  // The last progress shown in the status bar; it never goes down.
  int ShownProgress() const { return shownProgress_; }

  // «Page 3 of 12» in the status bar's second panel.
  void ShowPageStatus();
  // Shows the window without waiting, with its page status.
  void ShowWithStatus();

  // ---- published handlers
  void FormClose(TObject* sender, TCloseAction& action);
  void ZoomToFitClick(TObject* sender);
  void ZoomTo100Click(TObject* sender);
  void ZoomToWidthClick(TObject* sender);
  void FirstPageClick(TObject* sender);
  void PrevPageClick(TObject* sender);
  void NextPageClick(TObject* sender);
  void LastPageClick(TObject* sender);
  void PrintClick(TObject* sender);
  void ExitClick(TObject* sender);
  void FormResize(TObject* sender);
  void FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
  void SaveClick(TObject* sender);
  void PrintSetupClick(TObject* sender);
  void LoadClick(TObject* sender);
  void VXPreviewPageAvailable(TObject* sender, int pageNum);
  void VXPreviewProgressUpdate(TObject* sender, int progress);
  void FormCreate(TObject* sender);

 protected:
  std::string WindowDefinition() const override;

 private:
  void BindComponents();
  // Print, Save report and Printer setup as the printer object's state says.
  void UpdateButtons();
  // The progress panel as the printer object's state says (finished: empty).
  void ShowRunProgress();

  int shownProgress_ = 0;
  // PrintClick is printing the stored pages itself.
  bool printingStoredPages_ = false;
};

// Start-up of the window's unit: printer objects without a preview handler open this
// window, modal or not. The close-down puts back the interface that opens nothing.
void StartStandardPreview();
void StopStandardPreview();
