#pragma once
// The process's current folder and simple questions about files, by name in the system
// code page.
#include <string>

// The current folder; empty when it cannot be read (it was removed).
std::string GetCurrentDir();
// False when the folder cannot be made current (nothing changes then).
bool SetCurrentDir(const std::string& dir);
// A file (not a folder) of that name exists.
bool FileExists(const std::string& fileName);
// The extension of a file name: from the last dot of its last part, dot included; empty
// when that part has no dot (a dot in a folder's name is no extension).
std::string ExtractFileExt(const std::string& fileName);
