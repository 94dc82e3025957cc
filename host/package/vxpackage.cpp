// The packager: makes a copy of the program that runs a report package (host/package/
// Packager.h has the command line).
#include <iostream>
#include <string>
#include <vector>

#include "host/package/Packager.h"

int main(int argc, char** argv) {
  return RunPackager(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
