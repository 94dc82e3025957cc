#pragma once
// The picture printables. TVXImage prints a picture stored with the report (a bitmap, a
// metafile, a PNG or a JPEG image); TVXDBImage prints the picture held in a blob field of
// a data set, read anew for every record. Both print during export runs too (only their
// frame waits for a final pass), stretched into the printable or at their natural size,
// one picture pixel being one screen pixel's worth of length, from the top left or
// centred and cut by the printable's edges.
//
// Threads: BeginOutput, PrintAt and EndOutput run on the generation's thread and only read
// the picture, the data set and its field; setters, the free notification and the paint
// belong to the user-interface thread. The devices are true-colour, so there are no
// palettes to select or realize.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/FieldLink.h"
#include "engine/Printables.h"
#include "platform/graphics/Picture.h"

// Draws the bitmap stretched into rect through its device-independent form in its own
// colour format, with no more pixels than rect has on the canvas's device (a photograph drawn
// small is scaled down before it is recorded or printed); a bitmap that is not monochrome is stretched COLORONCOLOR (a monochrome
// one keeps the canvas's stretch mode). An empty bitmap draws nothing.
void PrintBitmapDIB(TCanvas& canvas, const TRect& rect, const TBitmap& bitmap);

class TVXImage : public TVXPrintable {
 public:
  explicit TVXImage(TComponent* owner);
  ~TVXImage() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TPicture& Picture() { return *picture_; }
  const TPicture& Picture() const { return *picture_; }
  // Copies the given picture.
  void SetPicture(const TPicture& picture) { picture_->Assign(picture); }
  bool AutoSize() const { return autoSize_; }
  // Stores the value and applies it at once (also when unchanged).
  void SetAutoSize(bool v);
  bool Center() const { return center_; }
  void SetCenter(bool v);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);

  // With AutoSize the control takes the picture's pixel size (a picture of at least one
  // pixel each way); the control is opaque exactly when it holds a bitmap that covers it.
  void PictureChanged();

  // The picture (bitmaps through PrintBitmapDIB), then the base's frame.
  void PrintAt(int x, int y) override;

 protected:
  // A dashed outline while designed, and the picture stretched, centred or from the top
  // left at its pixel size scaled by the zoom.
  void PaintDesign(TCanvas& canvas) override;

 private:
  std::unique_ptr<TPicture> picture_;
  bool autoSize_ = false;
  bool center_ = false;
  bool stretch_ = false;
};

// Prints the picture in the DataSet's field DataField for the current record. Bitmaps,
// PNG, JPEG and metafile pictures are told by their first bytes (after the header a
// graphic field may carry); an empty blob prints as a fill with Color when stretched,
// bytes of no known kind raise EInvalidGraphic and end the run. Without a data set or
// with a field of another name or kind it prints only its frame.
class TVXDBImage : public TVXPrintable {
 public:
  explicit TVXDBImage(TComponent* owner);
  ~TVXDBImage() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TDataSet* DataSet() const { return field_.DataSet(); }
  // Referenced with free notification: the printable forgets a data set that goes.
  void SetDataSet(TDataSet* v) { field_.SetDataSet(v); }
  const std::string& DataField() const { return field_.DataField(); }
  void SetDataField(const std::string& v) { field_.SetDataField(v); }
  bool Center() const { return center_; }
  void SetCenter(bool v);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);

  // The field DataField names, found at BeginOutput and again whenever the data set has
  // made its fields anew since (a query reopened for every master record frees the old
  // ones); none outside a run, without a data set, or when it has no such field.
  TField* SourceField() const { return field_.SourceField(); }

  void BeginOutput() override;
  void PrintAt(int x, int y) override;
  void EndOutput() override;
  void Notification(TComponent* component, TOperation operation) override;

 protected:
  // Color, the field's name in parentheses, then the base's marks and frame.
  void PaintDesign(TCanvas& canvas) override;

 private:
  TVXFieldLink field_{*this};
  bool center_ = true;
  bool stretch_ = false;
};
