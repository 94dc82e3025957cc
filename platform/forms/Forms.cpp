/*
 * Runs the life of a form: reading its definition, placing and showing it, modal loops, closing
 * and freeing. Settings flow to the Qt widget through UpdatePeer and ApplyWindowFlags; window
 * events come back through TFormWidget to PeerResized, Close, Activate and the key handlers. Those
 * calls run inside a TFormHandlerScope, whose count makes a posted free wait until the last
 * handler has returned. ModalForms is the stack of running ShowModal loops, and TScreen lists the
 * forms from construction to destruction. InitializeFormsModule connects that list to component
 * naming and lookup.
 */
#include "Forms.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/forms/Application.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/FileDialogs.h"
#include "platform/forms/ImgList.h"
#include "platform/forms/KeyCodes.h"
#include "platform/forms/PeerWidgets.h"
#include "platform/forms/ScrollBox.h"
#include "platform/forms/Spin.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/QtText.h"

namespace {
// A form's Width and Height include the window frame; its client area is this much
// smaller. A borderless form has no frame.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 34;

const TEnumInfo FormBorderStyleNames{{"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
const TEnumInfo FormStyleNames{{"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}};
const TEnumInfo PositionNames{{"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                               "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}};
const TEnumInfo WindowStateNames{{"wsNormal", "wsMinimized", "wsMaximized"}};

// UpdatePeer locks the window's size for these styles; the others, bsNone and bsSizeToolWin
// included, can be resized.
bool FixedSize(TFormBorderStyle s) {
  return s == TFormBorderStyle::bsSingle || s == TFormBorderStyle::bsDialog || s == TFormBorderStyle::bsToolWindow;
}

// The forms in their ShowModal loops, the innermost last.
std::vector<TCustomForm*>& ModalForms() {
  // Entries are erased by value, not popped, because a form can be destroyed while another modal
  // loop runs above it.
  static std::vector<TCustomForm*> forms;
  return forms;
}
}  // namespace

const TClassInfo& TFormScrollBar::StaticClass() {
  static const TClassInfo info(
      "TFormScrollBar", &TPersistent::StaticClass(), nullptr,
      {props::Boolean<TFormScrollBar>("Tracking", &TFormScrollBar::Tracking, &TFormScrollBar::SetTracking, false),
       props::Boolean<TFormScrollBar>("Visible", &TFormScrollBar::Visible, &TFormScrollBar::SetVisible, true),
       props::Inert("Range"), props::Inert("Increment"), props::Inert("Position"), props::Inert("Margin")});
  return info;
}

// ClientWidth and ClientHeight can be set but are not stored, since they are derived from Width,
// Height and the border style.
const TClassInfo& TCustomForm::StaticClass() {
  static const TClassInfo info(
      "TCustomForm", &TWinControl::StaticClass(), nullptr,
      {CaptionProperty(),
       props::Integer<TCustomForm>("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth,
                                   std::nullopt).NotStored(),
       props::Integer<TCustomForm>("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight,
                                   std::nullopt).NotStored(),
       props::Boolean<TCustomForm>("Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled, true),
       props::Enum<TCustomForm, TFormBorderStyle>("BorderStyle", FormBorderStyleNames, &TCustomForm::BorderStyle,
                                                  &TCustomForm::SetBorderStyle, TFormBorderStyle::bsSizeable),
       props::Enum<TCustomForm, TFormStyle>("FormStyle", FormStyleNames, &TCustomForm::FormStyle,
                                            &TCustomForm::SetFormStyle, TFormStyle::fsNormal),
       props::Enum<TCustomForm, TPosition>("Position", PositionNames, &TCustomForm::Position,
                                           &TCustomForm::SetPosition, TPosition::poDesigned),
       props::Enum<TCustomForm, TWindowState>("WindowState", WindowStateNames, &TCustomForm::WindowState,
                                              &TCustomForm::SetWindowState, TWindowState::wsNormal),
       props::Boolean<TCustomForm>("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, false),
       props::Object<TCustomForm>("HorzScrollBar", [](TCustomForm& f) { return &f.HorzScrollBar(); }),
       props::Object<TCustomForm>("VertScrollBar", [](TCustomForm& f) { return &f.VertScrollBar(); }),
       props::Event<TCustomForm>("OnCreate", &TCustomForm::OnCreate),
       props::Event<TCustomForm>("OnShow", &TCustomForm::OnShow),
       props::Event<TCustomForm>("OnDestroy", &TCustomForm::OnDestroy),
       props::Event<TCustomForm>("OnActivate", &TCustomForm::OnActivate),
       props::Event<TCustomForm>("OnClose", &TCustomForm::OnClose),
       props::Event<TCustomForm>("OnCloseQuery", &TCustomForm::OnCloseQuery),
       props::Event<TCustomForm>("OnKeyDown", &TCustomForm::OnKeyDown),
       props::Event<TControl>("OnResize", &TControl::OnResize),
       // Designer settings and window decorations the window manager owns.
       props::Inert("OldCreateOrder"), props::Inert("PixelsPerInch"), props::Inert("TextHeight"),
       props::Inert("BorderIcons"), props::Inert("DesignSize"), props::Inert("AutoScroll")});
  return info;
}

const TClassInfo& TForm::StaticClass() {
  static const TClassInfo info("TForm", &TCustomForm::StaticClass(), ComponentFactory<TForm>());
  return info;
}

// A form starts hidden and joins the screen's list last, once its colour and bounds are set.
TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  SetVisible(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 320, 240);
  TScreen::Instance().AddForm(this);
}

TCustomForm::~TCustomForm() {
  Destroying();
  // Lets a ShowModal still waiting in exec return; it then finds life_ expired and leaves without
  // touching the form.
  if (modalLoop_) modalLoop_->exit();
  std::erase(ModalForms(), this);
  // Runs while the form is still on the screen's list, so the handler can look it up by name.
  if (OnDestroy) GuardedCall([this] { OnDestroy(this); });
  TScreen::Instance().RemoveForm(this);
}

void TCustomForm::InitializeForm() {
  if (initialized_) return;
  // Set before the definition is read, so a call made during reading or from OnCreate returns at
  // once.
  initialized_ = true;
  std::string def = WindowDefinition();
  if (!def.empty()) ReadComponentText(def, *this);
  // Comes after the definition has been read, so OnCreate sees the properties and components it
  // describes.
  DoCreate();
}

// An exception from OnCreate goes to the application's handler, and the form stays constructed and
// usable by its creator.
void TCustomForm::DoCreate() {
  if (!OnCreate) return;
  try {
    OnCreate(this);
  } catch (const std::exception& e) {
    TApplication::Instance().HandleException(e);
  }
}

int TCustomForm::FrameWidth() const { return borderStyle_ == TFormBorderStyle::bsNone ? 0 : kFrameWidth; }
int TCustomForm::FrameHeight() const { return borderStyle_ == TFormBorderStyle::bsNone ? 0 : kFrameHeight; }

// A framed form of 320 by 240 has a client area of 312 by 206; a form smaller than its frame
// reports 0, not a negative size.
int TCustomForm::ClientWidth() const { return std::max(0, Width() - FrameWidth()); }
int TCustomForm::ClientHeight() const { return std::max(0, Height() - FrameHeight()); }
void TCustomForm::SetClientWidth(int v) { SetWidth(v + FrameWidth()); }
void TCustomForm::SetClientHeight(int v) { SetHeight(v + FrameHeight()); }

// Keeps the client area and lets the outer size change: from bsSizeable to bsNone, 320 by 240
// becomes 312 by 206. The client size has to be read before borderStyle_ changes, because the
// frame size depends on it.
void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
  if (v == borderStyle_) return;
  const int w = ClientWidth(), h = ClientHeight();
  borderStyle_ = v;
  SetBounds(Left(), Top(), w + FrameWidth(), h + FrameHeight());
  ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle v) {
  formStyle_ = v;
  ApplyWindowFlags();
}

// For a window not yet on screen the state is only remembered; Show applies it.
void TCustomForm::SetWindowState(TWindowState v) {
  windowState_ = v;
  QWidget* w = Peer();
  if (!w || Parent() || !w->isVisible()) return;
  switch (v) {
    case TWindowState::wsMaximized: w->showMaximized(); break;
    case TWindowState::wsMinimized: w->showMinimized(); break;
    case TWindowState::wsNormal: w->showNormal(); break;
  }
}

QWidget* TCustomForm::CreatePeer(QWidget* parentPeer) {
  auto* w = new TFormWidget(*this, parentPeer);
  // ApplyWindowFlags finds the widget through Peer(), so it has to be set first.
  SetPeer(w);
  ApplyWindowFlags();
  return w;
}

// A form inside another has no window of its own and gets no window flags.
void TCustomForm::ApplyWindowFlags() {
  QWidget* w = Peer();
  if (!w || Parent()) return;
  Qt::WindowFlags flags = Qt::Window;
  switch (borderStyle_) {
    case TFormBorderStyle::bsNone: flags |= Qt::FramelessWindowHint; break;
    case TFormBorderStyle::bsDialog:
      // Replaces the flags instead of adding to them: with CustomizeWindowHint the title bar gets
      // only what is named, here a title and a close button.
      flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
      break;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin: flags = Qt::Tool; break;
    default: break;
  }
  if (formStyle_ == TFormStyle::fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  // Setting flags hides the window, so unchanged flags are left alone to avoid a needless hide and
  // show.
  if (w->windowFlags() == flags) return;
  const bool shown = w->isVisible();
  w->setWindowFlags(flags);  // hides the window
  if (shown) w->show();
}

void TCustomForm::UpdatePeer() {
  TWinControl::UpdatePeer();
  QWidget* w = Peer();
  if (!w) return;
  w->setWindowTitle(ToQString(Text()));
  w->setAutoFillBackground(true);
  // While fromPeer_ is set, the bounds have just come from the window; sending them back would
  // resize it in the middle of its own resize event.
  if (Parent() || fromPeer_) return;
  // A maximized or minimized window's size belongs to the window manager.
  if (windowState_ != TWindowState::wsNormal && w->isVisible()) return;
  // Until PlaceOnScreen sets placed_, the window manager's position stands; with poDefault it
  // stays that way.
  if (placed_) w->move(Left(), Top());
  const QSize client(ClientWidth(), ClientHeight());
  if (FixedSize(borderStyle_)) {
    w->setFixedSize(client);
  } else {
    // Lifts the limits an earlier setFixedSize left behind, which would otherwise clamp the resize
    // after a change from a fixed to a sizeable border.
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->resize(client);
  }
}

// Takes effect once per form: later calls to Show do not centre it again.
void TCustomForm::PlaceOnScreen() {
  if (Parent() || placed_) return;
  switch (position_) {
    case TPosition::poDefault:
    case TPosition::poDefaultPosOnly:
      return;  // the window manager places it
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The available area leaves out panels and task bars and may not start at 0, hence x() and
        // y(). With an area of 1920 by 1040 at 0,0, a 320 by 240 form goes to 800,400.
        SetBounds(area.x() + (area.width() - Width()) / 2, area.y() + (area.height() - Height()) / 2, Width(),
                  Height());
      }
      break;
    default: break;
  }
  // UpdatePeer moves the window only when placed_ is set, so the flag comes first.
  placed_ = true;
  UpdatePeer();
}

// Takes the window's client size and stores the outer size, frame added. The early return ends the
// echo of a resize that the form itself asked for.
void TCustomForm::PeerResized(int clientWidth, int clientHeight) {
  if (clientWidth == ClientWidth() && clientHeight == ClientHeight()) return;
  fromPeer_ = true;
  try {
    SetBounds(Left(), Top(), clientWidth + FrameWidth(), clientHeight + FrameHeight());
  } catch (...) {
    // Reset on a throw as well; left set, it would stop UpdatePeer from ever sizing the window
    // again.
    fromPeer_ = false;
    throw;
  }
  fromPeer_ = false;
}

// The widget must exist before it is placed, and is placed and tied to the modal window before it
// is shown, so it does not appear in one spot and jump to another. OnShow runs with the window
// already shown.
void TCustomForm::Show() {
  SetVisible(true);
  HandleNeeded();
  if (QWidget* w = Peer()) {
    PlaceOnScreen();
    if (!Parent()) BelongToModalLoop(*w);
    if (!Parent() && windowState_ == TWindowState::wsMaximized)
      w->showMaximized();
    else if (!Parent() && windowState_ == TWindowState::wsMinimized)
      w->showMinimized();
    else
      w->show();
    // A window of its own comes up on top anyway; one inside another goes above its siblings.
    if (Parent()) w->raise();
  }
  if (OnShow) OnShow(this);
  // A form inside another is not a window the window system activates: it is active once
  // it shows there.
  if (Parent()) Activate();
}

void TCustomForm::BelongToModalLoop(QWidget& peer) {
  // Qt's modal window blocks every window that is not its own; the platform's blocks only
  // the windows there were when its loop began. A window shown during the loop (a run's
  // progress window) is made the modal window's own, so that it takes clicks and keys; shown
  // again outside any loop, it is a window of its own again.
  QWidget* modal = !ModalForms().empty() && ModalForms().back() != this ? ModalForms().back()->Peer() : nullptr;
  if (!modal && !transientForModal_) return;
  // Asking for the id makes Qt create the native window; before the first show windowHandle()
  // would otherwise be null.
  peer.winId();
  QWindow* own = peer.windowHandle();
  if (!own) return;
  own->setTransientParent(modal ? modal->windowHandle() : nullptr);
  transientForModal_ = modal != nullptr;
}

void TCustomForm::Hide() {
  SetVisible(false);
  if (QWidget* w = Peer()) w->hide();
}

// Asks the widget, not the Visible property, so a form without a peer is not showing.
bool TCustomForm::Showing() const { return Peer() && Peer()->isVisible(); }

// Guard components are asked first, and one refusal ends the matter before OnCloseQuery runs.
// Without guards or a handler the answer is yes.
bool TCustomForm::CloseQuery() {
  for (TComponent* c : Components())
    if (auto* guard = dynamic_cast<TFormCloseGuard*>(c); guard && !guard->AllowsFormClose()) return false;
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

// A modal form is not hidden here: the close is recorded and the loop told to end, and ShowModal
// does the rest. caNone, whether from a refused query or from OnClose, leaves everything as it
// was.
void TCustomForm::Close() {
  if (modalLoop_) {
    // Asked now rather than when the loop ends, so that a handler of the form that is still
    // running (a run that lets messages through) is stopped by what OnClose does.
    TCloseAction action = TCloseAction::caNone;
    if (CloseQuery()) {
      action = TCloseAction::caHide;
      DoClose(action);
    }
    if (action == TCloseAction::caNone) return;
    if (action == TCloseAction::caFree) freeAfterModal_ = true;
    // Tells ShowModal that the questions have been asked; without it CloseModal would run
    // OnCloseQuery and OnClose a second time.
    modalCloseAsked_ = true;
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = TCloseAction::caHide;
  DoClose(action);
  if (action == TCloseAction::caNone) return;
  // For the main form every action but caNone ends the application, caMinimize and caFree
  // included.
  if (TApplication::Instance().MainForm() == this) {
    Hide();
    TApplication::Instance().Terminate();
    return;
  }
  switch (action) {
    case TCloseAction::caHide: Hide(); break;
    case TCloseAction::caMinimize: SetWindowState(TWindowState::wsMinimized); break;
    default: Release(); break;
  }
}

// During a modal loop only a mark is made, since ShowModal still uses the form; the loop itself
// goes on until a modal result is set.
void TCustomForm::Release() {
  if (modalLoop_) {
    freeAfterModal_ = true;
    return;
  }
  PostFree();
}

// The delete is posted so that the caller, often a handler of this very form, can finish first.
// The form may be gone by the time the message arrives, through its owner or an earlier posted
// free, so life_ is tested before any member is touched.
void TCustomForm::PostFree() {
  std::weak_ptr<int> alive = life_;
  PostToMessageThread([this, alive] {
    if (alive.expired()) return;
    // A handler that lets messages through is still on the stack: the last one to return
    // posts the free again.
    if (handlers_ > 0) {
      freeWhenIdle_ = true;
      return;
    }
    delete this;
  });
}

// Counts every form from the control outwards, because a handler in an embedded form also runs
// inside the forms around it.
TFormHandlerScope::TFormHandlerScope(TControl& control) {
  for (TControl* c = &control; c; c = c->Parent())
    if (auto* form = dynamic_cast<TCustomForm*>(c)) {
      ++form->handlers_;
      held_.push_back({form, form->life_});
    }
}

TFormHandlerScope::~TFormHandlerScope() {
  for (const THeld& h : held_) {
    // The handler may have deleted the form outright; its counter is then gone too.
    if (h.Alive.expired()) continue;
    TCustomForm& form = *h.Form;
    // Posted, not done here: the peer's own code around the handler still runs on return.
    if (--form.handlers_ == 0 && form.freeWhenIdle_) {
      form.freeWhenIdle_ = false;
      form.PostFree();
    }
  }
}

// The scope is built first and so released last, after f has returned or thrown.
void PeerCall(TControl& control, const std::function<void()>& f) {
  TFormHandlerScope scope(control);
  GuardedCall(f);
}

// Any value but mrNone ends a running loop; CloseModal may still turn it down. Outside a loop the
// value is just stored, and the next ShowModal clears it.
void TCustomForm::SetModalResult(int v) {
  modalResult_ = v;
  if (modalLoop_ && v != mrNone) modalLoop_->exit();
}

// Puts the closing questions for a result set by a button or by code. A refusal or an exception
// sets the result back to mrNone, which sends ShowModal round its loop again.
void TCustomForm::CloseModal() {
  TCloseAction action = TCloseAction::caNone;
  try {
    if (CloseQuery()) {
      action = TCloseAction::caHide;
      DoClose(action);
    }
  } catch (...) {
    modalResult_ = mrNone;
    throw;
  }
  if (action == TCloseAction::caNone) modalResult_ = mrNone;
  if (action == TCloseAction::caFree) freeAfterModal_ = true;
}

// Shows the form and runs a nested event loop until a modal result is accepted, then hides the
// form, frees it if that was asked for, and returns the result.
int TCustomForm::ShowModal() {
  if (modalLoop_ || Showing()) throw EInvalidOperation("Cannot make a visible window modal");
  QEventLoop loop;
  modalLoop_ = &loop;
  modalResult_ = mrNone;
  freeAfterModal_ = false;
  modalCloseAsked_ = false;
  // Kept on the stack because a handler may delete the form inside the loop; once it has expired
  // no member may be read.
  const std::weak_ptr<int> alive = life_;
  HandleNeeded();
  // Set before Show, as Qt applies a change of modality only when the window is next shown.
  if (QWidget* w = Peer(); w && !Parent()) w->setWindowModality(Qt::ApplicationModal);
  ModalForms().push_back(this);
  try {
    Show();
    for (;;) {
      // OnShow may already have set a result. The exit it asked for came before exec began and
      // would be lost, so the loop is not entered.
      if (modalResult_ == mrNone) loop.exec();
      if (alive.expired()) return mrCancel;  // freed by a handler in the loop
      // Ending the application counts as a cancel and replaces any result already set.
      if (TApplication::Instance().Terminated()) modalResult_ = mrCancel;
      if (modalResult_ == mrNone) continue;
      if (modalCloseAsked_) break;
      GuardedCall([this] { CloseModal(); });
      if (modalResult_ != mrNone) break;
    }
  } catch (...) {
    if (!alive.expired()) {
      modalLoop_ = nullptr;
      std::erase(ModalForms(), this);
    }
    throw;
  }
  modalLoop_ = nullptr;
  std::erase(ModalForms(), this);
  // Copied out now, because the form may be deleted before the return.
  const int result = modalResult_;
  Hide();
  // Undone so that a later plain Show does not block the other windows.
  if (QWidget* w = Peer(); w && !Parent()) w->setWindowModality(Qt::NonModal);
  if (freeAfterModal_) {
    // With a handler of this form still on the stack the delete has to wait; PostFree sees to
    // that.
    if (handlers_ > 0)
      PostFree();
    else
      delete this;
  }
  return result;
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

// The key is passed by reference: a handler that sets it to 0 has consumed it, which RouteKey
// checks.
void TCustomForm::KeyDown(std::uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

// ---- the peer

TFormWidget::TFormWidget(TCustomForm& form, QWidget* parent) : QWidget(parent), form_(form) {}

void TFormWidget::closeEvent(QCloseEvent* e) {
  // The form decides: it hides, frees or keeps the window itself.
  e->ignore();
  PeerCall(form_, [this] { form_.Close(); });
}

void TFormWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Only a real window reports its size back; a form inside another is skipped.
  if (isWindow()) PeerCall(form_, [this] { form_.PeerResized(width(), height()); });
}

void TFormWidget::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Keys reach the window before any widget in it, so the form can look at them first.
  if (isWindow() && windowHandle() && watched_ != windowHandle()) {
    watched_ = windowHandle();
    watched_->installEventFilter(this);
  }
}

bool TFormWidget::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && isWindow()) PeerCall(form_, [this] { form_.Activate(); });
  return QWidget::event(e);
}

bool TFormWidget::eventFilter(QObject* watched, QEvent* e) {
  // Returning true stops the key here, so the focused widget does not see it.
  if (watched == watched_ && e->type() == QEvent::KeyPress) return RouteKey(static_cast<QKeyEvent&>(*e));
  return QWidget::eventFilter(watched, e);
}

bool TFormWidget::RouteKey(QKeyEvent& e) {
  std::uint16_t key = VirtualKeyOf(e.key(), e.modifiers());
  // Keys without a virtual key code go on to Qt untouched.
  if (key == 0) return false;
  const TShiftState shift = ShiftStateOf(e.modifiers());
  // The form with KeyPreview first, then a form that has the focus itself.
  QPointer<TFormWidget> self = this;
  QWidget* focus = focusWidget() ? focusWidget() : this;
  auto* focusForm = dynamic_cast<TFormWidget*>(focus);
  bool consumed = false;
  // The form with the focus sits in this one: holding it holds both.
  PeerCall(focusForm ? focusForm->form_ : form_, [&] {
    if (form_.KeyPreview()) {
      form_.KeyDown(key, shift);
      if (key == 0) {
        consumed = true;
        return;
      }
    }
    // When this form has both the focus and KeyPreview it was called above, so it is not called
    // twice. A focused edit is no form: focusForm is null and the key goes on to the edit unless
    // the preview took it.
    if (focusForm && self && (focusForm != this || !form_.KeyPreview())) {
      focusForm->form_.KeyDown(key, shift);
      consumed = key == 0;
    }
  });
  return consumed;
}

// ---- TScreen

TScreen& TScreen::Instance() {
  static TScreen screen;
  return screen;
}

TCustomForm* TScreen::FindForm(std::string_view name) const {
  for (TCustomForm* f : forms_)
    if (SameText(f->Name(), name)) return f;
  return nullptr;
}

void TScreen::AddForm(TCustomForm* f) { forms_.push_back(f); }

void TScreen::RemoveForm(TCustomForm* f) { forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end()); }

// The form being named is left out of the check, so it can keep its own name. If another form is
// "Main", the result is "Main_1", or "Main_2" if that is taken too.
std::string TScreen::UniqueFormName(const TComponent& root, const std::string& name) const {
  auto taken = [&](const std::string& n) {
    for (TCustomForm* f : forms_)
      if (f != &root && SameText(f->Name(), n)) return true;
    return false;
  };
  if (!taken(name)) return name;
  for (int i = 1;; ++i) {
    std::string candidate = name + "_" + std::to_string(i);
    if (!taken(candidate)) return candidate;
  }
}

// Both rules ask TScreen at the time of the call, so forms created later are covered as well.
void InitializeFormsModule() {
  SetRootNameRule([](TComponent& root, const std::string& name) {
    return TScreen::Instance().UniqueFormName(root, name);
  });
  SetGlobalComponentFinder([](std::string_view name) -> TComponent* { return TScreen::Instance().FindForm(name); });
  // The list holds pointers because an initializer list cannot hold references.
  for (const TClassInfo* c : {&TForm::StaticClass(), &TPanel::StaticClass(), &TLabel::StaticClass(),
                              &TEdit::StaticClass(), &TButton::StaticClass(), &TBitBtn::StaticClass(),
                              &TPageControl::StaticClass(), &TTabSheet::StaticClass(),
                              &TScrollBox::StaticClass(), &TToolBar::StaticClass(), &TToolButton::StaticClass(),
                              &TSpeedButton::StaticClass(), &TStatusBar::StaticClass(), &TImageList::StaticClass(),
                              &TProgressBar::StaticClass(), &TSpinEdit::StaticClass(), &TOpenDialog::StaticClass(),
                              &TSaveDialog::StaticClass()})
    RegisterClass(*c);
}
