// An expression text as a report definition carries it: compiling and computing it, over
// the rows of a small data set and with named expressions of a local environment, must
// end with a value (an error value included), never a crash, a hang or a huge allocation.
// A first line up to a line feed becomes the text of the named expression E, so that
// expressions calling themselves or each other are reached too.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "expr/VXExpr.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Exceptions.h"

namespace {

TSnapshotDataSet& Orders() {
  static TSnapshotDataSet* ds = [] {
    auto snap = std::make_shared<TDataSnapshot>();
    int id = snap->AddColumn("ID", TFieldType::ftInteger);
    int amount = snap->AddColumn("AMOUNT", TFieldType::ftFloat);
    int name = snap->AddColumn("NAME", TFieldType::ftString, 20);
    int paid = snap->AddColumn("PAID", TFieldType::ftBoolean);
    int day = snap->AddColumn("ODATE", TFieldType::ftDate);
    const char* names[] = {"Pen", "", "Große Tinte"};
    for (int r = 0; r < 3; ++r) {
      std::size_t row = snap->AddRow();
      snap->SetInteger(row, id, r == 2 ? 2147483647 : r + 1);
      snap->SetFloat(row, amount, r == 1 ? -1e308 : 10.5 * (r + 1));
      snap->SetText(row, name, names[r]);
      snap->SetInteger(row, paid, r % 2);
      if (r != 1) snap->SetFloat(row, day, 45000.5 + r);
    }
    auto* set = new TSnapshotDataSet(nullptr);  // lives as long as the process
    set->SetName("ORDERS");
    set->SetSnapshot(std::move(snap));
    set->Open();
    return set;
  }();
  return *ds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitializeVXExpr();
  Orders();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string_view named;
  if (std::size_t nl = text.find('\n'); nl != std::string_view::npos) {
    named = text.substr(0, nl);
    text.remove_prefix(nl + 1);
  }
  TVXDataSetList sets{&Orders()};
  TVXEvEnvironment env;
  env.AssignDataSets(&sets);
  env.DefineFunction("TOTAL", "SUM(AMOUNT)");
  env.DefineFunction("TWICE", "[ORDERS.AMOUNT] * 2");
  env.DefineFunction("E", std::string(named));
  env.CompileAll();
  try {
    TVXEvaluator ev;
    ev.AssignDataSets(&sets);
    ev.SetLocalEnvironment(&env);
    ev.Compile(text);
    TVXEvResultRec r;
    ev.ComputeResult(r);
    EvResultToText(r);
    // As a report's summary computes it: reset, one step per record, then the value.
    TDataSet& ds = Orders();
    ev.ResetAggregates();
    for (ds.First(); !ds.Eof(); ds.Next()) ev.AccumulateAggregates();
    ev.ComputeResult(r);
    EvResultToText(r);
  } catch (const Exception&) {
  }
  env.ReleaseAll();
  return 0;
}
