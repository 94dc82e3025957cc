/*
 * Turns expression text into a flat list of elements and runs that list for a value. Compile must
 * come first: ComputeResult and AccumulateAggregates throw without it, while the other methods
 * quietly do nothing or return false. Aggregates gather state in their elements through
 * AccumulateAggregates, once per pass, until ResetAggregates clears it.
 */
#include "expr/ExprInternal.h"
#include "platform/rtl/Exceptions.h"

TVXEvaluator::~TVXEvaluator() { ReleaseCompiled(); }

void TVXEvaluator::Compile(std::string_view text) {
  if (isCompiled_) ReleaseCompiled();
  if (TVXEvEnvironment* global = GlobalEvEnvironment()) global->CompileAll();
  compiledList_ = std::make_unique<TVXFiFo>();
  depth_ = 0;
  // An empty expression is the string of one blank; the text is not stripped first.
  CompileComparison(text.empty() ? std::string_view("' '") : text);
  isCompiled_ = true;
}

void TVXEvaluator::ReleaseCompiled() {
  if (!isCompiled_) return;
  // Cleared before ReleaseAll, so a call that comes back to this evaluator returns at the check
  // above.
  isCompiled_ = false;
  compiledList_.reset();
  if (TVXEvEnvironment* global = GlobalEvEnvironment()) global->ReleaseAll();
}

void TVXEvaluator::ComputeResult(TVXEvResultRec& result) {
  if (!isCompiled_) throw Exception(evmsg::NotPrepared);
  compiledList_->Rewind();
  const TVXEvResultRec& value = NextOperand(*compiledList_, result);
  // A literal comes back as a reference to its own value and must be copied; other results already
  // sit in result.
  if (&value != &result) result = value;
}

void TVXEvaluator::ResetAggregates() {
  if (!isCompiled_) return;
  for (int i = 0; i < compiledList_->Count(); ++i) compiledList_->Items(i)->ResetState();
}

void TVXEvaluator::AccumulateAggregates() {
  if (!isCompiled_) throw Exception(evmsg::NotPrepared);
  // The destructor switches aggregating off even when ComputeResult throws.
  struct TAggregating {
    TVXFiFo& List;
    explicit TAggregating(TVXFiFo& l) : List(l) { List.SetAggregating(true); }
    ~TAggregating() { List.SetAggregating(false); }
  } aggregating(*compiledList_);
  TVXEvResultRec discarded;
  ComputeResult(discarded);
}

bool TVXEvaluator::HasAggregates() const {
  if (!isCompiled_) return false;
  for (int i = 0; i < compiledList_->Count(); ++i)
    if (compiledList_->Items(i)->IsAggregate()) return true;
  return false;
}

void TVXEvaluator::SetAggregating(bool flag) {
  if (isCompiled_) compiledList_->SetAggregating(flag);
}
