#include "RtfReader.h"

#include <QChar>
#include <QString>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/QtText.h"
#include "platform/rtl/Rounding.h"

using namespace rtf_limits;

namespace {

constexpr int kDefaultHalfPoints = 24;  // the format's own default: 12 points
constexpr int kMaxHalfPoints = 3276;    // 1638 points, the largest size rich edits take
constexpr int kMaxTwips = 31680;        // 22 inches: indents, spacing and tab stops are clamped
constexpr int kDefaultShift = 6;        // half points \up and \dn move text without a number

// Superscripts and subscripts print at 58% of their size, raised by 33% of it or lowered
// by 8%, the proportions word processors give them by default.
constexpr int kSuperSubPercent = 58;
constexpr int kSuperRisePercent = 33;
constexpr int kSubDropPercent = 8;

// ---- control words

enum class TWord {
  Skip,  // a destination whose content is not text
  FontTable, ColorTable,
  Symbol,  // a character: the row's Symbol
  Par, Line, Tab, Pard, Plain,
  Font, FontSize, Bold, Italic, Underline, UnderlineNone, Strike, Color,
  AssocFont, AssocFontSize, AssocBold, AssocItalic,  // \af, \afs, \ab, \ai
  RunLatin, RunAsian, RunComplex,                    // \loch \hich \ltrch, \dbch, \rtlch
  Hidden, Super, Sub, NoSuperSub, Up, Down,
  TabStop, TabCenter, TabRight,
  AlignLeft, AlignCenter, AlignRight, AlignJustify,
  LeftIndent, RightIndent, FirstIndent, SpaceBefore, SpaceAfter,
  Red, Green, Blue, FontCharset,
  Ansi, AnsiCodePage, DefaultFont, UnicodeSkip, Unicode, Bin,
};

// One row of the keyword table. Symbol is read just for rows of kind TWord::Symbol and stays 0 in
// the others.
struct TWordInfo {
  std::string_view Name;
  TWord Kind;
  char16_t Symbol = 0;
};

// Sorted by name (checked below), looked up by binary search.
constexpr TWordInfo kWords[] = {
    {"ab", TWord::AssocBold},
    {"af", TWord::AssocFont},
    {"afs", TWord::AssocFontSize},
    {"ai", TWord::AssocItalic},
    {"annotation", TWord::Skip},
    {"ansi", TWord::Ansi},
    {"ansicpg", TWord::AnsiCodePage},
    {"author", TWord::Skip},
    {"b", TWord::Bold},
    {"bin", TWord::Bin},
    {"blue", TWord::Blue},
    {"bullet", TWord::Symbol, u'\u2022'},
    {"buptim", TWord::Skip},
    {"cell", TWord::Tab},
    {"cf", TWord::Color},
    {"colortbl", TWord::ColorTable},
    {"comment", TWord::Skip},
    {"creatim", TWord::Skip},
    {"datastore", TWord::Skip},
    {"dbch", TWord::RunAsian},
    {"deff", TWord::DefaultFont},
    {"dn", TWord::Down},
    {"doccomm", TWord::Skip},
    {"emdash", TWord::Symbol, u'\u2014'},
    {"emspace", TWord::Symbol, u'\u2003'},
    {"endash", TWord::Symbol, u'\u2013'},
    {"enspace", TWord::Symbol, u'\u2002'},
    {"f", TWord::Font},
    {"falt", TWord::Skip},
    {"fcharset", TWord::FontCharset},
    {"fi", TWord::FirstIndent},
    {"filetbl", TWord::Skip},
    {"fldinst", TWord::Skip},
    {"fonttbl", TWord::FontTable},
    {"footer", TWord::Skip},
    {"footerf", TWord::Skip},
    {"footerl", TWord::Skip},
    {"footerr", TWord::Skip},
    {"footnote", TWord::Skip},
    {"fs", TWord::FontSize},
    {"green", TWord::Green},
    {"header", TWord::Skip},
    {"headerf", TWord::Skip},
    {"headerl", TWord::Skip},
    {"headerr", TWord::Skip},
    {"hich", TWord::RunLatin},
    {"i", TWord::Italic},
    {"info", TWord::Skip},
    {"keywords", TWord::Skip},
    {"ldblquote", TWord::Symbol, u'\u201C'},
    {"li", TWord::LeftIndent},
    {"line", TWord::Line},
    {"listoverridetable", TWord::Skip},
    {"listtable", TWord::Skip},
    {"loch", TWord::RunLatin},
    {"lquote", TWord::Symbol, u'\u2018'},
    {"ltrch", TWord::RunLatin},
    {"nestcell", TWord::Tab},
    {"nosupersub", TWord::NoSuperSub},
    {"object", TWord::Skip},
    {"operator", TWord::Skip},
    {"page", TWord::Par},
    {"par", TWord::Par},
    {"pard", TWord::Pard},
    {"pict", TWord::Skip},
    {"plain", TWord::Plain},
    {"printim", TWord::Skip},
    {"qc", TWord::AlignCenter},
    {"qj", TWord::AlignJustify},
    {"ql", TWord::AlignLeft},
    {"qr", TWord::AlignRight},
    {"rdblquote", TWord::Symbol, u'\u201D'},
    {"red", TWord::Red},
    {"revtbl", TWord::Skip},
    {"revtim", TWord::Skip},
    {"ri", TWord::RightIndent},
    {"row", TWord::Par},
    {"rquote", TWord::Symbol, u'\u2019'},
    {"rsidtbl", TWord::Skip},
    {"rtlch", TWord::RunComplex},
    {"sa", TWord::SpaceAfter},
    {"sb", TWord::SpaceBefore},
    {"sect", TWord::Par},
    {"strike", TWord::Strike},
    {"stylesheet", TWord::Skip},
    {"sub", TWord::Sub},
    {"subject", TWord::Skip},
    {"super", TWord::Super},
    {"tab", TWord::Tab},
    {"title", TWord::Skip},
    {"tqc", TWord::TabCenter},
    {"tqr", TWord::TabRight},
    {"tx", TWord::TabStop},
    {"u", TWord::Unicode},
    {"uc", TWord::UnicodeSkip},
    {"ul", TWord::Underline},
    {"ulnone", TWord::UnderlineNone},
    {"up", TWord::Up},
    {"v", TWord::Hidden},
    {"xmlnstbl", TWord::Skip},
};
// FindWord's binary search would miss words in an unsorted table, so a row added out of order
// stops the build here.
static_assert(std::is_sorted(std::begin(kWords), std::end(kWords),
                             [](const TWordInfo& a, const TWordInfo& b) { return a.Name < b.Name; }));

// Answers null for an unknown word. The comparison is exact, so letter case matters.
const TWordInfo* FindWord(std::string_view name) {
  auto it = std::lower_bound(std::begin(kWords), std::end(kWords), name,
                             [](const TWordInfo& w, std::string_view n) { return w.Name < n; });
  return it != std::end(kWords) && it->Name == name ? it : nullptr;
}

// ---- character sets

std::string IconvName(int codePage) { return codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage); }

