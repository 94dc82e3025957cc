#include "engine/Text.h"

#include "engine/Bands.h"
#include "output/ExportFilter.h"
#include "output/Printer.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/Rounding.h"

namespace {

int Round(long double v) { return static_cast<int>(RoundHalfEven(v)); }

// Outside a report a label measures on a canvas of the screen, one per thread.
TCanvas& ScreenCanvas() {
  thread_local TCanvas canvas;
  return canvas;
}

// The canvas takes the font; one equal to its own already (of the same resolution) is
// kept, so the page's font is not selected again for every label.
void TakeFont(TCanvas& canvas, const TFont& font) {
  if (canvas.Font().PixelsPerInch() != font.PixelsPerInch() || !(canvas.Font() == font)) canvas.SetFont(font);
}

unsigned AlignFlags(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify: return TA_RIGHT | TA_TOP;
    case TAlignment::taCenter: return TA_CENTER | TA_TOP;
    case TAlignment::taLeftJustify: break;
  }
  return TA_LEFT | TA_TOP;
}

}  // namespace

// What one print of the label works with: the page, the label's box, where the next line
// goes and how far the band has stretched for it. Lengths are native units.
struct TVXCustomLabel::TLinePrint {
  TCanvas* Canvas = nullptr;
  TVXPrinter* Printer = nullptr;
  TVXCustomBand* Band = nullptr;  // the band the label stands on; none on the report itself
  bool Drawing = false;
  bool AutoStretch = false;
  long double Y = 0, Width = 0, Height = 0;
  // The left edge of the label's background, stretch strips and frame: X, moved with the
  // text when AutoSize has moved the label's left edge in this print.
  long double BoxLeft = 0;
  long double LineHeight = 0;
  long double Bottom = 0;
  long double LinePos = 0;
  long double Stretch = 0;  // the room the band gave the label below its height
  long double Asked = 0;    // what the label asked the band for (its stretch alone)
  bool Stretched = false;
  long double StartX = 0;  // the lines' anchor: left edge, right edge or centre
  unsigned Options = 0;
  TAlignment Alignment = TAlignment::taLeftJustify;
};

// ---- TVXCustomLabel

const TClassInfo& TVXCustomLabel::StaticClass() {
  static const TClassInfo info("TVXCustomLabel", &TVXPrintable::StaticClass(), nullptr);
  return info;
}

TVXCustomLabel::TVXCustomLabel(TComponent* owner) : TVXPrintable(owner) {
  SetCaption("");
  SetTransparent(false);
}

TVXCustomLabel::~TVXCustomLabel() { Destroying(); }

void TVXCustomLabel::RepaintUnlessPrinting() {
  if (!OutputActive()) Repaint();
}

void TVXCustomLabel::SetAutoStretch(bool v) {
  autoStretch_ = v;
  RepaintUnlessPrinting();
}

void TVXCustomLabel::SetWordWrap(bool v) {
  wordWrap_ = v;
  RepaintUnlessPrinting();
}

void TVXCustomLabel::SetCaption(const std::string& v) {
  caption_ = v;
  outputText_ = v;
  FormatLines();
  RepaintUnlessPrinting();
}

void TVXCustomLabel::SetName(const std::string& newName) {
  const std::string old = Name();
  const bool follows = newName != old && (caption_.empty() || caption_ == old);
  TVXPrintable::SetName(newName);
  if (follows) SetCaption(newName);
}

void TVXCustomLabel::SetParent(TWinControl* parent) {
  bandOf_ = nullptr;
  band_ = nullptr;
  TVXPrintable::SetParent(parent);
  FormatLines();
}

TVXCustomBand* TVXCustomLabel::ParentBand() {
  if (Parent() != bandOf_) {
    bandOf_ = Parent();
    band_ = dynamic_cast<TVXCustomBand*>(bandOf_);
  }
  return band_;
}

void TVXCustomLabel::FontChanged() {
  TVXPrintable::FontChanged();
  FormatLines();
}

void TVXCustomLabel::DefineProperties(TFiler& filer) {
  TVXPrintable::DefineProperties(filer);
  filer.DefineProperty(
      "FontSize", [this](TReader& r) { ReadFontSize(r); }, [this](TWriter& w) { WriteFontSize(w); }, true);
}

void TVXCustomLabel::ReadFontSize(TReader& reader) { streamedFontSize_ = reader.ReadInteger(); }

void TVXCustomLabel::WriteFontSize(TWriter& writer) { writer.WriteInteger(Font().Size()); }

void TVXCustomLabel::Loaded() {
  TVXPrintable::Loaded();
  // The stored point size wins over the stored font height.
  if (streamedFontSize_ > 0) Font().SetSize(streamedFontSize_);
}

