/*
 * Keeps named expressions as the objects of a string list and compiles, evaluates and frees them
 * together. Entries are counted by reference: the list holds one, and each TVXEvElementWrapper
 * inside a compiled expression another, so a removed entry lives on while an expression still uses
 * it. CompileAll and ReleaseAll work in pairs through compileCount_. Evaluation goes through the
 * entry, which refuses to be entered twice. Streaming writes the names first and then the
 * expression texts that belong to them by position.
 */
#include "expr/ExprInternal.h"
#include "platform/classes/ClassInfo.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

// ---- Entries

TVXEvEmbeddedFunction::TVXEvEmbeddedFunction(std::string expressionText)
    : evaluator_(std::make_unique<TVXEvaluator>()), expressionText_(std::move(expressionText)) {}

TVXEvEmbeddedFunction::~TVXEvEmbeddedFunction() = default;

// fetch_sub returns the count before the change, so 1 means the last reference has gone. The
// memory order lets the deleting thread see what other threads wrote before they let go.
void TVXEvEmbeddedFunction::Release() {
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void TVXEvEmbeddedFunction::GetResult(TVXFiFo&, TVXEvResultRec& result) { Evaluate(result); }

void TVXEvEmbeddedFunction::Evaluate(TVXEvResultRec& result) {
  // Catches circles as well as direct recursion: if A uses B and B uses A, the second entry into A
  // yields this error instead of endless calls.
  if (inEvaluation_) return SetEvError(evmsg::RecursiveCall, result);
  // Clears the flag in its destructor, so an exception does not leave the entry locked.
  struct TFlag {
    bool& Flag;
    explicit TFlag(bool& f) : Flag(f) { Flag = true; }
    ~TFlag() { Flag = false; }
  } flag(inEvaluation_);
  evaluator_->ComputeResult(result);
}

void TVXEvEmbeddedFunction::ResetState() { evaluator_->ResetAggregates(); }

TVXEvElement* TVXEvEmbeddedFunction::CompiledElement(int index) const {
  if (!evaluator_->IsCompiled()) return nullptr;
  return evaluator_->CompiledList()->Items(index);
}

TVXEvElementWrapper::TVXEvElementWrapper(TVXEvEmbeddedFunction* entry) : entry_(entry) { entry_->AddRef(); }

TVXEvElementWrapper::~TVXEvElementWrapper() { entry_->Release(); }

// ---- Environments

const TClassInfo& TVXEvEnvironment::StaticClass() {
  static const TClassInfo info("TVXEvEnvironment", &TStringList::StaticClass(), nullptr);
  return info;
}

TVXEvEnvironment::~TVXEvEnvironment() {
  ownDataSets_.reset();
  dataSets_ = nullptr;
  // Done here and not left to the base destructor, where the overrides of this class, and with
  // them LetGo, no longer apply.
  Clear();
}

// Null stands for an empty expression and an object of another class is refused, so every object
// stored through here is an entry; the plain cast in Entry relies on that.
TVXEvEmbeddedFunction* TVXEvEnvironment::AsEntry(TObject* object) {
  if (!object) return new TVXEvEmbeddedFunction(std::string());
  auto* entry = dynamic_cast<TVXEvEmbeddedFunction*>(object);
  if (!entry) throw EInvalidOperation("An environment holds only named expressions");
  return entry;
}

// An entry that refers to itself has two references, one from the list and one from its own
// compiled code. Freeing the code leaves 1 and Release then reaches 0; with Release alone the
// count would stay at 1.
void TVXEvEnvironment::LetGo(TVXEvEmbeddedFunction* entry) {
  if (!entry) return;
  // Released first: that frees its references, its own included.
  entry->Evaluator().ReleaseCompiled();
  entry->Release();
}

TVXEvEmbeddedFunction* TVXEvEnvironment::Entry(int index) const {
  return static_cast<TVXEvEmbeddedFunction*>(Objects(index));
}

// Both take their reference first, so an entry handed in is freed, not lost, when the
// index is refused.
void TVXEvEnvironment::InsertObject(int index, const std::string& s, TObject* object) {
  TVXEvEmbeddedFunction* entry = AsEntry(object);
  entry->AddRef();
  try {
    TStringList::InsertObject(index, s, entry);
  } catch (...) {
    entry->Release();
    throw;
  }
}

void TVXEvEnvironment::PutObject(int index, TObject* object) {
  TVXEvEmbeddedFunction* entry = AsEntry(object);
  entry->AddRef();
  TVXEvEmbeddedFunction* old = nullptr;
  try {
    old = Entry(index);
    TStringList::PutObject(index, entry);
  } catch (...) {
    entry->Release();
    throw;
  }
  // Putting back the same object only returns the reference taken above and keeps its compiled
  // form. A replaced entry is let go after the list has the new one.
  if (old != entry) LetGo(old);
  else entry->Release();
}

void TVXEvEnvironment::Delete(int index) {
  CheckIndex(index);
  TVXEvEmbeddedFunction* old = Entry(index);
  // Taken off the list before it is let go, so the list never points to a freed entry.
  TStringList::Delete(index);
  LetGo(old);
}

void TVXEvEnvironment::Clear() {
  // From the end, so the indexes still to come do not shift.
  for (int i = Count() - 1; i >= 0; --i) {
    TVXEvEmbeddedFunction* old = Entry(i);
    TStringList::Delete(i);
    LetGo(old);
  }
  TStringList::Clear();
}

void TVXEvEnvironment::Assign(const TPersistent& source) {
  // Clearing first would otherwise empty the source itself.
  if (&source == this) return;
  // Tested before TStringList, since an environment is one too. Entries are made anew from their
  // texts, so the two environments share neither entries nor compiled code.
  if (auto* env = dynamic_cast<const TVXEvEnvironment*>(&source)) {
    Clear();
    for (int i = 0; i < env->Count(); ++i)
      AddObject(env->Strings(i), new TVXEvEmbeddedFunction(env->Entry(i)->ExpressionText()));
    return;
  }
  if (auto* list = dynamic_cast<const TStringList*>(&source)) {
    Clear();
    for (int i = 0; i < list->Count(); ++i) Add(list->Strings(i));
    return;
  }
  TStringList::Assign(source);
}

void TVXEvEnvironment::DefineFunction(const std::string& name, const std::string& expressionText) {
  std::string upper = AnsiUpperCase(name);
  // The first definition of a name stays; a later one is ignored.
  if (IndexOf(upper) >= 0) return;
  auto* entry = new TVXEvEmbeddedFunction(expressionText);
  AddObject(upper, entry);
  // In an environment already compiled, CompileAll would only count up and never reach the new
  // entry, so it is compiled right here.
  if (compileCount_ > 0) {
    entry->Evaluator().AssignDataSets(&DataSetList());
    entry->Evaluator().SetLocalEnvironment(this);
    entry->Evaluator().Compile(expressionText);
  }
}

void TVXEvEnvironment::RemoveFunction(std::string_view name) {
  int i = IndexOf(name);
  if (i >= 0) Delete(i);
}

// Only the first call compiles; after two calls it takes two of ReleaseAll to free the code. An
// entry may refer to one further down the list, because a reference holds the entry and not its
// compiled code.
void TVXEvEnvironment::CompileAll() {
  if (++compileCount_ != 1) return;
  for (int i = 0; i < Count(); ++i) {
    TVXEvaluator& ev = Entry(i)->Evaluator();
    ev.AssignDataSets(&DataSetList());
    ev.SetLocalEnvironment(this);
    ev.Compile(Entry(i)->ExpressionText());
  }
}

void TVXEvEnvironment::ReleaseAll() {
  bool& guard = GlobalReleaseGuard();
  // While any release is running, a further one on the global environment returns without counting
  // down.
  if (this == GlobalEvEnvironment() && guard) return;
  // Restores the earlier value and not simply false, so an inner release does not lift the guard
  // of an outer one.
  struct TGuard {
    bool& Flag;
    bool Saved;
    explicit TGuard(bool& f) : Flag(f), Saved(f) { Flag = true; }
    ~TGuard() { Flag = Saved; }
  } keep(guard);
  if (compileCount_ == 0) return;  // never below 0
  if (--compileCount_ == 0)
    for (int i = 0; i < Count(); ++i) Entry(i)->Evaluator().ReleaseCompiled();
}

void TVXEvEnvironment::AssignDataSets(TVXDataSetList* list) {
  // The list made here is freed once another takes its place, but not when the same one is
  // assigned again. A list handed in is not owned.
  if (ownDataSets_ && dataSets_ == ownDataSets_.get() && list != dataSets_) ownDataSets_.reset();
  dataSets_ = list;
}

TVXDataSetList& TVXEvEnvironment::DataSetList() {
  if (!dataSets_) {
    ownDataSets_ = std::make_unique<TVXDataSetList>();
    dataSets_ = ownDataSets_.get();
  }
  return *dataSets_;
}

// An unknown name does not stop the compilation: its element gives the error when evaluated.
std::unique_ptr<TVXEvElement> TVXEvEnvironment::NewReference(std::string_view name) {
  int i = IndexOf(AnsiUpperCase(name));
  if (i < 0) return std::make_unique<TVXEvElementError>(Format(evmsg::UnknownFunction, name));
  return std::make_unique<TVXEvElementWrapper>(Entry(i));
}

void TVXEvEnvironment::FunctionResult(std::string_view name, TVXEvResultRec& result) {
  int i = IndexOf(AnsiUpperCase(name));
  if (i < 0) return SetEvError("", result);
  Entry(i)->Evaluate(result);
}

// Gives the first element of the compiled expression, for a constant the element that the Store
// methods change. It belongs to the compiled list, so the pointer ends with ReleaseCompiled;
// before compilation it is null.
TVXEvElement* TVXEvEnvironment::FindConstantElement(std::string_view name) {
  int i = IndexOf(AnsiUpperCase(name));
  if (i < 0) return nullptr;
  return Entry(i)->CompiledElement(0);
}

// Null or an element of another class is ignored without notice, as the cast then gives null.
void TVXEvEnvironment::StoreIntegerConstant(TVXEvElement* element, std::int32_t value) {
  if (auto* c = dynamic_cast<TVXEvElementConstant*>(element)) c->ConstantValue = TVXEvResultRec::Integer(value);
}

void TVXEvEnvironment::StoreStringConstant(TVXEvElement* element, const std::string& text) {
  if (auto* s = dynamic_cast<TVXEvElementString*>(element)) s->SetLiteralText(text);
}

void TVXEvEnvironment::StoreConstant(TVXEvElement* element, const TVXEvResultRec& value) {
  if (auto* c = dynamic_cast<TVXEvElementConstant*>(element)) {
    c->ConstantValue = value;
  } else if (auto* s = dynamic_cast<TVXEvElementString*>(element)) {
    // A string element takes only strings; values of other kinds leave it unchanged.
    if (value.ValueKind == TVXEvKind::evkString) s->SetLiteralText(std::string(value.TextValue()));
  }
}

void TVXEvEnvironment::WriteExpressions(TWriter& writer) {
  writer.WriteListBegin();
  for (int i = 0; i < Count(); ++i) writer.WriteString(Entry(i)->ExpressionText());
  writer.WriteListEnd();
}

// Texts go to the names by position, so the names must be in the list already. Fewer texts than
// names leave the remaining entries as they are.
void TVXEvEnvironment::ReadExpressions(TReader& reader) {
  reader.ReadListBegin();
  for (int i = 0; !reader.EndOfList(); ++i) {
    std::string text = reader.ReadString();
    // An item beyond the names is refused before anything is made for it.
    if (i >= Count()) throw EListError(Format(rtl_messages::ListIndexError, i));
    PutObject(i, new TVXEvEmbeddedFunction(std::move(text)));
  }
  reader.ReadListEnd();
}

void TVXEvEnvironment::DefineProperties(TFiler& filer) {
  // The base goes first so that the names stand before "DATA" in the stream, as ReadExpressions
  // needs them.
  TStringList::DefineProperties(filer);
  filer.DefineProperty(
      "DATA", [this](TReader& r) { ReadExpressions(r); }, [this](TWriter& w) { WriteExpressions(w); }, true);
}
