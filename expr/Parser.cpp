// The expression parser. It is no tokenizer: each level scans its text once for the
// operators of its level that stand outside quotes, square brackets and parentheses, and
// hands the texts between them to the next tighter level. The levels, loosest first:
// comparison ("<", "<=", "<>", "=", ">", ">="), additive ("+", "-", " or "),
// multiplicative ("*", "/", " and "), factor.
//
// What a text means is decided by these scan rules, which are part of the language:
// - the last character of a text is never an operator, and neither is the first character
//   of an operand (so "10--5" is 10 - (-5), while "10 - -5" leaves a blank operand);
// - a comparison splits at its first operator only, both sides at the additive level, so
//   comparisons do not chain ("a < b < c" compares a with the name "B < C");
// - "+" and "-" (and "*" and "/") fold to the left: "a - b + c" is (a - b) + c;
// - " or " (and " and ") takes the operand just before it as its left side and all the
//   rest of the text as its right side: "a + b or c" is a + (b or c), "a or b + c" is
//   a or (b + c);
// - a sign right after the "E" of a number is the exponent's ("1E-3", "2.5E+2").
// Operands are never rewritten: a bracketed name keeps every character it has.
//
// Only true nesting makes the parser recurse: a bracket, a function call, "not" and a
// sign each go one level deeper, and that depth is bounded (kMaxDepth): a deeper factor
// compiles to the error "Error in expression : %s", so neither compiling nor evaluating
// can exhaust the stack. A chain of one level's operators is no nesting: "+"/"-" and
// "*"/"/" chains are folded in one loop, a " or " / " and " tail continues that loop, and
// the evaluator walks long chains in a loop (TVXEvElementOperator), so a chain may be as
// long as the text.
#include <cctype>

#include "expr/ExprInternal.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Numbers.h"

namespace {

constexpr int kMaxDepth = 256;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool SameWord(std::string_view text, std::size_t pos, std::string_view lowerWord) {
  if (pos + lowerWord.size() > text.size()) return false;
  for (std::size_t i = 0; i < lowerWord.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[pos + i])) != lowerWord[i]) return false;
  return true;
}

// Whether the "E" or "e" at index e ends the digits of a number ("12.5E"): digits and
// points before it, the first a digit, not continuing a name or a bracketed name.
bool EndsNumberMantissa(std::string_view text, std::size_t e) {
  if (e == 0) return false;
  std::size_t j = e;
  while (j > 0 && (IsDigit(text[j - 1]) || text[j - 1] == '.')) --j;
  if (j == e || !IsDigit(text[j])) return false;
  if (j == 0) return true;
  char before = text[j - 1];
  return !(IsLetter(before) || before == '_' || before == ']' || static_cast<unsigned char>(before) >= 0x80);
}

// The states of the operator scan.
struct TScanState {
  bool InQuote = false;
  bool InBracket = false;
  int Depth = 0;
  void Step(char c) {
    if (c == '\'') {
      if (!InBracket) InQuote = !InQuote;
    } else if (c == '[') {
      if (!InQuote && !InBracket) InBracket = true;
    } else if (c == ']') {
      if (InBracket && !InQuote) InBracket = false;
    } else if (c == '(') {
      if (!InQuote && !InBracket) ++Depth;
    } else if (c == ')') {
      if (!InQuote && !InBracket) --Depth;
    }
  }
  bool Outside() const { return Depth == 0 && !InQuote && !InBracket; }
};

