// The packager: the README's example packaged by it and read by the main window, which then
// filters by the package's panel; and the command lines it refuses, writing nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "host/EditN.h"
#include "host/package/Packager.h"
#include "tests/host/HostTestSupport.h"

namespace {

const std::string kPanel = VX_DEMO_DIR "/filter-panel.txt";
const std::string kReport = VX_DEMO_DIR "/dept-report.txt";

// Every test gets its own fixture and with it its own paths. The member order matters: program and
// packaged are named through fixture.Dir(), so fixture has to be declared before them, and the
// constructor body can then write to program.
class Packager : public ::testing::Test {
 protected:
  Packager() {
    WriteFileBytes(program, PlainExecutable());
    ::chmod(program.c_str(), 0755);
  }
  int Run(const std::vector<std::string>& args) {
    // Both streams are emptied first, so a check after Run sees the output of that call only.
    out.str("");
    err.str("");
    return RunPackager(args, out, err);
  }

  TMainWindowFixture fixture;
  const std::string program = fixture.Dir().File("program");
  const std::string packaged = fixture.Dir().File("packaged");
  std::ostringstream out, err;
};

TEST_F(Packager, TheReadmesExampleRunsAsItStands) {
  ASSERT_EQ(Run({"--panel", kPanel, "--report", kReport, program, packaged}), 0) << err.str();
  const std::string bytes = ReadFileBytes(packaged);
  EXPECT_EQ(bytes.substr(0, PlainExecutable().size()), PlainExecutable()) << "the program comes first, whole";
  struct stat st {};
  ASSERT_EQ(::stat(packaged.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u) << "executable as the program is";

  TForm1& form = fixture.Open(DemoDatabaseConnection(), bytes);
  // The message is evaluated only when the check fails, and then Boxes has an element, so front()
  // is never called on an empty list.
  EXPECT_TRUE(fixture.Boxes.empty()) << fixture.Boxes.front();
  auto* number = dynamic_cast<TEditN*>(form.Panel1()->FindComponent("EditN1"));
  ASSERT_TRUE(number);
  EXPECT_EQ(number->FieldName(), "DEPT_NO");
  auto* title = dynamic_cast<TVXLabel*>(form.Lumbrel1()->FindComponent("TitleLabel1"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->Caption(), "DEPARTMENT LIST");
  number->SetText("12");
  fixture.PressPreview();
  ASSERT_EQ(fixture.Boxes.size(), 1u);
  EXPECT_NE(fixture.Boxes[0].find("and DEPT_NO like '%12%'"), std::string::npos) << fixture.Boxes[0];
  ASSERT_TRUE(fixture.FinishReportRun());
  // The filter is a substring match: 12 typed into the field becomes '%12%', which department 112
  // satisfies.
  EXPECT_EQ(QueriedDepartments(form).front(), "112");
}

TEST_F(Packager, WhatItRefusesWritesNothing) {
  const std::string missing = fixture.Dir().File("missing.txt");
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    int Status;
    std::string Says;
  };
  // Status 2 stands for a command line that cannot be used, status 1 for a well-formed one that
  // names a file which does not exist; that message must contain the file's path.
  const Case cases[] = {
      {"no member", {program, packaged}, 2, "usage: vxpackage"},
      {"no output", {"--panel", kPanel, program}, 2, "usage: vxpackage"},
      {"an option without its file", {program, packaged, "--report"}, 2, "--report needs a file"},
      {"an unknown option", {"--title", "x", program, packaged}, 2, "unknown option --title"},
      {"a text that is not there", {"--panel", missing, program, packaged}, 1, missing},
      {"a program that is not there", {"--report", kReport, missing, packaged}, 1, missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Run(c.Args), c.Status);
    EXPECT_NE(err.str().find(c.Says), std::string::npos) << err.str();
    // All cases share this output path, so a file left by one case would fail the later ones too.
    EXPECT_FALSE(std::filesystem::exists(packaged));
  }
  // Help that was asked for is a success and goes to out; the refusals above are looked for in
  // err.
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out.str().find("usage: vxpackage"), std::string::npos);
}

}  // namespace
