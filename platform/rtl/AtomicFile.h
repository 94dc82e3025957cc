#pragma once
// A file written completely or not at all: the bytes go to a new file beside the target,
// which replaces the target only when Commit succeeds. A stream freed without Commit
// removes its file and leaves the target as it was. Saving through a symbolic link
// replaces the file the link names; the new file takes the old one's permissions.
#include <string>

#include "platform/rtl/Streams.h"

class TAtomicFileStream : public THandleStream {
 public:
  // Raises EFCreateError "Cannot create file "%s". %s" when the file cannot be made.
  explicit TAtomicFileStream(const std::string& fileName);
  ~TAtomicFileStream() override;

  // Flushes to disk and renames over the target; raises EWriteError or EFCreateError.
  void Commit();
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;  // as the caller named it, for messages
  std::string target_;    // the file that is replaced
  std::string temp_;
  bool committed_ = false;
};
