#include "RtfReader.h"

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

using namespace rtf_limits;

namespace {

constexpr int kDefaultHalfPoints = 24;  // the format's own default: 12 points
constexpr int kMaxHalfPoints = 3276;    // 1638 points, the largest size rich edits take
constexpr int kMaxTwips = 31680;        // 22 inches: indents and spacing beyond are clamped

// ---- control words

enum class TWord {
  Skip,  // a destination whose content is not text
  FontTable, ColorTable,
  Symbol,  // a character: the row's Symbol
  Par, Line, Tab, Pard, Plain,
  Font, FontSize, Bold, Italic, Underline, UnderlineNone, Strike, Color,
  AlignLeft, AlignCenter, AlignRight, AlignJustify,
  LeftIndent, RightIndent, FirstIndent, SpaceBefore, SpaceAfter,
  Red, Green, Blue, FontCharset,
  Ansi, AnsiCodePage, DefaultFont, UnicodeSkip, Unicode, Bin,
};

struct TWordInfo {
  std::string_view Name;
  TWord Kind;
  char16_t Symbol = 0;
};

// Sorted by name (checked below), looked up by binary search.
constexpr TWordInfo kWords[] = {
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
    {"deff", TWord::DefaultFont},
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
    {"i", TWord::Italic},
    {"info", TWord::Skip},
    {"keywords", TWord::Skip},
    {"ldblquote", TWord::Symbol, u'\u201C'},
    {"li", TWord::LeftIndent},
    {"line", TWord::Line},
    {"listoverridetable", TWord::Skip},
    {"listtable", TWord::Skip},
    {"lquote", TWord::Symbol, u'\u2018'},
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
    {"sa", TWord::SpaceAfter},
    {"sb", TWord::SpaceBefore},
    {"sect", TWord::Par},
    {"strike", TWord::Strike},
    {"stylesheet", TWord::Skip},
    {"subject", TWord::Skip},
    {"tab", TWord::Tab},
    {"title", TWord::Skip},
    {"u", TWord::Unicode},
    {"uc", TWord::UnicodeSkip},
    {"ul", TWord::Underline},
    {"ulnone", TWord::UnderlineNone},
    {"xmlnstbl", TWord::Skip},
};
static_assert(std::is_sorted(std::begin(kWords), std::end(kWords),
                             [](const TWordInfo& a, const TWordInfo& b) { return a.Name < b.Name; }));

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
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out.assign(bytes.begin(), bytes.end());
    return out;
  }
  std::string utf8 = codePage == 65001 ? bytes : ConvertCharset(bytes, "UTF-8", IconvName(codePage));
  QString q = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  return q.toStdU16String();
}

// ---- reader state

