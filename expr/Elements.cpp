/*
 * Evaluates a compiled expression, whose elements stand in a list in prefix order: an operator
 * comes first, then its left operand, then its right. Each element takes what belongs to it from
 * the list's read position, so elements must consume the list in exactly the order in which the
 * parser appended it. Operators fetch both operands, combine common number pairs directly and send
 * the rest through promotion to one routine per value kind. Failures travel as error results that
 * later operators pass on. The list also carries the operator depth, which decides between
 * recursion and a loop for long chains.
 */
#include <array>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "expr/ExprInternal.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Format.h"

namespace {

// Text is handed to Format for a %s, so it must be a zero-terminated string.
struct TOperatorRow {
  TVXEvOpCode Code;
  const char* Text;
};
// Indexed directly by operator code in EvOperatorText, so the order of the rows matters.
constexpr std::array<TOperatorRow, 12> kOperators{{
    {TVXEvOpCode::opLess, "<"},       {TVXEvOpCode::opLessEqual, "<="}, {TVXEvOpCode::opGreater, ">"},
    {TVXEvOpCode::opGreaterEqual, ">="}, {TVXEvOpCode::opEqual, "="},   {TVXEvOpCode::opNotEqual, "<>"},
    {TVXEvOpCode::opAdd, "+"},        {TVXEvOpCode::opSubtract, "-"},   {TVXEvOpCode::opOr, "or"},
    {TVXEvOpCode::opMultiply, "*"},   {TVXEvOpCode::opDivide, "/"},     {TVXEvOpCode::opAnd, "and"},
}};
static_assert(kOperators.size() == static_cast<std::size_t>(TVXEvOpCode::opAnd) + 1, "one row per operator");
// Catches swapped rows, and also a row left out: the array would fill the gap at its end with a
// zero code, which does not match index 11.
constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < kOperators.size(); ++i)
    if (static_cast<std::size_t>(kOperators[i].Code) != i) return false;
  return true;
}
static_assert(RowsInOrder(), "operator rows follow the codes");

