#pragma once
// The report expression language: values, compiled elements, the parser and evaluator,
// the function library with its built-in functions and aggregates, and environments of
// named expressions with the process-wide global environment.
//
// An expression text compiles once into a flat list of elements in prefix order (an
// operator, then its left operand's elements, then its right operand's); evaluation pulls
// the list from its first element. Faults never raise: every fault of a text is an error
// element and every failure of a computation an error value with a message. The one
// exception is "Evaluator not prepared", raised by an evaluator asked for a value before
// it is compiled.
//
// Start-up and close-down are explicit (InitializeVXExpr, FinalizeVXExpr); the program
// calls them first and last. Nothing here locks: one generation compiles and evaluates
// at a time (see TVXEvEnvironment for the global environment).
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/StringList.h"

class TDataSet;
class TField;
class TVXFiFo;
class TVXEvEnvironment;

// ---- Values

enum class TVXEvKind : std::uint8_t { evkInteger = 0, evkFloat = 1, evkString = 2, evkBoolean = 3, evkError = 4 };

// The value of an expression: a fixed-size record that owns no heap memory and is copied
// whole. `ValueKind` says which field holds the value; the text (a string's, or an error's
// message) is at most 255 bytes, cut silently on a character boundary of the system code
// page.
//
// An integer is of 32 bits, and its arithmetic wraps there, unless it is marked Integer64:
// read from a large-integer field, or computed from such a value, so that the 64-bit
// columns of a database (an SQLite INTEGER, an SQL BIGINT) keep every digit through
// operators, functions and aggregates. Both are of the kind evkInteger.
struct TVXEvResultRec {
  static constexpr std::size_t MaxText = 255;

  TVXEvKind ValueKind = TVXEvKind::evkInteger;
  bool BooleanValue = false;
  bool Integer64 = false;
  std::int64_t IntegerValue = 0;  // within the 32-bit range unless Integer64
  double FloatValue = 0;

  TVXEvResultRec() = default;
  TVXEvResultRec(const TVXEvResultRec& other) { CopyFrom(other); }
  TVXEvResultRec& operator=(const TVXEvResultRec& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }

  std::string_view TextValue() const { return std::string_view(text_, textLength_); }
  void SetTextValue(std::string_view text);
  // Make this value a number or a boolean in place (no temporary record).
  void SetInteger(std::int32_t v) {
    ValueKind = TVXEvKind::evkInteger;
    Integer64 = false;
    IntegerValue = v;
    textLength_ = 0;
  }
  void SetInteger64(std::int64_t v) {
    ValueKind = TVXEvKind::evkInteger;
    Integer64 = true;
    IntegerValue = v;
    textLength_ = 0;
  }
  void SetFloat(double v) {
    ValueKind = TVXEvKind::evkFloat;
    FloatValue = v;
    textLength_ = 0;
  }
  void SetBoolean(bool v) {
    ValueKind = TVXEvKind::evkBoolean;
    BooleanValue = v;
    textLength_ = 0;
  }

  static TVXEvResultRec Integer(std::int32_t v);
  static TVXEvResultRec Float(double v);
  static TVXEvResultRec String(std::string_view v);
  static TVXEvResultRec Boolean(bool v);
  static TVXEvResultRec Error(std::string_view message);

  bool IsError() const { return ValueKind == TVXEvKind::evkError; }
  bool IsNumber() const { return ValueKind == TVXEvKind::evkInteger || ValueKind == TVXEvKind::evkFloat; }
  // The number as a double (integers converted); 0 for other kinds.
  double NumberValue() const;

 private:
  // Only the bytes in use are copied: numbers copy a few bytes, not the whole buffer.
  void CopyFrom(const TVXEvResultRec& other) {
    ValueKind = other.ValueKind;
    BooleanValue = other.BooleanValue;
    Integer64 = other.Integer64;
    IntegerValue = other.IntegerValue;
    FloatValue = other.FloatValue;
    textLength_ = other.textLength_;
    // Short texts move as one fixed block (a register copy, no call); the bytes past the
    // length lie inside the buffer and mean nothing.
    if (textLength_ > kShortText)
      std::memcpy(text_, other.text_, textLength_);
    else if (textLength_ > 0)
      std::memcpy(text_, other.text_, kShortText);
  }
  static constexpr std::uint8_t kShortText = 16;
  std::uint8_t textLength_ = 0;
  char text_[MaxText];
};

