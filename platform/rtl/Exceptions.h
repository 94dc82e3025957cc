#pragma once
// The platform's exceptions. Every failure the system raises carries its message; the
// application's handler shows it. Classes mirror the kinds the rest of the code tells apart.
#include <stdexcept>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Input and output on files opened through the typed-file operations; carries the
// operating system's error number (or 100 for a read beyond the end of the file).
class EInOutError : public Exception {
 public:
  EInOutError(int errorCode, std::string message)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  static EInOutError FromErrno(int err);
  int ErrorCode;
};

class EConvertError : public Exception { using Exception::Exception; };
class EListError : public Exception { using Exception::Exception; };
class EInvalidOperation : public Exception { using Exception::Exception; };
class EAbort : public Exception { using Exception::Exception; };

class EStreamError : public Exception { using Exception::Exception; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EZDecompressionError : public EStreamError { using EStreamError::EStreamError; };

// Messages of the platform's own string table.
namespace rtl_messages {
inline constexpr const char* ReadError = "Stream read error";
inline constexpr const char* WriteError = "Stream write error";
inline constexpr const char* FOpenError = "Cannot open file \"%s\". %s";
inline constexpr const char* FCreateError = "Cannot create file \"%s\". %s";
inline constexpr const char* InvalidInteger = "'%s' is not a valid integer value";
inline constexpr const char* InvalidFloat = "'%s' is not a valid floating point value";
inline constexpr const char* ListIndexError = "List index out of bounds (%d)";
inline constexpr const char* ReadBeyondEnd = "Read beyond end of file";
inline constexpr const char* InvalidZStream = "Invalid compressed data";
inline constexpr const char* MemoryStreamError = "Out of memory while expanding memory stream";
}  // namespace rtl_messages