// Plain byte order without locale or case folding: "ab" against "abc" gives -1, and "Z" (0x5A)
// sorts before "a" (0x61).
int CompareBytes(std::string_view a, std::string_view b) {
  // char_traits<char> compares as unsigned bytes; a prefix is the smaller.
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The texts a and b fill the two %s of the format in that order, so the operator comes first and
// the kind of expression second.
void Fail(TVXEvResultRec& result, const char* format, const char* a, const char* b) {
  SetEvError(Format(format, a, b), result);
}

// Only the sign of c counts. Callers that test mere equality pass 0 for equal and 1 for different,
// which is enough for = and <> but carries no order.
void Compare(TVXEvOpCode op, int c, TVXEvResultRec& result) {
  bool v = false;
  switch (op) {
    case TVXEvOpCode::opLess: v = c < 0; break;
    case TVXEvOpCode::opLessEqual: v = c <= 0; break;
    case TVXEvOpCode::opGreater: v = c > 0; break;
    case TVXEvOpCode::opGreaterEqual: v = c >= 0; break;
    case TVXEvOpCode::opEqual: v = c == 0; break;
    case TVXEvOpCode::opNotEqual: v = c != 0; break;
    default: break;
  }
  result.SetBoolean(v);
}

// Relies on the six comparison codes standing before the arithmetic and logical ones, with
// opNotEqual the last of them; a new comparison must be placed inside that range.
bool IsComparison(TVXEvOpCode op) { return op <= TVXEvOpCode::opNotEqual; }

// Integer arithmetic in the width of its operands (Signed: std::int32_t, or std::int64_t
// when a 64-bit integer takes part), wrapping there; done unsigned so that it never
// overflows.
template <class Signed>
void ApplyIntegers(TVXEvOpCode op, Signed a, Signed b, TVXEvResultRec& result) {
  using Unsigned = std::make_unsigned_t<Signed>;
  // Compares the signed values before the conversion below, since as unsigned numbers -1 would be
  // greater than 1.
  if (IsComparison(op)) return Compare(op, a < b ? -1 : (a > b ? 1 : 0), result);
  const auto ua = static_cast<Unsigned>(a), ub = static_cast<Unsigned>(b);
  auto set = [&](Unsigned v) {
    // The result keeps the operands' width, so the next operator in a chain goes on in the same
    // width.
    if constexpr (sizeof(Signed) == 8)
      result.SetInteger64(static_cast<Signed>(v));
    else
      result.SetInteger(static_cast<Signed>(v));
  };
  switch (op) {
    case TVXEvOpCode::opAdd: set(ua + ub); break;
    case TVXEvOpCode::opSubtract: set(ua - ub); break;
    case TVXEvOpCode::opMultiply: set(ua * ub); break;
    case TVXEvOpCode::opOr: set(ua | ub); break;
    case TVXEvOpCode::opAnd: set(ua & ub); break;
    // Division of integers gives a float, never a truncated integer: 7 / 2 is 3.5 and 6 / 2 is
    // 3.0.
    case TVXEvOpCode::opDivide:
      if (b == 0) return SetEvError(evmsg::DivideByZero, result);
      // The quotient of 64-bit integers in the extended type, so that it rounds once.
      if constexpr (sizeof(Signed) == 8)
        result.SetFloat(static_cast<double>(static_cast<long double>(a) / static_cast<long double>(b)));
      else
        result.SetFloat(static_cast<double>(a) / static_cast<double>(b));
      break;
    default: break;
  }
}

// One 64-bit operand is enough to widen the operation. 2147483647 + 1 wraps to -2147483648 when
// both are 32-bit, but gives 2147483648 when either is marked Integer64.
void ApplyInteger(TVXEvOpCode op, const TVXEvResultRec& left, const TVXEvResultRec& right, TVXEvResultRec& result) {
  if (left.Integer64 || right.Integer64) return ApplyIntegers(op, left.IntegerValue, right.IntegerValue, result);
  ApplyIntegers(op, static_cast<std::int32_t>(left.IntegerValue), static_cast<std::int32_t>(right.IntegerValue), result);
}

// Compares with the language's own operators instead of a three-way sign, because a NaN is neither
// less, equal nor greater: with a NaN operand, <> is true and the other comparisons are false.
void ApplyFloat(TVXEvOpCode op, double a, double b, TVXEvResultRec& result) {
  // The inner test is flipped for <>: for 2 and 3, a == b is false, so = gives false and <> gives
  // true.
  if (op == TVXEvOpCode::opEqual || op == TVXEvOpCode::opNotEqual) return result.SetBoolean((a == b) == (op == TVXEvOpCode::opEqual));
  if (IsComparison(op)) {
    bool v = false;
    switch (op) {
      case TVXEvOpCode::opLess: v = a < b; break;
      case TVXEvOpCode::opLessEqual: v = a <= b; break;
      case TVXEvOpCode::opGreater: v = a > b; break;
      case TVXEvOpCode::opGreaterEqual: v = a >= b; break;
      default: break;
    }
    return result.SetBoolean(v);
  }
  switch (op) {
    case TVXEvOpCode::opAdd: result.SetFloat(a + b); break;
    case TVXEvOpCode::opSubtract: result.SetFloat(a - b); break;
    case TVXEvOpCode::opMultiply: result.SetFloat(a * b); break;
    case TVXEvOpCode::opDivide:
      // Matches negative zero too, so both zeros end in the error instead of an infinity or NaN.
      if (b == 0.0) return SetEvError(evmsg::DivideByZero, result);
      result.SetFloat(a / b);
      break;
    case TVXEvOpCode::opOr: return Fail(result, evmsg::OperatorNotCompatible, "OR", evmsg::Numeric);
    case TVXEvOpCode::opAnd: return Fail(result, evmsg::OperatorNotCompatible, "AND", evmsg::Numeric);
    default: break;
  }
}

// Adding joins the texts and comparing goes by bytes; the other operators give an error. The views
// a and b point at the operands, so they must be used up before result is written.
void ApplyString(TVXEvOpCode op, const TVXEvResultRec& left, const TVXEvResultRec& right, TVXEvResultRec& result) {
  std::string_view a = left.TextValue(), b = right.TextValue();
  if (IsComparison(op)) {
    if (op == TVXEvOpCode::opEqual || op == TVXEvOpCode::opNotEqual) return Compare(op, a == b ? 0 : 1, result);
    return Compare(op, CompareBytes(a, b), result);
  }
  switch (op) {
    case TVXEvOpCode::opAdd: {
      // Room for two operands of at most MaxText bytes each. The text is joined here first because
      // result can be the very record that holds the left operand, as in GetChainResult.
      char buf[2 * TVXEvResultRec::MaxText];
      std::memcpy(buf, a.data(), a.size());
      std::memcpy(buf + a.size(), b.data(), b.size());
      result.ValueKind = TVXEvKind::evkString;
      result.SetTextValue(std::string_view(buf, a.size() + b.size()));
      return;
    }
    case TVXEvOpCode::opSubtract: return Fail(result, evmsg::CannotOperate, evmsg::Subtract, evmsg::String);
    case TVXEvOpCode::opMultiply: return Fail(result, evmsg::CannotOperate, evmsg::Multiply, evmsg::String);
    case TVXEvOpCode::opDivide: return Fail(result, evmsg::CannotOperate, evmsg::Divide, evmsg::String);
    case TVXEvOpCode::opOr: return Fail(result, evmsg::OperatorNotCompatible, "OR", evmsg::String);
    case TVXEvOpCode::opAnd: return Fail(result, evmsg::OperatorNotCompatible, "AND", evmsg::String);
    default: return;
  }
}

// Booleans know equality, "or" and "and", but no order and no arithmetic. Both values are already
// computed when this runs, so "or" and "and" skip no evaluation.
void ApplyBoolean(TVXEvOpCode op, bool a, bool b, TVXEvResultRec& result) {
  switch (op) {
    case TVXEvOpCode::opEqual:
    case TVXEvOpCode::opNotEqual: return Compare(op, a == b ? 0 : 1, result);
    case TVXEvOpCode::opLess:
    case TVXEvOpCode::opLessEqual:
    case TVXEvOpCode::opGreater:
    case TVXEvOpCode::opGreaterEqual:
      return Fail(result, evmsg::OperatorNotCompatible, EvOperatorText(op), evmsg::Boolean);
    case TVXEvOpCode::opAdd: return Fail(result, evmsg::CannotOperate, evmsg::Add, evmsg::Boolean);
    case TVXEvOpCode::opSubtract: return Fail(result, evmsg::CannotOperate, evmsg::Subtract, evmsg::Boolean);
    case TVXEvOpCode::opMultiply: return Fail(result, evmsg::CannotOperate, evmsg::Multiply, evmsg::Boolean);
    case TVXEvOpCode::opDivide: return Fail(result, evmsg::CannotOperate, evmsg::Divide, evmsg::Boolean);
    case TVXEvOpCode::opOr: return result.SetBoolean(a || b);
    case TVXEvOpCode::opAnd: return result.SetBoolean(a && b);
  }
}

}  // namespace

