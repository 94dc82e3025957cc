#pragma once
// Not part of the VXPrev unit's face: the pictures of the ready-made preview window's tool
// bar, drawn here as small plain icons.
#include <QImage>
#include <vector>

// Entries 0..12 of the window's image list, 16 by 16: zoom to fit, 100%, zoom to width,
// first, previous, next and last page, printer setup, print, load, save, and two empty ones
// (the dividers' entries).
std::vector<QImage> StandardPreviewPictures();
