#pragma once
// The main window: the filter panel into which the package's filter edits are read, the
// preview button, and the page that holds the report.
#include <string>

#include "host/ReportPackage.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

class TLumbrel;

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* owner) : TForm(owner) {}
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // Published handler of OnCreate: registers the classes a package may name, hides the
  // page control's tabs, opens the executable and reads the "Panel1" and "Lumbrel1"
  // members into the components of the same names.
  void FormCreate(TObject* sender);
  // Reads the trailer and the index text into the index list; every failure raises.
  bool GetBodyini();
  // On entry text is a member name; on return the member's inflated text or empty.
  bool Getmem(std::string& text);
  TComponent* StringToComponent(const std::string& text, TComponent* target);

  TPageControl* PageControl1() const;
  TPanel* Panel1() const;
  TBitBtn* BitBtn1() const;
  TLumbrel* Lumbrel1() const;
  const TReportPackage& Package() const { return package_; }

 protected:
  std::string WindowDefinition() const override;

 private:
  TReportPackage package_;
};
