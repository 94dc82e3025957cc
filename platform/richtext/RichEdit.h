#pragma once
// The platform's rich edit: a control holding a rich document (paragraphs of formatted
// runs, RichDocument.h), its lines as a string list, its text length and its page
// formatting (FormatRange, RichLayout.h). It has no widget: report printables print one
// on a worker thread. Text given to it (Lines, fields, streams) is rich text when it
// begins with "{\rtf" (RtfReader.h), else plain text in the system code page in the
// control's Font and Alignment.
//
// Threads: the control belongs to the thread that made it. Another thread reads it only
// through CopyDocument, which takes the control's lock, as every change of the document
// does; it then formats its own copy (a rich edit of its own given the copy).
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/classes/StringList.h"
#include "platform/forms/Controls.h"
#include "platform/richtext/RichDocument.h"
#include "platform/richtext/RichLayout.h"

class TCustomRichEdit;

// The lines of a rich edit: one string per paragraph, in the system code page (a line
// break inside a paragraph stays in its string as a vertical tab). Changing a line changes
// the document: a line put keeps its paragraph's format, a line added or inserted is
// plain text in the control's format. SetText, LoadFromStream and reading "Strings" take
// the whole text at once, as rich text when it begins with "{\rtf". Assigning another rich
// edit's lines copies its document with every format; any other string list is taken as
// its text. Objects are not kept with the lines.
class TRichEditStrings : public TStringList {
 public:
  explicit TRichEditStrings(TCustomRichEdit& edit) : edit_(edit) {}

  void Put(int index, const std::string& s) override;
  void PutObject(int index, TObject* object) override {}
  void InsertObject(int index, const std::string& s, TObject* object) override;
  void Delete(int index) override;
  void Clear() override;
  void SetText(std::string_view text) override;
  void LoadFromStream(TStream& stream) override;
  void Assign(const TPersistent& source) override;
  void DefineProperties(TFiler& filer) override;

 private:
  friend class TCustomRichEdit;
  // Makes the strings those of the document's paragraphs.
  void Refill(const TRichDocument& document);

  TCustomRichEdit& edit_;
};

class TCustomRichEdit : public TWinControl {
 public:
  explicit TCustomRichEdit(TComponent* owner);
  ~TCustomRichEdit() override;

  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TRichEditStrings& Lines() { return *lines_; }
  const TRichEditStrings& Lines() const { return *lines_; }
  void SetLines(const TStringList& lines) { lines_->Assign(lines); }

  // The alignment of plain text: setting it realigns the paragraphs loaded as plain text;
  // those read from rich text keep their own.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);

  // The number of character positions: every paragraph's characters (UTF-16 units) and one
  // position for each paragraph end but the last, as FormatRange counts them.
  int GetTextLen() const;

  // Formats from range->First into range->Rect on range->Canvas (RichLayout.h), drawing
  // when render is set; answers the first position that did not fit, or -1 when all did.
  // The layout learnt is kept for the next call until the document changes or a call
  // without a range (which answers 0) releases it.
  int FormatRange(const TFormatRange* range, bool render);

  // The whole document, copied under the control's lock (any thread).
  TRichDocument CopyDocument() const;
  void SetDocument(TRichDocument document);
  // Loads rich text or plain text in the system code page.
  void LoadText(std::string_view text);

 protected:
  void FontChanged() override;

 private:
  friend class TRichEditStrings;
  TRichCharFormat DefaultFormat() const;
  TRichAlignment PlainAlignment() const;
  // Runs change on the document under the lock and forgets the layout.
  template <class F>
  void Change(F&& change);

  mutable std::mutex lock_;
  TRichDocument doc_;
  int textLength_ = 0;
  std::unique_ptr<TRichLayout> layout_;
  std::unique_ptr<TRichEditStrings> lines_;
  TAlignment alignment_ = TAlignment::taLeftJustify;
};

// The rich edit placed on forms, with its published Lines and Alignment.
class TRichEdit : public TCustomRichEdit {
 public:
  using TCustomRichEdit::TCustomRichEdit;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};