// The code must be one of the enumerators, as the index is not checked.
const char* EvOperatorText(TVXEvOpCode op) { return kOperators[static_cast<std::size_t>(op)].Text; }

// Frees the elements from front to back, a fixed order that does not depend on how the container
// destroys its contents.
TVXFiFo::~TVXFiFo() {
  for (auto& e : elements_) e.reset();
}

// Gives null outside the range. The list keeps ownership, so the pointer is good only while the
// element stays in it.
TVXEvElement* TVXFiFo::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return elements_[static_cast<std::size_t>(index)].get();
}

// Brings two operands of different kinds to one kind, in place. An integer beside a float becomes
// a float; in other mixed pairs, each side that is not a string becomes its text. So 10 < '9'
// compares texts, not numbers, and a boolean beside a number makes two strings. Errors are left as
// they are, for Apply to pass on.
void TVXEvElementOperator::PromoteOperands(TVXEvResultRec& left, TVXEvResultRec& right) {
  if (left.ValueKind == right.ValueKind || left.IsError() || right.IsError()) return;
  if (left.IsNumber() && right.IsNumber()) {
    TVXEvResultRec& i = left.ValueKind == TVXEvKind::evkInteger ? left : right;
    i.ValueKind = TVXEvKind::evkFloat;
    // An integer beyond 2^53 in magnitude may be rounded here, as a double has 53 bits of
    // precision.
    i.FloatValue = static_cast<double>(i.IntegerValue);
    return;
  }
  for (TVXEvResultRec* v : {&left, &right}) {
    if (v->ValueKind == TVXEvKind::evkString) continue;
    std::string text = EvResultToText(*v);
    v->ValueKind = TVXEvKind::evkString;
    v->SetTextValue(text);
  }
}

