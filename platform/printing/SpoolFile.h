#pragma once
// A private temporary file for a print job's document: made with a unique name in the
// user's temporary folder, readable and writable by its owner only, and removed with the
// object on every path. Its descriptor stays open after the name is gone, so the job can
// read back what was written even once nothing else can reach the file.
#include <string>

class TSpoolFile {
 public:
  // Makes the file; EPrinter (the system's reason nested) when it cannot.
  explicit TSpoolFile(const std::string& prefix);
  ~TSpoolFile();
  TSpoolFile(const TSpoolFile&) = delete;
  TSpoolFile& operator=(const TSpoolFile&) = delete;

  // The name while it exists; empty after RemoveName.
  const std::string& Path() const { return path_; }
  int Descriptor() const { return fd_; }
  // Removes the name; the open descriptor still reads the contents.
  void RemoveName();

 private:
  std::string path_;
  int fd_ = -1;
};
