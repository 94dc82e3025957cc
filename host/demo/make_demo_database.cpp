// Builds the demo database beside the program: runs an SQL script into a new SQLite file.
//   make_demo_database SCRIPT.sql OUTPUT.db
// The file is made under a temporary name and renamed over OUTPUT when complete, so a
// failed build never leaves half a database behind.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_demo_database SCRIPT.sql OUTPUT.db\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_demo_database: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream script;
  script << in.rdbuf();
  const std::string output = argv[2];
  const std::string partial = output + ".partial";
  std::remove(partial.c_str());
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(partial.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  char* error = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, script.str().c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::fprintf(stderr, "make_demo_database: %s\n", error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
    std::remove(partial.c_str());
    return 1;
  }
  if (sqlite3_close(db) != SQLITE_OK || std::rename(partial.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "make_demo_database: cannot write %s\n", output.c_str());
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
