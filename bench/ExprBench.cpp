// Expressions of a report computed per record of an in-memory data set of 1,000,000
// rows: the compiled expression against the same arithmetic written directly in C++ (the
// floor, reading the same fields of the same data set) and against Qt's script engine,
// used two ways: each text compiled once as a function of the fields and called per
// record (the engine's fastest use), and the text evaluated per record with the fields
// set as script variables (how script-based report tools evaluate field expressions).
// Each iteration walks the records; items are records. Compiling the texts is measured
// on its own. Run with --benchmark_enable_random_interleaving and repetitions on a busy
// machine: the ratios within one run are what counts.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>
#include <string>

#include "expr/VXExpr.h"
#include "platform/data/DataSet.h"

#ifdef VX_HAVE_QJSENGINE
#include <QJSEngine>
#include <QJSValue>
#endif

namespace {

constexpr int kRecords = 1000000;

TSnapshotDataSet& Records() {
  static std::unique_ptr<TSnapshotDataSet> ds = [] {
    auto snap = std::make_shared<TDataSnapshot>();
    snap->AddColumn("AMOUNT", TFieldType::ftFloat);
    snap->AddColumn("QTY", TFieldType::ftInteger);
    snap->Reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
      std::size_t r = snap->AddRow();
      snap->SetFloat(r, 0, (i % 1000) * 0.25);
      snap->SetInteger(r, 1, i % 21);
    }
    auto set = std::make_unique<TSnapshotDataSet>(nullptr);
    set->SetName("ORDERS");
    set->SetSnapshot(snap);
    set->Open();
    return set;
  }();
  return *ds;
}

const TVXDataSetList& DataSets() {
  static TVXDataSetList list{&Records()};
  return list;
}

const char* const kTexts[] = {"[AMOUNT] * 1.05 + 2", "IF([QTY] > 10, 'many', 'few')", "SUM([AMOUNT])"};

// ---- The floor: the same work by hand.

void BM_Direct_Arithmetic(benchmark::State& state) {
  TDataSet& ds = Records();
  TField* amount = ds.FieldByName("AMOUNT");
  for (auto _ : state) {
    double sink = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) sink += amount->AsFloat() * 1.05 + 2;
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_Direct_If(benchmark::State& state) {
  TDataSet& ds = Records();
  TField* qty = ds.FieldByName("QTY");
  for (auto _ : state) {
    std::size_t sink = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      std::string_view s = qty->AsInteger() > 10 ? "many" : "few";
      sink += s.size();
    }
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_Direct_Sum(benchmark::State& state) {
  TDataSet& ds = Records();
  TField* amount = ds.FieldByName("AMOUNT");
  for (auto _ : state) {
    double sum = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) sum += amount->AsFloat();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// ---- The expression evaluator.

void BM_Expr(benchmark::State& state) {
  const char* text = kTexts[state.range(0)];
  const bool aggregate = state.range(0) == 2;
  TDataSet& ds = Records();
  TVXEvaluator ev;
  ev.AssignDataSets(&DataSets());
  ev.Compile(text);
  TVXEvResultRec r;
  for (auto _ : state) {
    if (aggregate) {
      ev.ResetAggregates();
      for (ds.First(); !ds.Eof(); ds.Next()) ev.AccumulateAggregates();
      ev.ComputeResult(r);
    } else {
      for (ds.First(); !ds.Eof(); ds.Next()) ev.ComputeResult(r);
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(text);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_Compile(benchmark::State& state) {
  const char* text = kTexts[state.range(0)];
  TVXEvaluator ev;
  ev.AssignDataSets(&DataSets());
  for (auto _ : state) {
    ev.Compile(text);
    benchmark::DoNotOptimize(ev.CompiledList());
  }
  state.SetLabel(text);
}

#ifdef VX_HAVE_QJSENGINE
// ---- Qt's script engine: the expression as a function of the fields, compiled once.

void BM_Script(benchmark::State& state) {
  static const char* const scripts[] = {
      "(function (AMOUNT) { return AMOUNT * 1.05 + 2; })",
      "(function (QTY) { return QTY > 10 ? 'many' : 'few'; })",
      "(function () { var sum = 0; return function (AMOUNT) { sum += AMOUNT; return sum; }; })()",
  };
  const int which = static_cast<int>(state.range(0));
  TDataSet& ds = Records();
  TField* field = ds.FieldByName(which == 1 ? "QTY" : "AMOUNT");
  QJSEngine engine;
  QJSValue fn = engine.evaluate(scripts[which]);
  if (fn.isError() || !fn.isCallable()) {
    state.SkipWithError("script did not compile");
    return;
  }
  for (auto _ : state) {
    if (which == 2) fn = engine.evaluate(scripts[which]);  // a fresh sum per pass
    QJSValue r;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      QJSValueList args;
      if (which == 1)
        args << QJSValue(field->AsInteger());
      else
        args << QJSValue(field->AsFloat());
      r = fn.call(args);
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(kTexts[which]);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Script)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The way script-based report tools evaluate a field expression: the record's fields set
// as script variables, then the expression text evaluated.
void BM_ScriptText(benchmark::State& state) {
  static const char* const texts[] = {"AMOUNT * 1.05 + 2", "QTY > 10 ? 'many' : 'few'", "sum += AMOUNT"};
  const int which = static_cast<int>(state.range(0));
  TDataSet& ds = Records();
  TField* field = ds.FieldByName(which == 1 ? "QTY" : "AMOUNT");
  const QString name = which == 1 ? "QTY" : "AMOUNT";
  const QString text = texts[which];
  QJSEngine engine;
  QJSValue global = engine.globalObject();
  constexpr int kPass = kRecords / 10;  // a tenth of the records a pass: it is slow
  for (auto _ : state) {
    global.setProperty("sum", 0);
    QJSValue r;
    int n = 0;
    for (ds.First(); !ds.Eof() && n < kPass; ds.Next(), ++n) {
      if (which == 1)
        global.setProperty(name, field->AsInteger());
      else
        global.setProperty(name, field->AsFloat());
      r = engine.evaluate(text);
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(kTexts[which]);
  state.SetItemsProcessed(state.iterations() * kPass);
}
BENCHMARK(BM_ScriptText)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_Direct_Arithmetic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Direct_If)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Direct_Sum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expr)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compile)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  InitializeVXExpr();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FinalizeVXExpr();
  return 0;
}
