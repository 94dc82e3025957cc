#pragma once
// Components: named persistent objects that own the components created with them as
// their owner (in creation order), tell each other when they go (free notification), and
// know whether they are being loaded, destroyed or designed.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Persistent.h"
#include "platform/rtl/Exceptions.h"

class EComponentError : public Exception { using Exception::Exception; };

enum class TComponentStateFlag { Loading, Reading, Writing, Destroying, Designing };
using TComponentState = TSet<TComponentStateFlag>;

enum class TOperation { Insert, Remove };

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return components_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  int ComponentIndex() const;
  // Case-insensitive; nullptr when none.
  TComponent* FindComponent(std::string_view name) const;

  const std::string& Name() const { return name_; }
  // Raises EComponentError for a name that is not an identifier or that another
  // component of the same owner already has.
  virtual void SetName(const std::string& newName);

  std::int64_t Tag() const { return tag_; }
  void SetTag(std::int64_t v) { tag_ = v; }

  TComponentState ComponentState() const { return state_; }
  bool IsLoading() const { return state_.Contains(TComponentStateFlag::Loading); }
  bool IsDestroying() const { return state_.Contains(TComponentStateFlag::Destroying); }
  bool IsDesigning() const { return state_.Contains(TComponentStateFlag::Designing); }
  void SetStateFlag(TComponentStateFlag f, bool on);

  // Asks to be told (Notification with Remove) when other goes; both directions hold.
  void FreeNotification(TComponent* other);
  void RemoveFreeNotification(TComponent* other);
  virtual void Notification(TComponent* component, TOperation operation);

  // Called once the component stream has read the component and resolved references.
  virtual void Loaded();
  // "Left" and "Top": where the designer placed a component without a window. Read and
  // dropped, never written (controls publish Left and Top of their own).
  void DefineProperties(TFiler& filer) override;

  // The component that encloses this one in a window definition (a control's parent).
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent* parent) {}
  // The components written nested inside this one, in order, when root is written.
  virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root);

  // Moves a component between owners (the stream and tests use it).
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  // Frees every owned component, last created first.
  void DestroyComponents();

 protected:
  // Marks this component and every owned component as being destroyed. Virtual, so that a
  // component whose own thread still uses its neighbours stops it when its owner begins
  // to go, before any owned component is freed.
  virtual void Destroying();

 private:
  void ValidateRename(TComponent* component, const std::string& oldName,
                      const std::string& newName);

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;  // owned, in creation order
  std::vector<TComponent*> freeNotifies_;
  std::string name_;
  std::int64_t tag_ = 0;
  TComponentState state_;
};

bool IsValidIdent(std::string_view name);

[[noreturn]] void ThrowMissingComponent(const TComponent& owner, std::string_view name);
// The component of that name and class that owner owns; EComponentError when there is none
// (a window definition of the program's own that lacks it).
template <class T>
T* RequireComponent(const TComponent& owner, std::string_view name) {
  auto* c = dynamic_cast<T*>(owner.FindComponent(name));
  if (!c) ThrowMissingComponent(owner, name);
  return c;
}
