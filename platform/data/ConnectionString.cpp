/*
 * Turns ADO-style connection strings into what a database backend needs, and keeps passwords out
 * of stored strings and messages. Text is parsed into an ordered list of keyword and value items,
 * and the mapping, formatting and password-stripping code works on that list. For ODBC, the
 * mapping renames keywords, drops ADO's own items and overridden duplicates, and writes the rest
 * in the brace style of the chosen driver. It also gathers the password's spellings in the target,
 * which the caller hands to the masking function with a message text. Nothing is shared between
 * calls except constant tables.
 */
#include "ConnectionString.h"

#include <algorithm>
#include <cstring>

#include "platform/data/DataSnapshot.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"

namespace {

constexpr const char* kMasked = "********";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the argument and lives no longer than the text behind it; a text of
// blanks gives an empty view.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Takes a zero-based offset and reports it counted from 1, so offset 0 reads "position 1".
[[noreturn]] void Invalid(std::size_t pos) {
  throw EDatabaseError(Format("Invalid connection string at position %d", static_cast<std::int64_t>(pos + 1)));
}

bool IsOneOf(std::string_view keyword, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return SameText(keyword, n); });
}

// True for a blank at either end, the front included: the parser strips both ends of an unenclosed
// value, so either blank would be lost without quotes or braces.
bool EndsWithSpace(std::string_view v) { return !v.empty() && (IsSpace(v.front()) || IsSpace(v.back())); }

const std::initializer_list<std::string_view> kPasswordKeys = {"Password", "PWD"};

// Doubles only the closing brace: a}b becomes {a}}b}. An opening brace inside needs no mark, since
// a reader looks only for the end.
std::string Braced(std::string_view value) {
  std::string out = "{";
  for (char c : value) {
    if (c == '}') out += '}';
    out += c;
  }
  out += '}';
  return out;
}

// How a driver reads a braced value. The ODBC rule doubles "}" inside the braces. The
// FreeTDS driver of this platform (1.3) reads a braced value up to the first "};" without
// undoubling anything, and keeps the closing brace of a value that ends the string: so its
// values are braced as they stand and every item is followed by ";".
enum class TBraceRule { Odbc, FreeTds };

std::string DriverValue(std::string_view key, std::string_view value, TBraceRule rule) {
  // The driver name is braced even when it is plain, giving Driver={X}; other values are braced
  // only when their content calls for it.
  if (rule == TBraceRule::Odbc) return SameText(key, "Driver") ? Braced(value) : OdbcConnectionValue(value);
  if (!SameText(key, "Driver") && !EndsWithSpace(value) && value.find_first_of(";{}") == std::string_view::npos)
    return std::string(value);
  // Such a value would end early at its own "};". The message names the key and not the value,
  // which may be the password.
  if (value.find("};") != std::string_view::npos)
    throw EDatabaseError(Format("The %s of the connection cannot be passed to the FreeTDS driver: it holds \"};\"",
                                std::string(key)));
  return "{" + std::string(value) + "}";
}

// Collects the password bare, as the driver string spells it and as an ADO string quotes it. For
// a;b under the ODBC rule that is a;b, {a;b} and "a;b"; for a plain word all three are equal and
// one entry is kept. An empty password adds nothing, as there would be nothing to search for.
void AddSecret(std::vector<std::string>& secrets, const std::string& password, TBraceRule rule) {
  if (password.empty()) return;
  for (std::string form : {password, DriverValue("PWD", password, rule), QuoteConnectionValue(password)})
    if (std::find(secrets.begin(), secrets.end(), form) == secrets.end()) secrets.push_back(std::move(form));
}

