#include "RichLayout.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/graphics/FontCache.h"
#include "platform/rtl/Rounding.h"

namespace {

constexpr int kTwipsPerInch = 1440;
// The platform's default tab stops, every half inch, after a paragraph's own.
constexpr int kDefaultTabTwips = 720;

// Flags of a paragraph position: what may happen just before the character there.
constexpr std::uint8_t kLineBreak = 1;   // a line may break
constexpr std::uint8_t kMandatory = 2;   // a line must break (after a line break character)
constexpr std::uint8_t kCharacter = 4;   // a character (grapheme cluster) starts

bool Hangs(char16_t c) { return c == u' '; }
bool Invisible(char16_t c) { return c == u' ' || c == u'\v'; }

}  // namespace

int TwipsToDevice(long long twips, int dpi) {
  const std::int64_t v = RoundHalfEven(static_cast<long double>(twips) * dpi / kTwipsPerInch);
  return static_cast<int>(std::clamp<std::int64_t>(v, -(std::int64_t{1} << 30), std::int64_t{1} << 30));
}

// The fonts of one character format at the resolution being laid out: the platform font
// the canvas draws with and the logical font its metrics come from.
struct TRichLayout::TFormatFont {
  TFont Font;
  TLogFont Log;
  TColor Color = clWindowText;
  int Rise = 0;  // device units the baseline is raised
};

struct TRichLayout::TLine {
  int Paragraph = 0;
  int Start = 0;  // offsets in the paragraph's text: [Start, End)
  int End = 0;
  int Left = 0;   // device units from the area's left edge: where the line may begin
  int Width = 0;  // and how wide it may be
  int Ascent = 0;
  int Descent = 0;
  bool EndsParagraph = false;  // the paragraph's last line, or one ended by a line break
};

// What the layout learnt about one paragraph: the flags of its positions, and its lines
// from its start on, in order, as long as they are of the current lines generation.
struct TRichLayout::TParagraphLayout {
  std::vector<std::uint8_t> Breaks;
  std::vector<TLine> Lines;
  int LinesGeneration = 0;
};

// Draws lines on a canvas and gives the canvas back as it was: alignment, background mode
// and font.
class TRichLayout::TRenderer {
 public:
  explicit TRenderer(TCanvas& canvas)
      : Canvas(canvas),
        oldAlign_(canvas.SetTextAlign(TA_BASELINE | TA_LEFT)),
        oldBkMode_(canvas.SetBkMode(TRANSPARENT)),
        oldFont_(canvas.Font()) {}
  ~TRenderer() {
    Canvas.SetTextAlign(oldAlign_);
    Canvas.SetBkMode(oldBkMode_);
    if (!(Canvas.Font() == oldFont_)) Canvas.SetFont(oldFont_);
  }
  TRenderer(const TRenderer&) = delete;
  TRenderer& operator=(const TRenderer&) = delete;

  void Use(const TFont& font) {
    if (!(Canvas.Font() == font)) Canvas.SetFont(font);
  }

  TCanvas& Canvas;
  std::vector<int> Dx;

 private:
  unsigned oldAlign_;
  int oldBkMode_;
  TFont oldFont_;
};

TRichLayout::TRichLayout(const TRichDocument& document) : doc_(document) {
  starts_.reserve(doc_.Paragraphs.size());
  int pos = 0;
  for (const TRichParagraph& p : doc_.Paragraphs) {
    starts_.push_back(pos);
    pos += static_cast<int>(p.Text.size()) + 1;
  }
  textLength_ = doc_.TextLength();
  paragraphs_.resize(doc_.Paragraphs.size());
}

TRichLayout::~TRichLayout() = default;