// After promotion the kinds are equal unless one side is an error, so once errors are handled the
// left kind alone picks the routine. The operands may be changed by this call.
void TVXEvElementOperator::Apply(TVXEvOpCode op, TVXEvResultRec& left, TVXEvResultRec& right,
                                 TVXEvResultRec& result) {
  PromoteOperands(left, right);
  // The left error wins when both sides have failed, so the message reported is that of the first
  // failure in evaluation order.
  if (left.IsError()) {
    result = left;
    return;
  }
  if (right.IsError()) {
    result = right;
    return;
  }
  switch (left.ValueKind) {
    case TVXEvKind::evkInteger: return ApplyInteger(op, left, right, result);
    case TVXEvKind::evkFloat: return ApplyFloat(op, left.FloatValue, right.FloatValue, result);
    case TVXEvKind::evkString: return ApplyString(op, left, right, result);
    case TVXEvKind::evkBoolean: return ApplyBoolean(op, left.BooleanValue, right.BooleanValue, result);
    case TVXEvKind::evkError: return;
  }
}

// Inlined into the recursive walk, the common case (a call there costs a few percent of
// an arithmetic expression); the loop calls it through CombineCalled.
[[gnu::always_inline]] inline void TVXEvElementOperator::Combine(TVXEvResultRec& leftBuffer,
                                                                 const TVXEvResultRec& left,
                                                                 TVXEvResultRec& rightBuffer,
                                                                 const TVXEvResultRec& right,
                                                                 TVXEvResultRec& result) const {
  // Two floats, or a float and an integer: the common case of report arithmetic, done
  // here; everything else takes the general way.
  const bool leftFloat = left.ValueKind == TVXEvKind::evkFloat, rightFloat = right.ValueKind == TVXEvKind::evkFloat;
  // Needs two numbers with at least one float; two integers go to the branch below, where they
  // keep integer arithmetic.
  if ((leftFloat || left.ValueKind == TVXEvKind::evkInteger) && (rightFloat || right.ValueKind == TVXEvKind::evkInteger) &&
      (leftFloat || rightFloat)) {
    const double a = leftFloat ? left.FloatValue : static_cast<double>(left.IntegerValue);
    const double b = rightFloat ? right.FloatValue : static_cast<double>(right.IntegerValue);
    // Division and the comparisons leave this switch for the general way, which holds the check
    // for zero and the error messages.
    switch (operation_) {
      case TVXEvOpCode::opAdd: return result.SetFloat(a + b);
      case TVXEvOpCode::opSubtract: return result.SetFloat(a - b);
      case TVXEvOpCode::opMultiply: return result.SetFloat(a * b);
      default: break;
    }
  } else if (left.ValueKind == TVXEvKind::evkInteger && right.ValueKind == TVXEvKind::evkInteger) {
    // Both widths compare as their values.
    const std::int64_t a = left.IntegerValue, b = right.IntegerValue;
    // No promotion is needed here, so literals can be read in place without a copy.
    switch (operation_) {
      case TVXEvOpCode::opLess: return result.SetBoolean(a < b);
      case TVXEvOpCode::opLessEqual: return result.SetBoolean(a <= b);
      case TVXEvOpCode::opGreater: return result.SetBoolean(a > b);
      case TVXEvOpCode::opGreaterEqual: return result.SetBoolean(a >= b);
      case TVXEvOpCode::opEqual: return result.SetBoolean(a == b);
      case TVXEvOpCode::opNotEqual: return result.SetBoolean(a != b);
      default: return ApplyInteger(operation_, left, right, result);
    }
  }
  // Promotion changes the operands: work on copies of literals.
  if (&left != &leftBuffer) leftBuffer = left;
  // An operand already in its buffer is not copied. When GetChainResult passes result as the right
  // operand, this copy also separates the operand from the place the answer goes to.
  if (&right != &rightBuffer) rightBuffer = right;
  Apply(operation_, leftBuffer, rightBuffer, result);
}

