/*
 * Keeps pictures of one common size and hands them out by index as images or icons. Adding a
 * picture, or emptying a list that holds some, ends in Changed, which calls the registered
 * clients. A client is known by an address that is only compared.
 */
#include "platform/forms/ImgList.h"

#include <QPixmap>
#include <algorithm>

const TClassInfo& TImageList::StaticClass() {
  static const TClassInfo info(
      "TImageList", &TComponent::StaticClass(), ComponentFactory<TImageList>(),
      {props::Integer<TImageList>("Width", &TImageList::Width, &TImageList::SetWidth, 16),
       props::Integer<TImageList>("Height", &TImageList::Height, &TImageList::SetHeight, 16),
       // Stored pictures and their drawing settings, which the program's own pictures replace.
       props::Inert("Bitmap"), props::Inert("AllocBy"),
       props::Inert("BkColor"), props::Inert("BlendColor"), props::Inert("DrawingStyle"),
       props::Inert("ImageType"), props::Inert("Masked"), props::Inert("ShareImages")});
  return info;
}

TImageList::TImageList(TComponent* owner) : TComponent(owner) {}

TImageList::~TImageList() {
  Destroying();
  clients_.clear();
}

void TImageList::SetWidth(int v) {
  // Zero or less becomes 1. Setting a width, even the present one, empties the list, so indexes
  // handed out before give null images afterwards.
  width_ = std::max(1, v);
  Clear();
}

void TImageList::SetHeight(int v) {
  height_ = std::max(1, v);
  Clear();
}

int TImageList::Add(const QImage& image) {
  // The aspect ratio is not kept: a 32x16 picture in a 16x16 list is squeezed to half its width.
  images_.push_back(image.size() == QSize(width_, height_)
                        ? image
                        : image.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  Changed();
  return Count() - 1;
}

void TImageList::Clear() {
  if (images_.empty()) return;
  images_.clear();
  Changed();
}

QImage TImageList::Image(int index) const {
  return index >= 0 && index < Count() ? images_[static_cast<std::size_t>(index)] : QImage();
}

QIcon TImageList::Icon(int index) const {
  QImage image = Image(index);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

void TImageList::RegisterChanges(const void* client, std::function<void()> changed) {
  // Dropping the old entry first leaves one callback per client, so registering again replaces it.
  UnregisterChanges(client);
  clients_.emplace_back(client, std::move(changed));
}

void TImageList::UnregisterChanges(const void* client) {
  clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [&](const auto& c) { return c.first == client; }),
                 clients_.end());
}

void TImageList::Changed() {
  if (IsDestroying()) return;
  // A copy: a client may unregister while it hears of the change.
  const auto clients = clients_;
  // Entries added or removed during this loop count from the next change on.
  for (const auto& c : clients) c.second();
}