// Bytes of a code page as UTF-16; bytes that start no character become U+FFFD or '?'.
std::u16string Decode(const std::string& bytes, int codePage) {
  std::u16string out;
  // Bytes below 0x80 are widened one by one without a conversion; a single higher byte sends the
  // whole run through the code page.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out.assign(bytes.begin(), bytes.end());
    return out;
  }
  // UTF-8 bytes need no conversion and go straight to Qt, while other code pages are brought to
  // UTF-8 first.
  std::string utf8 = codePage == 65001 ? bytes : ConvertCharset(bytes, "UTF-8", IconvName(codePage));
  QString q = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  return q.toStdU16String();
}

// ---- scripts

// Word processors give each kind of script properties of its own: the regular ones (\f,
// \fs, \b, \i) are the Latin text's, and \af, \afs, \ab, \ai after \dbch set East Asian
// text's, after \rtlch those of complex scripts (right-to-left and Indic). Every character
// takes its script's, and a character of no script of its own (spaces, digits,
// punctuation) those of the run it is written in.
enum class TScript : std::uint8_t { Latin, Asian, Complex };
constexpr std::size_t kScripts = 3;

// The script of a character; nullopt for one of no script of its own.
std::optional<TScript> ScriptOf(char32_t c) {
  // CJK punctuation and full-width forms are of the common script, yet East Asian text.
  if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF))
    return TScript::Asian;
  switch (QChar::script(c)) {
    case QChar::Script_Common:
    case QChar::Script_Inherited:
    case QChar::Script_Unknown: return std::nullopt;
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
    case QChar::Script_Yi: return TScript::Asian;
    case QChar::Script_Arabic:
    case QChar::Script_Hebrew:
    case QChar::Script_Syriac:
    case QChar::Script_Thaana:
    case QChar::Script_Nko:
    case QChar::Script_Devanagari:
    case QChar::Script_Bengali:
    case QChar::Script_Gurmukhi:
    case QChar::Script_Gujarati:
    case QChar::Script_Oriya:
    case QChar::Script_Tamil:
    case QChar::Script_Telugu:
    case QChar::Script_Kannada:
    case QChar::Script_Malayalam:
    case QChar::Script_Sinhala:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Tibetan:
    case QChar::Script_Myanmar:
    case QChar::Script_Khmer: return TScript::Complex;
    default: return TScript::Latin;
  }
}

