#pragma once
// The rich-text printables: formatted text (fonts, colours, paragraphs) laid out by a rich
// edit straight onto the printer object's page, in twips, inside the printable's
// rectangle. TVXRichText prints its own Lines, or those of a rich edit on a form
// (ParentRichEdit); TVXDBRichText prints a memo, blob or string field of a data set, read
// at every fresh print. With AutoStretch on a band they make the band taller, 50 native units at a
// time, until the rest of the text fits or the band can grow no more, and carry what is
// left to the next column or page, where it goes on at the printable's top. They draw in
// export runs too (only their frame waits for a final pass) and hand the export filter
// nothing; use a memo printable for text an export should carry.
//
// Threads: BeginOutput, PrintAt and EndOutput run on the generation's thread (a threaded
// preview's worker). They format the printable's own inner rich edit, or a copy of the
// ParentRichEdit's document taken under that control's lock at every fresh print, and
// touch no widget. Setters, the free notifications and the paint belong to the
// user-interface thread; a ParentRichEdit must not be freed while a run prints it.
#include <memory>
#include <optional>
#include <string>

#include "engine/FieldLink.h"
#include "engine/Printables.h"
#include "platform/richtext/RichEdit.h"

class TDataSet;
class TField;

// The rich edit inside a rich-text printable; it adds nothing to the platform's.
class TVXRichEdit : public TCustomRichEdit {
 public:
  using TCustomRichEdit::TCustomRichEdit;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};

// The behaviour of both rich-text printables; the classes to place are TVXRichText and
// TVXDBRichText.
class TVXCustomRichText : public TVXPrintable {
 public:
  explicit TVXCustomRichText(TComponent* owner);
  ~TVXCustomRichText() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // Owned; it always lies 1 pixel inside the printable. Alignment, Color and Font of the
  // printable are its.
  TVXRichEdit& InnerRichEdit() { return *innerRichEdit_; }
  const TVXRichEdit& InnerRichEdit() const { return *innerRichEdit_; }
  bool AutoStretch() const { return autoStretch_; }
  void SetAutoStretch(bool v) { autoStretch_ = v; }
  // The alignment of plain text, the inner rich edit's.
  void SetAlignment(TAlignment v) override;
  // Where the next continuation goes on: the first character position not yet printed.
  int NextCharIndex() const { return nextCharIndex_; }

  // A fresh print (OutputComplete set) starts at the text's beginning, a continuation at
  // NextCharIndex. What fits the printable's rectangle is drawn; with AutoStretch on a
  // band other than a page footer (or its chain) the band grows while the rest does not
  // fit, the text is drawn once into the final rectangle, and what is still left leaves
  // OutputComplete False, without a frame. Otherwise the rest is cut and the frame drawn.
  void PrintAt(int x, int y) override;
  std::optional<std::int64_t> ContinuationMark() const override { return nextCharIndex_; }
  // The printable's rectangle at the offset (x, y) in twips at the device's resolution:
  // its native edges converted by the printer object's DeviceX and DeviceY, then turned
  // into twips by integer division (truncated), as the rich edit is given it.
  TRect TwipsRect(const TVXPrinter& printer, int x, int y, int dpiX, int dpiY) const;

  // The inner rich edit follows the printable's bounds.
  void SetBounds(int left, int top, int width, int height) override;
  void Notification(TComponent* component, TOperation operation) override;

 protected:
  // Printed instead of the inner rich edit when set; free notification clears it.
  TRichEdit* ParentRichEditRef() const { return parentRichEdit_; }
  void SetParentRichEditRef(TRichEdit* edit);
  // The inner rich edit's colour and its text 1 pixel inside, then the marks and frame.
  void PaintDesign(TCanvas& canvas) override;

 private:
  // The rich edit a fresh print formats: the inner one, or a copy of the parent's.
  TCustomRichEdit& FreshSource();

  TVXRichEdit* innerRichEdit_ = nullptr;  // owned through the component list
  bool autoStretch_ = false;
  int nextCharIndex_ = 0;
  TRichEdit* parentRichEdit_ = nullptr;
  // The document of the ParentRichEdit as the current print found it, formatted on the
  // generation's thread; and the rich edit the current print formats.
  std::unique_ptr<TVXRichEdit> parentCopy_;
  TCustomRichEdit* source_ = nullptr;
};

// Rich text of its own (Lines) or of a rich edit on the form (ParentRichEdit).
class TVXRichText : public TVXCustomRichText {
 public:
  using TVXCustomRichText::TVXCustomRichText;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TRichEditStrings& Lines() { return InnerRichEdit().Lines(); }
  // The inner rich edit takes the lines, and so does the ParentRichEdit when there is one.
  void SetLines(const TStringList& lines);
  TRichEdit* ParentRichEdit() const { return ParentRichEditRef(); }
  // Stored with free notification; a rich edit given copies its lines into the inner one.
  void SetParentRichEdit(TRichEdit* edit);
};

// The memo, blob or string field DataField of DataSet, as rich text when it begins with
// "{\rtf", else as plain text in the system code page in the printable's Font. A field of
// another kind, or none, prints what the inner rich edit holds.
class TVXDBRichText : public TVXCustomRichText {
 public:
  explicit TVXDBRichText(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TDataSet* DataSet() const { return field_.DataSet(); }
  // Referenced with free notification: the printable forgets a data set that goes.
  void SetDataSet(TDataSet* v) { field_.SetDataSet(v); }
  const std::string& DataField() const { return field_.DataField(); }
  void SetDataField(const std::string& v) { field_.SetDataField(v); }
  // The field DataField names during a run (FieldLink.h); none outside one.
  TField* SourceField() const { return field_.SourceField(); }

  void BeginOutput() override;
  // A fresh print reads the field into the inner rich edit first.
  void PrintAt(int x, int y) override;
  void EndOutput() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TVXFieldLink field_{*this};
};