// One argument value of a function call.
class TVXEvResultClass : public TObject {
 public:
  TVXEvResultRec ResultRec;
};

// Integer: decimal; float: FloatToStr (the locale's decimal separator); string: itself;
// boolean: "True" or "False"; an error: its message.
std::string EvResultToText(const TVXEvResultRec& value);
// Makes value an error with the message's first 255 bytes.
void SetEvError(std::string_view message, TVXEvResultRec& value);

// ---- Elements

class TVXEvElement : public TObject {
 public:
  TVXEvElement() = default;
  ~TVXEvElement() override = default;
  TVXEvElement(const TVXEvElement&) = delete;
  TVXEvElement& operator=(const TVXEvElement&) = delete;

  // Computes the element's value, taking its operands' elements from the list.
  virtual void GetResult(TVXFiFo& list, TVXEvResultRec& result) {}
  // Forgets the running state of an aggregate.
  virtual void ResetState() {}
  bool IsAggregate() const { return isAggregate_; }
  bool IsArgumentEnd() const { return isArgumentEnd_; }
  bool IsOperator() const { return isOperator_; }
  // The value of an element that takes nothing from the list and computes nothing (a
  // constant or a literal): operators and calls read it in place instead of copying it
  // out. nullptr for every other element.
  const TVXEvResultRec* Literal() const { return literal_; }

 protected:
  bool isAggregate_ = false;
  bool isArgumentEnd_ = false;
  bool isOperator_ = false;
  const TVXEvResultRec* literal_ = nullptr;
};

// The compiled form of one expression: its elements in prefix order and a read position.
class TVXFiFo : public TObject {
 public:
  TVXFiFo() = default;
  ~TVXFiFo() override;  // frees the elements, first to last
  TVXFiFo(const TVXFiFo&) = delete;
  TVXFiFo& operator=(const TVXFiFo&) = delete;

  bool Aggregating() const { return aggregating_; }
  void SetAggregating(bool v) { aggregating_ = v; }
  // Also forgets the operator depth that an evaluation ended by an exception left behind.
  void Rewind() {
    readIndex_ = 0;
    operatorDepth_ = 0;
  }
  void Append(std::unique_ptr<TVXEvElement> element) {
    elements_.push_back(std::move(element));
    count_ = elements_.size();
  }
  // The element at the read position, which then advances; nullptr at the end.
  TVXEvElement* Next() { return readIndex_ < count_ ? elements_[readIndex_++].get() : nullptr; }
  // The element at the read position, which stays; nullptr at the end.
  TVXEvElement* Peek() const { return readIndex_ < count_ ? elements_[readIndex_].get() : nullptr; }
  int Count() const { return static_cast<int>(elements_.size()); }
  // nullptr outside 0..Count()-1.
  TVXEvElement* Items(int index) const;
  int ReadIndex() const { return static_cast<int>(readIndex_); }
  // How many operators are evaluating their operands by recursion (TVXEvElementOperator).
  int& OperatorDepth() { return operatorDepth_; }

 private:
  bool aggregating_ = false;
  int operatorDepth_ = 0;
  std::size_t readIndex_ = 0;
  std::size_t count_ = 0;
  std::vector<std::unique_ptr<TVXEvElement>> elements_;
};

enum class TVXEvOpCode : std::uint8_t {
  opLess, opLessEqual, opGreater, opGreaterEqual, opEqual, opNotEqual,
  opAdd, opSubtract, opOr, opMultiply, opDivide, opAnd,
};
// "<", "<=", ... "+", "-", "or", "*", "/", "and".
const char* EvOperatorText(TVXEvOpCode op);

