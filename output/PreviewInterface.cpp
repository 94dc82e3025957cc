#include "output/PreviewInterface.h"

#include "platform/rtl/Exceptions.h"

namespace {
const TClassInfo*& CurrentClass() {
  static const TClassInfo* cls = &TVXPreviewInterface::StaticClass();
  return cls;
}
}  // namespace

const TClassInfo& TVXPreviewInterface::StaticClass() {
  static const TClassInfo info("TVXPreviewInterface", &TComponent::StaticClass(),
                               [](TComponent* owner) { return new TVXPreviewInterface(owner); });
  return info;
}

const TClassInfo& PreviewInterfaceClass() { return *CurrentClass(); }

void SetPreviewInterfaceClass(const TClassInfo& cls) {
  if (!cls.InheritsFrom(TVXPreviewInterface::StaticClass()) || !cls.CanCreate())
    throw EInvalidOperation(cls.Name() + " is not a preview interface class");
  CurrentClass() = &cls;
}