// ---- reader state

// The associated properties of one kind of script; kUnset ones are the regular ones.
constexpr int kUnset = -2;
struct TScriptProps {
  int Font = kUnset;  // a font number, or -1 for the default font
  int HalfPoints = kUnset;
  int Bold = kUnset;  // 0 or 1
  int Italic = kUnset;
  bool operator==(const TScriptProps&) const = default;
};

enum class TVertical : std::uint8_t { Baseline, Super, Sub };

struct TCharState {
  int Font = -1;  // font number; -1 for the default font
  int HalfPoints = kDefaultHalfPoints;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  bool Hidden = false;  // \v: not shown, so left out
  int Color = 0;  // colour table index; 0 is the automatic colour
  TVertical Vertical = TVertical::Baseline;
  int Shift = 0;  // half points \up raises (\dn lowers: negative)
  TScript Run = TScript::Latin;  // the kind of run named last: \loch \hich \ltrch, \dbch, \rtlch
  TScriptProps Asian, Complex;
  bool operator==(const TCharState&) const = default;

  // Whether every script shows alike, so that text needs no look at its characters.
  bool OneFormat() const { return Same(Asian) && Same(Complex); }
  bool Same(const TScriptProps& p) const {
    return (p.Font == kUnset || p.Font == Font) && (p.HalfPoints == kUnset || p.HalfPoints == HalfPoints) &&
           (p.Bold == kUnset || p.Bold == Bold) && (p.Italic == kUnset || p.Italic == Italic);
  }
  const TScriptProps* Props(TScript script) const {
    return script == TScript::Asian ? &Asian : script == TScript::Complex ? &Complex : nullptr;
  }
  int FontNumber(TScript script) const {
    const TScriptProps* p = Props(script);
    return p && p->Font != kUnset ? p->Font : Font;
  }
};

// Where text goes: into paragraphs, into the name of the current font entry, into colour entries
// (where just the semicolons count), or nowhere.
enum class TDest { Text, FontTable, ColorTable, Skip };

struct TGroupState {
  TCharState Char;
  TRichParaFormat Para;
  TDest Dest = TDest::Text;
  int FallbackSkip = 1;
};

struct TFontDef {
  int Charset = DEFAULT_CHARSET;
  std::u16string Name;
  bool Named = false;  // its ';' came: later text is not part of the name
};

class TRtfReader {
 public:
  TRtfReader(std::string_view in, const TRichCharFormat& defaults) : in_(in), defaults_(defaults) {
    // Entry 0 holds the caller's defaults and is what CurrentFormat falls back on when the table
    // is full and no format was used yet. It is not in formatIndex_, so text that looks the same
    // still gets an entry of its own.
    doc_.CharFormats[0] = defaults;
  }

  TRichDocument Read() {
    while (pos_ < in_.size() && !done_) Step();
    // Text after the last paragraph mark is still in para_ when the input or a limit ends the
    // loop. After a normal close of the outermost group this call finds nothing left to do.
    Finish();
    return std::move(doc_);
  }

 private:
  // Each call moves pos_ on by at least one byte, which is what guarantees that Read's loop ends.
  void Step() {
    const unsigned char c = static_cast<unsigned char>(in_[pos_]);
    switch (c) {
      case '{':
        ++pos_;
        OpenGroup();
        return;
      case '}':
        ++pos_;
        CloseGroup();
        return;
      case '\\':
        ++pos_;
        Control();
        return;
      // A raw line break only wraps the source. It does not use up fallback characters and does
      // not flush, so a double-byte character whose two bytes are split by one still decodes
      // whole.
      case '\r':
      case '\n':
        ++pos_;
        return;
      case '\t':
        ++pos_;
        if (!SkipFallback()) Unit(u'\t');
        return;
      default:
        ++pos_;
        if (!SkipFallback()) Byte(c);
    }
  }

  // A character of the fallback text after \uN: true when it is to be left out.
  bool SkipFallback() {
    if (fallbackLeft_ <= 0) return false;
    --fallbackLeft_;
    return true;
  }

  bool Skipping() const { return overflow_ > 0 || st_.Dest == TDest::Skip; }

  // The flush comes first so that text before the brace is decoded and delivered on its own. A
  // fallback run does not reach across a brace, hence the reset here and in CloseGroup.
  void OpenGroup() {
    Flush();
    fallbackLeft_ = 0;
    // Groups beyond the depth limit are only counted, not saved. The count lets CloseGroup match
    // their closing braces before it pops stack_ again, and Skipping drops their content
    // meanwhile.
    if (overflow_ > 0 || stack_.size() >= kMaxGroupDepth) {
      ++overflow_;
      return;
    }
    stack_.push_back(st_);
  }