// A binary operator. Its operands are evaluated by recursion, which is the fastest way,
// until operators stand 64 deep in each other; an operator deeper than that walks its
// chains in a loop: the operators right behind it in the list are its left operand's, so
// "a + b + c" ("+ + a b c") is applied from the innermost out, and a right operand that is
// an operator itself (" or " and " and " take the rest of the text) continues the loop,
// its left value waiting in a list of the element's own. The stack so grows with the
// nesting of brackets, calls, "not" and signs, which the parser bounds, never with the
// length of a chain.
class TVXEvElementOperator : public TVXEvElement {
 public:
  explicit TVXEvElementOperator(TVXEvOpCode op) : operation_(op) { isOperator_ = true; }
  TVXEvOpCode Operation() const { return operation_; }
  void GetResult(TVXFiFo& list, TVXEvResultRec& result) override;
  // Integer with float: the integer becomes a float; any other two kinds (neither an
  // error): both become their text.
  static void PromoteOperands(TVXEvResultRec& left, TVXEvResultRec& right);
  // The operation on two evaluated operands.
  static void Apply(TVXEvOpCode op, TVXEvResultRec& left, TVXEvResultRec& right, TVXEvResultRec& result);

 private:
  // This operator on two operand values. `left` is `leftBuffer` or a literal's value, and
  // `right` is `rightBuffer`, a literal's value or `result`; the buffers may be changed.
  // `result` may be `leftBuffer`.
  void Combine(TVXEvResultRec& leftBuffer, const TVXEvResultRec& left, TVXEvResultRec& rightBuffer,
               const TVXEvResultRec& right, TVXEvResultRec& result) const;
  void CombineCalled(TVXEvResultRec& leftBuffer, const TVXEvResultRec& left, TVXEvResultRec& rightBuffer,
                     const TVXEvResultRec& right, TVXEvResultRec& result) const;
  static bool StartsOperator(const TVXEvElement* e) { return e && e->IsOperator(); }
  // The walk without recursion.
  void GetChainResult(TVXFiFo& list, TVXEvResultRec& result);
  // Operators evaluate their operands by recursion up to this depth, and in a loop beyond.
  static constexpr int kRecursiveOperators = 64;

  struct TWaiting {
    const TVXEvElementOperator* Operator;
    TVXEvResultRec Left;
  };
  TVXEvOpCode operation_;
  // The operators whose right operand is being evaluated, with their left values; kept
  // between evaluations so that a long chain allocates only the first time.
  std::vector<TWaiting> waiting_;
};

class TVXEvElementConstant : public TVXEvElement {
 public:
  explicit TVXEvElementConstant(const TVXEvResultRec& value) : ConstantValue(value) { literal_ = &ConstantValue; }
  void GetResult(TVXFiFo& list, TVXEvResultRec& result) override { result = ConstantValue; }
  // Written by the environment's stores during a run.
  TVXEvResultRec ConstantValue;
};

class TVXEvElementString : public TVXEvElement {
 public:
  explicit TVXEvElementString(std::string text) {
    SetLiteralText(std::move(text));
    literal_ = &value_;
  }
  void GetResult(TVXFiFo& list, TVXEvResultRec& result) override { result = value_; }
  // Any length; evaluation cuts it to 255 bytes.
  const std::string& LiteralText() const { return literalText_; }
  void SetLiteralText(std::string text);

 private:
  std::string literalText_;
  TVXEvResultRec value_;  // the literal as evaluation gives it, made when it is set
};

class TVXEvElementError : public TVXEvElement {
 public:
  explicit TVXEvElementError(std::string message) : errorText_(std::move(message)) {}
  void GetResult(TVXFiFo& list, TVXEvResultRec& result) override;
  const std::string& ErrorText() const { return errorText_; }

 private:
  std::string errorText_;
};

// Ends the arguments of a function call; never evaluated.
class TVXEvElementArgumentEnd : public TVXEvElement {
 public:
  TVXEvElementArgumentEnd() { isArgumentEnd_ = true; }
};

// "not": the negation of its operand's boolean, else "Invalid use of NOT".
class TVXEvElementNot : public TVXEvElement {
 public:
  void GetResult(TVXFiFo& list, TVXEvResultRec& result) override;
};

