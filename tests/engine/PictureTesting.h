#pragma once
// Pictures for the picture printables' tests: a bitmap whose left half is red and right
// half blue (so a cut shows which side lost what), a monochrome one, a metafile with a
// green fill, and the file bytes of such pictures as a blob holds them.
#include <QImage>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"

namespace engine_test {

QImage RedBlueImage(int width, int height);
TBitmap RedBlueBitmap(int width, int height);
// Black left half, white right half, one bit per pixel.
TBitmap MonochromeBitmap(int width, int height);
// A width x height picture filled green.
TMetafile GreenMetafile(int width, int height);

std::string BmpBytes(const TBitmap& bitmap);
// An icon of one 16 by 16 image filled green.
std::string GreenIconBytes();
// A placeable Windows metafile of an inch square (1440 units) filled green to its edges.
std::string GreenWindowsMetafileBytes();
std::string PngBytes(const QImage& image);
// The 8-byte header of a graphic field before the bytes.
std::string WithGraphicFieldHeader(const std::string& bytes);

bool IsRed(QRgb c);
bool IsBlue(QRgb c);
bool IsGreen(QRgb c);

}  // namespace engine_test
