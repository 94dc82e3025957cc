/*
 * Keeps two process-wide choices, the class that preview interfaces are made from and the hooks
 * that make the ready-made window, and turns preview requests into calls of those hooks. The hooks
 * are looked up at each request, so hooks set later also serve interface objects that already
 * exist.
 */
#include "output/PreviewInterface.h"

#include "platform/forms/Application.h"
#include "platform/rtl/Exceptions.h"

namespace {
// Hands out the pointer itself by reference, so the setter below can assign through it. Being a
// local static, it is initialised on first use, even when another unit's start-up code asks first.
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

const TClassInfo& TVXStandardPreviewInterface::StaticClass() {
  static const TClassInfo info("TVXStandardPreviewInterface", &TVXPreviewInterface::StaticClass(),
                               [](TComponent* owner) { return new TVXStandardPreviewInterface(owner); });
  return info;
}

namespace {
TVXStandardPreviewHooks& Hooks() {
  static TVXStandardPreviewHooks hooks;
  return hooks;
}
}  // namespace

void SetStandardPreviewHooks(TVXStandardPreviewHooks hooks) { Hooks() = std::move(hooks); }
const TVXStandardPreviewHooks& StandardPreviewHooks() { return Hooks(); }

TWinControl* TVXStandardPreviewInterface::OpenPreview(TVXPrinter& printer) {
  const TVXStandardPreviewHooks& hooks = Hooks();
  // Calling an empty std::function would throw, so an unset hook is answered with nullptr.
  return hooks.Open ? hooks.Open(&TApplication::Instance(), printer) : nullptr;
}

TWinControl* TVXStandardPreviewInterface::OpenPreviewModal(TVXPrinter& printer) {
  // A copy: the modal loop may run code that sets other hooks.
  const auto openModal = Hooks().OpenModal;
  if (openModal) openModal(&TApplication::Instance(), printer);
  return nullptr;
}

const TClassInfo& PreviewInterfaceClass() { return *CurrentClass(); }

void SetPreviewInterfaceClass(const TClassInfo& cls) {
  // The check comes before the assignment, so a refused class leaves the earlier choice in force.
  if (!cls.InheritsFrom(TVXPreviewInterface::StaticClass()) || !cls.CanCreate())
    throw EInvalidOperation(cls.Name() + " is not a preview interface class");
  CurrentClass() = &cls;
}