struct TCharState {
  int Font = -1;  // font number; -1 for the default font
  int HalfPoints = kDefaultHalfPoints;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  int Color = 0;  // colour table index; 0 is the automatic colour
  bool operator==(const TCharState&) const = default;
};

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
    doc_.CharFormats[0] = defaults;
  }

  TRichDocument Read() {
    while (pos_ < in_.size() && !done_) Step();
    Finish();
    return std::move(doc_);
  }

 private:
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

  void OpenGroup() {
    Flush();
    fallbackLeft_ = 0;
    if (overflow_ > 0 || stack_.size() >= kMaxGroupDepth) {
      ++overflow_;
      return;
    }
    stack_.push_back(st_);
  }

  void CloseGroup() {
    Flush();
    fallbackLeft_ = 0;
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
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
      case '*': st_.Dest = TDest::Skip; break;
      case '~': Unit(u'\u00A0'); break;
      case '_': Unit(u'\u2011'); break;
      case '\r':
      case '\n': Paragraph(); break;
      default: break;  // \- (optional hyphen), \| and the like print nothing
    }
  }

  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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
    if (pos_ + 1 < in_.size() && in_[pos_] == '-' && IsDigit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    std::size_t digits = 0;
    while (pos_ < in_.size() && IsDigit(in_[pos_])) {
      if (digits < kMaxNumberDigits) param = param * 10 + (in_[pos_] - '0');
      ++digits;
      ++pos_;
    }
    if (digits > 0) {
      hasParam = true;
      param = std::min<long long>(param, 2147483647LL);
      if (negative) param = -param;
    }
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    const TWordInfo* word = name.size() <= kMaxWordLetters ? FindWord(name) : nullptr;
    const int value = static_cast<int>(param);
    if (word && word->Kind == TWord::Bin) {
      // Binary data is never text, whatever destination holds it.
      if (hasParam && value > 0) pos_ += std::min<std::size_t>(static_cast<std::size_t>(value), in_.size() - pos_);
      return;
    }
    if (word && word->Kind == TWord::Unicode) {
      if (Skipping() || !hasParam) return;
      Unit(static_cast<char16_t>(value < 0 ? value + 65536 : value));
      fallbackLeft_ = st_.FallbackSkip;
      return;
    }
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
      case TWord::Pard: para = {}; break;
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
    return CodePageOf(FontOf(st_.Char.Font));
  }

  void Byte(unsigned char b) {
    if (Skipping()) return;
    if (st_.Dest == TDest::ColorTable) {
      if (b == ';') EndColor();
      return;
    }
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
    if (st_.Dest != TDest::Text) return;
    std::u16string kept;
    kept.reserve(text.size());
    for (char16_t u : text)
      if (u >= 0x20 || u == u'\t' || u == u'\v') kept.push_back(u);
    if (kept.size() > unitsLeft_) {
      kept.resize(unitsLeft_);
      done_ = true;
    }
    unitsLeft_ -= kept.size();
    para_.Append(kept, CurrentFormat());
  }

  void EndColor() {
    if (colors_.size() < kMaxTableEntries)
      colors_.push_back(colorSet_ ? std::optional<TColor>(RGBColor(static_cast<std::uint8_t>(colorPart_[0]),
                                                                    static_cast<std::uint8_t>(colorPart_[1]),
                                                                    static_cast<std::uint8_t>(colorPart_[2])))
                                  : std::nullopt);
    colorPart_ = {0, 0, 0};
    colorSet_ = false;
  }

  int CurrentFormat() {
    if (lastFormat_ >= 0 && lastState_ == st_.Char) return lastFormat_;
    const TCharState& ch = st_.Char;
    TRichCharFormat f;
    const TFontDef* font = FontOf(ch.Font);
    std::string face = font ? Trimmed(FromQString(QString::fromStdU16String(font->Name))) : std::string();
    f.FaceName = face.empty() ? defaults_.FaceName : face;
    f.Charset = font ? static_cast<TFontCharset>(font->Charset) : defaults_.Charset;
    f.HalfPoints = ch.HalfPoints;
    f.Bold = ch.Bold;
    f.Italic = ch.Italic;
    f.Underline = ch.Underline;
    f.StrikeOut = ch.StrikeOut;
    const std::size_t c = static_cast<std::size_t>(ch.Color);
    f.Color = c < colors_.size() && colors_[c] ? *colors_[c] : clWindowText;
    std::string key = f.FaceName;
    key += '\0';
    key += std::to_string(f.HalfPoints) + ',' + std::to_string(f.Color) + ',' + std::to_string(f.Charset) +
           ',' + char('0' + f.Bold) + char('0' + f.Italic) + char('0' + f.Underline) + char('0' + f.StrikeOut);
    auto it = formatIndex_.find(key);
    int index;
    if (it != formatIndex_.end()) {
      index = it->second;
    } else if (doc_.CharFormats.size() < kMaxCharFormats) {
      index = static_cast<int>(doc_.CharFormats.size());
      doc_.CharFormats.push_back(f);
      formatIndex_.emplace(std::move(key), index);
    } else {
      index = lastFormat_ >= 0 ? lastFormat_ : 0;
    }
    lastState_ = ch;
    lastFormat_ = index;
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
    if (done_) return;
    if (unitsLeft_ == 0 || doc_.Paragraphs.size() + 1 >= kMaxParagraphs) {
      done_ = true;
      return;
    }
    --unitsLeft_;  // the paragraph's end is a position too
    Emit();
  }

  void Emit() {
    para_.Format = st_.Para;
    para_.EndFormat = CurrentFormat();
    ReplaceLoneSurrogates(para_.Text);
    doc_.Paragraphs.push_back(std::move(para_));
    para_ = TRichParagraph{};
  }

  // A surrogate without its partner is no character: it becomes U+FFFD, which keeps every
  // position where it was.
  static void ReplaceLoneSurrogates(std::u16string& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
      const char16_t u = t[i];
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
  TCharState lastState_;
  int lastFormat_ = -1;
  std::size_t unitsLeft_ = kMaxTextUnits;
};

}  // namespace

bool IsRichText(std::string_view text) { return text.substr(0, 5) == "{\\rtf"; }

TRichDocument ReadRtf(std::string_view rtf, const TRichCharFormat& defaults) {
  return TRtfReader(rtf, defaults).Read();
}