// The result may be the same record as leftBuffer or as right; GetChainResult uses both forms.
// Combine and the routines behind it must therefore finish reading the operands before they write
// the result.
void TVXEvElementOperator::CombineCalled(TVXEvResultRec& leftBuffer, const TVXEvResultRec& left,
                                         TVXEvResultRec& rightBuffer, const TVXEvResultRec& right,
                                         TVXEvResultRec& result) const {
  Combine(leftBuffer, left, rightBuffer, right, result);
}

// Recurses through NextOperand while the nesting is shallow and hands over to the loop at
// kRecursiveOperators. The counter belongs to the list, so operators inside function arguments or
// behind "not" add to the same depth.
void TVXEvElementOperator::GetResult(TVXFiFo& list, TVXEvResultRec& result) {
  // Both operands are always evaluated, in order: an aggregate in either accumulates.
  int& depth = list.OperatorDepth();
  if (depth >= kRecursiveOperators) return GetChainResult(list, result);
  ++depth;
  TVXEvResultRec leftBuffer, rightBuffer;
  const TVXEvResultRec& left = NextOperand(list, leftBuffer);
  const TVXEvResultRec& right = NextOperand(list, rightBuffer);
  // Lowered again once both operands are done, so the counter measures nesting and not the number
  // of operators evaluated.
  --depth;
  Combine(leftBuffer, left, rightBuffer, right, result);
}

// Walks a chain without a stack frame per operator. "a - b + c" is stored as + - a b c: + is
// outer, - is counted as inner, a - b is folded into leftBuffer, then c completes +. "a or b or c"
// is stored as or a or b c: the first "or" waits with a, b or c is computed, and the waiting
// operator is applied to that. The depth is not raised here, so operators nested in an operand
// take this way too.
void TVXEvElementOperator::GetChainResult(TVXFiFo& list, TVXEvResultRec& result) {
  // The same order as the recursive walk: each left operand whole, then the right one. An
  // element is never evaluated inside itself, so waiting_ holds nothing of this walk yet
  // (only what an evaluation that ended by an exception left behind).
  waiting_.clear();
  const TVXEvElementOperator* outer = this;
  for (;;) {
    // `outer` has just been taken from the list; the operators right behind it begin its
    // left operand, each the left operand of the one before.
    const int first = list.ReadIndex();
    // Only counted, not stored: the operators stand side by side from index first, so they can be
    // found again through Items.
    int inner = 0;
    while (StartsOperator(list.Peek())) {
      list.Next();
      ++inner;
    }
    // Declared inside the loop, so these values end with each pass; what is needed later must be
    // copied out.
    TVXEvResultRec leftBuffer, rightBuffer;
    const TVXEvResultRec* left = &NextOperand(list, leftBuffer);
    // Goes from the last operator read back to the first, because the one nearest the operands is
    // the innermost. With inner = 2 the indexes are first + 1, then first.
    for (int i = inner; i > 0; --i) {
      const auto* op = static_cast<const TVXEvElementOperator*>(list.Items(first + i - 1));
      const TVXEvResultRec& right = NextOperand(list, rightBuffer);
      // The answer replaces the left operand in leftBuffer and becomes the left side of the next
      // operator outwards.
      op->CombineCalled(leftBuffer, *left, rightBuffer, right, leftBuffer);
      left = &leftBuffer;
    }
    // A right operand that is no operator itself ends the walk, and the outer operator can be
    // completed at once.
    if (!StartsOperator(list.Peek())) {
      const TVXEvResultRec& right = NextOperand(list, rightBuffer);
      outer->CombineCalled(leftBuffer, *left, rightBuffer, right, result);
      break;
    }
    // The right side is itself an operator, so outer has to wait. Its left value is stored by
    // copy, since leftBuffer does not outlive this pass.
    waiting_.push_back({outer, *left});
    outer = static_cast<const TVXEvElementOperator*>(list.Next());
  }
  // The waiting operators, innermost first, each with the value of its right side.
  while (!waiting_.empty()) {
    // The last operator pushed is the innermost, so its right side is the value now in result;
    // each turn makes result the right side of the next one.
    TWaiting& w = waiting_.back();
    TVXEvResultRec rightBuffer;
    w.Operator->CombineCalled(w.Left, w.Left, rightBuffer, result, result);
    waiting_.pop_back();
  }
}

