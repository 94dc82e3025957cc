/*
 * Keeps each string and its object pointer together in one vector item, so inserting or deleting a
 * line moves both. Additions, whether one line, a list or a whole text, end in InsertObject, and
 * loads and assignments first empty the list through Clear. Indexes given by callers pass
 * CheckIndex before the vector is touched; the searches walk the items directly and give -1 when
 * nothing matches.
 */
#include "StringList.h"

#include "platform/classes/ClassInfo.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TextLines.h"

const TClassInfo& TStringList::StaticClass() {
  static const TClassInfo info("TStringList", &TPersistent::StaticClass(), nullptr);
  return info;
}

void TStringList::CheckIndex(int index, bool allowEnd) const {
  // One past the end is accepted only for an insert: with three items, index 3 passes with
  // allowEnd and raises without it.
  int limit = Count() + (allowEnd ? 1 : 0);
  if (index < 0 || index >= limit) throw EListError(Format(rtl_messages::ListIndexError, index));
}

const std::string& TStringList::Strings(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)].Text;
}

TObject* TStringList::Objects(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)].Object;
}

void TStringList::Put(int index, const std::string& s) {
  CheckIndex(index);
  items_[static_cast<std::size_t>(index)].Text = s;
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index);
  items_[static_cast<std::size_t>(index)].Object = object;
}

int TStringList::AddObject(const std::string& s, TObject* object) {
  InsertObject(Count(), s, object);
  return Count() - 1;
}

void TStringList::InsertObject(int index, const std::string& s, TObject* object) {
  CheckIndex(index, true);
  items_.insert(items_.begin() + index, Item{s, object});
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

void TStringList::Clear() { items_.clear(); }

void TStringList::AddStrings(const TStringList& other) {
  for (int i = 0; i < other.Count(); ++i) AddObject(other.Strings(i), other.Objects(i));
}

int TStringList::IndexOf(std::string_view s) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(items_[static_cast<std::size_t>(i)].Text, s)) return i;
  return -1;
}

int TStringList::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)].Object == object) return i;
  return -1;
}

std::string TStringList::Names(int index) const {
  const std::string& s = Strings(index);
  auto eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = items_[static_cast<std::size_t>(i)].Text;
    auto eq = s.find('=');
    // Lines without "=" are passed over, so a plain line "Size" is not found under the name
    // "Size".
    if (eq != std::string::npos && SameText(std::string_view(s).substr(0, eq), name)) return i;
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  int i = IndexOfName(name);
  if (i < 0) return {};
  const std::string& s = items_[static_cast<std::size_t>(i)].Text;
  // IndexOfName matched this line, so it holds an "=". Only the first one splits: "a=b=c" gives
  // "b=c" for "a". A missing name and an empty value both come back as an empty string.
  return s.substr(s.find('=') + 1);
}

std::string TStringList::Text() const {
  std::string out;
  for (const Item& it : items_) {
    out += it.Text;
    out += LineBreak;
  }
  return out;
}

void TStringList::SetText(std::string_view text) {
  Clear();
  for (std::string& line : SplitLines(text)) Add(line);
}

void TStringList::LoadFromStream(TStream& stream) { SetText(ReadToEnd(stream)); }

void TStringList::SaveToStream(TStream& stream) const {
  std::string t = Text();
  stream.WriteBuffer(t.data(), static_cast<std::int64_t>(t.size()));
}

void TStringList::Assign(const TPersistent& source) {
  if (auto* other = dynamic_cast<const TStringList*>(&source)) {
    // Without this check Clear would empty the source as well, and nothing would be left to copy.
    if (other == this) return;
    Clear();
    AddStrings(*other);
    return;
  }
  TPersistent::Assign(source);
}

void TStringList::DefineProperties(TFiler& filer) {
  filer.DefineProperty(
      "Strings",
      [this](TReader& reader) {
        // The streamed lines replace those present rather than being added after them.
        Clear();
        reader.ReadListBegin();
        while (!reader.EndOfList()) Add(reader.ReadString());
        reader.ReadListEnd();
      },
      [this](TWriter& writer) {
        writer.WriteListBegin();
        // Only the text is written; lines read back have null objects.
        for (const Item& it : items_) writer.WriteString(it.Text);
        writer.WriteListEnd();
      },
      Count() > 0);
}

// Compares text exactly, case included, and objects by address, unlike IndexOf, which ignores
// case.
bool TStringList::operator==(const TStringList& other) const { return items_ == other.items_; }
