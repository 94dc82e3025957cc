/*
 * Supplies class information for the two root classes and answers name and ancestry queries
 * through the virtual ClassInfo, so they describe the object's actual class.
 */
#include "Persistent.h"

#include "platform/classes/ClassInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

const TClassInfo& TObject::StaticClass() {
  static const TClassInfo info("TObject", nullptr, nullptr);
  return info;
}

const TClassInfo& TObject::ClassInfo() const { return StaticClass(); }

std::string TObject::ClassName() const { return ClassInfo().Name(); }

bool TObject::InheritsFrom(const TClassInfo& cls) const { return ClassInfo().InheritsFrom(cls); }

const TClassInfo& TPersistent::StaticClass() {
  // Built on first use, which guarantees that the parent's information exists before its address
  // is taken.
  static const TClassInfo info("TPersistent", &TObject::StaticClass(), nullptr);
  return info;
}

const TClassInfo& TPersistent::ClassInfo() const { return StaticClass(); }

void TPersistent::Assign(const TPersistent& source) {
  throw EConvertError(Format("Cannot assign a %s to a %s", source.ClassName(), ClassName()));
}
