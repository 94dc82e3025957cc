#pragma once
// The platform's string list: strings with an optional object each, the line rules of
// platform/rtl/TextLines.h for loading and for Text, case-insensitive lookup (first
// match), and the "Strings" stream property.
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/Persistent.h"

class TStream;

class TStringList : public TPersistent {
 public:
  TStringList() = default;
  ~TStringList() override = default;
  TStringList(const TStringList& other) : TPersistent(), items_(other.items_) {}
  TStringList& operator=(const TStringList& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  int Count() const { return static_cast<int>(items_.size()); }
  // Raise EListError "List index out of bounds (%d)" for a bad index.
  const std::string& Strings(int index) const;
  const std::string& operator[](int index) const { return Strings(index); }
  TObject* Objects(int index) const;
  virtual void Put(int index, const std::string& s);
  virtual void PutObject(int index, TObject* object);

  int Add(const std::string& s) { return AddObject(s, nullptr); }
  virtual int AddObject(const std::string& s, TObject* object);
  void Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }
  virtual void InsertObject(int index, const std::string& s, TObject* object);
  virtual void Delete(int index);
  virtual void Clear();
  void AddStrings(const TStringList& other);

  // Case-insensitive, first match; -1 when absent.
  virtual int IndexOf(std::string_view s) const;
  int IndexOfObject(const TObject* object) const;
  // "Name=Value" lines.
  int IndexOfName(std::string_view name) const;
  std::string Values(std::string_view name) const;
  std::string Names(int index) const;

  // Every line followed by CR LF.
  std::string Text() const;
  // Virtual so that a list standing for a control's content (a rich edit's lines) can read
  // a text as a whole.
  virtual void SetText(std::string_view text);
  virtual void LoadFromStream(TStream& stream);  // from the stream's position to its end
  void SaveToStream(TStream& stream) const;

  void Assign(const TPersistent& source) override;
  void DefineProperties(TFiler& filer) override;
  bool operator==(const TStringList& other) const;

 protected:
  void CheckIndex(int index, bool allowEnd = false) const;

 private:
  struct Item {
    std::string Text;
    TObject* Object = nullptr;  // not owned
    bool operator==(const Item&) const = default;
  };
  std::vector<Item> items_;
};
