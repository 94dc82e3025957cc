/*
 * Turns component text into a tree of objects, properties and values, and such a tree back into
 * text. The lexer cuts the text into tokens and counts lines. The parser holds one token of
 * lookahead and descends recursively, so a parse method starts with tok_ on its first token and
 * leaves it on the first one after its own. Errors are raised with a line number. The writer walks
 * the tree recursively with a growing indent and ends lines with a carriage return and a line
 * feed.
 */
#include "ComponentText.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"

namespace {

enum class TokKind { End, Symbol, String, Integer, Float, Char, Binary };

struct Token {
  TokKind Kind = TokKind::End;
  std::string Text;  // Symbol, String (bytes), the original text of numbers
  std::int64_t Int = 0;
  long double Float = 0;
  char Ch = 0;
  std::vector<std::uint8_t> Bytes;
  int Line = 1;
};

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// The dot counts as part of a word, so a path such as "Font.Color" or a reference such as
// "Form1.Query1" comes out as one Symbol.
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : s_(text) {
    // A zero byte ends the text; whatever follows it is not read.
    if (auto nul = s_.find('\0'); nul != std::string_view::npos) s_ = s_.substr(0, nul);
  }

  [[noreturn]] void Fail(int line, const std::string& what) {
    throw EParserError(Format("Syntax error on line %d: %s", line, what));
  }

  static std::string Describe(const Token& t) {
    switch (t.Kind) {
      case TokKind::End: return "end of text";
      case TokKind::Char: return Format("'%s'", std::string(1, t.Ch));
      case TokKind::String: return "a string";
      case TokKind::Binary: return "binary data";
      default: return Format("'%s'", t.Text);
    }
  }

  Token Next() {
    SkipBlanks();
    Token t;
    t.Line = line_;
    // A new token has the kind End, and asking again at the end of the text gives End again.
    if (pos_ >= s_.size()) return t;
    char c = s_[pos_];
    if (IsIdentStart(c)) {
      std::size_t start = pos_;
      while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
      t.Kind = TokKind::Symbol;
      t.Text = std::string(s_.substr(start, pos_ - start));
      return t;
    }
    if (c == '\'' || c == '#') return ReadString(t);
    // A sign starts a number only when something numeric stands right after it. A lone "+"
    // therefore stays a Char, which ParseValue needs to join strings.
    if (IsDigit(c) || ((c == '-' || c == '+') && pos_ + 1 < s_.size() &&
                       (IsDigit(s_[pos_ + 1]) || s_[pos_ + 1] == '.')) ||
        c == '$' || (c == '-' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '$'))
      return ReadNumber(t);
    if (c == '{') return ReadBinary(t);
    ++pos_;
    t.Kind = TokKind::Char;
    t.Ch = c;
    t.Text = std::string(1, c);
    return t;
  }

