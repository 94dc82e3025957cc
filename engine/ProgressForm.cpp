/*
 * Shows a run's progress and turns a click on the cancel button, or an attempt to close the
 * window, into a request to cancel. WM_VXPROGRESS goes from WndProc to HandleProgressMessage,
 * which reads the percentage from the printer object, not from the message. Both pointers may be
 * null.
 */
#include <algorithm>
#include <string>

#include "engine/Report.h"
#include "engine/VXPrgres.h"
#include "platform/forms/Application.h"

extern const char kVXProgressFormDefinition[];

namespace {
// From the report engine's string table.
constexpr const char* kCompleted = " Completed";
}  // namespace

const TClassInfo& TVXProgressForm::StaticClass() {
  static const TClassInfo info(
      "TVXProgressForm", &TForm::StaticClass(), nullptr, {},
      {props::Method<TVXProgressForm>("CancelButtonClick", &TVXProgressForm::CancelButtonClick)});
  return info;
}

TVXProgressForm::TVXProgressForm(TComponent* owner) : TForm(owner) {
  InitializeForm();
  Info = RequireComponent<TLabel>(*this, "Info");
  CancelButton = RequireComponent<TButton>(*this, "CancelButton");
  Gauge = RequireComponent<TProgressBar>(*this, "Gauge");
}

std::string TVXProgressForm::WindowDefinition() const { return kVXProgressFormDefinition; }

void TVXProgressForm::WndProc(TMessage& message) {
  if (message.Msg == WM_VXPROGRESS)
    HandleProgressMessage(message);
  else
    TForm::WndProc(message);
}

// Only multiples of 5 redraw: 37 changes nothing, 40 moves the gauge. ProcessMessages then lets a
// waiting click on the button reach CancelButtonClick.
void TVXProgressForm::HandleProgressMessage(TMessage&) {
  if (!printer_) return;
  const int p = printer_->Progress();
  if (p % 5 != 0) return;
  const int shown = std::clamp(p, 0, 100);
  Gauge->SetPosition(shown);
  Info->SetText(std::to_string(shown) + "% " + kCompleted);
  TApplication::Instance().ProcessMessages();
}

void TVXProgressForm::CancelButtonClick(TObject*) {
  // The printer object's own flag is cleared when its document begins; the report's holds
  // for the whole run.
  if (report_)
    report_->CancelRun();
  else if (printer_)
    printer_->RequestCancel();
}

bool TVXProgressForm::CloseQuery() {
  CancelButtonClick(this);
  // Refusing the close keeps the window open; the request only cancels.
  return false;
}
