/*
 * Checks how components own, name and notify one another, and how the class registry treats
 * repeated names. A component made with an owner is freed by it, while one made with nullptr has
 * to be deleted by the test. The watcher class refers to another component and learns of its
 * removal either through a free notification or, as a sibling, through their common owner.
 */
#include <gtest/gtest.h>

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Component.h"

namespace {

// Holds a reference to another component and clears it when that one goes.
class TWatcher : public TComponent {
 public:
  using TComponent::TComponent;
  TComponent* Target = nullptr;
  // Asks the target to report its end, which is needed when the two have no common owner. Null
  // just clears the reference.
  void SetTarget(TComponent* t) {
    Target = t;
    if (t) t->FreeNotification(this);
  }
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == TOperation::Remove && c == Target) Target = nullptr;
  }
};

TEST(Component, OwnsInCreationOrderAndFreesWithItself) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* a = new TComponent(owner.get());
  auto* b = new TComponent(owner.get());
  a->SetName("A");
  b->SetName("B");
  ASSERT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components()[0], a);
  // The lookup ignores letter case: "b" finds the component named B.
  EXPECT_EQ(owner->FindComponent("b"), b);
  EXPECT_EQ(b->ComponentIndex(), 1);
  // Deleting a child directly takes it out of the owner's list; b is left for the owner to free.
  delete a;
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owner->FindComponent("A"), nullptr);
}

TEST(Component, NamesAreCheckedAgainstTheOwner) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("Label1");
  EXPECT_THROW(b->SetName("LABEL1"), EComponentError);
  EXPECT_THROW(b->SetName("1abc"), EComponentError);
  EXPECT_THROW(b->SetName("a b"), EComponentError);
  b->SetName("Label2");
  a->SetName("label1");  // renaming itself in another case is allowed
  EXPECT_EQ(a->Name(), "label1");
}

TEST(Component, FreeNotificationClearsReferences) {
  TComponent owner(nullptr);
  auto* target = new TComponent(nullptr);
  auto* watcher = new TWatcher(&owner);
  watcher->SetTarget(target);
  // The target has no owner, so the free notification is how the watcher hears of this.
  delete target;
  EXPECT_EQ(watcher->Target, nullptr);
  // A watched component that goes after its watcher leaves nothing dangling.
  auto* target2 = new TComponent(nullptr);
  watcher->SetTarget(target2);
  delete watcher;
  delete target2;
}

TEST(Component, SiblingsHearOfEachOthersRemoval) {
  TComponent owner(nullptr);
  auto* target = new TComponent(&owner);
  auto* watcher = new TWatcher(&owner);
  watcher->Target = target;  // no free notification asked: the owner tells its components
  delete target;
  EXPECT_EQ(watcher->Target, nullptr);
}

TEST(ClassRegistry, RegisteringTwiceChangesNothing) {
  static const TClassInfo info("TRegistryProbe", &TComponent::StaticClass(),
                               ComponentFactory<TComponent>());
  static const TClassInfo impostor("TREGISTRYPROBE", &TComponent::StaticClass(), nullptr);
  RegisterClass(info);
  RegisterClass(info);
  // The same name in another letter case does not replace the first entry: the lookup below still
  // gives info.
  RegisterClass(impostor);
  EXPECT_EQ(FindClass("tregistryprobe"), &info);
  // One call is enough after two registrations, so they are not counted.
  UnregisterClass(info);
  EXPECT_EQ(FindClass("TRegistryProbe"), nullptr);
}

}  // namespace