// ODBC items as "key=value" with values braced as the driver reads them.
class TOdbcBuilder {
 public:
  explicit TOdbcBuilder(TBraceRule rule = TBraceRule::Odbc) : rule_(rule) {}
  void Add(std::string_view key, std::string_view value) {
    Separate();
    text_ += key;
    text_ += '=';
    text_ += DriverValue(key, value, rule_);
  }
  // Takes ready-made ODBC items without quoting them again. Trailing semicolons go, so that the
  // next Separate does not write a second one, and a text of only blanks or semicolons adds no
  // item.
  void AddRaw(std::string_view items) {
    items = Trim(items);
    while (!items.empty() && items.back() == ';') items.remove_suffix(1);
    if (items.empty()) return;
    Separate();
    text_ += items;
  }
  // The closing ";" for FreeTDS is added here and not in Add, because Separate already writes the
  // ones between items.
  std::string Text() const { return rule_ == TBraceRule::FreeTds && !text_.empty() ? text_ + ";" : text_; }

 private:
  void Separate() {
    if (!text_.empty()) text_ += ';';
  }
  TBraceRule rule_;
  std::string text_;
};

struct TKeyRename {
  std::initializer_list<std::string_view> Ado;
  std::string_view Odbc;
};

// Names in one row count as the same item when MapToOdbc looks for duplicates, so adding an alias
// here also changes which items override each other.
const TKeyRename kSqlServerKeys[] = {
    {{"Data Source", "Server", "Address", "Addr", "Network Address"}, "Server"},
    {{"Initial Catalog", "Database"}, "Database"},
    {{"User ID", "UID", "User"}, "UID"},
    {{"Password", "PWD"}, "PWD"},
    {{"Application Name", "APP"}, "APP"},
    {{"Workstation ID", "WSID"}, "WSID"},
};

// Keywords without a row, such as Server or Port, pass to the driver under their own name.
const TKeyRename kOdbcKeys[] = {
    {{"Data Source", "DSN"}, "DSN"},
    {{"Initial Catalog", "Database"}, "Database"},
    {{"User ID", "UID"}, "UID"},
    {{"Password", "PWD"}, "PWD"},
};

// Items that ADO keeps for itself.
const std::initializer_list<std::string_view> kAdoOnlyKeys = {"Provider", "Persist Security Info"};

// An empty result means that no row matches and the caller keeps the keyword as written.
std::string_view RenamedKey(std::string_view keyword, const TKeyRename* begin, const TKeyRename* end) {
  for (const TKeyRename* r = begin; r != end; ++r)
    if (IsOneOf(keyword, r->Ado)) return r->Odbc;
  return {};
}

// Text this parser cannot read yields no password instead of an error, because MapToOdbc still
// hands that text to the driver unchanged.
std::string PasswordInOdbcText(std::string_view odbc) {
  try {
    return ConnectionValue(ParseConnectionString(odbc), {"PWD", "Password"});
  } catch (const EDatabaseError&) {
    return {};
  }
}

template <std::size_t N>
TDatabaseTarget MapToOdbc(const std::vector<TConnectionItem>& items, const TKeyRename (&keys)[N],
                          std::string_view driver, TBraceRule rule) {
  // A driver passed in is written first, and the string's own Driver items are then skipped so
  // that the name appears once. With an empty driver, a Driver item is treated like any other.
  TDatabaseTarget t;
  t.Kind = TDatabaseKind::Odbc;
  TOdbcBuilder odbc(rule);
  if (!driver.empty()) odbc.Add("Driver", driver);
  // Later items of the same name win, as in the parser: keep only the last of each.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TConnectionItem& item = items[i];
    if (IsOneOf(item.Keyword, kAdoOnlyKeys)) continue;
    if (!driver.empty() && SameText(item.Keyword, "Driver")) continue;
    std::string_view key = RenamedKey(item.Keyword, std::begin(keys), std::end(keys));
    std::string_view effective = key.empty() ? std::string_view(item.Keyword) : key;
    // Duplicates are compared by their names after renaming: in "Server=a;Data Source=b" both
    // become Server, so the first is dropped and Server=b goes out.
    bool later = false;
    for (std::size_t j = i + 1; j < items.size() && !later; ++j) {
      std::string_view other = RenamedKey(items[j].Keyword, std::begin(keys), std::end(keys));
      later = SameText(other.empty() ? std::string_view(items[j].Keyword) : other, effective);
    }
    if (later) continue;
    if (SameText(item.Keyword, "Extended Properties")) {
      odbc.AddRaw(item.Value);
      AddSecret(t.Secrets, PasswordInOdbcText(item.Value), rule);
      continue;
    }
    if (IsOneOf(item.Keyword, kPasswordKeys)) AddSecret(t.Secrets, item.Value, rule);
    odbc.Add(effective, item.Value);
  }
  t.Target = odbc.Text();
  return t;
}