// Keeps the text and the ready-made value in step. The parser passes text already cut to MaxText
// bytes.
void TVXEvElementString::SetLiteralText(std::string text) {
  literalText_ = std::move(text);
  value_.ValueKind = TVXEvKind::evkString;
  value_.SetTextValue(literalText_);
}

// Takes nothing from the list: a mistake found while compiling becomes an ordinary error value,
// which surfaces only when this element is evaluated.
void TVXEvElementError::GetResult(TVXFiFo&, TVXEvResultRec& result) { SetEvError(errorText_, result); }

// Consumes exactly one operand. Any kind other than boolean gives InvalidNot, and this includes an
// operand that is itself an error.
void TVXEvElementNot::GetResult(TVXFiFo& list, TVXEvResultRec& result) {
  TVXEvResultRec buffer;
  const TVXEvResultRec& operand = NextOperand(list, buffer);
  if (operand.ValueKind != TVXEvKind::evkBoolean) return SetEvError(evmsg::InvalidNot, result);
  result.SetBoolean(!operand.BooleanValue);
}

// Evaluates arguments until the end marker, or until the list runs out. The marker is consumed as
// well, so the read position is then behind the whole call. Nested calls take their own markers
// while they are evaluated, so the first one seen here belongs to this function.
void TVXEvElementFunction::CollectArguments(TVXFiFo& list) {
  argumentCount_ = 0;
  for (;;) {
    TVXEvElement* e = list.Next();
    if (!e || e->IsArgumentEnd()) break;
    const auto i = static_cast<std::size_t>(argumentCount_);
    // Holders are kept from one evaluation to the next and added only when a call has more
    // arguments than before. The two containers grow together, so one index serves both.
    if (i == arguments_.size()) {
      arguments_.emplace_back();
      values_.push_back(nullptr);
    }
    // A literal is referred to in place; its element must live as long as the pointer in values_
    // is used.
    if (const TVXEvResultRec* literal = e->Literal()) {
      values_[i] = literal;
    } else {
      // The holder stays where it is while its argument is evaluated: nothing else adds
      // to this element's holders meanwhile.
      e->GetResult(list, arguments_[i].ResultRec);
      // Points into arguments_, so the holders must not move until the arguments are released. The
      // parser announces the argument count through ReserveArguments before any evaluation.
      values_[i] = &arguments_[i].ResultRec;
    }
    ++argumentCount_;
  }
}

// An index out of range leaves value untouched, so a caller asking for an optional argument must
// set its default first.
void TVXEvElementFunction::ArgumentResult(int index, TVXEvResultRec& value) const {
  if (index < 0 || index >= argumentCount_) return;
  value = Argument(index);
}

// The fallback for a function without a computation of its own: an error with an empty message.
void TVXEvElementFunction::Compute(TVXEvResultRec& result) { SetEvError("", result); }

// The order matters: Accumulate and Compute read the collected arguments, so these come first and
// are released last. Accumulating before computing lets the result take in the current evaluation.
void TVXEvElementFunction::GetResult(TVXFiFo& list, TVXEvResultRec& result) {
  CollectArguments(list);
  if (list.Aggregating()) Accumulate();
  Compute(result);
  ReleaseArguments();
}