// The base of the functions. GetResult evaluates every argument, left to right, into the
// argument holders, calls Accumulate when the list is aggregating, then Compute, then
// releases the arguments.
class TVXEvElementFunction : public TVXEvElement {
 public:
  TVXEvElementFunction() = default;
  void GetResult(TVXFiFo& list, TVXEvResultRec& result) override;
  // One aggregation step on the current arguments; the base does nothing.
  virtual void Accumulate() {}
  // The value from the current arguments; the base gives an error without message.
  virtual void Compute(TVXEvResultRec& result);

  void CollectArguments(TVXFiFo& list);
  void ReleaseArguments() { argumentCount_ = 0; }
  int ArgumentCount() const { return argumentCount_; }
  // Copies argument `index`; an index out of range leaves value as it is.
  void ArgumentResult(int index, TVXEvResultRec& value) const;
  // The argument itself, 0 <= index < ArgumentCount().
  const TVXEvResultRec& Argument(int index) const { return *values_[static_cast<std::size_t>(index)]; }
  // Makes room for the arguments of a call before its first evaluation.
  void ReserveArguments(int count) {
    arguments_.reserve(static_cast<std::size_t>(count));
    values_.reserve(static_cast<std::size_t>(count));
  }

 private:
  // The holders are kept between calls and reused, so a call allocates nothing once it
  // has run: a call fills the first argumentCount_ of them (an element is never
  // evaluated inside itself, so nothing else writes them meanwhile).
  std::vector<TVXEvResultClass> arguments_;
  // Where each argument's value is: its holder, or a literal argument's own value.
  std::vector<const TVXEvResultRec*> values_;
  int argumentCount_ = 0;
};

// A field of a data set, read at each evaluation by the field's class.
class TVXEvElementDataField : public TVXEvElement {
 public:
  explicit TVXEvElementDataField(TField* field);
  void GetResult(TVXFiFo& list, TVXEvResultRec& result) override;
  TDataSet* SourceDataSet() const { return sourceDataSet_; }
  int FieldIndex() const { return fieldIndex_; }
  TField* SourceField() const { return sourceField_; }

 private:
  enum class TFieldKind : std::uint8_t { String, Integer, Integer64, Float, Boolean, Text, Unknown };
  void Classify();
  // The field is exactly a TIntegerField, a TLargeintField or a TFloatField: read without a
  // virtual call.
  bool exactClass_ = false;
  TDataSet* sourceDataSet_;
  int fieldIndex_;
  TField* sourceField_;
  std::uint64_t fieldsVersion_ = 0;
  TFieldKind kind_ = TFieldKind::Unknown;
};

// ---- Evaluator

using TVXDataSetList = std::vector<TDataSet*>;

class TVXEvaluator : public TObject {
 public:
  TVXEvaluator() = default;
  ~TVXEvaluator() override;
  TVXEvaluator(const TVXEvaluator&) = delete;
  TVXEvaluator& operator=(const TVXEvaluator&) = delete;

  // The data sets whose fields names may mean (not owned; nullptr for none). Names are
  // bound at compile time, so this must precede Compile.
  void AssignDataSets(const TVXDataSetList* list) { searchDataSets_ = list; }
  const TVXDataSetList* SearchDataSets() const { return searchDataSets_; }
  // The environment searched before the global one (not owned).
  TVXEvEnvironment* LocalEnvironment() const { return localEnvironment_; }
  void SetLocalEnvironment(TVXEvEnvironment* env) { localEnvironment_ = env; }

  // Never fails: faults of the text become error elements. An empty text is the string
  // of one blank.
  void Compile(std::string_view text);
  // Frees the compiled form and releases the global environment once; nothing when not
  // compiled.
  void ReleaseCompiled();
  bool IsCompiled() const { return isCompiled_; }
  TVXFiFo* CompiledList() const { return compiledList_.get(); }

  // Raises Exception "Evaluator not prepared" when not compiled.
  void ComputeResult(TVXEvResultRec& result);
  void ResetAggregates();
  void AccumulateAggregates();
  bool HasAggregates() const;
  void SetAggregating(bool flag);

 protected:
  virtual void CompileFunctionCall(const std::string& name, std::string_view argumentText);
  virtual void CompileIdentifier(const std::string& name);

