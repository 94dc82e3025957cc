#pragma once
// The platform's untyped file with a record size of one byte: open, size, seek and block
// read. Every failure raises EInOutError with the system's error number; a strict read
// that meets the end of the file raises error 100 "Read beyond end of file".
#include <cstdint>
#include <string>

class TTypedFile {
 public:
  TTypedFile() = default;
  ~TTypedFile();
  TTypedFile(const TTypedFile&) = delete;
  TTypedFile& operator=(const TTypedFile&) = delete;

  void OpenReadOnly(const std::string& fileName);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  std::int64_t FileSize() const;
  // A position before the start of the file raises; one behind its end reads nothing.
  void Seek(std::int64_t position);
  // Reads up to count bytes; returns how many (0 at the end of the file).
  std::int64_t BlockRead(void* buffer, std::int64_t count);
  // Reads exactly count bytes or raises error 100.
  void BlockReadExact(void* buffer, std::int64_t count);

 private:
  void CheckOpen() const;
  int fd_ = -1;
};