// One level of nesting for as long as it lives.
class TDepthGuard {
 public:
  explicit TDepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~TDepthGuard() { --depth_; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

void TVXEvaluator::Append(std::unique_ptr<TVXEvElement> element) { compiledList_->Append(std::move(element)); }

void TVXEvaluator::AppendError(std::string message) {
  Append(std::make_unique<TVXEvElementError>(CutAtCharBoundary(message, TVXEvResultRec::MaxText)));
}

std::string_view TVXEvaluator::StripSpaces(std::string_view text) {
  while (text.size() > 1 && text.front() == ' ') text.remove_prefix(1);
  while (text.size() > 1 && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::size_t TVXEvaluator::FindArgumentSeparator(std::string_view text) {
  bool inQuote = false;
  int depth = 0;
  const char separator = EvArgumentSeparator();
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    char c = text[i];
    if (c == '\'') {
      inQuote = !inQuote;
    } else if (!inQuote) {
      if (c == '(')
        ++depth;
      else if (c == ')')
        --depth;
      else if (c == separator && depth == 0)
        return i;
    }
  }
  return std::string_view::npos;
}

void TVXEvaluator::CompileComparison(std::string_view text) {
  TScanState s;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    char c = text[i];
    s.Step(c);
    if (!s.Outside() || i == 0) continue;
    TVXEvOpCode op;
    std::size_t width = 1;
    if (c == '<') {
      char n = text[i + 1];
      op = n == '>' ? TVXEvOpCode::opNotEqual : n == '=' ? TVXEvOpCode::opLessEqual : TVXEvOpCode::opLess;
      if (op != TVXEvOpCode::opLess) width = 2;
    } else if (c == '=') {
      op = TVXEvOpCode::opEqual;
    } else if (c == '>') {
      op = text[i + 1] == '=' ? TVXEvOpCode::opGreaterEqual : TVXEvOpCode::opGreater;
      if (op == TVXEvOpCode::opGreaterEqual) width = 2;
    } else {
      continue;
    }
    Append(std::make_unique<TVXEvElementOperator>(op));
    CompileAdditive(text.substr(0, i));
    CompileAdditive(text.substr(i + width));
    return;
  }
  CompileAdditive(text);
}

void TVXEvaluator::CompileAdditive(std::string_view text) { CompileChain(text, true); }

void TVXEvaluator::CompileMultiplicative(std::string_view text) { CompileChain(text, false); }

void TVXEvaluator::CompileChain(std::string_view text, bool additive) {
  struct TOp {
    TVXEvOpCode Code;
    std::size_t Start;  // first character of the operator
    std::size_t End;    // first character behind it
  };
  const char first = additive ? '+' : '*';
  const char second = additive ? '-' : '/';
  const TVXEvOpCode firstCode = additive ? TVXEvOpCode::opAdd : TVXEvOpCode::opMultiply;
  const TVXEvOpCode secondCode = additive ? TVXEvOpCode::opSubtract : TVXEvOpCode::opDivide;
  const std::string_view word = additive ? "or " : "and ";
  const TVXEvOpCode wordCode = additive ? TVXEvOpCode::opOr : TVXEvOpCode::opAnd;

  auto next = [&](std::string_view t) {
    if (additive)
      CompileMultiplicative(t);
    else
      CompileFactor(t);
  };
  std::vector<TOp> chain;
  // Each pass folds one chain; a " or " (" and ") after it makes the rest of the text the
  // right side, which the next pass compiles at this same level.
  for (;;) {
    chain.clear();
    std::size_t operandStart = 0;
    std::size_t wordAt = std::string_view::npos;  // the blank before " or " / " and "
    TScanState s;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      char c = text[i];
      s.Step(c);
      if (!s.Outside() || i < operandStart + 1) continue;
      if (c == first || c == second) {
        if (additive && (text[i - 1] == 'E' || text[i - 1] == 'e') && EndsNumberMantissa(text, i - 1)) continue;
        chain.push_back({c == first ? firstCode : secondCode, i, i + 1});
        operandStart = i + 1;
      } else if (c == ' ' && SameWord(text, i + 1, word)) {
        wordAt = i;
        break;
      }
    }
    // ((t0 op1 t1) op2 t2) ... in prefix order: the last operator first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) Append(std::make_unique<TVXEvElementOperator>(it->Code));
    std::size_t from = 0;
    for (const TOp& op : chain) {
      next(text.substr(from, op.Start - from));
      from = op.End;
    }
    if (wordAt == std::string_view::npos) return next(text.substr(from));
    // The last operand is the left side of " or ": it keeps the blank before the word, and
    // the right side, from the blank after the word, is the rest of the text at this level.
    Append(std::make_unique<TVXEvElementOperator>(wordCode));
    next(text.substr(from, wordAt + 1 - from));
    text = text.substr(wordAt + 1 + word.size() - 1);
  }
}

void TVXEvaluator::CompileFactor(std::string_view raw) {
  std::string_view text = StripSpaces(raw);
  if (text.empty()) return AppendError(Format(evmsg::ErrorInExpression, ""));
  if (depth_ > kMaxDepth) return AppendError(Format(evmsg::ErrorInExpression, CutAtCharBoundary(text, 255)));
  if (SameWord(text, 0, "not")) {
    TDepthGuard guard(depth_);
    Append(std::make_unique<TVXEvElementNot>());
    return CompileAdditive(text.substr(3));
  }
  const char c = text.front();
  const char last = text.back();
  switch (c) {
    case '\'':
      if (last != '\'') return AppendError(Format(evmsg::Missing, "'"));
      return CompileStringLiteral(text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view());
    case '(': {
      if (last != ')') return AppendError(Format(evmsg::Missing, ")"));
      TDepthGuard guard(depth_);
      return CompileComparison(text.substr(1, text.size() - 2));
    }
    case '[':
      if (last != ']') return AppendError(Format(evmsg::Missing, "]"));
      return CompileIdentifier(std::string(text.substr(1, text.size() - 2)));
    case '+': {
      TDepthGuard guard(depth_);
      return CompileFactor(text.substr(1));
    }
    case '-': {
      // Unary minus is a subtraction from 0.
      TDepthGuard guard(depth_);
      std::string negated = "0-";
      negated.append(text.substr(1));
      return CompileAdditive(negated);
    }
    default: break;
  }
  if (IsDigit(c)) return CompileNumber(text);
  if (IsLetter(c)) return CompileCallOrName(text);
  AppendError(Format(evmsg::ErrorInExpression, CutAtCharBoundary(text, 255)));
}

void TVXEvaluator::CompileNumber(std::string_view raw) {
  std::string text = CutAtCharBoundary(raw, 255);
  std::size_t i = 0;
  while (i < text.size() && IsDigit(text[i])) ++i;
  for (std::size_t j = i; j < text.size(); ++j) {
    char c = text[j];
    if (!(IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e'))
      return AppendError(Format(evmsg::IllegalNumber, text));
  }
  if (i == text.size()) {
    if (auto v = TryStrToInt(text)) return Append(std::make_unique<TVXEvElementConstant>(TVXEvResultRec::Integer(*v)));
    // More than 32 bits: the number is a float.
  }
  const char separator = FormatSettings().DecimalSeparator;
  if (separator != '.')
    for (char& ch : text)
      if (ch == '.') ch = separator;
  double v = 0;
  if (!TryStrToFloat(text, v, separator)) return AppendError(Format(evmsg::IllegalNumber, text));
  Append(std::make_unique<TVXEvElementConstant>(TVXEvResultRec::Float(v)));
}

void TVXEvaluator::CompileStringLiteral(std::string_view text) {
  // Taken raw: no escapes, a doubled quote stays two quotes.
  Append(std::make_unique<TVXEvElementString>(CutAtCharBoundary(text, TVXEvResultRec::MaxText)));
}

void TVXEvaluator::CompileCallOrName(std::string_view text) {
  std::size_t paren = text.find('(');
  if (paren == std::string_view::npos) return CompileFunctionCall(std::string(text), {});
  if (text.back() == ')')
    return CompileFunctionCall(std::string(text.substr(0, paren)), text.substr(paren + 1, text.size() - paren - 2));
  CompileFunctionCall(std::string(), {});
}

void TVXEvaluator::CompileFunctionCall(const std::string& name, std::string_view argumentText) {
  std::string upper = AnsiUpperCase(name);
  TVXFunctionLibrary* library = EvFunctionLibrary();
  TVXLibraryEntry* entry = library ? library->Find(upper) : nullptr;
  if (!entry || !entry->ElementClass) {
    if (!argumentText.empty()) return AppendError(Format(evmsg::UnknownFunction, upper));
    // A bare name, or NAME(): a field or a named expression.
    return CompileIdentifier(upper);
  }
  TDepthGuard guard(depth_);
  std::unique_ptr<TVXEvElementFunction> call = entry->ElementClass();
  TVXEvElementFunction* function = call.get();
  Append(std::move(call));
  std::string_view rest = argumentText;
  int count = 0;
  while (!rest.empty()) {
    ++count;
    std::size_t p = FindArgumentSeparator(rest);
    if (p == std::string_view::npos) {
      CompileComparison(rest);
      break;
    }
    CompileComparison(rest.substr(0, p));
    rest.remove_prefix(p + 1);
  }
  function->ReserveArguments(count);
  Append(std::make_unique<TVXEvElementArgumentEnd>());
}

void TVXEvaluator::CompileIdentifier(const std::string& name) {
  if (!searchDataSets_) return CompileEnvironmentRef(name);
  std::size_t dot = name.find('.');
  std::string dataSetPart = dot == std::string::npos ? std::string() : AnsiUpperCase(name.substr(0, dot));
  std::string fieldPart = AnsiUpperCase(dot == std::string::npos ? name : name.substr(dot + 1));
  TField* field = nullptr;
  if (dataSetPart.empty()) {
    for (TDataSet* ds : *searchDataSets_)
      if (ds && (field = ds->FindField(fieldPart))) break;
  } else {
    for (TDataSet* ds : *searchDataSets_)
      if (ds && AnsiUpperCase(ds->Name()) == dataSetPart) {
        field = ds->FindField(fieldPart);
        break;
      }
  }
  if (field) return Append(std::make_unique<TVXEvElementDataField>(field));
  CompileEnvironmentRef(name);
}

void TVXEvaluator::CompileEnvironmentRef(const std::string& name) {
  std::unique_ptr<TVXEvElement> element;
  if (localEnvironment_) {
    element = localEnvironment_->NewReference(name);
    if (dynamic_cast<TVXEvElementError*>(element.get())) element.reset();
  }
  if (!element) {
    if (TVXEvEnvironment* global = GlobalEvEnvironment())
      element = global->NewReference(name);
    else
      element = std::make_unique<TVXEvElementError>(Format(evmsg::UnknownFunction, name));
  }
  Append(std::move(element));
}
