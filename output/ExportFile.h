#pragma once
// The file an export filter writes. Not part of the unit's face: only the export filters'
// own files include it.
#include <memory>
#include <string>

#include "platform/rtl/AtomicFile.h"

// A new file for fileName, written beside it until it is committed. When it cannot be made
// this raises EFCreateError "Cannot create file %s" with the name alone, as the user sees
// it; the system's reason is the nested exception (std::rethrow_if_nested).
std::unique_ptr<TAtomicFileStream> CreateExportFile(const std::string& fileName);