TRichLayout::TParagraphLayout& TRichLayout::ParagraphLayout(int paragraph) {
  auto& slot = paragraphs_[static_cast<std::size_t>(paragraph)];
  if (slot) return *slot;
  const std::u16string& text = doc_.Paragraphs[static_cast<std::size_t>(paragraph)].Text;
  slot = std::make_unique<TParagraphLayout>();
  std::vector<std::uint8_t>& flags = slot->Breaks;
  flags.assign(text.size() + 1, 0);
  const QString q = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  QTextBoundaryFinder lines(QTextBoundaryFinder::Line, q);
  for (qsizetype p = lines.toNextBoundary(); p >= 0 && p <= q.size(); p = lines.toNextBoundary()) {
    const auto reasons = lines.boundaryReasons();
    if (reasons & QTextBoundaryFinder::BreakOpportunity) flags[static_cast<std::size_t>(p)] |= kLineBreak;
    if (reasons & QTextBoundaryFinder::MandatoryBreak) flags[static_cast<std::size_t>(p)] |= kMandatory;
  }
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, q);
  for (qsizetype p = characters.toNextBoundary(); p >= 0 && p <= q.size(); p = characters.toNextBoundary())
    flags[static_cast<std::size_t>(p)] |= kCharacter;
  slot->LinesGeneration = linesGeneration_;
  return *slot;
}

const TRichLayout::TFormatFont& TRichLayout::FontOf(int format) {
  if (fontsDpi_ != dpiY_) {
    fonts_.clear();
    fontsDpi_ = dpiY_;
  }
  if (fonts_.size() != doc_.CharFormats.size()) fonts_.resize(doc_.CharFormats.size());
  if (format < 0 || static_cast<std::size_t>(format) >= fonts_.size()) format = 0;
  auto& slot = fonts_[static_cast<std::size_t>(format)];
  if (slot) return *slot;
  const TRichCharFormat& cf = doc_.CharFormats[static_cast<std::size_t>(format)];
  slot = std::make_unique<TFormatFont>();
  TFont& f = slot->Font;
  f.SetPixelsPerInch(dpiY_);
  f.SetName(cf.FaceName);
  f.SetHeight(-std::max<int>(1, static_cast<int>(RoundHalfEven(static_cast<long double>(cf.HalfPoints) * dpiY_ / 144))));
  TFontStyles style;
  if (cf.Bold) style.Include(TFontStyle::fsBold);
  if (cf.Italic) style.Include(TFontStyle::fsItalic);
  if (cf.Underline) style.Include(TFontStyle::fsUnderline);
  if (cf.StrikeOut) style.Include(TFontStyle::fsStrikeOut);
  f.SetStyle(style);
  f.SetCharset(cf.Charset);
  f.SetColor(cf.Color);
  slot->Log = LogFontOf(f);
  slot->Rise = static_cast<int>(RoundHalfEven(static_cast<long double>(cf.Rise) * dpiY_ / 144));
  return *slot;
}

double TRichLayout::SegmentWidth(const TRichParagraph& p, int from) {
  const std::u16string_view text(p.Text);
  const int length = static_cast<int>(text.size());
  int end = from;
  while (end < length && text[static_cast<std::size_t>(end)] != u'\t' && text[static_cast<std::size_t>(end)] != u'\v')
    ++end;
  double width = 0;
  for (std::size_t r = p.RunAt(from); r < p.Runs.size() && p.Runs[r].Start < end; ++r) {
    const int rs = std::max(p.Runs[r].Start, from);
    const int re = std::min(r + 1 < p.Runs.size() ? p.Runs[r + 1].Start : length, end);
    if (re > rs)
      width += FontEntryFor(FontOf(p.Runs[r].Format).Log)
                   .TextAdvance(text.substr(static_cast<std::size_t>(rs), static_cast<std::size_t>(re - rs)));
  }
  return width;
}

