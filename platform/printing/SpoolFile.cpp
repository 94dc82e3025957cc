#include "SpoolFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <vector>

#include "platform/printing/Printers.h"

TSpoolFile::TSpoolFile(const std::string& prefix) {
  // TMPDIR as the user set it: a folder that does not exist is an error here, not a
  // reason to write elsewhere.
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/" + prefix + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkostemp makes the file exclusively, mode 0600.
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    int err = errno;
    try {
      throw std::system_error(err, std::generic_category(), pattern);
    } catch (const std::system_error&) {
      std::throw_with_nested(EPrinter(printer_messages::CannotSpool));
    }
  }
  path_ = name.data();
}

TSpoolFile::~TSpoolFile() {
  RemoveName();
  if (fd_ >= 0) ::close(fd_);
}

void TSpoolFile::RemoveName() {
  if (path_.empty()) return;
  ::unlink(path_.c_str());
  path_.clear();
}
