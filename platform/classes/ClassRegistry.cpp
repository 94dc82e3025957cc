/*
 * Keeps one process-wide list of class infos behind a mutex. It holds bare pointers, so a class
 * info must outlive its registration.
 */
#include "ClassRegistry.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/classes/ClassInfo.h"
#include "platform/rtl/CodePage.h"

namespace {
struct Registry {
  std::mutex mutex;
  std::vector<const TClassInfo*> classes;
};
Registry& TheRegistry() {
  static Registry r;
  return r;
}
}  // namespace

void RegisterClass(const TClassInfo& cls) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  // The first class registered under a name keeps it; a different class with the same name is
  // ignored.
  for (const TClassInfo* c : r.classes)
    if (c == &cls || SameText(c->Name(), cls.Name())) return;
  r.classes.push_back(&cls);
}

void UnregisterClass(const TClassInfo& cls) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  // Removal goes by address, so a class whose registration was ignored removes nothing here.
  r.classes.erase(std::remove(r.classes.begin(), r.classes.end(), &cls), r.classes.end());
}

const TClassInfo* FindClass(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  for (const TClassInfo* c : r.classes)
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}