void TVXCustomLabel::BeginOutput() {
  TVXPrintable::BeginOutput();
  designPlace_.reset();
  SetCaption(caption_);
  designPlace_ = TDesignPlace{Left(), Width(), Size().Native(1), Size().Native(3)};
}

TAlignment TVXCustomLabel::EffectiveAlignment() const {
  const TAlignment a = Alignment();
  if (!UseRightToLeftAlignment()) return a;
  if (a == TAlignment::taLeftJustify) return TAlignment::taRightJustify;
  if (a == TAlignment::taRightJustify) return TAlignment::taLeftJustify;
  return a;
}

// ---- the layout

int TVXCustomLabel::MeasureLine(std::string_view text) const {
  if (TVXReportServices* report = OwningReport())
    return MulDiv(report->MeasureTextWidth(Font(), text), ZoomPercent(), 100);
  TCanvas& canvas = ScreenCanvas();
  canvas.Font().Assign(Font());
  return canvas.TextWidth(text);
}

int TVXCustomLabel::OneLineHeight() const {
  TVXReportServices* report = OwningReport();
  const int h = report ? report->MeasureTextHeight(Font(), "W") : 0;
  return h * ZoomPercent() / 100 + 1;
}

bool TVXCustomLabel::FormatsCaptionPath() const {
  // A list label with no lines shows its caption at design time.
  return FormatsFromCaption() || (lines_.Count() == 0 && IsDesigning());
}

void TVXCustomLabel::FormatCaption(TVXLineFormatter& formatter) const { formatter.AddTextLine(outputText_); }

void TVXCustomLabel::FormatLinesList(TVXLineFormatter& formatter, std::vector<std::string>& lines) const {
  for (int i = 0; i < lines_.Count(); ++i) {
    if (autoSize_)
      lines.push_back(lines_[i]);  // as they are: not split, not wrapped
    else
      formatter.AddTextLine(lines_[i]);
  }
}

std::vector<std::string> TVXCustomLabel::LayOutLines() const {
  std::vector<std::string> lines;
  TVXLineFormatter formatter({autoSize_, wordWrap_, Width()}, [this](std::string_view s) { return MeasureLine(s); },
                             lines);
  if (FormatsCaptionPath())
    FormatCaption(formatter);
  else
    FormatLinesList(formatter, lines);
  return lines;
}

void TVXCustomLabel::GrowHeightTo(int height) {
  if (Height() >= height) return;
  resizing_ = true;
  try {
    SetHeight(height);
  } catch (...) {
    resizing_ = false;
    throw;
  }
  resizing_ = false;
}

void TVXCustomLabel::FormatLines() {
  if (!Parent() || IsDestroying()) return;
  const std::vector<std::string> lines = LayOutLines();
  wrappedLines_.Clear();
  for (const std::string& line : lines) wrappedLines_.Add(line);
  // While loading, bounds set here would be taken for streamed ones.
  if (resizing_ || !OwningReport() || IsLoading()) return;
  if (FormatsCaptionPath()) GrowHeightTo(OneLineHeight());
  if (autoSize_) ApplyAutoSize(lines);
}

void TVXCustomLabel::ApplyAutoSize(const std::vector<std::string>& lines) {
  int w = 0;
  for (const std::string& line : lines) w = std::max(w, MeasureLine(line));
  // The frame's width in points is added as pixels, once for each side drawn.
  if (Frame().DrawLeft()) w += Frame().Width();
  if (Frame().DrawRight()) w += Frame().Width();
  resizing_ = true;
  try {
    // In a run from its place; otherwise (designing) from the bounds as they are.
    const bool placed = designPlace_ && OutputActive();
    int left = placed ? designPlace_->Left : Left();
    const int from = placed ? designPlace_->Width : Width();
    switch (EffectiveAlignment()) {
      case TAlignment::taRightJustify: left += from - w; break;
      case TAlignment::taCenter: left += (from - w) / 2; break;
      case TAlignment::taLeftJustify: break;
    }
    const int h = OneLineHeight();
    int height = Height();
    if (IsDesigning() && lines.empty()) height = h;
    SetBounds(left, Top(), w, std::max(height, h));
  } catch (...) {
    resizing_ = false;
    throw;
  }
  resizing_ = false;
}

// ---- printing

void TVXCustomLabel::PrintAt(int x, int y) {
  if (!WillPrint()) return;
  TVXPrinter* printer = OutputPrinter();
  TCanvas* canvas = printer ? printer->PageCanvas() : nullptr;
  if (!canvas) return;  // no page to print on
  TakeFont(*canvas, Font());
  const long double lineHeight = canvas->TextHeight("W") / printer->VerticalFactor();
  PrintText(*canvas, autoStretch_, Size().Native(1) + x, Size().Native(2) + y, Size().Native(3), Size().Native(0),
            lineHeight);
}

