// A connection string as a setting file or the environment hands it over: parsing it,
// mapping it for every provider, storing it without its password and cleaning a message
// of its secrets must end with a result or an EDatabaseError, never a crash or a hang.
// Whatever parses must read back the same after formatting, and the form stored must
// hold no password item.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/ConnectionString.h"
#include "platform/data/DataSnapshot.h"
#include "platform/rtl/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    std::vector<TConnectionItem> items = ParseConnectionString(text);
    if (ParseConnectionString(FormatConnectionString(items)) != items) __builtin_trap();
  } catch (const EDatabaseError&) {
  }
  for (std::string_view provider : {"SQLOLEDB.1", "MSDASQL", "SQLite", ""}) {
    try {
      TDatabaseTarget t = MapConnectionString(text, provider);
      (void)WithoutSecrets(t.Target, t.Secrets);
    } catch (const EDatabaseError&) {
    }
  }
  std::string stored = ConnectionStringWithoutPassword(text);
  try {
    for (const TConnectionItem& item : ParseConnectionString(stored))
      if (SameText(item.Keyword, "Password") || SameText(item.Keyword, "PWD")) __builtin_trap();
  } catch (const EDatabaseError&) {
    __builtin_trap();  // what is stored must read back
  }
  (void)WithoutSecrets(text, {"pw", std::string(text.substr(0, 3))});
  return 0;
}