  void CloseGroup() {
    // Must run before st_ is restored: the pending bytes belong to the inner group's font,
    // destination and format.
    Flush();
    fallbackLeft_ = 0;
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    // A closing brace without an open group is ignored.
    if (stack_.empty()) return;
    if (stack_.size() == 1) {
      // The document's own group closes: its last paragraph ends in the formats it has,
      // and what follows is not part of the document.
      Finish();
      done_ = true;
    }
    st_ = stack_.back();
    stack_.pop_back();
  }

  void Control() {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (IsLetter(c)) {
      ControlWord();
      return;
    }
    ++pos_;
    // The hex digits are read before SkipFallback is asked, because they have to be consumed even
    // when the byte is left out; otherwise they would appear as text. Without a valid digit
    // nothing is delivered and no fallback character is counted.
    if (c == '\'') {
      std::optional<unsigned char> b = HexByte();
      if (b && !SkipFallback()) Byte(*b);
      return;
    }
    if (SkipFallback()) return;
    switch (c) {
      case '\\':
      case '{':
      case '}': Byte(static_cast<unsigned char>(c)); break;
      // The rest of the group is dropped, even when the word that follows is in the table, because
      // ControlWord applies nothing while Skipping is true. The closing brace brings the former
      // destination back.
      case '*': st_.Dest = TDest::Skip; break;
      case '~': Unit(u'\u00A0'); break;
      case '_': Unit(u'\u2011'); break;
      // A backslash directly before a line break ends a paragraph, unlike the bare line break in
      // Step.
      case '\r':
      case '\n': Paragraph(); break;
      default: break;  // \- (optional hyphen), \| and the like print nothing
    }
  }

  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  // Reads one or two hex digits and stops at the first other character, leaving it unread. For
  // \'e9 the value is 14 * 16 + 9 = 233.
  std::optional<unsigned char> HexByte() {
    int value = 0, digits = 0;
    while (digits < 2 && pos_ < in_.size()) {
      const char h = in_[pos_];
      int v = IsDigit(h) ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10 : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
      if (v < 0) break;
      value = value * 16 + v;
      ++digits;
      ++pos_;
    }
    if (digits == 0) return std::nullopt;
    return static_cast<unsigned char>(value);
  }

