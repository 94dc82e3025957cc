#pragma once
// Forms: the program's windows. A form's window definition is component text compiled
// into the program, read into the form when it is created; then OnCreate runs. The screen
// keeps the list of forms, so names stay unique among the application's windows.
#include <string>
#include <vector>

#include "platform/forms/Controls.h"

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;

  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // Creates a form of class T owned by owner, reads its window definition and runs
  // OnCreate; an exception in OnCreate goes to the application's handler, as the
  // platform's form creation does, and the form is created all the same.
  template <class T>
  static T* Create(TComponent* owner) {
    T* form = new T(owner);
    form->InitializeForm();
    return form;
  }
  void InitializeForm();

  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int v) override;
  void SetClientHeight(int v) override;

  bool Scaled() const { return scaled_; }
  void SetScaled(bool v) { scaled_ = v; }

  void Show();
  void Hide();
  void Close();
  bool Showing() const;

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnDestroy;

 protected:
  // The component text of this form's window definition; empty for a form without one.
  virtual std::string WindowDefinition() const { return {}; }
  QWidget* CreatePeer(QWidget* parentPeer) override;
  void UpdatePeer() override;

 private:
  bool scaled_ = true;
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};

class TScreen {
 public:
  static TScreen& Instance();
  const std::vector<TCustomForm*>& Forms() const { return forms_; }
  TCustomForm* FindForm(std::string_view name) const;
  void AddForm(TCustomForm* f);
  void RemoveForm(TCustomForm* f);
  // name, or name_1, name_2, ... when another form already has it.
  std::string UniqueFormName(const TComponent& root, const std::string& name) const;

 private:
  std::vector<TCustomForm*> forms_;
};

// Makes the component reader use the screen's form list (start-up of this module).
void InitializeFormsModule();