 private:
  void SkipBlanks() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == '\r') {
        // The line feed counts the line. A carriage return counts only when no line feed follows,
        // so the pair is one line and not two.
        if (pos_ + 1 >= s_.size() || s_[pos_ + 1] != '\n') ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
        ++pos_;
      } else {
        break;
      }
    }
  }

  Token& ReadString(Token& t) {
    // Pieces of a string: quoted bytes and #codes, adjacent without blanks.
    struct Piece {
      bool IsCode;
      std::string Bytes;
      std::uint32_t Code;
    };
    // The pieces are collected first because one code above 255 changes how every code in the
    // string is taken: as a Unicode code point rather than a single byte. So #65#8364 converts
    // both codes, while #65#233 appends the bytes 65 and 233.
    std::vector<Piece> pieces;
    bool wide = false;
    while (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '#')) {
      if (s_[pos_] == '\'') {
        ++pos_;
        std::string bytes;
        for (;;) {
          // A string cannot run over a line end; longer ones are joined with "+" in ParseValue.
          if (pos_ >= s_.size() || s_[pos_] == '\n' || s_[pos_] == '\r')
            Fail(t.Line, "unterminated string");
          if (s_[pos_] == '\'') {
            // A doubled quote stands for one: 'It''s' gives It's.
            if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
              bytes += '\'';
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          bytes += s_[pos_++];
        }
        pieces.push_back({false, std::move(bytes), 0});
      } else {
        ++pos_;
        std::uint64_t code = 0;
        std::size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '$') {
          ++pos_;
          start = pos_;
          // Both loops stop as soon as code passes 0x10FFFF, so a long run of digits cannot
          // overflow it. #65 and #$41 both give 65.
          while (pos_ < s_.size() && HexValue(s_[pos_]) >= 0 && code <= 0x10FFFF)
            code = code * 16 + static_cast<unsigned>(HexValue(s_[pos_++]));
        } else {
          while (pos_ < s_.size() && IsDigit(s_[pos_]) && code <= 0x10FFFF)
            code = code * 10 + static_cast<unsigned>(s_[pos_++] - '0');
        }
        if (pos_ == start) Fail(t.Line, "character code expected after '#'");
        if (code > 0x10FFFF) Fail(t.Line, Format("character code %s out of range",
                                                  std::string(s_.substr(start - 1, pos_ - start + 1))));
        if (code > 255) wide = true;
        pieces.push_back({true, {}, static_cast<std::uint32_t>(code)});
      }
    }
    for (const Piece& p : pieces) {
      if (!p.IsCode)
        t.Text += p.Bytes;
      else if (wide)
        t.Text += CodePointToSystem(p.Code);
      else
        t.Text += static_cast<char>(p.Code);
    }
    t.Kind = TokKind::String;
    return t;
  }

  Token& ReadNumber(Token& t) {
    std::size_t start = pos_;
    bool negative = false;
    if (s_[pos_] == '-' || s_[pos_] == '+') negative = s_[pos_++] == '-';
    if (pos_ < s_.size() && s_[pos_] == '$') {
      ++pos_;
      std::size_t hs = pos_;
      while (pos_ < s_.size() && HexValue(s_[pos_]) >= 0) ++pos_;
      std::uint64_t v = 0;
      // The conversion fails when the digits need more than 64 bits, and the check below refuses
      // that as well as a "$" without digits.
      auto r = std::from_chars(s_.data() + hs, s_.data() + pos_, v, 16);
      if (hs == pos_ || r.ec != std::errc()) Fail(t.Line, "bad hexadecimal number");
      t.Kind = TokKind::Integer;
      t.Int = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
      t.Text = std::string(s_.substr(start, pos_ - start));
      return t;
    }
    bool isFloat = false;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    // A dot belongs to the number only if a digit follows: of "5." only the 5 is taken.
    if (pos_ < s_.size() && s_[pos_] == '.' && pos_ + 1 < s_.size() && IsDigit(s_[pos_ + 1])) {
      isFloat = true;
      ++pos_;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      // Looks ahead past the sign, and pos_ moves only when a digit is found there. In "1.5e-3" it
      // lands on the 3; in "2e" the number ends before the letter.
      std::size_t e = pos_ + 1;
      if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
      if (e < s_.size() && IsDigit(s_[e])) {
        isFloat = true;
        pos_ = e;
        while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
      }
    }
    std::string text(s_.substr(start, pos_ - start));
    // The platform marks currency, date and single values with a letter.
    if (pos_ < s_.size() && (s_[pos_] == 'c' || s_[pos_] == 'C' || s_[pos_] == 'd' ||
                             s_[pos_] == 'D' || s_[pos_] == 's' || s_[pos_] == 'S')) {
      // The letter is consumed but kept out of the text, and it makes even a whole number a Float:
      // "12c" becomes the Float 12.
      isFloat = true;
      ++pos_;
    }
    t.Text = text;
    if (!isFloat) {
      // A whole number too large for 64 bits falls through and becomes a Float.
      if (auto v = TryStrToInt64(text)) {
        t.Kind = TokKind::Integer;
        t.Int = *v;
        return t;
      }
    }
    auto f = TryParseFloatInvariant(text);
    if (!f) Fail(t.Line, Format("bad number '%s'", text));
    t.Kind = TokKind::Float;
    t.Float = *f;
    return t;
  }

  Token& ReadBinary(Token& t) {
    ++pos_;
    // Holds the first digit of a pair, or -1 between pairs. It is kept across blanks and line
    // breaks, so "{4 1}" is the single byte 65.
    int hi = -1;
    for (;;) {
      SkipBlanks();
      if (pos_ >= s_.size()) Fail(t.Line, "unterminated binary data");
      char c = s_[pos_++];
      if (c == '}') break;
      int v = HexValue(c);
      if (v < 0) Fail(line_, Format("bad character '%s' in binary data", std::string(1, c)));
      if (hi < 0) {
        hi = v;
      } else {
        t.Bytes.push_back(static_cast<std::uint8_t>(hi * 16 + v));
        hi = -1;
      }
    }
    if (hi >= 0) Fail(t.Line, "odd number of digits in binary data");
    t.Kind = TokKind::Binary;
    return t;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : lex_(text) { Advance(); }

  TTextObject ParseRoot() {
    TTextObject root = ParseObject();
    // Nothing but blanks may follow the root's closing "end"; a second object is an error.
    if (tok_.Kind != TokKind::End) Expected("end of text");
    return root;
  }

 private:
  void Advance() { tok_ = lex_.Next(); }

  [[noreturn]] void Expected(const std::string& what) {
    lex_.Fail(tok_.Line, Format("%s expected but %s found", what, Lexer::Describe(tok_)));
  }

  bool IsSymbol(const char* word) const {
    return tok_.Kind == TokKind::Symbol && SameText(tok_.Text, word);
  }
  bool IsChar(char c) const { return tok_.Kind == TokKind::Char && tok_.Ch == c; }
  bool AtObjectStart() const { return IsSymbol("object") || IsSymbol("inherited") || IsSymbol("inline"); }

  void ExpectChar(char c) {
    if (!IsChar(c)) Expected(Format("'%s'", std::string(1, c)));
    Advance();
  }

  std::string ExpectSymbol(const char* what) {
    if (tok_.Kind != TokKind::Symbol) Expected(what);
    std::string s = tok_.Text;
    Advance();
    return s;
  }

  TTextObject ParseObject() {
    TTextObject obj;
    obj.Line = tok_.Line;
    if (!AtObjectStart()) Expected("'object'");
    obj.Inherited = !IsSymbol("object");
    Advance();
    // The first word is the name only if a colon follows; "object TPanel" has a class and no name.
    std::string first = ExpectSymbol("Identifier");
    if (IsChar(':')) {
      Advance();
      obj.Name = first;
      obj.ClassName = ExpectSymbol("Class name");
    } else {
      obj.ClassName = first;
    }
    if (IsChar('[')) {  // the position of an inherited child: read and not used
      Advance();
      if (tok_.Kind != TokKind::Integer) Expected("Integer");
      Advance();
      ExpectChar(']');
    }
    for (;;) {
      // Inside an object "end" and the words that open an object are tested first, so none of them
      // can name a property here. Properties and children may be mixed in the text but land in
      // separate lists, each in text order.
      if (IsSymbol("end")) {
        Advance();
        return obj;
      }
      if (AtObjectStart()) {
        obj.Children.push_back(ParseObject());
        continue;
      }
      if (tok_.Kind != TokKind::Symbol) Expected("'end'");
      obj.Properties.push_back(ParseProperty());
    }
  }

  TTextProperty ParseProperty() {
    TTextProperty p;
    p.Line = tok_.Line;
    p.Path = ExpectSymbol("Property name");
    ExpectChar('=');
    p.Value = ParseValue();
    return p;
  }

  TTextValue ParseValue() {
    TTextValue v;
    v.Line = tok_.Line;
    switch (tok_.Kind) {
      case TokKind::Integer:
        v.Kind = TValueKind::Integer;
        v.Int = tok_.Int;
        Advance();
        return v;
      case TokKind::Float:
        v.Kind = TValueKind::Float;
        v.Float = tok_.Float;
        Advance();
        return v;
      case TokKind::String:
        v.Kind = TValueKind::String;
        v.Text = tok_.Text;
        Advance();
        while (IsChar('+')) {  // a long string continued on the next line
          Advance();
          if (tok_.Kind != TokKind::String) Expected("String");
          v.Text += tok_.Text;
          Advance();
        }
        return v;
      case TokKind::Symbol:
        // Text keeps the word as written even for True, False and nil, and ReadIdent in the
        // component reader relies on that.
        v.Text = tok_.Text;
        v.Kind = SameText(v.Text, "True")    ? TValueKind::True
                 : SameText(v.Text, "False") ? TValueKind::False
                 : SameText(v.Text, "nil")   ? TValueKind::Nil
                                             : TValueKind::Ident;
        Advance();
        return v;
      case TokKind::Binary:
        v.Kind = TValueKind::Binary;
        v.Bytes = std::move(tok_.Bytes);
        Advance();
        return v;
      case TokKind::Char:
        if (IsChar('[')) return ParseSet(v);
        if (IsChar('(')) return ParseList(v);
        if (IsChar('<')) return ParseCollection(v);
        break;
      case TokKind::End: break;
    }
    Expected("Value");
  }

  TTextValue& ParseSet(TTextValue& v) {
    v.Kind = TValueKind::Set;
    Advance();
    if (IsChar(']')) {
      Advance();
      return v;
    }
    for (;;) {
      // An element is required after each comma, so "[a,]" is refused; the empty set was handled
      // above.
      v.Elements.push_back(ExpectSymbol("Identifier"));
      if (IsChar(']')) {
        Advance();
        return v;
      }
      ExpectChar(',');
    }
  }

  TTextValue& ParseList(TTextValue& v) {
    v.Kind = TValueKind::List;
    Advance();
    while (!IsChar(')')) {
      // Checked here so that an unclosed list reports the missing bracket; ParseValue would report
      // a missing value instead.
      if (tok_.Kind == TokKind::End) Expected("')'");
      v.Items.push_back(ParseValue());
      // Commas are optional: "(1 2)" and "(1, 2)" give the same list.
      if (IsChar(',')) Advance();
    }
    Advance();
    return v;
  }

  TTextValue& ParseCollection(TTextValue& v) {
    v.Kind = TValueKind::Collection;
    Advance();
    while (!IsChar('>')) {
      if (!IsSymbol("item")) Expected("'item'");
      Advance();
      // An index after "item" is checked for form and dropped; items keep the order of the text.
      if (IsChar('[')) {
        Advance();
        if (tok_.Kind != TokKind::Integer) Expected("Integer");
        Advance();
        ExpectChar(']');
      }
      std::vector<TTextProperty> item;
      while (!IsSymbol("end")) {
        if (tok_.Kind != TokKind::Symbol) Expected("'end'");
        item.push_back(ParseProperty());
      }
      Advance();
      v.CollectionItems.push_back(std::move(item));
    }
    Advance();
    return v;
  }

  Lexer lex_;
  Token tok_;
};

