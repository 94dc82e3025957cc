#pragma once
// The speed button: a button without a window of its own in the platform (here a flat tool
// button), usually on a tool bar or panel. With a GroupIndex it stays down when pressed, and
// pressing another of its group releases it.
#include "platform/forms/Controls.h"

class TSpeedButton : public TControl {
 public:
  explicit TSpeedButton(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int v) { groupIndex_ = v; }
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v) { allowAllUp_ = v; }
  bool Down() const { return down_; }
  void SetDown(bool v);
  void Click() override;

 protected:
  QWidget* CreatePeer(QWidget* parentPeer) override;
  void UpdatePeer() override;

 private:
  bool flat_ = false;
  int groupIndex_ = 0;
  bool allowAllUp_ = false;
  bool down_ = false;
};
