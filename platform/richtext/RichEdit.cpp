/*
 * Keeps a rich document and a list of its lines in step, and formats the document onto a canvas.
 * Edits of single lines change the document first, through Change, and then the base string list;
 * whole texts go through LoadText and SetDocument, which refills the list. Change holds the lock,
 * recounts the length and drops the layout, so neither outlives the text it was made from.
 * FormatRange rebuilds the layout when next needed.
 */
#include "RichEdit.h"

#include "platform/classes/ClassInfo.h"
#include "platform/richtext/RtfReader.h"
#include "platform/rtl/Rounding.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TextLines.h"

// ---- TRichEditStrings

void TRichEditStrings::Refill(const TRichDocument& document) {
  // The base class versions are called by name because this class's overrides would write each
  // line back into the document.
  TStringList::Clear();
  for (int i = 0; i < static_cast<int>(document.Paragraphs.size()); ++i)
    TStringList::InsertObject(i, document.ParagraphText(i), nullptr);
}

void TRichEditStrings::Put(int index, const std::string& s) {
  // The index must be checked before Change, which indexes the paragraphs unchecked.
  CheckIndex(index);
  std::string kept;
  edit_.Change([&](TRichDocument& doc) {
    TRichParagraph& p = doc.Paragraphs[static_cast<std::size_t>(index)];
    // Has to be read before the runs are cleared, or the paragraph's end format would be used
    // instead. The whole new line takes the format of the old first character.
    const int format = p.FormatAt(0);
    p.Text.clear();
    p.Runs.clear();
    p.Append(PlainTextLine(s), format);
    // The string is read back from the document, so the list shows what was really stored, without
    // the control characters PlainTextLine leaves out.
    kept = doc.ParagraphText(index);
  });
  TStringList::Put(index, kept);
}

void TRichEditStrings::InsertObject(int index, const std::string& s, TObject* object) {
  CheckIndex(index, true);
  std::string kept;
  edit_.Change([&](TRichDocument& doc) {
    TRichParagraph p;
    p.Plain = true;
    p.Format.Alignment = edit_.PlainAlignment();
    p.Append(PlainTextLine(s), 0);
    // An index equal to the number of paragraphs appends.
    doc.Paragraphs.insert(doc.Paragraphs.begin() + index, std::move(p));
    kept = doc.ParagraphText(index);
  });
  TStringList::InsertObject(index, kept, nullptr);
}

void TRichEditStrings::Delete(int index) {
  CheckIndex(index);
  edit_.Change([&](TRichDocument& doc) { doc.Paragraphs.erase(doc.Paragraphs.begin() + index); });
  TStringList::Delete(index);
}

void TRichEditStrings::Clear() {
  edit_.Change([](TRichDocument& doc) { doc.Paragraphs.clear(); });
  TStringList::Clear();
}

void TRichEditStrings::SetText(std::string_view text) { edit_.LoadText(text); }

void TRichEditStrings::LoadFromStream(TStream& stream) { edit_.LoadText(ReadToEnd(stream)); }

void TRichEditStrings::Assign(const TPersistent& source) {
  // This test must come before the one for TStringList, which the class derives from; otherwise
  // the formats would be lost in a copy by text.
  if (auto* other = dynamic_cast<const TRichEditStrings*>(&source)) {
    // CopyDocument releases the other control's lock before SetDocument takes this one's, so the
    // two are not held together. Assigning a list to itself does nothing.
    if (other != this) edit_.SetDocument(other->edit_.CopyDocument());
    return;
  }
  if (auto* list = dynamic_cast<const TStringList*>(&source)) {
    edit_.LoadText(list->Text());
    return;
  }
  TStringList::Assign(source);
}

void TRichEditStrings::DefineProperties(TFiler& filer) {
  // The stored lines are one text: a rich text may run over several of them.
  filer.DefineProperty(
      "Strings",
      [this](TReader& reader) {
        // Items are joined with a line break after each, so the rich text test in LoadText sees
        // the start of the first item and the reader gets the text whole.
        std::string text;
        reader.ReadListBegin();
        while (!reader.EndOfList()) {
          text += reader.ReadString();
          text += LineBreak;
        }
        reader.ReadListEnd();
        SetText(text);
      },
      [this](TWriter& writer) {
        writer.WriteListBegin();
        for (int i = 0; i < Count(); ++i) writer.WriteString(Strings(i));
        writer.WriteListEnd();
      },
      Count() > 0);
}

// ---- TCustomRichEdit

const TClassInfo& TCustomRichEdit::StaticClass() {
  static const TClassInfo info("TCustomRichEdit", &TWinControl::StaticClass(), nullptr);
  return info;
}

const TClassInfo& TRichEdit::StaticClass() {
  // Built on the first call; asking for the parent's StaticClass here makes sure the parent's
  // record exists first.
  static const TClassInfo info(
      "TRichEdit", &TCustomRichEdit::StaticClass(), ComponentFactory<TRichEdit>(),
      {props::Enum<TCustomRichEdit, TAlignment>("Alignment", AlignmentNames, &TCustomRichEdit::Alignment,
                                                &TCustomRichEdit::SetAlignment, TAlignment::taLeftJustify),
       props::Object<TCustomRichEdit>("Lines", [](TCustomRichEdit& e) { return &e.Lines(); })});
  return info;
}

