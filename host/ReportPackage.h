#pragma once
// The report package at the tail of the executable:
//
//   member data ... | index text (L bytes) | 84 trailer bytes, never read | L (int32 LE)
//
// The index has one line per member, "name|offset|size", offset absolute in the file.
// Each member is one zlib stream whose inflated bytes are the component text of one
// component.
#include <cstdint>
#include <string>

#include "platform/classes/StringList.h"
#include "platform/rtl/TypedFile.h"

inline constexpr int kPackageTrailerSize = 88;
inline constexpr int kPackagePieceSize = 2048;

// What the main window keeps of the package for the life of the program: the open
// executable and the three lists built from the index, entry i of each for line i.
struct TReportPackage {
  TTypedFile File;
  TStringList Names;
  TStringList Offsets;
  TStringList Sizes;  // holds the whole index lines until they are split
};
