#pragma once
// The image list: small pictures of one size, by index, for tool bars. The pictures are the
// program's own (a window adds them when it is made); a window definition's stored bitmap
// data is not read.
#include <QIcon>
#include <QImage>
#include <functional>
#include <vector>

#include "platform/classes/Component.h"

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* owner);
  ~TImageList() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  int Width() const { return width_; }
  void SetWidth(int v);
  int Height() const { return height_; }
  void SetHeight(int v);

  int Count() const { return static_cast<int>(images_.size()); }
  // Adds a picture, scaled to the list's size; returns its index.
  int Add(const QImage& image);
  void Clear();
  // The picture, or a null image for an index outside the list.
  QImage Image(int index) const;
  QIcon Icon(int index) const;

  // Users of the list (a tool bar) hear of every change until they unregister.
  void RegisterChanges(const void* client, std::function<void()> changed);
  void UnregisterChanges(const void* client);

 private:
  void Changed();

  int width_ = 16;
  int height_ = 16;
  std::vector<QImage> images_;
  std::vector<std::pair<const void*, std::function<void()>>> clients_;
};