  void CompileComparison(std::string_view text);
  void CompileAdditive(std::string_view text);
  void CompileMultiplicative(std::string_view text);
  void CompileFactor(std::string_view text);
  void CompileNumber(std::string_view text);
  void CompileStringLiteral(std::string_view text);
  void CompileCallOrName(std::string_view text);
  void CompileEnvironmentRef(const std::string& name);

  // Leading and trailing blanks off, but never the last character.
  static std::string_view StripSpaces(std::string_view text);
  // The index of the first argument separator at depth 0 outside quotes, never the last
  // character; npos when none.
  static std::size_t FindArgumentSeparator(std::string_view text);

 private:
  void Append(std::unique_ptr<TVXEvElement> element);
  void AppendError(std::string message);
  // A chain of one level's operators folded to the left (see Parser.cpp).
  void CompileChain(std::string_view text, bool additive);

  const TVXDataSetList* searchDataSets_ = nullptr;
  std::unique_ptr<TVXFiFo> compiledList_;
  bool isCompiled_ = false;
  TVXEvEnvironment* localEnvironment_ = nullptr;
  int depth_ = 0;  // nesting of the elements being compiled
};

// ---- Function library

using TVXEvFunctionClass = std::unique_ptr<TVXEvElementFunction> (*)();
// The "class reference" of a function element class.
template <class T>
std::unique_ptr<TVXEvElementFunction> EvFunctionClass() {
  return std::make_unique<T>();
}

class TVXLibraryEntry : public TObject {
 public:
  std::string Description;   // call template, "|", explanation
  std::string ArgumentCode;  // category digit, one letter per argument (N S B V)
  TVXEvFunctionClass ElementClass = nullptr;
  std::string Name;
  std::string Vendor;
};

class TVXLibrary : public TObject {
 public:
  TVXLibrary() = default;
  ~TVXLibrary() override;
  TVXLibrary(const TVXLibrary&) = delete;
  TVXLibrary& operator=(const TVXLibrary&) = delete;

  // Appends an entry; an existing one of the same name is not looked for (lookups find
  // the first).
  void AddEntry(TVXEvFunctionClass elementClass, const std::string& name, const std::string& description,
                const std::string& vendor, const std::string& argumentCode);
  // Registration order; nullptr past the last entry.
  virtual TVXLibraryEntry* EntryAt(int index) const;
  int Count() const { return names_.Count(); }
  // Case ignored; nullptr when none.
  TVXLibraryEntry* Find(std::string_view name) const;
  const TStringList& Names() const { return names_; }

 private:
  TStringList names_;  // each item's object is its entry
  std::vector<std::unique_ptr<TVXLibraryEntry>> entries_;
};

class TVXFunctionLibrary : public TVXLibrary {
 public:
  // A new element of the named function, or a TVXEvElementError "Unknown function : %s"
  // with the name as passed.
  std::unique_ptr<TVXEvElement> NewFunctionElement(std::string_view name) const;
};

// The process's library (nullptr before start-up and after close-down).
TVXFunctionLibrary* EvFunctionLibrary();
char EvArgumentSeparator();
void RegisterEvFunction(TVXEvFunctionClass elementClass, const std::string& name, const std::string& description,
                        const std::string& vendor, const std::string& argumentCode);

// Start-up: fills the library with the 21 built-in functions and creates the global
// environment with APPSTARTTIME, APPSTARTDATE and APPNAME. Close-down frees the library,
// then the global environment. A second start-up without a close-down does nothing.
void InitializeVXExpr();
void FinalizeVXExpr();

// The ordinary built-in functions.
class TVXEvIfFunction : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };
class TVXEvStrFunction : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };
class TVXEvUpperFunction : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };
class TVXEvLowerFunction : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };
class TVXEvPrettyFunction : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };
class TVXEvTimeFunction : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };
class TVXEvDateFunction : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };
class TVXEvCopyFunction : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };
class TVXEvTrue : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };
class TVXEvFalse : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };
class TVXEvIntFunction : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };
class TVXEvFracFunction : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };
class TVXEvSQRTFunction : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };
class TVXEvDivFunction : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };
class TVXEvTypeOfFunction : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };
class TVXEvFormatNumericFunction : public TVXEvElementFunction { public: void Compute(TVXEvResultRec& result) override; };