// The field must not be null, but it may have no data set. The index and version are noted so that
// GetResult can find the field again after the data set has replaced its field objects.
TVXEvElementDataField::TVXEvElementDataField(TField* field)
    : sourceDataSet_(field->DataSet()), fieldIndex_(field->Index()), sourceField_(field) {
  if (sourceDataSet_) fieldsVersion_ = sourceDataSet_->FieldsVersion();
  Classify();
}

void TVXEvElementDataField::Classify() {
  // In the order of the class tests: a descendant counts as its ancestor.
  TField* f = sourceField_;
  if (dynamic_cast<TStringField*>(f))
    kind_ = TFieldKind::String;
  else if (dynamic_cast<TIntegerField*>(f))  // small-integer, word and auto-increment too
    kind_ = TFieldKind::Integer;
  else if (dynamic_cast<TLargeintField*>(f))
    kind_ = TFieldKind::Integer64;
  else if (dynamic_cast<TFloatField*>(f) || dynamic_cast<TBCDField*>(f))  // currency too
    kind_ = TFieldKind::Float;
  else if (dynamic_cast<TBooleanField*>(f))
    kind_ = TFieldKind::Boolean;
  else if (dynamic_cast<TDateTimeField*>(f))  // date and time fields: their text
    kind_ = TFieldKind::Text;
  else
    kind_ = TFieldKind::Unknown;
  // Set only when the object is precisely the named class, not a descendant. GetResult may then
  // call that class's getter by its qualified name, without virtual dispatch; for a descendant
  // this would bypass an override. BCD fields count as Float but never as exact.
  exactClass_ = (kind_ == TFieldKind::Integer && typeid(*f) == typeid(TIntegerField)) ||
                (kind_ == TFieldKind::Integer64 && typeid(*f) == typeid(TLargeintField)) ||
                (kind_ == TFieldKind::Float && typeid(*f) == typeid(TFloatField));
}

void TVXEvElementDataField::GetResult(TVXFiFo&, TVXEvResultRec& result) {
  // Default fields are made anew whenever the data set opens: fetch ours again by its
  // index then (the stored object may be gone).
  if (sourceDataSet_ && sourceDataSet_->DefaultFields() && sourceDataSet_->FieldsVersion() != fieldsVersion_) {
    // The version is noted even if the field is no longer found, so the lookup is made once per
    // change and not at each evaluation.
    fieldsVersion_ = sourceDataSet_->FieldsVersion();
    sourceField_ = fieldIndex_ < sourceDataSet_->FieldCount() ? sourceDataSet_->Fields(fieldIndex_) : nullptr;
    // The new field at this index may be of another class, so kind_ and exactClass_ must be worked
    // out again before they are used for casts.
    if (sourceField_) Classify();
  }
  // A field that was lost stays an error on later evaluations, until another version of the fields
  // has one at this index.
  if (!sourceField_) return SetEvError(Format(rtl_messages::ListIndexError, fieldIndex_), result);
  switch (kind_) {
    case TFieldKind::String:
    case TFieldKind::Text:
      result.ValueKind = TVXEvKind::evkString;
      result.SetTextValue(sourceField_->AsString());
      return;
    case TFieldKind::Integer:
      return result.SetInteger(exactClass_ ? static_cast<TIntegerField*>(sourceField_)->TIntegerField::AsInteger()
                                           : sourceField_->AsInteger());
    case TFieldKind::Integer64:
      return result.SetInteger64(exactClass_ ? static_cast<TLargeintField*>(sourceField_)->TLargeintField::AsLargeInt()
                                             : sourceField_->AsLargeInt());
    case TFieldKind::Float:
      return result.SetFloat(exactClass_ ? static_cast<TFloatField*>(sourceField_)->TFloatField::AsFloat()
                                         : sourceField_->AsFloat());
    case TFieldKind::Boolean: return result.SetBoolean(sourceField_->AsBoolean());
    // The parser accepts a field of any class, so an unsupported one is reported here, at
    // evaluation, under its field name.
    case TFieldKind::Unknown:
      return SetEvError(Format(evmsg::FieldUnknownType, sourceField_->FieldName()), result);
  }
}
