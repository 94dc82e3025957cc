/*
 * Turns a packaging command line into one output file by compressing the named text files and
 * appending them to a copy of a program. RunPackager checks the arguments and builds the member
 * list in memory, then WriteReportPackage lays out the file. The index is computed before anything
 * is written, so the write order must match the order in which the offsets were added up.
 */
#include "host/package/Packager.h"

#include <filesystem>
#include <limits>
#include <ostream>

#include "platform/rtl/AtomicFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/ZStream.h"

namespace {

constexpr const char* kUsage =
    "usage: vxpackage [--panel PANEL.txt] [--report REPORT.txt] PROGRAM OUTPUT\n"
    "Writes OUTPUT: a copy of PROGRAM that runs the report package of the filter panel's\n"
    "and the report's component text (at least one of the two).\n";

std::string ReadWholeFile(const std::string& file) {
  TFileStream in(file, fmOpenRead);
  std::string bytes(static_cast<std::size_t>(in.Size()), '\0');
  in.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return bytes;
}

}  // namespace

std::string PackageIndexLine(const std::string& name, const std::string& offset, const std::string& size) {
  return name + "|" + offset + "|" + size + "\r\n";
}

std::string PackageTrailer(std::int32_t indexLength) {
  std::string trailer(84, '\0');
  const auto u = static_cast<std::uint32_t>(indexLength);
  // Shifting makes the byte order independent of the host: 300 (0x12C) is stored as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) trailer += static_cast<char>((u >> (8 * i)) & 0xFF);
  return trailer;
}

void WriteReportPackage(const std::string& program, const std::string& output,
                        const std::vector<TPackageMember>& members) {
  TFileStream in(program, fmOpenRead);
  std::int64_t offset = in.Size();
  std::string index;
  // Offsets count from the start of the output, so the first member begins at the program's size.
  // With a 1000-byte program and members of 200 and 300 bytes, the entries are 1000|200 and
  // 1200|300, and the index starts at 1500.
  for (const TPackageMember& m : members) {
    index += PackageIndexLine(m.Name, std::to_string(offset), std::to_string(m.Data.size()));
    offset += static_cast<std::int64_t>(m.Data.size());
  }
  // The program reads offsets, sizes and the index length as 32-bit numbers.
  if (offset + static_cast<std::int64_t>(index.size()) > std::numeric_limits<std::int32_t>::max())
    throw EWriteError("The package would end beyond 2 GB, where its index cannot point");
  {
    // Commit comes last, so an exception from an earlier write skips it. The block ends the
    // stream's life before the permissions are set by name.
    TAtomicFileStream out(output);
    out.CopyFrom(in, 0);
    for (const TPackageMember& m : members) out.WriteBuffer(m.Data.data(), static_cast<std::int64_t>(m.Data.size()));
    out.WriteBuffer(index.data(), static_cast<std::int64_t>(index.size()));
    const std::string trailer = PackageTrailer(static_cast<std::int32_t>(index.size()));
    out.WriteBuffer(trailer.data(), static_cast<std::int64_t>(trailer.size()));
    out.Commit();
  }
  namespace fs = std::filesystem;
  fs::permissions(output, fs::status(program).permissions() | fs::perms::owner_exec, fs::perm_options::replace);
}

int RunPackager(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string panel, report;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return 0;
    }
    if (a == "--panel" || a == "--report") {
      if (i + 1 >= args.size()) {
        err << "vxpackage: " << a << " needs a file\n" << kUsage;
        return 2;
      }
      (a == "--panel" ? panel : report) = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" does not come here; it counts as a file name.
      err << "vxpackage: unknown option " << a << "\n" << kUsage;
      return 2;
    } else {
      files.push_back(a);
    }
  }
  // A repeated option keeps its last value, and an empty value counts as not given.
  if (files.size() != 2 || (panel.empty() && report.empty())) {
    err << kUsage;
    return 2;
  }
  try {
    std::vector<TPackageMember> members;
    // Both texts are read and compressed before the output is opened, so an unreadable one returns
    // 1 without touching it.
    if (!panel.empty()) members.push_back({"Panel1", ZlibCompress(ReadWholeFile(panel))});
    if (!report.empty()) members.push_back({"Lumbrel1", ZlibCompress(ReadWholeFile(report))});
    WriteReportPackage(files[0], files[1], members);
  } catch (const std::exception& e) {
    err << "vxpackage: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