// The byte class of position `pos` (1-based) of a text, as COPY and PRETTY use it: a
// single byte, or the lead or trail byte of a double-byte character of the system code
// page (in UTF-8: the first or a later byte of a character of several bytes).
enum class TVXByteType { Single, Lead, Trail };
TVXByteType EvByteType(std::string_view text, std::int64_t pos);

// ---- Aggregates

// SUM: the first value sets the kind; integers sum in 32 bits (in 64 bits once a 64-bit
// integer takes part) and go on as a float once the total leaves that range; an integer
// and a float add as floats; a string makes the sum an error until reset; booleans and
// errors are skipped.
class TVXEvSumFunction : public TVXEvElementFunction {
 public:
  TVXEvSumFunction() { isAggregate_ = true; }
  void ResetState() override { assigned_ = false; }
  void Accumulate() override;
  void Compute(TVXEvResultRec& result) override;

 protected:
  // The sum so far: the running value, or integer 0 before the first value.
  void SumResult(TVXEvResultRec& result) const;

 private:
  TVXEvResultRec running_;
  bool assigned_ = false;
};

class TVXEvAverageFunction : public TVXEvSumFunction {
 public:
  void ResetState() override;
  void Accumulate() override;
  void Compute(TVXEvResultRec& result) override { result = average_; }

 private:
  std::int64_t count_ = 0;
  TVXEvResultRec average_;
};

// MAX and MIN: the first value is kept whole (an error too, until reset); later values of
// the kept kind replace it when greater (smaller); integers and floats compare as numbers;
// values of other kinds are skipped.
class TVXEvMaxFunction : public TVXEvElementFunction {
 public:
  TVXEvMaxFunction() { isAggregate_ = true; }
  void ResetState() override { assigned_ = false; }
  void Accumulate() override;
  void Compute(TVXEvResultRec& result) override;

 protected:
  virtual bool Better(int comparison) const { return comparison > 0; }

 private:
  TVXEvResultRec kept_;
  bool assigned_ = false;
};

class TVXEvMinFunction : public TVXEvMaxFunction {
 protected:
  bool Better(int comparison) const override { return comparison < 0; }
};

class TVXEvCountFunction : public TVXEvElementFunction {
 public:
  TVXEvCountFunction() { isAggregate_ = true; }
  void GetResult(TVXFiFo& list, TVXEvResultRec& result) override;
  void ResetState() override { count_ = 0; }

 private:
  std::uint32_t count_ = 0;  // shown as a signed 32-bit integer
};

// ---- Environments

// One named expression of an environment, with its own evaluator. Entries are shared by
// the environment that lists them and the reference elements of the expressions compiled
// against them: an entry lives until the last of these lets it go, so a compiled
// expression never refers to a freed entry. An environment that lets an entry go releases
// the entry's compiled form first (which also breaks an entry's reference to itself);
// evaluating such an entry afterwards raises "Evaluator not prepared".
class TVXEvEmbeddedFunction : public TVXEvElement {
 public:
  explicit TVXEvEmbeddedFunction(std::string expressionText);
  ~TVXEvEmbeddedFunction() override;

  // The entry's value; the list of the calling expression is not used. Re-entering an
  // entry while it is evaluated gives the error "Recursive calls not allowed".
  void GetResult(TVXFiFo& list, TVXEvResultRec& result) override;
  void Evaluate(TVXEvResultRec& result);
  void ResetState() override;
  const std::string& ExpressionText() const { return expressionText_; }
  // The element at `index` of the compiled form; nullptr when not compiled or none.
  TVXEvElement* CompiledElement(int index) const;
  TVXEvaluator& Evaluator() { return *evaluator_; }

  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  // Frees the entry when this was the last reference.
  void Release();

 private:
  std::unique_ptr<TVXEvaluator> evaluator_;
  std::string expressionText_;
  bool inEvaluation_ = false;
  std::atomic<int> refs_{0};
};

