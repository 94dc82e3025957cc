#pragma once
// Where the program's database connection string comes from, in this order:
//   1. the environment variable VX_CONNECTION, when it is set and not empty;
//   2. the file vxreport/connection under $XDG_CONFIG_HOME (~/.config when that is unset
//      or not an absolute path): its first line that is not blank. The file must be a
//      plain file of the user's own that nobody else may read or write (mode 0600, or
//      0400); any other is refused with EConnectionSettingError, whose message names the
//      file and never shows what it holds;
//   3. the demo database beside the program: "Provider=SQLite;Data Source=<folder>/demo.db".
// The string goes to the main window's connection; nothing here writes it anywhere.
#include <optional>
#include <string>

#include "platform/rtl/Exceptions.h"

class EConnectionSettingError : public Exception { using Exception::Exception; };

inline constexpr const char* kConnectionVariable = "VX_CONNECTION";
inline constexpr const char* kDemoDatabaseName = "demo.db";

struct TConnectionSettingPlaces {
  std::optional<std::string> Environment;  // the variable's value, when it is set
  std::string ConfigHome;                  // the folder that holds vxreport/connection
  std::string ProgramFolder;               // where the demo database lies
};

std::string FindConnectionSetting(const TConnectionSettingPlaces& places);
// The places of this process: its environment and the folder of its executable.
TConnectionSettingPlaces ProcessConnectionSettingPlaces();
// FindConnectionSetting(ProcessConnectionSettingPlaces()): what the main window calls.
std::string ReadConnectionSetting();
