#pragma once
// The report the runs' window programs run: A4, a page header, four labels a row (NO, NAME,
// DEPT, CITY, read from the data set as the row prints) and a page footer "Page n", over a
// snapshot of people.
#include <functional>
#include <memory>
#include <string>

#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/rtl/Format.h"

namespace people_report {

inline std::shared_ptr<TDataSnapshot> Rows(int n) {
  auto s = std::make_shared<TDataSnapshot>();
  for (const char* column : {"NO", "NAME", "DEPT", "CITY"}) s->AddColumn(column, TFieldType::ftString);
  static const char* const kCities[] = {"Taipei", "Tainan", "Hsinchu", "Keelung"};
  for (int i = 1; i <= n; ++i) {
    const std::size_t r = s->AddRow();
    s->SetText(r, 0, std::to_string(i));
    s->SetText(r, 1, "Person " + std::to_string(i));
    s->SetText(r, 2, std::string("Dept ") + static_cast<char>('A' + i % 7));
    s->SetText(r, 3, kCities[i % 4]);
  }
  return s;
}

// Builds the report on report over data; the printables are owned by owner. The builder
// may go once Build has returned.
class TBuilder {
 public:
  TBuilder(TLumbrel& report, TDataSet& data, TComponent& owner) : report_(report), data_(data), owner_(owner) {}

  // eachRow, when given, runs as every row prints (on the thread that generates).
  void Build(const std::string& title, std::function<void()> eachRow = {}) {
    TLumbrel& r = report_;
    r.SetUnits(TVXUnit::Native);
    r.Page().SetPaperSize(TVXPaperSize::A4);
    r.SetReportTitle(title);
    r.SetDataSet(&data_);
    Label(Band(TVXBandType::rbPageHeader, 120), 0, 1200, "Runs report: people by department");
    TVXBand* detail = Band(TVXBandType::rbDetail, 60);
    const char* const fields[] = {"NO", "NAME", "DEPT", "CITY"};
    for (int i = 0; i < 4; ++i) {
      TVXLabel* label = Label(detail, 450 * i, 430, "-");
      label->OnPrint.Handler = [data = &data_, field = std::string(fields[i]), row = i == 0 ? eachRow : nullptr](
                                   TObject*, std::string& value) {
        if (row) row();
        if (TField* f = data->FindField(field)) value = f->AsString();
      };
    }
    TVXLabel* footer = Label(Band(TVXBandType::rbPageFooter, 80), 1400, 400, "-");
    footer->OnPrint.Handler = [report = &report_](TObject*, std::string& value) {
      value = Format("Page %d", report->Run().PageCounter);
    };
  }

 private:
  TVXBand* Band(TVXBandType type, long double height) {
    TVXBand* band = report_.AddBandOfType(type);
    band->Size().ChangeUnits(TVXUnit::Native);
    band->Size().SetHeight(height);
    return band;
  }
  TVXLabel* Label(TVXCustomBand* band, long double left, long double width, const std::string& caption) {
    auto* label = new TVXLabel(&owner_);
    label->SetParent(band);
    label->SetAutoSize(false);
    label->Size().ChangeUnits(TVXUnit::Native);
    label->Size().SetLeft(left + 20);
    label->Size().SetTop(5);
    label->Size().SetWidth(width);
    label->Size().SetHeight(50);
    label->SetCaption(caption);
    return label;
  }

  TLumbrel& report_;
  TDataSet& data_;
  TComponent& owner_;
};

}  // namespace people_report