TCustomRichEdit::TCustomRichEdit(TComponent* owner)
    : TWinControl(owner), lines_(std::make_unique<TRichEditStrings>(*this)) {
  SetBounds(0, 0, 185, 89);
  SetTabStop(true);
  SetColor(clWindow);
  // Written without Change, as there is no text to count and no layout to drop yet.
  doc_.CharFormats[0] = DefaultFormat();
}

TCustomRichEdit::~TCustomRichEdit() { Destroying(); }

template <class F>
void TCustomRichEdit::Change(F&& change) {
  // The mutex is not recursive: a change passed in here must not call CopyDocument, GetTextLen,
  // FormatRange or Change on the same control, or it would deadlock. PlainAlignment takes no lock
  // and may be called.
  std::lock_guard guard(lock_);
  change(doc_);
  // Counted under the same lock as the change, so a reader of the length does not see it out of
  // step with the text.
  textLength_ = doc_.TextLength();
  layout_.reset();
}

TRichCharFormat TCustomRichEdit::DefaultFormat() const {
  const TFont& f = Font();
  TRichCharFormat cf;
  cf.FaceName = f.Name();
  // The font's own size at its own resolution, in half points (a cell height counts as the
  // character height: the platform's fonts are asked for by either).
  const int height = f.Height() != 0 ? std::abs(f.Height()) : 11;
  // There are 144 half points to the inch, so a height of 16 at 96 pixels per inch gives 16 * 144
  // / 96 = 24, a 12 point font. The result is at least 2, one point.
  cf.HalfPoints = std::max<int>(2, static_cast<int>(RoundHalfEven(static_cast<long double>(height) * 144 / f.PixelsPerInch())));
  cf.Bold = f.Style().Contains(TFontStyle::fsBold);
  cf.Italic = f.Style().Contains(TFontStyle::fsItalic);
  cf.Underline = f.Style().Contains(TFontStyle::fsUnderline);
  cf.StrikeOut = f.Style().Contains(TFontStyle::fsStrikeOut);
  cf.Color = f.Color();
  cf.Charset = f.Charset();
  return cf;
}

TRichAlignment TCustomRichEdit::PlainAlignment() const {
  switch (alignment_) {
    case TAlignment::taRightJustify: return TRichAlignment::raRight;
    case TAlignment::taCenter: return TRichAlignment::raCenter;
    case TAlignment::taLeftJustify: break;
  }
  return TRichAlignment::raLeft;
}

void TCustomRichEdit::FontChanged() {
  TWinControl::FontChanged();
  const TRichCharFormat format = DefaultFormat();
  // Runs refer to formats by index, so replacing entry 0 restyles all text that uses it without
  // touching a paragraph.
  Change([&](TRichDocument& doc) { doc.CharFormats[0] = format; });
}

void TCustomRichEdit::SetAlignment(TAlignment v) {
  // Must be stored first, since PlainAlignment reads it.
  alignment_ = v;
  const TRichAlignment a = PlainAlignment();
  Change([&](TRichDocument& doc) {
    for (TRichParagraph& p : doc.Paragraphs)
      if (p.Plain) p.Format.Alignment = a;
  });
}

int TCustomRichEdit::GetTextLen() const {
  std::lock_guard guard(lock_);
  return textLength_;
}

int TCustomRichEdit::FormatRange(const TFormatRange* range, bool render) {
  // Held during layout and drawing too, so a CopyDocument on another thread waits until the page
  // is done.
  std::lock_guard guard(lock_);
  if (!range) {
    layout_.reset();
    return 0;
  }
  // Kept between calls, so printing page after page does not measure the earlier lines again while
  // width and resolution stay the same.
  if (!layout_) layout_ = std::make_unique<TRichLayout>(doc_);
  return layout_->Format(*range, render);
}

TRichDocument TCustomRichEdit::CopyDocument() const {
  std::lock_guard guard(lock_);
  return doc_;
}

void TCustomRichEdit::SetDocument(TRichDocument document) {
  // Entry 0 must exist, because FontChanged writes to it without checking.
  if (document.CharFormats.empty()) document.CharFormats.push_back(DefaultFormat());
  Change([&](TRichDocument& doc) { doc = std::move(document); });
  // Only this control's own thread changes the document, so it reads it here unlocked.
  lines_->Refill(doc_);
}

void TCustomRichEdit::LoadText(std::string_view text) {
  // Given to both readers, so either kind of text starts from the control's current font; the
  // control's alignment goes only to plain text.
  const TRichCharFormat format = DefaultFormat();
  SetDocument(IsRichText(text) ? ReadRtf(text, format) : PlainTextDocument(text, format, PlainAlignment()));
}
