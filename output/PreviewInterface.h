#pragma once
// The replaceable factory through which a printer object opens a preview window when its
// report has no preview handler of its own, and the process-wide choice of its class.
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

// The class a printer object makes its preview interface from (user-interface thread): the
// base class until the unit's start-up sets another.
const TClassInfo& PreviewInterfaceClass();
// Raises EInvalidOperation for a class that does not derive from TVXPreviewInterface or
// cannot be created.
void SetPreviewInterfaceClass(const TClassInfo& cls);
