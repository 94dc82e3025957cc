#pragma once
// Shared by the files of the expression unit; not part of its face (VXExpr.h).
#include <string>
#include <string_view>

#include "expr/VXExpr.h"

// The evaluator's message table.
namespace evmsg {
inline constexpr const char* OperatorNotCompatible = "Operator %s is not compatible with %s expressions";
inline constexpr const char* CannotOperate = "Cannot %s %s expressions";
inline constexpr const char* Add = "add";
inline constexpr const char* Subtract = "subtract";
inline constexpr const char* Multiply = "multiply";
inline constexpr const char* Divide = "divide";
inline constexpr const char* Boolean = "boolean";
inline constexpr const char* String = "string";
inline constexpr const char* Numeric = "numeric";
inline constexpr const char* DivideByZero = "Cannot divide by 0";
inline constexpr const char* True = "True";
inline constexpr const char* False = "False";
inline constexpr const char* FieldUnknownType = "Field %s is of unknown type";
inline constexpr const char* Missing = "Missing %s";
inline constexpr const char* ErrorInExpression = "Error in expression : %s";
inline constexpr const char* IllegalNumber = "Illegal character in numeric contant \"%s\"";
inline constexpr const char* UnknownFunction = "Unknown function : %s";
inline constexpr const char* InvalidNot = "Invalid use of NOT";
inline constexpr const char* NotPrepared = "Evaluator not prepared";
inline constexpr const char* TooManyArguments = "Too many arguments";
inline constexpr const char* WrongArguments = "Wrong arguments for %s";
inline constexpr const char* InvalidSqrt = "Invalid argument to SQRT function";
inline constexpr const char* DivisionByZero = "Division by Zero";
inline constexpr const char* ConversionError = "Conversion error";
inline constexpr const char* MissingArgument = "Missing argument for %s";
inline constexpr const char* InvalidFormat = "Invalid format or value specified";
inline constexpr const char* CountPrefix = "COUNT - ";
inline constexpr const char* RecursiveCall = "Recursive calls not allowed";
}  // namespace evmsg

// Evaluates the next element of the list into value; an exhausted list gives an error
// without message (a compiled list never runs short).
inline void EvaluateNext(TVXFiFo& list, TVXEvResultRec& value) {
  TVXEvElement* e = list.Next();
  if (e)
    e->GetResult(list, value);
  else
    SetEvError("", value);
}

// The value of the next element: a literal's own value, or the element's result computed
// into buffer.
inline const TVXEvResultRec& NextOperand(TVXFiFo& list, TVXEvResultRec& buffer) {
  TVXEvElement* e = list.Next();
  if (!e) {
    SetEvError("", buffer);
    return buffer;
  }
  if (const TVXEvResultRec* literal = e->Literal()) return *literal;
  e->GetResult(list, buffer);
  return buffer;
}

// The global release guard: set while an environment releases its own entries.
bool& GlobalReleaseGuard();