// The server, data source or driver a connection string names, for the message of a
// connect that fails. Items inside Extended Properties count as well.
std::string OdbcPlace(const std::vector<TConnectionItem>& items, bool sqlServer) {
  if (sqlServer) {
    const std::string server = ConnectionValue(items, {"Data Source", "Server", "Address", "Addr", "Network Address"});
    return server.empty() ? std::string() : "server " + server;
  }
  // Inner items are appended behind the outer ones, and ConnectionValue searches from the back, so
  // a name given in both places takes its inner value.
  std::vector<TConnectionItem> all = items;
  for (const TConnectionItem& item : items) {
    if (!SameText(item.Keyword, "Extended Properties")) continue;
    try {
      for (TConnectionItem& inner : ParseConnectionString(item.Value)) all.push_back(std::move(inner));
    } catch (const EDatabaseError&) {
      // Unreadable: the driver will say so.
    }
  }
  // The most specific name wins: a data source, then a server with its port if given, then just
  // the driver.
  if (std::string dsn = ConnectionValue(all, {"Data Source", "DSN"}); !dsn.empty()) return "data source " + dsn;
  if (std::string server = ConnectionValue(all, {"Server", "Servername", "Host"}); !server.empty()) {
    const std::string port = ConnectionValue(all, {"Port"});
    return "server " + server + (port.empty() ? std::string() : ", port " + port);
  }
  const std::string driver = ConnectionValue(all, {"Driver"});
  return driver.empty() ? std::string() : "the ODBC driver " + driver;
}

}  // namespace

