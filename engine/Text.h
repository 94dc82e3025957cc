#pragma once
// The text printables: lines of text inside the printable's rectangle on a band or on the
// report page. TVXCustomLabel wraps its text into lines against its own width (measured on
// the report's measuring canvas, not on the page), draws them on the printer object's page
// canvas, stretches its band a line at a time when AutoStretch asks for room, continues
// with the remaining lines in the next column or page, and hands every line it prints, with
// its position, to the report's export filter. TVXLabel publishes it with a Caption.
//
// Use TVXLabel for a fixed text; the memo, data-field, expression and system-data
// printables derive from TVXCustomLabel and only decide which text a print formats
// (OutputText, or Lines when FormatsFromCaption answers false). Place a label on a band or
// on the report before a run.
//
// Threads: BeginOutput, PrintAt and EndOutput run on the thread that runs the generation,
// which also runs OnPrint and reads and changes the label's layout state (OutputText,
// WrappedLines, NextLineIndex and, with AutoSize, its bounds). The setters and the paint
// belong to the user-interface thread; the paint draws nothing while the output is active
// and lays out lines of its own, never WrappedLines or the bounds.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/LineLayout.h"
#include "engine/Printables.h"
#include "platform/classes/StringList.h"

class TVXCustomBand;

using TVXLabelOnPrintEvent = TEvent<void(TObject* Sender, std::string& Value)>;

class TVXCustomLabel : public TVXPrintable {
 public:
  explicit TVXCustomLabel(TComponent* owner);
  ~TVXCustomLabel() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // The width follows the widest line and nothing wraps; True at construction.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v) { autoSize_ = v; }
  // Lines below the printable stretch its band; what still does not fit continues in the
  // next column or page. Setting it (and WordWrap) only stores and repaints.
  bool AutoStretch() const { return autoStretch_; }
  void SetAutoStretch(bool v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  // Sets OutputText too and formats the lines.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  // The text the next print formats; OnPrint may replace it for one print.
  const std::string& OutputText() const { return outputText_; }
  void SetOutputText(const std::string& v) { outputText_ = v; }
  int NextLineIndex() const { return nextLineIndex_; }
  int StreamedFontSize() const { return streamedFontSize_; }
  const TStringList& WrappedLines() const { return wrappedLines_; }
  // The text source when FormatsFromCaption answers false (the memo's lines).
  TStringList& Lines() { return lines_; }
  const TStringList& Lines() const { return lines_; }
  bool Resizing() const { return resizing_; }
  TVXLabelOnPrintEvent OnPrint;

  // ---- the printable protocol
  // The base preparation, then OutputText := Caption and the lines are formatted.
  void BeginOutput() override;
  void PrintAt(int x, int y) override;
  void SetAlignment(TAlignment v) override { TVXPrintable::SetAlignment(v); }
  void EndOutput() override { TVXPrintable::EndOutput(); }
  std::optional<std::int64_t> ContinuationMark() const override { return nextLineIndex_; }

  // True when the lines come from OutputText, false when from Lines.
  virtual bool FormatsFromCaption() const { return true; }
  // Rebuilds WrappedLines and, in a report, applies the AutoSize rules to the bounds.
  virtual void FormatLines();
  virtual void ReadFontSize(TReader& reader);
  virtual void WriteFontSize(TWriter& writer);

  // The alignment the label prints with: left and right exchanged for right-to-left
  // alignment.
  TAlignment EffectiveAlignment() const;
  // A text's width in pixels as the layout compares it with Width: on the report's
  // measuring canvas (plus 1, at the zoom) in a report, else on a canvas of the screen.
  int MeasureLine(std::string_view text) const;
  // The height of one line in pixels at the zoom, plus 1.
  int OneLineHeight() const;

  // ---- platform overrides
  // "FontSize": the font's point size, always written; read into StreamedFontSize.
  void DefineProperties(TFiler& filer) override;
  // A positive StreamedFontSize becomes Font.Size.
  void Loaded() override;
  // A caption that is empty or the old name follows the name.
  void SetName(const std::string& newName) override;
  void SetParent(TWinControl* parent) override;

 protected:
  void FontChanged() override;
  void PaintDesign(TCanvas& canvas) override;

 private:
  struct TLinePrint;

  // The lines of the text as the layout cuts them: FormatCaption's or FormatLinesList's.
  std::vector<std::string> LayOutLines() const;
  bool FormatsCaptionPath() const;
  void FormatCaption(TVXLineFormatter& formatter) const;
  void FormatLinesList(TVXLineFormatter& formatter, std::vector<std::string>& lines) const;
  void GrowHeightTo(int height);
  void ApplyAutoSize(const std::vector<std::string>& lines);
  void PrintText(TCanvas& canvas, bool autoStretch, long double x, long double y, long double width, long double height,
                 long double lineHeight);
  bool LineFits(TLinePrint& p);
  void PrintLine(TLinePrint& p, int index);
  void PaintText(TCanvas& canvas);
  void RepaintUnlessPrinting();
  // The band the label stands on, none on any other parent.
  TVXCustomBand* ParentBand();

  bool autoSize_ = true;
  bool autoStretch_ = false;
  std::string caption_;
  int nextLineIndex_ = 0;
  std::string outputText_;
  int streamedFontSize_ = 0;
  TStringList wrappedLines_;
  TStringList lines_;
  bool wordWrap_ = true;
  bool resizing_ = false;
  // Where the run placed the label with AutoSize for its caption, as it began: every print
  // of the run is placed from there, not from the print before, whose rounding would pile
  // up over the records. Placing the caption again from where a run's last print left the
  // label comes back to the same place (the halving truncates toward zero either way), so
  // the next run begins there too.
  struct TDesignPlace {
    int Left, Width;  // pixels
    long double NativeLeft, NativeWidth;
  };
  std::optional<TDesignPlace> designPlace_;
  // ParentBand's answer for the parent it was asked about (a cast costs more than a print).
  TWinControl* bandOf_ = nullptr;
  TVXCustomBand* band_ = nullptr;
};

// The printable label: a fixed Caption (registered for component text as "TVXLabel").
class TVXLabel : public TVXCustomLabel {
 public:
  explicit TVXLabel(TComponent* owner) : TVXCustomLabel(owner) {}
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};
