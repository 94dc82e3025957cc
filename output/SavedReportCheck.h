#pragma once
// Whether a file is a saved report that opens whole: it is there, its header is a
// saved-report header, and every page the header lists reads as a drawing. A window checks
// before it gives up the pages it shows for a file's, so that a file that will not open, or
// would open short, costs nothing.
#include <string>

// Raises EFOpenError (the file cannot be opened), EVXError "<file> is not a saved report",
// or EVXError "<file> is damaged: page n of m cannot be read".
void CheckSavedReport(const std::string& fileName);
