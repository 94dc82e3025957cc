#pragma once
// A report on a page of a fixed room above the page footers (a Custom page of that length,
// no margins, two columns), a real printer object recording the pages, and a log of every
// band printed (page, column, where it ended, the record of the main data set) and of every
// page and column started. It prepares, walks and releases as a generation does, without
// the generation's set-up, so tests drive bands and controllers one call at a time; the
// pages and columns start through the report's own operations.
#include <functional>
#include <string>
#include <vector>

#include "output/Printer.h"
#include "platform/data/DataSet.h"
#include "tests/engine/EngineTesting.h"

namespace engine_test {

struct TPrinted {
  std::string Band;
  int Page, Column, CursorY, RecNo;
  bool operator==(const TPrinted&) const = default;
};
void PrintTo(const TPrinted& p, std::ostream* os);

class TScriptedReport : public TLumbrel {
 public:
  explicit TScriptedReport(TComponent* owner = nullptr);

  // Native height of a column from its top to the page footers' line; taken by Begin.
  int Room = 1000;
  std::vector<TPrinted> Log;
  std::vector<std::string> Events;  // "page 2", "column 2" as they start
  TVXPrinter Printer;

  // Begins a run: busy, the printer object's document started, units native, the tree
  // linked and prepared, the printables prepared.
  void Begin();
  // Ends it: the last page finished, everything released, idle again.
  void End();
  // Begin, the main controller's walk, End.
  void Walk();

  // A band of the type, named, on this report (owned by it).
  TVXBand* Band(TVXBandType type, const std::string& name, int heightNative = 100);
  // Only the names of the log, in order.
  std::vector<std::string> Names() const;

  void NextColumn() override;
  void StartPage() override;
  void OutputBand(TVXCustomBand* band) override;

 private:
  TVXUnit saved_ = TVXUnit::MM;
  std::unique_ptr<TVXDataSetList> dataSets_;
};

// A printable that never finishes: every print leaves it unfinished.
class TEndlessPrintable : public TPlainPrintable {
 public:
  using TPlainPrintable::TPlainPrintable;
  void PrintAt(int x, int y) override {
    ++Prints;
    SetOutputComplete(false);
  }
  int Prints = 0;
};

// A printable that needs n passes, moving its mark each time.
class TPagedPrintable : public TPlainPrintable {
 public:
  using TPlainPrintable::TPlainPrintable;
  void PrintAt(int x, int y) override {
    if (OutputComplete()) left_ = Passes;
    --left_;
    ++mark_;
    SetOutputComplete(left_ <= 0);
  }
  std::optional<std::int64_t> ContinuationMark() const override { return mark_; }
  int Passes = 2;

 private:
  int left_ = 0;
  std::int64_t mark_ = 0;
};

// Rows of a snapshot: DEPT (text) and N (integer), given as pairs.
std::shared_ptr<TDataSnapshot> Rows(const std::vector<std::pair<std::string, int>>& rows);

}  // namespace engine_test
