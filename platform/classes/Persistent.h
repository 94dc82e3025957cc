#pragma once
// The root of the object model: objects with class information, and persistent objects
// that the component stream can fill, with custom stream properties of their own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TClassInfo;
class TReader;
class TWriter;

class TObject {
 public:
  virtual ~TObject() = default;
  virtual const TClassInfo& ClassInfo() const;
  static const TClassInfo& StaticClass();
  std::string ClassName() const;
  bool InheritsFrom(const TClassInfo& cls) const;
};

// Where a class declares its custom stream properties ("Strings", "Values", "DATA", ...).
class TFiler {
 public:
  virtual ~TFiler() = default;
  // hasData: when writing, whether the property is written at all.
  virtual void DefineProperty(const std::string& name, const std::function<void(TReader&)>& read,
                              const std::function<void(TWriter&)>& write, bool hasData) = 0;
};

// What a custom property's reader sees of its value: the platform's stream values.
enum class TValueKind { Integer, Float, String, Ident, False, True, Nil, List, Set, Binary, Collection };

class TReader {
 public:
  virtual ~TReader() = default;
  virtual TValueKind NextValue() = 0;
  virtual void ReadListBegin() = 0;
  virtual bool EndOfList() = 0;
  virtual void ReadListEnd() = 0;
  virtual std::int32_t ReadInteger() = 0;
  virtual std::int64_t ReadInt64() = 0;
  virtual long double ReadFloat() = 0;  // an integer is taken as its value
  virtual std::string ReadString() = 0;
  virtual std::string ReadIdent() = 0;
  virtual bool ReadBoolean() = 0;
  virtual std::vector<std::uint8_t> ReadBinary() = 0;
};

class TWriter {
 public:
  virtual ~TWriter() = default;
  virtual void WriteListBegin() = 0;
  virtual void WriteListEnd() = 0;
  virtual void WriteInteger(std::int64_t v) = 0;
  virtual void WriteFloat(long double v) = 0;
  virtual void WriteString(const std::string& v) = 0;
  virtual void WriteIdent(const std::string& v) = 0;
  virtual void WriteBoolean(bool v) = 0;
  virtual void WriteBinary(const std::vector<std::uint8_t>& v) = 0;
};

class TPersistent : public TObject {
 public:
  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClass();
  // Declares custom stream properties; the default declares none.
  virtual void DefineProperties(TFiler& filer) {}
  // Copies source into this object; raises EConvertError "Cannot assign a %s to a %s"
  // unless a class knows how.
  virtual void Assign(const TPersistent& source);
};