std::vector<TConnectionItem> ParseConnectionString(std::string_view text) {
  std::vector<TConnectionItem> items;
  std::size_t pos = 0;
  const std::size_t n = text.size();
  while (pos < n) {
    while (pos < n && (IsSpace(text[pos]) || text[pos] == ';')) ++pos;
    if (pos >= n) break;
    const std::size_t keyStart = pos;
    std::string keyword;
    // Reads up to the first single "=". "a==b=c" gives keyword a=b and value c, while "k==v" never
    // meets a single "=" and is refused at the keyword's start.
    for (;;) {
      if (pos >= n || text[pos] == ';') Invalid(keyStart);
      if (text[pos] == '=') {
        if (pos + 1 < n && text[pos + 1] == '=') {
          keyword += '=';
          pos += 2;
          continue;
        }
        break;
      }
      keyword += text[pos++];
    }
    ++pos;  // past "="
    TConnectionItem item;
    item.Keyword = std::string(Trim(keyword));
    if (item.Keyword.empty()) Invalid(keyStart);
    while (pos < n && IsSpace(text[pos])) ++pos;
    // An opening mark counts only as the first character after the blanks; later in a plain value,
    // quotes and braces are ordinary text.
    if (pos < n && (text[pos] == '"' || text[pos] == '\'' || text[pos] == '{')) {
      const char open = text[pos];
      const char close = open == '{' ? '}' : open;
      const std::size_t valueStart = pos++;
      for (;;) {
        if (pos >= n) Invalid(valueStart);
        if (text[pos] == close) {
          // A doubled closing mark stands for one, so {a}}b} reads as a}b. It must be tested
          // before the mark is taken as the end.
          if (pos + 1 < n && text[pos + 1] == close) {
            item.Value += close;
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        item.Value += text[pos++];
      }
      while (pos < n && IsSpace(text[pos])) ++pos;
      if (pos < n && text[pos] != ';') Invalid(pos);
    } else {
      // A plain value runs to the next ";" or the end and may be empty: "PWD=;" still yields an
      // item. The ";" itself is left for the skip at the top of the outer loop.
      std::size_t end = text.find(';', pos);
      if (end == std::string_view::npos) end = n;
      item.Value = std::string(Trim(text.substr(pos, end - pos)));
      pos = end;
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::string ConnectionValue(const std::vector<TConnectionItem>& items,
                            std::initializer_list<std::string_view> keywords) {
  // The last match decides even if it is empty: "PWD=a;PWD=" returns an empty text, which callers
  // cannot tell from a missing item.
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (IsOneOf(it->Keyword, keywords)) return it->Value;
  return {};
}

std::string QuoteConnectionValue(std::string_view value) {
  // A leading "=" would join the "=" before it and read as part of the keyword.
  bool needs = EndsWithSpace(value) || value.find_first_of(";\"'") != std::string_view::npos ||
               (!value.empty() && (value.front() == '{' || value.front() == '='));
  if (!needs) return std::string(value);
  // Picks the quote that the value does not contain, so a"b becomes 'a"b' without doubling. If
  // both kinds occur, double quotes are used and the inner ones doubled, which
  // ParseConnectionString undoes.
  char quote = value.find('"') == std::string_view::npos ? '"' : (value.find('\'') == std::string_view::npos ? '\'' : '"');
  std::string out(1, quote);
  for (char c : value) {
    if (c == quote) out += quote;
    out += c;
  }
  out += quote;
  return out;
}

std::string OdbcConnectionValue(std::string_view value) {
  if (!EndsWithSpace(value) && value.find_first_of(";{}") == std::string_view::npos) return std::string(value);
  return Braced(value);
}

std::string FormatConnectionString(const std::vector<TConnectionItem>& items) {
  std::string out;
  for (const TConnectionItem& item : items) {
    if (!out.empty()) out += ';';
    // Doubling "=" reverses the parser's rule: keyword a=b is written a==b.
    for (char c : item.Keyword) {
      if (c == '=') out += '=';
      out += c;
    }
    out += '=';
    out += QuoteConnectionValue(item.Value);
  }
  return out;
}

TDatabaseTarget MapConnectionString(std::string_view connectionString, std::string_view provider) {
  std::vector<TConnectionItem> items = ParseConnectionString(connectionString);
  std::string named = ConnectionValue(items, {"Provider"});
  // The string's own Provider item goes before the argument. The view may point into named, which
  // therefore has to stay alive while p is used.
  std::string_view p = Trim(named.empty() ? provider : std::string_view(named));
  if (SameText(p, "SQLOLEDB") || SameText(p, "SQLOLEDB.1")) {
    // The driver also decides the brace rule: FreeTDS, by default or by name, takes values braced
    // as they stand, any other driver the doubled form. Driver={FreeTDS} matches too, since the
    // parser has removed the braces.
    std::string driver = ConnectionValue(items, {"Driver"});
    std::vector<TConnectionItem> all = items;
    // Without a version FreeTDS falls back to TDS 5.0 after a timeout, which waits without
    // limit and sends the password in the clear; SQL Server speaks TDS 7.
    if (ConnectionValue(items, {"TDS_Version"}).empty()) all.insert(all.begin(), {"TDS_Version", "7.4"});
    TDatabaseTarget t =
        MapToOdbc(all, kSqlServerKeys, driver.empty() ? std::string("FreeTDS") : driver,
                  driver.empty() || SameText(driver, "FreeTDS") ? TBraceRule::FreeTds : TBraceRule::Odbc);
    t.Place = OdbcPlace(items, true);
    return t;
  }
  if (SameText(p, "MSDASQL") || SameText(p, "MSDASQL.1")) {
    TDatabaseTarget t = MapToOdbc(items, kOdbcKeys, {}, TBraceRule::Odbc);
    t.Place = OdbcPlace(items, false);
    return t;
  }
  if (p.empty() || SameText(p, "SQLite")) {
    TDatabaseTarget t;
    t.Kind = TDatabaseKind::Sqlite;
    // Just the file name is taken; other items are ignored and Secrets stays empty.
    t.Target = ConnectionValue(items, {"Data Source"});
    if (t.Target.empty()) throw EDatabaseError("No database file given");
    return t;
  }
  throw EDatabaseError(Format("Provider %s is not supported", std::string(p)));
}

std::string ConnectionStringWithoutPassword(std::string_view connectionString) {
  std::vector<TConnectionItem> items;
  try {
    items = ParseConnectionString(connectionString);
  } catch (const EDatabaseError&) {
    return {};
  }
  std::vector<TConnectionItem> kept;
  for (TConnectionItem& item : items) {
    if (IsOneOf(item.Keyword, kPasswordKeys)) continue;
    if (SameText(item.Keyword, "Extended Properties")) {
      std::vector<TConnectionItem> inner;
      try {
        inner = ParseConnectionString(item.Value);
      } catch (const EDatabaseError&) {
        continue;  // unreadable: it may hold the password
      }
      // The inner text is rebuilt from its parsed items, so "DSN=x;PWD=y" becomes "DSN=x" and
      // values are braced afresh where needed. The outer item stays even if nothing is left
      // inside.
      TOdbcBuilder odbc;
      for (const TConnectionItem& i : inner)
        if (!IsOneOf(i.Keyword, kPasswordKeys)) odbc.Add(i.Keyword, i.Value);
      item.Value = odbc.Text();
    }
    kept.push_back(std::move(item));
  }
  return FormatConnectionString(kept);
}

std::string WithoutSecrets(std::string_view text, const std::vector<std::string>& secrets) {
  std::string out(text);
  std::vector<std::string> sorted(secrets);
  // Longer forms must go first because they contain the shorter ones: replacing a;b before {a;b}
  // would leave the braces standing around the mask.
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& s : sorted) {
    if (s.empty()) continue;
    // The search resumes behind the inserted mask, so a secret made of asterisks cannot match its
    // own replacement forever.
    for (std::size_t at = out.find(s); at != std::string::npos; at = out.find(s, at + std::strlen(kMasked)))
      out.replace(at, s.size(), kMasked);
  }
  // A driver that repeats the connection string: cut the value of every password item.
  std::string upper = AnsiUpperCase(out);
  // Offsets found in upper are applied to out, so upper-casing has to leave every byte at its
  // position.
  std::string result;
  std::size_t pos = 0;
  while (pos < out.size()) {
    // Finds the nearer of the two keys. npos is the largest value of its type, so a key that is
    // not found never replaces one that is.
    std::size_t best = std::string::npos, keyLength = 0;
    for (std::string_view key : {"PWD=", "PASSWORD="}) {
      std::size_t at = upper.find(key, pos);
      if (at < best) {
        best = at;
        keyLength = key.size();
      }
    }
    if (best == std::string::npos) break;
    std::size_t value = best + keyLength;
    std::size_t end = value;
    if (end < out.size() && out[end] == '{') {
      // Steps over "}}" as a pair and stops at a single "}", so {a}}b} is cut as a whole. The min
      // below keeps end within the text when the brace is never closed.
      ++end;
      while (end < out.size() && !(out[end] == '}' && (end + 1 >= out.size() || out[end + 1] != '}')))
        end += out[end] == '}' ? 2 : 1;
      end = std::min(end + 1, out.size());
    } else {
      while (end < out.size() && out[end] != ';' && out[end] != '\'' && out[end] != '"' && !IsSpace(out[end])) ++end;
    }
    // Copies the text up to and including the key in its own case, then the mask: "x Pwd=abc;y"
    // becomes "x Pwd=********;y". The next search starts behind the value, so each round moves
    // forward.
    result.append(out, pos, value - pos);
    result += kMasked;
    pos = end;
  }
  result.append(out, pos, std::string::npos);
  return result;
}