  void ControlWord() {
    const std::size_t start = pos_;
    while (pos_ < in_.size() && IsLetter(in_[pos_])) ++pos_;
    std::string_view name = in_.substr(start, pos_ - start);
    bool hasParam = false;
    long long param = 0;
    bool negative = false;
    // The minus sign belongs to the word only when a digit follows; otherwise it stays in the
    // input as text.
    if (pos_ + 1 < in_.size() && in_[pos_] == '-' && IsDigit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    std::size_t digits = 0;
    while (pos_ < in_.size() && IsDigit(in_[pos_])) {
      // Digits past the limit are consumed but not added, so a long number cannot overflow param
      // and its tail does not turn into text.
      if (digits < kMaxNumberDigits) param = param * 10 + (in_[pos_] - '0');
      ++digits;
      ++pos_;
    }
    if (digits > 0) {
      hasParam = true;
      // With the size held to 2147483647 before the sign is applied, both the positive and the
      // negated value fit the int below.
      param = std::min<long long>(param, 2147483647LL);
      if (negative) param = -param;
    }
    // One space ends a control word and is part of it; a second space is text.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    const TWordInfo* word = name.size() <= kMaxWordLetters ? FindWord(name) : nullptr;
    const int value = static_cast<int>(param);
    // Comes before the fallback and skipping tests because the data must be jumped over in any
    // case: its bytes may include braces or backslashes that would upset the parsing. The length
    // is cut to what is left of the input, so pos_ cannot pass the end.
    if (word && word->Kind == TWord::Bin) {
      // Binary data is never text, whatever destination holds it.
      if (hasParam && value > 0) pos_ += std::min<std::size_t>(static_cast<std::size_t>(value), in_.size() - pos_);
      return;
    }
    if (word && word->Kind == TWord::Unicode) {
      if (Skipping() || !hasParam) return;
      // The parameter is a signed 16-bit number, so values above 32767 are written as negative
      // ones: -10179 + 65536 = 55357, which is 0xD83D, the first half of a surrogate pair.
      Unit(static_cast<char16_t>(value < 0 ? value + 65536 : value));
      fallbackLeft_ = st_.FallbackSkip;
      return;
    }
    // Inside the fallback a control word counts as one character and has no effect, whether it is
    // known or not.
    if (SkipFallback()) return;
    if (!word || Skipping()) return;
    Apply(*word, hasParam, value);
  }

  static int Clamp(int v, int lo, int hi) { return std::clamp(v, lo, hi); }

  void Apply(const TWordInfo& word, bool hasParam, int value) {
    const bool on = !hasParam || value != 0;
    TCharState& ch = st_.Char;
    TRichParaFormat& para = st_.Para;
    switch (word.Kind) {
      case TWord::Skip: Flush(); st_.Dest = TDest::Skip; break;
      case TWord::FontTable: Flush(); st_.Dest = TDest::FontTable; break;
      case TWord::ColorTable: Flush(); st_.Dest = TDest::ColorTable; break;
      case TWord::Symbol: Unit(word.Symbol); break;
      case TWord::Par: Paragraph(); break;
      case TWord::Line: Unit(u'\v'); break;
      case TWord::Tab: Unit(u'\t'); break;
      case TWord::Pard:
        para = {};
        tabAlignment_ = TRichTabAlignment::Left;
        break;
      case TWord::Plain: CharChange(); ch = {}; break;
      case TWord::Font:
        if (st_.Dest == TDest::FontTable) {
          SelectFontEntry(value);
        } else {
          CharChange();
          ch.Font = hasParam ? value : -1;
        }
        break;
      case TWord::FontSize:
        CharChange();
        ch.HalfPoints = hasParam ? Clamp(value, 2, kMaxHalfPoints) : kDefaultHalfPoints;
        break;
      case TWord::Bold: CharChange(); ch.Bold = on; break;
      case TWord::Italic: CharChange(); ch.Italic = on; break;
      case TWord::Underline: CharChange(); ch.Underline = on; break;
      case TWord::UnderlineNone: CharChange(); ch.Underline = false; break;
      case TWord::Strike: CharChange(); ch.StrikeOut = on; break;
      case TWord::Color: CharChange(); ch.Color = std::max(0, value); break;
      case TWord::AssocFont:
        if (st_.Dest != TDest::Text) break;
        CharChange();
        (Associated() ? Associated()->Font : ch.Font) = hasParam && value >= 0 ? value : -1;
        break;
      case TWord::AssocFontSize:
        CharChange();
        (Associated() ? Associated()->HalfPoints : ch.HalfPoints) =
            hasParam ? Clamp(value, 2, kMaxHalfPoints) : kDefaultHalfPoints;
        break;
      case TWord::AssocBold: CharChange(); SetAssociatedFlag(&TScriptProps::Bold, ch.Bold, on); break;
      case TWord::AssocItalic: CharChange(); SetAssociatedFlag(&TScriptProps::Italic, ch.Italic, on); break;
      case TWord::RunLatin: CharChange(); ch.Run = TScript::Latin; break;
      case TWord::RunAsian: CharChange(); ch.Run = TScript::Asian; break;
      case TWord::RunComplex: CharChange(); ch.Run = TScript::Complex; break;
      case TWord::Hidden: CharChange(); ch.Hidden = on; break;
      case TWord::Super: CharChange(); ch.Vertical = on ? TVertical::Super : TVertical::Baseline; break;
      case TWord::Sub: CharChange(); ch.Vertical = on ? TVertical::Sub : TVertical::Baseline; break;
      case TWord::NoSuperSub: CharChange(); ch.Vertical = TVertical::Baseline; break;
      case TWord::Up:
      case TWord::Down: {
        CharChange();
        const int by = hasParam ? Clamp(value, 0, kMaxHalfPoints) : kDefaultShift;
        ch.Shift = word.Kind == TWord::Up ? by : -by;
        break;
      }
      case TWord::TabCenter: tabAlignment_ = TRichTabAlignment::Center; break;
      case TWord::TabRight: tabAlignment_ = TRichTabAlignment::Right; break;
      case TWord::TabStop:
        AddTabStop(para, {Clamp(value, 0, kMaxTwips), tabAlignment_});
        tabAlignment_ = TRichTabAlignment::Left;
        break;
      case TWord::AlignLeft: para.Alignment = TRichAlignment::raLeft; break;
      case TWord::AlignCenter: para.Alignment = TRichAlignment::raCenter; break;
      case TWord::AlignRight: para.Alignment = TRichAlignment::raRight; break;
      case TWord::AlignJustify: para.Alignment = TRichAlignment::raJustify; break;
      case TWord::LeftIndent: para.LeftIndent = Clamp(value, -kMaxTwips, kMaxTwips); break;
      case TWord::RightIndent: para.RightIndent = Clamp(value, -kMaxTwips, kMaxTwips); break;
      case TWord::FirstIndent: para.FirstIndent = Clamp(value, -kMaxTwips, kMaxTwips); break;
      case TWord::SpaceBefore: para.SpaceBefore = Clamp(value, 0, kMaxTwips); break;
      case TWord::SpaceAfter: para.SpaceAfter = Clamp(value, 0, kMaxTwips); break;
      case TWord::Red: colorPart_[0] = Clamp(value, 0, 255); colorSet_ = true; break;
      case TWord::Green: colorPart_[1] = Clamp(value, 0, 255); colorSet_ = true; break;
      case TWord::Blue: colorPart_[2] = Clamp(value, 0, 255); colorSet_ = true; break;
      case TWord::FontCharset:
        Flush();
        if (TFontDef* f = CurrentFontEntry()) f->Charset = Clamp(value, 0, 255);
        break;
      case TWord::Ansi: Flush(); ansiCodePage_ = 1252; break;
      case TWord::AnsiCodePage:
        Flush();
        if (hasParam && value > 0) ansiCodePage_ = value;
        break;
      case TWord::DefaultFont: Flush(); defaultFont_ = value; break;
      case TWord::UnicodeSkip: st_.FallbackSkip = Clamp(value, 0, kMaxFallbackSkip); break;
      case TWord::Unicode:
      case TWord::Bin: break;  // handled before
    }
  }

  // Text pending in the old character format belongs to it.
  void CharChange() { Flush(); }

  // What \af and the like set: the associated properties of the run named last (\dbch,
  // \rtlch); nullptr in a Latin run (\loch, \hich, \ltrch, or none named), where they are
  // the regular properties.
  TScriptProps* Associated() {
    TCharState& ch = st_.Char;
    return ch.Run == TScript::Asian ? &ch.Asian : ch.Run == TScript::Complex ? &ch.Complex : nullptr;
  }
  void SetAssociatedFlag(int TScriptProps::*field, bool& regular, bool on) {
    if (TScriptProps* a = Associated())
      a->*field = on ? 1 : 0;
    else
      regular = on;
  }

  // Stops stay sorted by position; a second stop at a position replaces the first.
  static void AddTabStop(TRichParaFormat& para, TRichTabStop stop) {
    auto at = std::lower_bound(para.Tabs.begin(), para.Tabs.end(), stop.Position,
                               [](const TRichTabStop& t, int position) { return t.Position < position; });
    if (at != para.Tabs.end() && at->Position == stop.Position)
      *at = stop;
    else if (para.Tabs.size() < kMaxTabStops)
      para.Tabs.insert(at, stop);
  }

  // ---- fonts and colours

  void SelectFontEntry(int number) {
    Flush();
    fontEntry_ = number;
    if (fonts_.count(number) == 0 && fonts_.size() < kMaxTableEntries) fonts_[number] = TFontDef{};
  }

  TFontDef* CurrentFontEntry() {
    if (st_.Dest != TDest::FontTable) return nullptr;
    auto it = fonts_.find(fontEntry_);
    return it == fonts_.end() ? nullptr : &it->second;
  }
  const TFontDef* CurrentFontEntry() const { return const_cast<TRtfReader*>(this)->CurrentFontEntry(); }

  // A negative or undefined number leads to the default font. The result is null when that is not
  // defined either, and callers then use the document's code page and the caller's defaults.
  const TFontDef* FontOf(int number) const {
    auto it = fonts_.find(number < 0 ? defaultFont_ : number);
    if (it == fonts_.end() && number >= 0) it = fonts_.find(defaultFont_);
    return it == fonts_.end() ? nullptr : &it->second;
  }

  int CodePageOf(const TFontDef* font) const {
    int cp = font ? CodePageOfCharset(font->Charset) : 0;
    return cp ? cp : ansiCodePage_;
  }

  // ---- text

  // The code page the bytes of the current destination are in.
  int CurrentCodePage() const {
    if (st_.Dest == TDest::FontTable) {
      const TFontDef* f = CurrentFontEntry();
      return CodePageOf(f);
    }
    // Bytes are the characters of the run they are written in (\dbch: double-byte ones).
    return CodePageOf(FontOf(st_.Char.FontNumber(st_.Char.Run)));
  }

  void Byte(unsigned char b) {
    if (Skipping()) return;
    if (st_.Dest == TDest::ColorTable) {
      if (b == ';') EndColor();
      return;
    }
    // The semicolon ends the name. The flush before Named is set matters, as Deliver adds nothing
    // to an entry that is already named.
    if (st_.Dest == TDest::FontTable) {
      TFontDef* f = CurrentFontEntry();
      if (!f || f->Named) return;
      if (b == ';') {
        Flush();
        f->Named = true;
        return;
      }
    }
    // Every change of font or destination flushes, so the pending bytes share a code page.
    if (pending_.size() < kMaxTextUnits) pending_.push_back(static_cast<char>(b));
  }

  void Unit(char16_t u) {
    if (Skipping()) return;
    // Bytes that came earlier have to be delivered first, or the character would overtake them.
    Flush();
    Deliver(std::u16string_view(&u, 1));
  }

  void Flush() {
    if (pending_.empty()) return;
    std::u16string text = Decode(pending_, CurrentCodePage());
    pending_.clear();
    Deliver(text);
  }

  void Deliver(std::u16string_view text) {
    if (st_.Dest == TDest::FontTable) {
      if (TFontDef* f = CurrentFontEntry(); f && !f->Named && f->Name.size() < 256) f->Name.append(text);
      return;
    }
    if (st_.Dest != TDest::Text || st_.Char.Hidden) return;
    std::u16string kept;
    kept.reserve(text.size());
    for (char16_t u : text)
      if (u >= 0x20 || u == u'\t' || u == u'\v') kept.push_back(u);
    if (kept.size() > unitsLeft_) {
      kept.resize(unitsLeft_);
      done_ = true;
    }
    unitsLeft_ -= kept.size();
    if (st_.Char.OneFormat()) {
      para_.Append(kept, CurrentFormat(TScript::Latin));
      return;
    }
    // Each piece of one script in that script's format.
    std::size_t from = 0;
    for (std::size_t i = 0; i < kept.size();) {
      const char16_t u = kept[i];
      std::size_t units = 1;
      char32_t c = u;
      if (QChar::isHighSurrogate(u) && i + 1 < kept.size() && QChar::isLowSurrogate(kept[i + 1])) {
        c = QChar::surrogateToUcs4(u, kept[i + 1]);
        units = 2;
      }
      // A lone low surrogate (the second \uN of a pair) belongs with the unit before it.
      const TScript script = QChar::isLowSurrogate(u) ? lastScript_ : ScriptOf(c).value_or(st_.Char.Run);
      if (i > from && script != lastScript_) {
        para_.Append(std::u16string_view(kept).substr(from, i - from), CurrentFormat(lastScript_));
        from = i;
      }
      lastScript_ = script;
      i += units;
    }
    para_.Append(std::u16string_view(kept).substr(from), CurrentFormat(lastScript_));
  }

  // Each semicolon closes an entry, even an empty one. In {\colortbl;\red255;} the first adds an
  // entry without a colour at index 0 and the second adds red at index 1, so \cf1 means red.
  void EndColor() {
    if (colors_.size() < kMaxTableEntries)
      colors_.push_back(colorSet_ ? std::optional<TColor>(RGBColor(static_cast<std::uint8_t>(colorPart_[0]),
                                                                    static_cast<std::uint8_t>(colorPart_[1]),
                                                                    static_cast<std::uint8_t>(colorPart_[2])))
                                  : std::nullopt);
    // The parts start again from zero, so a component that the next entry leaves out counts as 0.
    // This happens even when the full table did not take the entry.
    colorPart_ = {0, 0, 0};
    colorSet_ = false;
  }

  static int Percent(int halfPoints, int percent) {
    return static_cast<int>(RoundHalfEven(static_cast<long double>(halfPoints) * percent / 100));
  }

  // The format of the current state's characters of a script.
  int CurrentFormat(TScript script) {
    TFormatCache& cache = formatCache_[static_cast<std::size_t>(script)];
    if (cache.Index >= 0 && cache.State == st_.Char) return cache.Index;
    const TCharState& ch = st_.Char;
    const TScriptProps* props = ch.Props(script);
    auto pick = [&](int TScriptProps::*field, int regular) {
      return props && props->*field != kUnset ? props->*field : regular;
    };
    TRichCharFormat f;
    const TFontDef* font = FontOf(ch.FontNumber(script));
    std::string face = font ? Trimmed(FromQString(QString::fromStdU16String(font->Name))) : std::string();
    f.FaceName = face.empty() ? defaults_.FaceName : face;
    f.Charset = font ? static_cast<TFontCharset>(font->Charset) : defaults_.Charset;
    int halfPoints = pick(&TScriptProps::HalfPoints, ch.HalfPoints);
    f.Rise = ch.Shift;
    if (ch.Vertical != TVertical::Baseline) {
      f.Rise += Percent(halfPoints, ch.Vertical == TVertical::Super ? kSuperRisePercent : -kSubDropPercent);
      halfPoints = std::max(2, Percent(halfPoints, kSuperSubPercent));
    }
    f.HalfPoints = halfPoints;
    f.Bold = pick(&TScriptProps::Bold, ch.Bold) != 0;
    f.Italic = pick(&TScriptProps::Italic, ch.Italic) != 0;
    f.Underline = ch.Underline;
    f.StrikeOut = ch.StrikeOut;
    const std::size_t c = static_cast<std::size_t>(ch.Color);
    f.Color = c < colors_.size() && colors_[c] ? *colors_[c] : clWindowText;
    std::string key = f.FaceName;
    key += '\0';
    key += std::to_string(f.HalfPoints) + ',' + std::to_string(f.Color) + ',' + std::to_string(f.Charset) + ',' +
           std::to_string(f.Rise) + ',' + char('0' + f.Bold) + char('0' + f.Italic) + char('0' + f.Underline) +
           char('0' + f.StrikeOut);
    auto it = formatIndex_.find(key);
    int index;
    if (it != formatIndex_.end()) {
      index = it->second;
    } else if (doc_.CharFormats.size() < kMaxCharFormats) {
      index = static_cast<int>(doc_.CharFormats.size());
      doc_.CharFormats.push_back(f);
      formatIndex_.emplace(std::move(key), index);
    } else {
      index = cache.Index >= 0 ? cache.Index : 0;
    }
    cache.State = ch;
    cache.Index = index;
    return index;
  }

  static std::string Trimmed(std::string s) {
    auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && space(s.back())) s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && space(s[b])) ++b;
    return s.substr(b);
  }

  void Paragraph() {
    if (Skipping() || st_.Dest != TDest::Text) return;
    Flush();
    // The flush may have just used up the text limit. The paragraph is then left for Finish.
    if (done_) return;
    // The extra one keeps room for the last paragraph, which Finish may add without a check of its
    // own.
    if (unitsLeft_ == 0 || doc_.Paragraphs.size() + 1 >= kMaxParagraphs) {
      done_ = true;
      return;
    }
    --unitsLeft_;  // the paragraph's end is a position too
    Emit();
  }

  void Emit() {
    para_.Format = st_.Para;
    para_.EndFormat = CurrentFormat(st_.Char.Run);
    ReplaceLoneSurrogates(para_.Text);
    doc_.Paragraphs.push_back(std::move(para_));
    para_ = TRichParagraph{};
  }

  // A surrogate without its partner is no character: it becomes U+FFFD, which keeps every
  // position where it was.
  static void ReplaceLoneSurrogates(std::u16string& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
      const char16_t u = t[i];
      // A high half directly followed by a low half is a valid pair; the extra step passes over
      // the low half, which would otherwise be replaced on the next turn.
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) {
        ++i;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        t[i] = u'\uFFFD';
      }
    }
  }

  void Finish() {
    // Groups left open close here, so text in them is kept in its own format.
    Flush();
    // An empty last paragraph is not added, so a text that ends with \par does not gain a blank
    // paragraph.
    if (!para_.Text.empty()) Emit();
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  bool done_ = false;
  TRichCharFormat defaults_;
  TRichDocument doc_;
  TRichParagraph para_;
  TGroupState st_;
  std::vector<TGroupState> stack_;
  std::size_t overflow_ = 0;  // groups opened beyond the depth limit, skipped
  int fallbackLeft_ = 0;
  std::string pending_;  // text bytes not yet decoded
  int ansiCodePage_ = 1252;
  int defaultFont_ = 0;
  std::map<int, TFontDef> fonts_;
  int fontEntry_ = 0;
  std::vector<std::optional<TColor>> colors_;  // none: the automatic colour
  std::array<int, 3> colorPart_{0, 0, 0};
  bool colorSet_ = false;
  std::unordered_map<std::string, int> formatIndex_;
  // The format last made for each script, and the state it was made for.
  struct TFormatCache {
    TCharState State;
    int Index = -1;
  };
  std::array<TFormatCache, kScripts> formatCache_;
  TScript lastScript_ = TScript::Latin;  // of the text delivered last
  TRichTabAlignment tabAlignment_ = TRichTabAlignment::Left;  // of the next \tx
  std::size_t unitsLeft_ = kMaxTextUnits;
};

}  // namespace

// Looks at the first five characters only, with exact case and no leading blanks allowed. Shorter
// or empty text simply compares unequal.
bool IsRichText(std::string_view text) { return text.substr(0, 5) == "{\\rtf"; }

// Does not ask IsRichText first: input without the header is read by the same rules, and
// characters outside any group count as text.
TRichDocument ReadRtf(std::string_view rtf, const TRichCharFormat& defaults) {
  return TRtfReader(rtf, defaults).Read();
}