double TRichLayout::TabAdvance(const TRichParagraph& p, int tab, double at) {
  for (const TRichTabStop& stop : p.Format.Tabs) {
    const double position = TwipsToDevice(stop.Position, dpiX_);
    if (position <= at + 1e-6) continue;
    if (stop.Alignment == TRichTabAlignment::Left) return position - at;
    // The text up to the next tab ends at a right stop, or is centred on a centre stop;
    // where there is no room for that it follows the tab at once.
    const double following = SegmentWidth(p, tab + 1);
    return std::max(0.0, position - (stop.Alignment == TRichTabAlignment::Right ? following : following / 2) - at);
  }
  const double step = std::max(1, TwipsToDevice(kDefaultTabTwips, dpiX_));
  return (std::floor(at / step) + 1) * step - at;
}

TRichLayout::TLine TRichLayout::LineAt(int paragraph, int start, int width) {
  TParagraphLayout& layout = ParagraphLayout(paragraph);
  if (layout.LinesGeneration != linesGeneration_) {
    layout.Lines.clear();
    layout.LinesGeneration = linesGeneration_;
  }
  std::vector<TLine>& lines = layout.Lines;
  const auto at = std::lower_bound(lines.begin(), lines.end(), start,
                                   [](const TLine& line, int s) { return line.Start < s; });
  if (at != lines.end() && at->Start == start) return *at;
  TLine line = NextLine(paragraph, start, width);
  // Only the paragraph's lines in order are kept: a start that is no line start of this
  // width (an answer of another width) is laid out each time.
  if (start == (lines.empty() ? 0 : lines.back().End) && (lines.empty() || line.End > start)) lines.push_back(line);
  return line;
}

TRichLayout::TLine TRichLayout::NextLine(int paragraph, int start, int areaWidth) {
  const TRichParagraph& p = doc_.Paragraphs[static_cast<std::size_t>(paragraph)];
  const std::u16string& text = p.Text;
  const int length = static_cast<int>(text.size());
  const std::vector<std::uint8_t>& flags = ParagraphLayout(paragraph).Breaks;

  TLine line;
  line.Paragraph = paragraph;
  line.Start = start;
  line.Left = TwipsToDevice(p.Format.LeftIndent + (start == 0 ? p.Format.FirstIndent : 0), dpiX_);
  const int right = areaWidth - TwipsToDevice(p.Format.RightIndent, dpiX_);
  line.Width = right - line.Left;

  // Greedy: take characters while they fit; on overflow go back to the last break
  // opportunity, or break before the character when the line has none. Spaces may hang
  // beyond the right edge; the first character always stays on the line. Tab stops count
  // from the area's left edge.
  double x = 0;
  int lastBreak = -1;
  int end = length;
  std::size_t run = p.RunAt(start);
  const TFontEntry* font = nullptr;
  int fontRun = -1;
  for (int i = start; i < length;) {
    if (i > start && (flags[static_cast<std::size_t>(i)] & kMandatory)) {
      end = i;
      break;
    }
    while (run + 1 < p.Runs.size() && p.Runs[run + 1].Start <= i) ++run;
    const char16_t c = text[static_cast<std::size_t>(i)];
    double w = 0;
    if (c == u'\t') {
      w = TabAdvance(p, i, line.Left + x);
    } else if (c != u'\v') {
      if (fontRun != static_cast<int>(run)) {
        font = &FontEntryFor(FontOf(p.Runs.empty() ? p.EndFormat : p.Runs[run].Format).Log);
        fontRun = static_cast<int>(run);
      }
      w = font->Advance(text, static_cast<std::size_t>(i));
    }
    if (i > start && !Hangs(c) && (flags[static_cast<std::size_t>(i)] & kCharacter) && x + w > line.Width + 1e-6) {
      end = lastBreak > start ? lastBreak : i;
      break;
    }
    x += w;
    ++i;
    if (i < length && (flags[static_cast<std::size_t>(i)] & kLineBreak)) lastBreak = i;
  }
  line.End = end;
  line.EndsParagraph = end >= length || (flags[static_cast<std::size_t>(end)] & kMandatory);

  // The line is as tall as the tallest of its formats; an empty one as its paragraph's end.
  // A raised format reaches higher, a lowered one lower.
  auto measure = [&](int format) {
    const TFormatFont& ff = FontOf(format);
    const TTextMetric& tm = FontEntryFor(ff.Log).Metric();
    line.Ascent = std::max(line.Ascent, tm.Ascent + ff.Rise);
    line.Descent = std::max(line.Descent, tm.Descent - ff.Rise);
  };
  if (p.Runs.empty() || start >= end) {
    measure(start < length ? p.FormatAt(start) : p.EndFormat);
  } else {
    for (std::size_t r = p.RunAt(start); r < p.Runs.size() && p.Runs[r].Start < end; ++r) measure(p.Runs[r].Format);
  }
  return line;
}

