#pragma once
// Making a report package: a copy of the program with the filter panel's and the report's
// component text appended, each as one zlib stream, then the index and the trailer, in the
// format the program reads at its start (host/ReportPackage.h). The members are named
// "Panel1" and "Lumbrel1", the names the program looks for; the root names inside the texts
// may be any (the program's components take them).
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

struct TPackageMember {
  std::string Name;
  std::string Data;  // as stored: one zlib stream
};

// One index line, "name|offset|size" and CR LF.
std::string PackageIndexLine(const std::string& name, const std::string& offset, const std::string& size);
// The 88 trailer bytes: 84 zero bytes, then the index length (32-bit little-endian).
std::string PackageTrailer(std::int32_t indexLength);

// Writes output as the program's bytes, the members, the index and the trailer; the file is
// made beside output and renamed over it when complete, and is executable as the program
// is. A program that already carries a package keeps it in front, unread. Raises
// EFOpenError / EFCreateError / EWriteError, also when the package would reach
// past the offsets an index can name (2 GB).
void WriteReportPackage(const std::string& program, const std::string& output,
                        const std::vector<TPackageMember>& members);

// The command line of the packager:
//   vxpackage [--panel PANEL.txt] [--report REPORT.txt] PROGRAM OUTPUT
// Returns the exit status: 0 done, 1 a file could not be read or written, 2 a wrong command
// line (the usage goes to err).
int RunPackager(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