void TVXCustomLabel::PrintText(TCanvas& canvas, bool autoStretch, long double x, long double y, long double width,
                               long double height, long double lineHeight) {
  TVXReportServices* report = OwningReport();
  TLinePrint p;
  p.Canvas = &canvas;
  p.Printer = OutputPrinter();
  p.Band = ParentBand();
  p.Drawing = report && report->Run().DrawOutput;
  p.AutoStretch = autoStretch;
  const long double startLeft = Size().Native(1), startWidth = width;

  // OnPrint may print another text this once.
  std::optional<std::string> before;
  if (!outputText_.empty() && OnPrint) {
    std::string value = outputText_;
    OnPrint(this, value);
    TakeFont(canvas, Font());
    height = Size().Native(0);
    lineHeight = canvas.TextHeight("W") / p.Printer->VerticalFactor();
    if (value != outputText_) {
      before = outputText_;
      outputText_ = value;
    }
  }
  try {
    // One layout serves OnPrint's text and the print: a second one of the same text, font
    // and width would come out the same.
    FormatLines();
    width = Size().Native(3);
    p.Alignment = EffectiveAlignment();
    // AutoSize moved the label's left edge after x was read, by the change of its width
    // from its place (the bounds round to pixels; the text keeps its anchor exactly); the
    // text, its background, the stretch strips and the frame all move with it.
    long double shift = 0;
    const bool placed = autoSize_ && designPlace_ && OutputActive();
    const long double moved = placed ? startLeft - designPlace_->NativeLeft : 0;
    const long double from = placed ? designPlace_->NativeWidth : startWidth;
    if (autoSize_ && p.Alignment == TAlignment::taRightJustify) shift = moved + (width - from);
    if (autoSize_ && p.Alignment == TAlignment::taCenter) shift = moved + (width - from) / 2;

    if (p.Drawing && !Transparent()) {
      canvas.Brush().SetStyle(TBrushStyle::bsSolid);
      canvas.Brush().SetColor(Color());
      canvas.FillRect(Rect(p.Printer->DeviceX(x - shift), p.Printer->DeviceY(y), p.Printer->DeviceX(x - shift + width),
                           p.Printer->DeviceY(y + height)));
    }
    if (Frame().HasSides()) {
      const int inset = Round(Frame().Width() / 72.0L * 254);
      if (Frame().DrawTop()) y += inset;
      if (Frame().DrawLeft()) x += inset;
    }
    p.Y = y;
    p.Width = width;
    p.Height = height;
    p.BoxLeft = x - shift;
    p.LineHeight = lineHeight;
    p.Bottom = y + height + 1;
    p.LinePos = y;
    p.StartX = x - shift;

    canvas.SetBkMode(TRANSPARENT);
    unsigned align = AlignFlags(p.Alignment);
    if (UseRightToLeftReading()) {
      p.Options |= ETO_RTLREADING;
      align |= TA_RTLREADING;
    }
    if (p.Alignment == TAlignment::taRightJustify) p.StartX += width;
    if (p.Alignment == TAlignment::taCenter) p.StartX += width / 2;
    canvas.SetTextAlign(align);

    // A label on the report itself prints on every page from its first line: it never
    // continues, since nothing would carry its rest.
    const bool continuing = p.Band && !OutputComplete();
    if (!continuing) nextLineIndex_ = 0;
    const int count = wrappedLines_.Count();
    int printed = 0;
    while (nextLineIndex_ < count && LineFits(p)) {
      PrintLine(p, nextLineIndex_);
      ++nextLineIndex_;
      ++printed;
    }
    // A continuation that fits no line in its fresh column prints one anyway, so the text
    // moves on instead of being cut.
    if (continuing && printed == 0 && nextLineIndex_ < count) {
      PrintLine(p, nextLineIndex_);
      ++nextLineIndex_;
    }
    SetOutputComplete(!p.Band || !(nextLineIndex_ < count && autoStretch));
    canvas.RemoveClip();
  } catch (...) {
    if (before) outputText_ = *before;
    throw;
  }
  if (before) outputText_ = *before;

  if (p.Drawing && Frame().HasSides())
    Frame().DrawSides(canvas,
                      Rect(p.Printer->DeviceX(p.BoxLeft), p.Printer->DeviceY(p.Y),
                           p.Printer->DeviceX(p.BoxLeft + p.Width), p.Printer->DeviceY(p.Y + Size().Native(0) + p.Stretch)),
                      p.Printer->HorizontalFactor(), p.Printer->VerticalFactor());
}