void TRichLayout::Draw(TRenderer& renderer, const TLine& line, int areaLeft, int top, const TRect* clip) {
  const TRichParagraph& p = doc_.Paragraphs[static_cast<std::size_t>(line.Paragraph)];
  const std::u16string_view text(p.Text);
  int visibleEnd = line.End;
  while (visibleEnd > line.Start && Invisible(text[static_cast<std::size_t>(visibleEnd - 1)])) --visibleEnd;
  if (visibleEnd <= line.Start || p.Runs.empty()) return;
  const int length = static_cast<int>(text.size());

  // The pieces of the line: runs cut at tabs and line breaks, which are not drawn.
  struct TPiece {
    int Start, End, Format;
  };
  std::vector<TPiece> pieces;
  for (std::size_t r = p.RunAt(line.Start); r < p.Runs.size() && p.Runs[r].Start < visibleEnd; ++r) {
    const int rs = std::max(p.Runs[r].Start, line.Start);
    const int re = std::min(r + 1 < p.Runs.size() ? p.Runs[r + 1].Start : length, visibleEnd);
    for (int s = rs; s < re;) {
      int e = s;
      while (e < re && text[static_cast<std::size_t>(e)] != u'\t' && text[static_cast<std::size_t>(e)] != u'\v') ++e;
      if (e > s) pieces.push_back({s, e, p.Runs[r].Format});
      if (e < re) pieces.push_back({e, e + 1, -1});  // a tab or line break
      s = e + 1;
    }
  }

  auto widthOf = [&](const TPiece& piece) {
    return FontEntryFor(FontOf(piece.Format).Log)
        .TextAdvance(text.substr(static_cast<std::size_t>(piece.Start), static_cast<std::size_t>(piece.End - piece.Start)));
  };

  // Centred and right-aligned lines move by what is left of their width; justified lines
  // but the last of a paragraph widen their spaces. A line with tabs keeps its tab stops.
  int spaces = 0;
  double natural = 0;
  for (const TPiece& piece : pieces) {
    if (piece.Format < 0) continue;
    natural += widthOf(piece);
    for (int i = piece.Start; i < piece.End; ++i)
      if (text[static_cast<std::size_t>(i)] == u' ') ++spaces;
  }
  const bool hasTabs = std::any_of(pieces.begin(), pieces.end(), [](const TPiece& x) { return x.Format < 0; });
  double x = areaLeft + line.Left;
  double extraPerSpace = 0;
  const double slack = line.Width - natural;
  if (!hasTabs && slack > 0) {
    switch (p.Format.Alignment) {
      case TRichAlignment::raCenter: x += slack / 2; break;
      case TRichAlignment::raRight: x += slack; break;
      case TRichAlignment::raJustify:
        if (!line.EndsParagraph && spaces > 0) extraPerSpace = slack / spaces;
        break;
      case TRichAlignment::raLeft: break;
    }
  }

  const unsigned options = clip ? ETO_CLIPPED : 0;
  double carry = 0;
  const int baseline = top + line.Ascent;
  for (const TPiece& piece : pieces) {
    if (piece.Format < 0) {
      if (text[static_cast<std::size_t>(piece.Start)] == u'\t') x += TabAdvance(p, piece.Start, x - areaLeft);
      continue;
    }
    const TFormatFont& ff = FontOf(piece.Format);
    const std::u16string_view run =
        text.substr(static_cast<std::size_t>(piece.Start), static_cast<std::size_t>(piece.End - piece.Start));
    const int* dx = nullptr;
    double width;
    if (extraPerSpace > 0) {
      const TFontEntry& fe = FontEntryFor(ff.Log);
      fe.Advances(run, renderer.Dx);
      int added = 0;
      for (std::size_t i = 0; i < run.size(); ++i) {
        if (run[i] != u' ') continue;
        carry += extraPerSpace;
        const int whole = static_cast<int>(std::floor(carry));
        carry -= whole;
        renderer.Dx[i] += whole;
        added += whole;
      }
      width = fe.TextAdvance(run) + added;
      dx = renderer.Dx.data();
    } else {
      width = FontEntryFor(ff.Log).TextAdvance(run);
    }
    renderer.Use(ff.Font);
    renderer.Canvas.ExtTextOut(static_cast<int>(RoundHalfEven(x)), baseline - ff.Rise, options, clip, run, dx);
    x += width;
  }
}

