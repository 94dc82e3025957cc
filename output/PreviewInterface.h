#pragma once
// The replaceable factory through which a printer object opens a preview window when its
// report has no preview handler of its own, and the process-wide choice of its class.
#include <functional>

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Component.h"

class TVXPrinter;
class TWinControl;

class TVXPreviewInterface : public TComponent {
 public:
  explicit TVXPreviewInterface(TComponent* owner) : TComponent(owner) {}
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // Opens a preview window for the printer object without waiting and returns it; the base
  // opens nothing.
  virtual TWinControl* OpenPreview(TVXPrinter& printer) { return nullptr; }
  // Opens one modally and returns when it closes; the base opens nothing.
  virtual TWinControl* OpenPreviewModal(TVXPrinter& printer) { return nullptr; }
};

// Opens the ready-made preview window through the hooks its unit puts in; without them it
// opens nothing. The window is owned by the application object and frees itself when it
// is closed.
class TVXStandardPreviewInterface : public TVXPreviewInterface {
 public:
  using TVXPreviewInterface::TVXPreviewInterface;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // The window, shown with its page status; a borrower that is valid until the window
  // closes.
  TWinControl* OpenPreview(TVXPrinter& printer) override;
  // Returns once the window has closed, and then nothing: the window has freed itself.
  TWinControl* OpenPreviewModal(TVXPrinter& printer) override;
};

// How the ready-made preview window is made and shown (set by the window's unit at its
// start-up; user-interface thread).
struct TVXStandardPreviewHooks {
  // Creates the window for the printer object with the given owner, shows it with its page
  // status without waiting and returns it.
  std::function<TWinControl*(TComponent* owner, TVXPrinter& printer)> Open;
  // Creates it the same way and shows it modally; returns when it has closed.
  std::function<void(TComponent* owner, TVXPrinter& printer)> OpenModal;
};
void SetStandardPreviewHooks(TVXStandardPreviewHooks hooks);
const TVXStandardPreviewHooks& StandardPreviewHooks();

// The class a printer object makes its preview interface from (user-interface thread): the
// base class until the unit's start-up sets another.
const TClassInfo& PreviewInterfaceClass();
// Raises EInvalidOperation for a class that does not derive from TVXPreviewInterface or
// cannot be created.
void SetPreviewInterfaceClass(const TClassInfo& cls);
