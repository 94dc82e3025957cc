#pragma once
// The picture: holds one graphic (a bitmap, a metafile, a PNG or a JPEG image, an icon) or
// none. Window definitions store it in the custom stream property "Data": the graphic's class
// name as a short string, then its data (a bitmap, a PNG and a JPEG image as a 32-bit length
// and the file; a metafile and an icon as their own bytes, which say where they end).
#include <functional>
#include <memory>
#include <string>

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Persistent.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"

class TPicture : public TPersistent {
 public:
  TPicture() = default;
  TPicture(const TPicture& other);
  TPicture& operator=(const TPicture& other);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  const TGraphic* Graphic() const { return graphic_.get(); }
  // Copies the graphic (nullptr empties the picture).
  void SetGraphic(const TGraphic* graphic);
  void SetGraphic(std::unique_ptr<TGraphic> graphic);
  // The bitmap held, or nullptr when the picture holds another kind of graphic or none.
  const TBitmap* Bitmap() const { return dynamic_cast<const TBitmap*>(graphic_.get()); }
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }
  bool Empty() const { return !graphic_ || graphic_->Empty(); }

  // The graphic's kind is told by the file's first bytes (BM, an EMF header, PNG, JPEG, an
  // icon's directory).
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  // The platform's assignment from a blob field: the bytes are a picture file, after the
  // 8-byte header a graphic field may carry (16-bit 1, 16-bit 256, then the length of what
  // follows as a 32-bit number), which is skipped. No bytes (or a header with nothing
  // after it) give an empty bitmap. The kind is told by the first bytes as for
  // LoadFromStream; bytes of no known kind raise EInvalidGraphic "Bitmap image is not
  // valid", since a blob is read as a bitmap unless it says otherwise.
  void LoadFromBlob(std::string bytes);
  void SaveToFile(const std::string& fileName) const;

  void Assign(const TPersistent& source) override;
  void DefineProperties(TFiler& filer) override;
  std::vector<std::uint8_t> Data() const;
  void SetData(const std::vector<std::uint8_t>& data);

  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  std::unique_ptr<TGraphic> graphic_;
};
