#pragma once
// The base of the platform's graphics (bitmap, metafile, compressed images): a size in
// pixels, an empty state, streaming, and drawing stretched into a rectangle of a canvas.
#include <memory>

#include "platform/graphics/Geometry.h"

class TCanvas;
class TStream;

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const = 0;
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) const = 0;
  // Draws the graphic stretched into rect (device units of the canvas).
  virtual void Draw(TCanvas& canvas, const TRect& rect) const = 0;
  virtual std::unique_ptr<TGraphic> Clone() const = 0;

 protected:
  TGraphic() = default;
  TGraphic(const TGraphic&) = default;
  TGraphic& operator=(const TGraphic&) = default;
  TGraphic(TGraphic&&) = default;
  TGraphic& operator=(TGraphic&&) = default;
};