bool TVXCustomLabel::LineFits(TLinePrint& p) {
  if (p.LinePos + p.LineHeight <= p.Bottom) return true;
  if (!p.AutoStretch || !p.Band) return false;
  const long double previous = p.Stretch;
  // A line at a time, as the label alone would ask; the band may hold more already, grown
  // for a printable beside this one, which is granted however little room the page has
  // left below it.
  bool fits = false;
  for (;;) {
    const long double before = p.Asked;
    const bool within = p.Band->StretchBy(p.LineHeight, p.Asked, p.Stretched);
    if (p.Asked == before) break;  // refused: no room on the page
    p.Stretch = p.Band->StretchAmount();
    p.Bottom = p.Y + p.Height + 1 + p.Stretch;
    // The band grew for this line: it prints, whatever the band granted.
    fits = !within || p.LinePos + p.LineHeight <= p.Bottom;
    if (fits) break;
  }
  if (p.Stretch != previous && p.Drawing && !Transparent()) {
    TCanvas& c = *p.Canvas;
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(Color());
    c.FillRect(Rect(p.Printer->DeviceX(p.BoxLeft), p.Printer->DeviceY(p.Y + p.Height + previous),
                    p.Printer->DeviceX(p.BoxLeft + p.Width), p.Printer->DeviceY(p.Y + p.Height + p.Stretch)));
  }
  return fits;
}

void TVXCustomLabel::PrintLine(TLinePrint& p, int index) {
  const std::string& line = wrappedLines_[index];
  if (p.Drawing && !line.empty())
    p.Canvas->ExtTextOut(p.Printer->DeviceX(p.StartX), p.Printer->DeviceY(p.LinePos), p.Options, nullptr, line);
  // Every line, empty ones too; X is the line's anchor as the alignment places it.
  const TVXRunState& run = OwningReport()->Run();
  if (run.ExportActive && run.ActiveFilter)
    run.ActiveFilter->TextOut(p.StartX, p.LinePos, Font(), Color(), p.Alignment, line);
  p.LinePos += p.LineHeight;
}

// ---- the design view

void TVXCustomLabel::PaintDesign(TCanvas& canvas) {
  canvas.Font().Assign(Font());
  canvas.Font().SetSize(Round(Font().Size() * static_cast<long double>(ZoomPercent()) / 100));
  PaintText(canvas);
  DrawMarksAndFrame(canvas);
}

void TVXCustomLabel::PaintText(TCanvas& canvas) {
  const std::vector<std::string> lines = LayOutLines();
  if (!Transparent()) {
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(Color());
    canvas.FillRect(Rect(0, 0, Width(), Height()));
  }
  const int inset = Round(ZoomPercent() * (Frame().Width() / 72.0L * ScreenPixelsPerInch()) / 100);
  int x = Frame().DrawLeft() ? inset : 0;
  const int y = Frame().DrawTop() ? inset : 0;
  const TAlignment alignment = EffectiveAlignment();
  if (alignment == TAlignment::taRightJustify) x += Width();
  if (alignment == TAlignment::taCenter) x += Width() / 2;
  canvas.SetBkMode(TRANSPARENT);
  const unsigned previous = canvas.SetTextAlign(AlignFlags(alignment));
  const int lineHeight = canvas.TextHeight("W");
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].empty()) canvas.ExtTextOut(x, y + static_cast<int>(i) * lineHeight, 0, nullptr, lines[i]);
  canvas.SetTextAlign(previous);
}

// ---- TVXLabel

const TClassInfo& TVXLabel::StaticClass() {
  using L = TVXLabel;
  static const TClassInfo info(
      "TVXLabel", &TVXCustomLabel::StaticClass(), ComponentFactory<TVXLabel>(),
      {props::Enum<L, TAlignment>("Alignment", AlignmentNames, &L::Alignment,
                                  [](L& l, TAlignment a) { l.SetAlignment(a); }, TAlignment::taLeftJustify),
       props::Boolean<L>("AlignToBand", &L::AlignToBand, &L::SetAlignToBand, false),
       props::Boolean<L>("AutoSize", &L::AutoSize, &L::SetAutoSize, true),
       props::Boolean<L>("AutoStretch", &L::AutoStretch, &L::SetAutoStretch, false),
       // Written always: an empty caption read back must not become the name.
       props::String<L>("Caption", &L::Caption, &L::SetCaption, std::nullopt),
       props::Event<TVXCustomLabel>("OnPrint", &TVXCustomLabel::OnPrint),
       props::Boolean<L>("Transparent", &L::Transparent, &L::SetTransparent, false),
       props::Boolean<L>("WordWrap", &L::WordWrap, &L::SetWordWrap, true)});
  return info;
}