// ---- writing

std::string QuoteString(const std::string& s) {
  // Printable ASCII inside quotes; control characters and every non-ASCII character as
  // #codes, non-ASCII ones as Unicode code points so the text survives any code page.
  std::string utf8 = SystemToUtf8(s);
  // Quotes are opened and closed as the kind of character changes, with nothing between the
  // pieces, since blanks would end the string: a, line feed, b becomes 'a'#10'b'.
  std::string out;
  bool inQuote = false;
  auto closeQuote = [&] {
    if (inQuote) out += '\'';
    inQuote = false;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b >= 0x20 && b < 0x7F) {
      if (!inQuote) out += '\'';
      inQuote = true;
      out += static_cast<char>(b);
      if (b == '\'') out += '\'';
      ++i;
      continue;
    }
    // The lead byte gives the length and the top bits, and each further byte adds six bits. The
    // bytes C3 A9 give 3, then 3 * 64 + 41 = 233, written as #233.
    std::uint32_t cp = b;
    std::size_t len = 1;
    if (b >= 0xC0 && b < 0xE0) { cp = b & 0x1F; len = 2; }
    else if (b >= 0xE0 && b < 0xF0) { cp = b & 0x0F; len = 3; }
    else if (b >= 0xF0 && b < 0xF8) { cp = b & 0x07; len = 4; }
    if (i + len > utf8.size()) len = 1;
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    // When the string ends inside a sequence, the masked value is dropped and the lead byte itself
    // is written.
    if (len == 1) cp = b;
    closeQuote();
    out += '#';
    out += std::to_string(cp);
    i += len;
  }
  closeQuote();
  // The parser needs a value after "=", so an empty string is still written as a pair of quotes.
  if (out.empty()) out = "''";
  return out;
}