// A named expression inside a compiled expression: holds its entry.
class TVXEvElementWrapper : public TVXEvElement {
 public:
  explicit TVXEvElementWrapper(TVXEvEmbeddedFunction* entry);
  ~TVXEvElementWrapper() override;
  void GetResult(TVXFiFo& list, TVXEvResultRec& result) override { entry_->GetResult(list, result); }
  TVXEvEmbeddedFunction* Entry() const { return entry_; }

 private:
  TVXEvEmbeddedFunction* entry_;
};

// A named list of expressions: the string list's items are the names, each item's object
// its entry (an item always has one: an item added without one gets an entry with an empty
// expression). Names defined through DefineFunction are upper case; lookups ignore case.
//
// Compiling is counted: the first CompileAll compiles every entry against the
// environment's data sets and with the environment as the entries' own environment; the
// ReleaseAll that brings the count back to 0 releases them. The count never goes below 0.
// The global environment ignores releases made while any environment releases its own
// entries, so once compiled it stays compiled until close-down.
//
// Streams as "Strings" (the names, written when there are any) and "DATA" (the texts,
// always written). A "DATA" item beyond the names is refused with "List index out of
// bounds (%d)"; names beyond the "DATA" items keep empty expressions.
class TVXEvEnvironment : public TStringList {
 public:
  TVXEvEnvironment() = default;
  ~TVXEvEnvironment() override;
  TVXEvEnvironment(const TVXEvEnvironment&) = delete;
  TVXEvEnvironment& operator=(const TVXEvEnvironment&) = delete;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // Adds name (upper-cased) with its text unless the name is there; compiles the new
  // entry at once while the environment is compiled.
  void DefineFunction(const std::string& name, const std::string& expressionText);
  // Frees the entry of the name (case ignored) and removes it; nothing when absent.
  void RemoveFunction(std::string_view name);
  TVXEvEmbeddedFunction* Entry(int index) const;

  void CompileAll();
  void ReleaseAll();
  bool IsCompiled() const { return compileCount_ > 0; }
  int CompileCount() const { return compileCount_; }

  // Uses the list from now on (not owned); frees a list the environment made itself.
  void AssignDataSets(TVXDataSetList* list);
  // The list in use; an empty one of the environment's own when none was given.
  TVXDataSetList& DataSetList();

  // A reference element for the name, or a TVXEvElementError "Unknown function : %s" with
  // the name as passed.
  std::unique_ptr<TVXEvElement> NewReference(std::string_view name);
  // The entry's value; an error without message for an unknown name.
  void FunctionResult(std::string_view name, TVXEvResultRec& result);
  // The first compiled element of the entry; nullptr when unknown or not compiled.
  TVXEvElement* FindConstantElement(std::string_view name);
  static void StoreIntegerConstant(TVXEvElement* element, std::int32_t value);
  static void StoreStringConstant(TVXEvElement* element, const std::string& text);
  static void StoreConstant(TVXEvElement* element, const TVXEvResultRec& value);

  void WriteExpressions(TWriter& writer);
  void ReadExpressions(TReader& reader);

  // The string list's operations, keeping every item with its own entry. An object
  // given to InsertObject or PutObject must be a TVXEvEmbeddedFunction (or nullptr); the
  // environment takes a reference to it.
  void Put(int index, const std::string& s) override { TStringList::Put(index, s); }
  void PutObject(int index, TObject* object) override;
  void InsertObject(int index, const std::string& s, TObject* object) override;
  void Delete(int index) override;
  void Clear() override;
  // Copies names and expression texts (new entries), never the entries themselves.
  void Assign(const TPersistent& source) override;
  void DefineProperties(TFiler& filer) override;

 private:
  static TVXEvEmbeddedFunction* AsEntry(TObject* object);
  static void LetGo(TVXEvEmbeddedFunction* entry);

  int compileCount_ = 0;
  std::unique_ptr<TVXDataSetList> ownDataSets_;
  TVXDataSetList* dataSets_ = nullptr;
};

// The process's global environment (nullptr before start-up and from close-down on).
TVXEvEnvironment* GlobalEvEnvironment();
