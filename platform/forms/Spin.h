#pragma once
// The spin edit: an edit box holding a whole number, with up and down buttons that step it
// by Increment. Its value is its text; setting the value (from code or the buttons) writes
// the number, held within MinValue..MaxValue unless the two are equal (then anything goes).
// OnChange fires exactly when the text shown changes, whoever changed it. The limits are
// applied when a value is set, not when they change.
#include "platform/forms/Controls.h"

class TSpinEdit : public TWinControl {
 public:
  explicit TSpinEdit(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  int MinValue() const { return minValue_; }
  void SetMinValue(int v) { minValue_ = v; }
  int MaxValue() const { return maxValue_; }
  void SetMaxValue(int v) { maxValue_ = v; }
  int Increment() const { return increment_; }
  void SetIncrement(int v) { increment_ = v; }
  // Off: only the buttons change the value; nothing can be typed.
  bool EditorEnabled() const { return editorEnabled_; }
  void SetEditorEnabled(bool v);

  // The text as a number; MinValue when it is none.
  int Value() const;
  void SetValue(int v);
  // The limits applied to v.
  int CheckValue(int v) const;
  void SetText(const std::string& v) override;

  // The up and down buttons.
  void UpClick() { SetValue(Value() + increment_); }
  void DownClick() { SetValue(Value() - increment_); }

  TNotifyEvent OnChange;

 protected:
  QWidget* CreatePeer(QWidget* parentPeer) override;
  void UpdatePeer() override;

 private:
  friend class TSpinEditWidget;
  int minValue_ = 0;
  int maxValue_ = 0;
  int increment_ = 1;
  bool editorEnabled_ = true;
  bool fromPeer_ = false;
};
