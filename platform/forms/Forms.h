#pragma once
// Forms: the program's windows. A form's window definition is component text compiled
// into the program, read into the form when it is created; then OnCreate runs. The screen
// keeps the list of forms, so names stay unique among the application's windows.
//
// Closing asks OnCloseQuery, then OnClose says what happens: hide (the default), nothing,
// minimize, or free. A form is freed only once every handler of it on the stack has
// returned (the one that closed it, and the key or click handler around it, also when one
// of them lets messages through meanwhile, as a run does), so a form may close and free
// itself from its own handlers. ShowModal runs a nested message loop until ModalResult is
// set and returns it; a close asks OnCloseQuery and OnClose at once and, unless refused,
// sets mrCancel, and the loop ends once the handler running then has returned. A modal form
// that frees itself is freed when ShowModal returns. A form shown while another runs its
// modal loop belongs to that loop: the modal form does not block it.
//
// A form without a parent is a window of its own: its border style, form style, position
// and window state go to its peer, and the peer's size comes back to the model (OnResize
// with the new client size). A form given a parent (a borderless window inside another)
// is a control like any other there.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Controls.h"

class QEventLoop;
class QWidget;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum class TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;
// Key is a virtual key code (platform/forms/KeyCodes.h); a handler that sets it to 0 keeps
// the key from the control that would have had it.
using TKeyEvent = TEvent<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;

// A form's own scroll bars. Forms here do not scroll: the settings are kept for window
// definitions and code that sets them, and have no effect.
class TFormScrollBar : public TPersistent {
 public:
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
  bool Tracking() const { return tracking_; }
  void SetTracking(bool v) { tracking_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }

 private:
  bool tracking_ = false;
  bool visible_ = true;
};

// A component that may keep the form that owns it from closing for a while (a report
// printing on the user-interface thread). Asked by the form's CloseQuery before OnCloseQuery.
class TFormCloseGuard {
 public:
  virtual ~TFormCloseGuard() = default;
  virtual bool AllowsFormClose() const = 0;
};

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
  // Reads the window definition and runs OnCreate, once.
  void InitializeForm();

  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int v) override;
  void SetClientHeight(int v) override;

  bool Scaled() const { return scaled_; }
  void SetScaled(bool v) { scaled_ = v; }

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  // Keeps the client size.
  void SetBorderStyle(TFormBorderStyle v);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle v);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition v) { position_ = v; }
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState v);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool v) { keyPreview_ = v; }
  TFormScrollBar& HorzScrollBar() { return horzScrollBar_; }
  TFormScrollBar& VertScrollBar() { return vertScrollBar_; }

  void Show();
  void Hide();
  // Closes as the class comment says; a modal form's ModalResult becomes mrCancel.
  void Close();
  bool Showing() const;
  // Frees the form once every handler of it running now has returned (user-interface
  // thread).
  void Release();
  // Whether one of the form's handlers is running (on the user-interface thread's stack).
  bool InHandler() const { return handlers_ > 0; }

  // Shows the form modally; returns its ModalResult once set. EInvalidOperation for a form
  // that is visible already.
  int ShowModal();
  bool Modal() const { return modalLoop_ != nullptr; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int v);

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnActivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  // With KeyPreview, every key pressed in the form reaches this before the control that
  // has the focus; without it, only keys pressed while the form itself has the focus.
  TKeyEvent OnKeyDown;

  // ---- from the peer (user-interface thread)
  virtual bool CloseQuery();
  virtual void Activate();
  virtual void KeyDown(std::uint16_t& key, TShiftState shift);
  // The window system resized the window's client area.
  void PeerResized(int clientWidth, int clientHeight);

 protected:
  // The component text of this form's window definition; empty for a form without one.
  virtual std::string WindowDefinition() const { return {}; }
  // Runs once the window definition is read: fires OnCreate, whose exception goes to the
  // application's handler. A form that must act on its loaded components before OnCreate
  // (where a failure cannot keep the others from finishing their loading) does it here.
  virtual void DoCreate();
  QWidget* CreatePeer(QWidget* parentPeer) override;
  void UpdatePeer() override;
  virtual void DoClose(TCloseAction& action);

 private:
  int FrameWidth() const;
  int FrameHeight() const;
  void ApplyWindowFlags();
  void PlaceOnScreen();
  // After ModalResult was set: asks OnCloseQuery and OnClose as a close does.
  void CloseModal();
  // Frees the form after the messages posted before, or once its last handler has returned.
  void PostFree();
  // A window shown while another form runs its modal loop is not blocked by that form.
  void BelongToModalLoop(QWidget& peer);
  friend class TFormHandlerScope;

  bool initialized_ = false;
  bool scaled_ = true;
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  TFormStyle formStyle_ = TFormStyle::fsNormal;
  TPosition position_ = TPosition::poDesigned;
  TWindowState windowState_ = TWindowState::wsNormal;
  bool keyPreview_ = false;
  bool placed_ = false;
  bool fromPeer_ = false;
  TFormScrollBar horzScrollBar_;
  TFormScrollBar vertScrollBar_;
  int modalResult_ = mrNone;
  QEventLoop* modalLoop_ = nullptr;
  bool freeAfterModal_ = false;
  // A close asked OnClose already: the end of the loop asks nothing more.
  bool modalCloseAsked_ = false;
  // Handlers of the form on the stack (TFormHandlerScope); a free asked for meanwhile waits.
  int handlers_ = 0;
  bool freeWhenIdle_ = false;
  // The window was made a transient window of a modal form's.
  bool transientForModal_ = false;
  // Expires with the form: a release posted earlier finds it gone.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// Held while a handler of a form runs: the form and every form it sits in are not freed
// before the scope ends (PeerCall holds one around every call from a peer).
class TFormHandlerScope {
 public:
  explicit TFormHandlerScope(TControl& control);
  ~TFormHandlerScope();
  TFormHandlerScope(const TFormHandlerScope&) = delete;
  TFormHandlerScope& operator=(const TFormHandlerScope&) = delete;

 private:
  struct THeld {
    TCustomForm* Form;
    std::weak_ptr<int> Alive;
  };
  std::vector<THeld> held_;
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
