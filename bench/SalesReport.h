#pragma once
// The sales report of the report benchmark, its tests and run_report: component text under
// bench/reports (as a package's "Lumbrel1" member carries it, its root a TLumbrel), read
// into a report owned, as in the main window, by a holder that also owns the data set
// "ADOQuery1" the text's references name. A4 portrait: a page header with a title and the
// page number, a column header of four labels, a department group showing its name, a
// 5 mm detail band of four field texts (id, 20-character name, department, amount as
// "#,##0.00"), the department's total in the group footer, the grand total in the summary
// and a page footer.
//
// Header-only, with no test framework, so the benchmark, the tests and the tool share it.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Streams.h"

namespace sales_report {

inline constexpr int kDepartments = 50;

inline std::string TextPath() {
  return (std::filesystem::path(__FILE__).parent_path() / "reports" / "sales-by-department.txt").string();
}

inline std::string ReadText(const std::string& path = TextPath()) {
  TFileStream in(path, fmOpenRead);
  std::string text(static_cast<std::size_t>(in.Size()), '\0');
  in.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  return text;
}

// The classes the report's text names, as the main window registers them.
inline void RegisterClasses() {
  for (const TClassInfo* cls : {&TLumbrel::StaticClass(), &TVXBand::StaticClass(), &TVXGroup::StaticClass(),
                                &TVXLabel::StaticClass(), &TVXDBText::StaticClass(), &TVXExpr::StaticClass(),
                                &TVXSysData::StaticClass()})
    RegisterClass(*cls);
}

inline std::string Department(int d) { return std::string("Dept ") + (d < 9 ? "0" : "") + std::to_string(d + 1); }
inline int DepartmentOf(int row, int rows) { return static_cast<int>(std::int64_t{row} * kDepartments / rows); }
// Amounts in whole cents, so every sum is exact in a double.
inline double Amount(int row) { return ((row * 7919) % 100000) / 100.0; }

// ID, NAME (20 characters), DEPT (50 departments, sorted), AMOUNT.
inline std::shared_ptr<TDataSnapshot> Rows(int n) {
  auto s = std::make_shared<TDataSnapshot>();
  s->AddColumn("ID", TFieldType::ftInteger);
  s->AddColumn("NAME", TFieldType::ftString);
  s->AddColumn("DEPT", TFieldType::ftString);
  s->AddColumn("AMOUNT", TFieldType::ftFloat);
  for (int i = 0; i < n; ++i) {
    const std::size_t r = s->AddRow();
    s->SetInteger(r, 0, i + 1);
    std::string name = "Customer " + std::to_string(i + 1);
    name.resize(20, ' ');
    s->SetText(r, 1, name);
    s->SetText(r, 2, Department(DepartmentOf(i, n)));
    s->SetFloat(r, 3, Amount(i));
  }
  return s;
}

// The holder of the report and its data set, as the main window holds them.
class THolder : public TComponent {
 public:
  // dataSet: made by the caller with this holder as owner, or none for a snapshot data set
  // of the rows.
  explicit THolder(const std::string& text, std::shared_ptr<const TDataSnapshot> rows = nullptr,
                   TDataSet* dataSet = nullptr)
      : TComponent(nullptr) {
    SetName("Holder");
    if (!dataSet) {
      auto* snapshot = new TSnapshotDataSet(this);
      snapshot->SetSnapshot(std::move(rows));
      snapshot->Open();
      dataSet = snapshot;
    }
    dataSet->SetName("ADOQuery1");
    Data = dataSet;
    Report = new TLumbrel(this);
    Report->SetName("Lumbrel1");
    ReadComponentText(text, *Report);
  }
  TDataSet* Data;
  TLumbrel* Report;
};

// The total texts as the report prints them.
inline std::string Money(double v) { return FormatFloat("#,##0.00", v); }

}  // namespace sales_report