void WriteObject(const TTextObject& obj, int indent, std::string& out) {
  std::string pad(static_cast<std::size_t>(indent) * 2, ' ');
  out += pad + (obj.Inherited ? "inherited " : "object ");
  if (!obj.Name.empty()) out += obj.Name + ": ";
  out += obj.ClassName + "\r\n";
  // The value gets one level more than its object. At indent 0 the property stands 2 blanks in,
  // and FormatTextValue, given 1, puts continuation lines at 1 * 2 + 2 = 4.
  for (const TTextProperty& p : obj.Properties)
    out += pad + "  " + p.Path + " = " + FormatTextValue(p.Value, indent + 1) + "\r\n";
  for (const TTextObject& c : obj.Children) WriteObject(c, indent + 1, out);
  out += pad + "end\r\n";
}

}  // namespace

TTextObject ParseComponentText(std::string_view text) { return Parser(text).ParseRoot(); }

std::string FormatTextValue(const TTextValue& v, int indent) {
  std::string pad(static_cast<std::size_t>(indent) * 2 + 2, ' ');
  switch (v.Kind) {
    case TValueKind::Integer: return std::to_string(v.Int);
    case TValueKind::Float: return FloatToTextInvariant(v.Float, 15);
    case TValueKind::String: return QuoteString(v.Text);
    case TValueKind::Ident: return v.Text;
    case TValueKind::True: return "True";
    case TValueKind::False: return "False";
    case TValueKind::Nil: return "nil";
    case TValueKind::Set: {
      std::string s = "[";
      for (std::size_t i = 0; i < v.Elements.size(); ++i) s += (i ? ", " : "") + v.Elements[i];
      return s + "]";
    }
    case TValueKind::List: {
      std::string s = "(";
      // One item per line and no commas, which ParseList accepts.
      for (const TTextValue& item : v.Items) s += "\r\n" + pad + FormatTextValue(item, indent + 1);
      return s + ")";
    }
    case TValueKind::Binary: {
      static const char* hex = "0123456789ABCDEF";
      std::string s = "{";
      for (std::size_t i = 0; i < v.Bytes.size(); ++i) {
        // Each line takes 32 bytes, or 64 digits, and the first break comes before byte 0.
        // ReadBinary skips the blanks this puts in.
        if (i % 32 == 0) s += "\r\n" + pad;
        s += hex[v.Bytes[i] >> 4];
        s += hex[v.Bytes[i] & 15];
      }
      return s + "}";
    }
    case TValueKind::Collection: {
      std::string s = "<";
      for (const auto& item : v.CollectionItems) {
        s += "\r\n" + pad + "item";
        // Properties stand 2 blanks deeper than "item", so their values get two levels more. With
        // indent 1, "item" is at 4, a property at 6 and its continuation lines at 3 * 2 + 2 = 8.
        for (const TTextProperty& p : item)
          s += "\r\n" + pad + "  " + p.Path + " = " + FormatTextValue(p.Value, indent + 2);
        s += "\r\n" + pad + "end";
      }
      return s + ">";
    }
  }
  return {};
}

std::string WriteComponentTextTree(const TTextObject& root) {
  std::string out;
  WriteObject(root, 0, out);
  return out;
}
