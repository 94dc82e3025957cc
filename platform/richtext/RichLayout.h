#pragma once
// Page formatting of a rich document: laying its text out into a rectangle given in twips
// on a canvas, from a character position on, and drawing it or only measuring it. Lines
// break where Qt's line-boundary finder allows (between CJK characters, after spaces); a
// word wider than the line breaks between characters. Text is measured with the
// per-thread font metrics at the canvas's resolution and drawn as one text output per run
// of a line, all on the line's baseline (a raised or lowered format above or below it, the
// line tall enough for it), so a recorded page holds plain text records. Tabs go to the
// paragraph's own stops (left, centred or right-aligned text), then to the default ones.
//
// Used on whichever thread formats (a threaded preview's worker). The layout borrows the
// document, which must neither change nor go while the layout is used. It keeps what it
// learnt about each paragraph (break positions, and the lines at the width and resolution
// last formatted), so formatting page after page from the position the last call answered
// costs what is laid out, not what lies before it, and measuring the same text into taller
// and taller rectangles lays every line out once.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/richtext/RichDocument.h"

// A request to format: the rich edit's equivalent of the platform's format-range record.
struct TFormatRange {
  TCanvas* Canvas = nullptr;  // measured at and, when rendering, drawn on
  TRect Rect;                 // twips: the area the text goes into
  TRect PageRect;             // twips: the page it lies on (the layout does not depend on it)
  int First = 0;              // the first character position to place
  // When not even the first line fits, place it anyway, clipped to Rect, so that a caller
  // continuing in a fresh column or page always gets on.
  bool PlaceFirstLine = false;
};

class TRichLayout {
 public:
  explicit TRichLayout(const TRichDocument& document);
  ~TRichLayout();
  TRichLayout(const TRichLayout&) = delete;
  TRichLayout& operator=(const TRichLayout&) = delete;

  // Places lines from range.First on while they fit (a line fits when its bottom is within
  // the rectangle), drawing them when render is set. Answers the position of the first
  // line that did not fit, or -1 when everything from First to the end was placed (also for
  // a First at or beyond the end, and without a canvas). The answer is always the start of
  // a line, counted as TRichDocument counts positions.
  int Format(const TFormatRange& range, bool render);

 private:
  struct TLine;
  struct TParagraphLayout;
  struct TFormatFont;
  class TRenderer;
  TParagraphLayout& ParagraphLayout(int paragraph);
  const TFormatFont& FontOf(int format);
  // The line from start on at the area's width: the one learnt before, else laid out.
  TLine LineAt(int paragraph, int start, int width);
  TLine NextLine(int paragraph, int start, int width);
  void Draw(TRenderer& renderer, const TLine& line, int areaLeft, int top, const TRect* clip);
  // How far the tab at offset `tab` of the paragraph, standing `at` device units from the
  // area's left edge, moves the text: to the paragraph's next stop (the text after a right
  // or centre stop measured to the next tab), else to the next default stop.
  double TabAdvance(const TRichParagraph& p, int tab, double at);
  // The width of the paragraph's text from `from` to its next tab, line break or end.
  double SegmentWidth(const TRichParagraph& p, int from);

  const TRichDocument& doc_;
  std::vector<int> starts_;  // each paragraph's first position
  int textLength_ = 0;       // the document's, counted once: a page formats in what it places
  std::vector<std::unique_ptr<TParagraphLayout>> paragraphs_;
  // The lines a paragraph keeps hold for one width and resolution; another one starts a
  // new generation, and each paragraph forgets its lines when it meets it.
  int linesGeneration_ = 0;
  int linesWidth_ = -1;
  int linesDpiX_ = 0;
  int linesDpiY_ = 0;
  std::vector<std::unique_ptr<TFormatFont>> fonts_;  // by format, at fontsDpi_
  int fontsDpi_ = 0;
  int dpiX_ = 96;
  int dpiY_ = 96;
};

// Twips to device units at a resolution, rounded half to even.
int TwipsToDevice(long long twips, int dpi);