int TRichLayout::Format(const TFormatRange& range, bool render) {
  if (!range.Canvas || doc_.Paragraphs.empty()) return -1;
  const int first = std::max(0, range.First);
  if (first >= textLength_) return -1;
  dpiX_ = range.Canvas->PixelsPerInchX();
  dpiY_ = range.Canvas->PixelsPerInchY();
  if (dpiX_ <= 0 || dpiY_ <= 0) return -1;
  const TRect area{TwipsToDevice(range.Rect.Left, dpiX_), TwipsToDevice(range.Rect.Top, dpiY_),
                   TwipsToDevice(range.Rect.Right, dpiX_), TwipsToDevice(range.Rect.Bottom, dpiY_)};
  const int width = area.Right - area.Left;
  if (width != linesWidth_ || dpiX_ != linesDpiX_ || dpiY_ != linesDpiY_) {
    ++linesGeneration_;
    linesWidth_ = width;
    linesDpiX_ = dpiX_;
    linesDpiY_ = dpiY_;
  }

  // The paragraph holding First; the position of a paragraph's end is its successor's start.
  std::size_t para = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), first) - starts_.begin() - 1);
  int offset = first - starts_[para];
  if (offset >= static_cast<int>(doc_.Paragraphs[para].Text.size()) && offset > 0) {
    ++para;
    offset = 0;
  }

  std::optional<TRenderer> renderer;
  if (render) renderer.emplace(*range.Canvas);
  long long y = area.Top;
  bool placed = false;
  for (; para < doc_.Paragraphs.size(); ++para, offset = 0) {
    const TRichParagraph& p = doc_.Paragraphs[para];
    const int length = static_cast<int>(p.Text.size());
    if (offset == 0) y += TwipsToDevice(p.Format.SpaceBefore, dpiY_);
    int start = offset;
    do {
      const TLine line = LineAt(static_cast<int>(para), start, width);
      const int height = line.Ascent + line.Descent;
      const bool fits = y + height <= area.Bottom;
      if (!fits && (placed || !range.PlaceFirstLine)) return starts_[para] + start;
      if (renderer) Draw(*renderer, line, area.Left, static_cast<int>(y), fits ? nullptr : &area);
      placed = true;
      y += height;
      start = line.End;
      if (!fits) {
        if (start < length) return starts_[para] + start;
        return para + 1 < doc_.Paragraphs.size() ? starts_[para + 1] : -1;
      }
    } while (start < length);
    y += TwipsToDevice(p.Format.SpaceAfter, dpiY_);
  }
  return -1;
}
