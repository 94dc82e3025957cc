/*
 * Keeps a tree of named components: each owns those on its list and has at most one owner.
 * Inserting and removing keep the list and the owner pointer in step, and names are checked
 * against siblings without regard to case. Apart from ownership, two components can be linked so
 * that each hears when the other goes. Destruction marks the whole subtree first, then tells the
 * linked components, then deletes the owned ones from last to first, and leaves the owner's list
 * at the end.
 */
#include "Component.h"

#include <algorithm>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"

// ASCII only, whatever the locale: "Panel_1" passes, "1Panel" and "A.B" do not. The dot must stay
// out, because component references are split at dots.
bool IsValidIdent(std::string_view name) {
  if (name.empty()) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

const TClassInfo& TComponent::StaticClass() {
  static const TClassInfo info("TComponent", &TPersistent::StaticClass(), nullptr,
                               {props::String<TComponent>(
                                    "Name", &TComponent::Name,
                                    [](TComponent& c, const std::string& v) { c.SetName(v); })
                                    .NotStored(),
                                props::Integer<TComponent>("Tag", &TComponent::Tag,
                                                           &TComponent::SetTag, 0)});
  return info;
}

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Marked before anything is freed, so that RemoveComponent sends no notifications while the
  // owned components are deleted.
  Destroying();
  // Tell everyone who asked that this component goes, then forget them.
  while (!freeNotifies_.empty()) {
    TComponent* other = freeNotifies_.back();
    // The link leaves both lists before the call, so that other keeps no link to this object once
    // it is gone.
    freeNotifies_.pop_back();
    auto& back = other->freeNotifies_;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    other->Notification(this, TOperation::Remove);
  }
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Destroying() {
  if (IsDestroying()) return;
  state_.Include(TComponentStateFlag::Destroying);
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    // Detached first, so that the destructor of c finds no owner and does not come back to this
    // list.
    RemoveComponent(c);
    delete c;
  }
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& list = owner_->components_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  // Several components may be unnamed, so an empty name finds none of them.
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

void TComponent::ValidateRename(TComponent* component, const std::string& oldName,
                                const std::string& newName) {
  // A change of case only, "button1" to "Button1", needs no lookup. InsertComponent passes an
  // empty old name, so that a named newcomer is looked up.
  if (newName.empty() || SameText(oldName, newName)) return;
  TComponent* other = FindComponent(newName);
  if (other && other != component)
    throw EComponentError(Format("A component named %s already exists", newName));
}

void TComponent::SetName(const std::string& newName) {
  if (name_ == newName) return;
  if (!newName.empty() && !IsValidIdent(newName))
    throw EComponentError(Format("'%s' is not a valid component name", newName));
  if (owner_) owner_->ValidateRename(this, name_, newName);
  name_ = newName;
}

void TComponent::SetStateFlag(TComponentStateFlag f, bool on) {
  if (on)
    state_.Include(f);
  else
    state_.Exclude(f);
}

void TComponent::FreeNotification(TComponent* other) {
  if (!other || other == this) return;
  // Both lists change together, so looking in one is enough.
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end()) {
    freeNotifies_.push_back(other);
    other->freeNotifies_.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  if (!other) return;
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), other),
                      freeNotifies_.end());
  other->freeNotifies_.erase(
      std::remove(other->freeNotifies_.begin(), other->freeNotifies_.end(), this),
      other->freeNotifies_.end());
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  // Owned components hear about each other, as the platform arranges.
  if (operation == TOperation::Remove && component)
    for (TComponent* c : std::vector<TComponent*>(components_))
      if (c != component) c->Notification(component, operation);
}

void TComponent::Loaded() { state_.Exclude(TComponentStateFlag::Loading); }

void TComponent::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  // Only the root answers, since it owns every component read from the text, however deeply
  // nested; those that have a parent are skipped here.
  if (root != this) return;
  for (TComponent* c : components_)
    if (!c->HasParent()) proc(c);
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->owner_ == this) return;
  if (component->owner_) component->owner_->RemoveComponent(component);
  if (!component->name_.empty()) ValidateRename(component, "", component->name_);
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it == components_.end()) return;
  components_.erase(it);
  component->owner_ = nullptr;
  if (!IsDestroying()) Notification(component, TOperation::Remove);
}

void ThrowMissingComponent(const TComponent& owner, std::string_view name) {
  throw EComponentError(Format("%s has no component %s of that class", owner.ClassName(), std::string(name)));
}

void TComponent::DefineProperties(TFiler& filer) {
  // The value has to be read even though it is dropped, since ReadProperty refuses a custom
  // property whose value was not consumed.
  const auto drop = [](TReader& r) { r.ReadInteger(); };
  filer.DefineProperty("Left", drop, nullptr, false);
  filer.DefineProperty("Top", drop, nullptr, false);
}
