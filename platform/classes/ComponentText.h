#pragma once
// Component text: the window-definition form in which components are stored. A text is
// parsed into a tree of objects and property values (the stream's own representation,
// with the line of every item kept for messages) and written back from such a tree.
//
//   object Panel1: TPanel
//     Caption = 'Total '#25976#37327
//     Font.Style = [fsBold]
//     Size.Values = (44.9791666666667, 42.3333333333333)
//     object Label1: TLabel ... end
//   end
//
// Numbers are always written and read with "." (never the locale's separator); strings
// are quoted with '' for a quote and #nnn for a character code (a code above 255 is a
// Unicode code point and becomes the system code page's bytes); identifiers and set
// elements are compared without regard to case by the reader.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/Persistent.h"
#include "platform/rtl/Exceptions.h"

class EParserError : public Exception { using Exception::Exception; };

struct TTextProperty;

struct TTextValue {
  TValueKind Kind = TValueKind::Nil;
  std::int64_t Int = 0;
  long double Float = 0;
  std::string Text;                     // String and Ident
  std::vector<TTextValue> Items;        // List
  std::vector<std::string> Elements;    // Set
  std::vector<std::uint8_t> Bytes;      // Binary
  std::vector<std::vector<TTextProperty>> CollectionItems;  // Collection
  int Line = 0;
};

struct TTextProperty {
  std::string Path;  // "Font.Name"
  TTextValue Value;
  int Line = 0;
};

struct TTextObject {
  std::string Name;
  std::string ClassName;
  bool Inherited = false;
  int Line = 0;
  std::vector<TTextProperty> Properties;
  std::vector<TTextObject> Children;
};

// Raises EParserError "Syntax error on line N: ..." naming what was found.
TTextObject ParseComponentText(std::string_view text);
std::string WriteComponentTextTree(const TTextObject& root);
// One value as the text writes it (used for messages and by the writer).
std::string FormatTextValue(const TTextValue& value, int indent = 0);
