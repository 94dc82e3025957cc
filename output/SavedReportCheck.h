#pragma once
// Whether a file is a saved report that opens: it is there, its header is a saved-report
// header, and when it lists pages its first page reads as a drawing (what loading reads
// too). A window checks before it gives up the pages it shows for a file's, so that a file
// that will not open costs nothing.
#include <string>

// Raises EFOpenError (the file cannot be opened), EVXError "... is not a saved report",
// or EInvalidGraphic (page 1 is not a drawing).
void CheckSavedReport(const std::string& fileName);
