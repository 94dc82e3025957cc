/*
 * Finds the connection string by trying places in turn, each tried only when the one before yields
 * nothing. ReadConnectionSetting gathers the places from the process and hands them to
 * FindConnectionSetting, which touches only what it is given and the setting file named there. An
 * absent file moves the search on, while a file that exists but is unreadable or refused throws,
 * so the demo database never silently replaces a broken setting.
 */
#include "ConnectionSetting.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/data/ConnectionString.h"
#include "platform/forms/Application.h"
#include "platform/rtl/Format.h"

namespace {

// A connection string is one line; anything larger is not a setting.
constexpr std::size_t kMaxSettingSize = 64 * 1024;

// Owns the descriptor, so each return and throw in ReadSettingFile closes it; copying is deleted
// because two owners would close the same number twice.
class TDescriptor {
 public:
  explicit TDescriptor(int fd) : fd_(fd) {}
  ~TDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void Refuse(const std::string& file, const char* why) {
  throw EConnectionSettingError(Format("The connection setting %s is refused: %s", file, why));
}

// Skips blank lines and trims spaces, tabs and the carriage return of a CRLF ending: "\r\n  a=b
// \r\n" gives "a=b". Text with no such line gives an empty string.
std::string FirstLine(const std::string& content) {
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(pos, end - pos);
    std::size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos) {
      std::size_t last = line.find_last_not_of(" \t\r");
      return line.substr(first, last - first + 1);
    }
    pos = end + 1;
  }
  return {};
}

// The file's first line; nothing when there is no such file.
std::optional<std::string> ReadSettingFile(const std::string& file) {
  // Non-blocking, so that a FIFO put in its place cannot hang the start.
  TDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.Get() < 0) {
    // ENOTDIR means a folder on the path is really a file, which also counts as no setting.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw EConnectionSettingError(Format("The connection setting %s cannot be read: %s", file, std::strerror(errno)));
  }
  // Asks the open descriptor, not the path, so the checks concern the very file that is read even
  // if the name is replaced meanwhile.
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0)
    throw EConnectionSettingError(Format("The connection setting %s cannot be read: %s", file, std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) Refuse(file, "it is not a plain file");
  if (st.st_uid != ::geteuid()) Refuse(file, "it belongs to another user");
  // 077 covers all group and other bits: 0600 and 0400 leave 0, whereas 0640 leaves 040 and is
  // refused.
  if ((st.st_mode & 077) != 0) Refuse(file, "others may read or change it (make it mode 0600)");
  if (static_cast<std::size_t>(st.st_size) > kMaxSettingSize) Refuse(file, "it is larger than 64 KB");
  std::string content;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw EConnectionSettingError(Format("The connection setting %s cannot be read: %s", file, std::strerror(errno)));
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    // Checked again while reading, since the file may have grown after fstat.
    if (content.size() > kMaxSettingSize) Refuse(file, "it is larger than 64 KB");
  }
  std::string line = FirstLine(content);
  std::fill(content.begin(), content.end(), '\0');
  if (line.empty()) Refuse(file, "it holds no connection string");
  return line;
}

// An empty HOME counts as unset; the account's entry then decides. An empty result leaves
// ConfigHome empty, and FindConnectionSetting skips the file.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

}  // namespace

std::string FindConnectionSetting(const TConnectionSettingPlaces& places) {
  if (places.Environment && !places.Environment->empty()) return *places.Environment;
  if (!places.ConfigHome.empty()) {
    std::string file = (std::filesystem::path(places.ConfigHome) / "vxreport" / "connection").string();
    if (std::optional<std::string> line = ReadSettingFile(file)) return *line;
  }
  std::string demo = (std::filesystem::path(places.ProgramFolder) / kDemoDatabaseName).string();
  return FormatConnectionString({{"Provider", "SQLite"}, {"Data Source", demo}});
}

TConnectionSettingPlaces ProcessConnectionSettingPlaces() {
  TConnectionSettingPlaces places;
  if (const char* v = std::getenv(kConnectionVariable)) places.Environment = v;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') {
    places.ConfigHome = xdg;
  } else if (std::string home = HomeFolder(); !home.empty()) {
    places.ConfigHome = (std::filesystem::path(home) / ".config").string();
  }
  places.ProgramFolder = std::filesystem::path(TApplication::Instance().ExeName()).parent_path().string();
  return places;
}

std::string ReadConnectionSetting() { return FindConnectionSetting(ProcessConnectionSettingPlaces()); }
