/*
 * Exercises FindConnectionSetting on temporary folders, then reads the demo database through the
 * string it returns. The lookup takes its places as a record, so the fixture points them at its
 * own folder, and a test steers the outcome by writing the setting file, changing its mode or
 * filling Environment. Refusals arrive as EConnectionSettingError, whose whole message is
 * compared. The last test does without the fixture and walks the dept table through an ADO
 * connection and query, counting the rows with special values.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/ConnectionSetting.h"
#include "platform/data/AdoQuery.h"
#include "platform/data/ConnectionString.h"
#include "platform/rtl/CodePage.h"
#include "tests/TestSupport.h"

namespace {

// The semicolon would end an unquoted value in a connection string, so the marker has to go
// through QuoteConnectionValue. The refusal test searches for the inner word "Marker", which also
// finds a copy that lost its ends.
constexpr const char* kMarker = "vx-Marker;pw}7Q";

class ConnectionSetting : public ::testing::Test {
 protected:
  void SetUp() override {
    places_.ConfigHome = dir_.File("config");
    // The space and semicolon make the default Data Source path one that needs quoting; unquoted,
    // the value would end at "program dir".
    places_.ProgramFolder = dir_.File("program dir;x");
    std::filesystem::create_directories(dir_.Path() / "config" / "vxreport");
  }
  std::string SettingFile() const { return dir_.File("config/vxreport/connection"); }
  // The chmod after the write makes the mode exact whatever the umask is. A failed ASSERT leaves
  // only this helper; the calling test goes on.
  void WriteSetting(const std::string& content, mode_t mode) {
    WriteFileBytes(SettingFile(), content);
    ASSERT_EQ(::chmod(SettingFile().c_str(), mode), 0);
  }
  // Returns a fixed text when nothing is thrown, so a setting that was accepted shows up as a
  // readable mismatch in EXPECT_EQ.
  std::string Refusal() {
    try {
      FindConnectionSetting(places_);
    } catch (const EConnectionSettingError& e) {
      return e.Message();
    }
    return "not refused";
  }

  TTempDir dir_;
  TConnectionSettingPlaces places_;
};

TEST_F(ConnectionSetting, TheEnvironmentThenTheFileThenTheDemoDatabase) {
  // Nothing set: the demo database beside the program, its folder quoted as it needs.
  TDatabaseTarget demo = MapConnectionString(FindConnectionSetting(places_), "SQLOLEDB.1");
  EXPECT_EQ(demo.Kind, TDatabaseKind::Sqlite);
  EXPECT_EQ(demo.Target, dir_.File("program dir;x/demo.db"));

  // The expected string is the first line that is not blank, trimmed at both ends: the empty line,
  // the outer spaces and "second" drop out, while the quotes round the password stay.
  WriteSetting("\r\n  Provider=SQLOLEDB.1;Data Source=db1;Password=" + QuoteConnectionValue(kMarker) + "  \r\nsecond\n",
               0600);
  EXPECT_EQ(FindConnectionSetting(places_), "Provider=SQLOLEDB.1;Data Source=db1;Password=\"vx-Marker;pw}7Q\"");
  ASSERT_EQ(::chmod(SettingFile().c_str(), 0400), 0);
  EXPECT_NE(FindConnectionSetting(places_).find("db1"), std::string::npos);

  places_.Environment = "";  // set but empty counts as not set
  EXPECT_NE(FindConnectionSetting(places_).find("db1"), std::string::npos);
  // The file is still in place, so this shows the environment winning over it.
  places_.Environment = "Provider=MSDASQL;DSN=Reports";
  EXPECT_EQ(FindConnectionSetting(places_), "Provider=MSDASQL;DSN=Reports");
}

TEST_F(ConnectionSetting, FilesOthersMayReadAreRefusedWithoutShowingThem) {
  const std::string content = "Provider=SQLOLEDB.1;Password=" + QuoteConnectionValue(kMarker) + "\n";
  struct Case {
    const char* Name;
    mode_t Mode;
    const char* Why;
  } cases[] = {
      {"ReadableByAll", 0644, "others may read or change it (make it mode 0600)"},
      {"ReadableByTheGroup", 0640, "others may read or change it (make it mode 0600)"},
      {"WritableByOthers", 0602, "others may read or change it (make it mode 0600)"},
  };
  // Each mode keeps the owner's read and write bits, so the next round can overwrite the same
  // file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteSetting(content, c.Mode);
    std::string message = Refusal();
    EXPECT_EQ(message, "The connection setting " + SettingFile() + " is refused: " + c.Why);
    EXPECT_EQ(message.find("Marker"), std::string::npos);
  }

  // The name must be free before a directory can take it, and is freed again below so that
  // WriteSetting can create a file there.
  std::filesystem::remove(SettingFile());
  std::filesystem::create_directory(SettingFile());
  EXPECT_EQ(Refusal(), "The connection setting " + SettingFile() + " is refused: it is not a plain file");
  std::filesystem::remove(SettingFile());

  WriteSetting(" \n\t\r\n", 0600);
  EXPECT_EQ(Refusal(), "The connection setting " + SettingFile() + " is refused: it holds no connection string");

  // Mode 0600 is accepted, so after the chown the owner alone is the reason for the refusal.
  WriteSetting(content, 0600);
  if (::geteuid() == 0) {  // only root can give a file away
    ASSERT_EQ(::chown(SettingFile().c_str(), 65534, 65534), 0);
    EXPECT_EQ(Refusal(), "The connection setting " + SettingFile() + " is refused: it belongs to another user");
  }
}

TEST(DemoDatabase, TheBuildMakesItBesideTheProgram) {
  TConnectionSettingPlaces places;
  places.ProgramFolder = VX_PROGRAM_DIR;
  TADOConnection connection(nullptr);
  connection.SetProvider("SQLOLEDB.1");  // as the main window sets it; the setting names its own
  connection.SetConnectionString(FindConnectionSetting(places));
  TADOQuery q(nullptr);
  q.SetConnection(&connection);
  q.SQL().SetText("select DEPT_NO, DEPT_NAM, STAFF from dept order by DEPT_NO");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 80);
  int nulls = 0, quoted = 0, big5Backslash = 0;
  bool ten = false, nine = false;
  for (q.First(); !q.Eof(); q.Next()) {
    const std::string name = q.FieldByName("DEPT_NAM")->AsString();
    if (q.FieldByName("DEPT_NAM")->IsNull()) ++nulls;
    if (name.find('\'') != std::string::npos) ++quoted;
    // In Big5 the second byte of both characters is 0x5C, the code of a backslash.
    if (name.find("功") != std::string::npos || name.find("許") != std::string::npos) ++big5Backslash;
    ten = ten || q.FieldByName("STAFF")->AsInteger() == 10;
    nine = nine || q.FieldByName("STAFF")->AsInteger() == 9;
  }
  EXPECT_EQ(nulls, 1);
  EXPECT_EQ(quoted, 1);
  EXPECT_EQ(big5Backslash, 2);
  EXPECT_TRUE(ten && nine);
  EXPECT_TRUE(q.FieldByName("STAFF")->InheritsFrom(TLargeintField::StaticClass()));
}

}  // namespace
