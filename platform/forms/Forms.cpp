#include "Forms.h"

#include <QCloseEvent>
#include <QWidget>
#include <algorithm>

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/forms/Application.h"
#include "platform/forms/PeerWidgets.h"
#include "platform/forms/ScrollBox.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/QtText.h"

namespace {
// A form's Width and Height include the window frame; its client area is this much smaller.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 34;
}  // namespace

const TClassInfo& TCustomForm::StaticClass() {
  static const TClassInfo info(
      "TCustomForm", &TWinControl::StaticClass(), nullptr,
      {props::String<TControl>("Caption", &TControl::Text, [](TControl& c, const std::string& v) { c.SetText(v); }),
       props::Integer<TCustomForm>("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth,
                                   std::nullopt).NotStored(),
       props::Integer<TCustomForm>("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight,
                                   std::nullopt).NotStored(),
       props::Boolean<TCustomForm>("Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled, true),
       props::Event<TCustomForm>("OnCreate", &TCustomForm::OnCreate),
       props::Event<TCustomForm>("OnShow", &TCustomForm::OnShow),
       props::Event<TCustomForm>("OnDestroy", &TCustomForm::OnDestroy),
       props::Inert("OldCreateOrder"), props::Inert("PixelsPerInch"), props::Inert("TextHeight"),
       props::Inert("Position"), props::Inert("BorderStyle"), props::Inert("BorderIcons"),
       props::Inert("WindowState"), props::Inert("FormStyle"), props::Inert("KeyPreview"),
       props::Inert("DesignSize"), props::Inert("AutoScroll")});
  return info;
}

const TClassInfo& TForm::StaticClass() {
  static const TClassInfo info("TForm", &TCustomForm::StaticClass(), ComponentFactory<TForm>());
  return info;
}

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  SetVisible(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 320, 240);
  TScreen::Instance().AddForm(this);
}

TCustomForm::~TCustomForm() {
  Destroying();
  if (OnDestroy) GuardedCall([this] { OnDestroy(this); });
  TScreen::Instance().RemoveForm(this);
}

void TCustomForm::InitializeForm() {
  std::string def = WindowDefinition();
  if (!def.empty()) ReadComponentText(def, *this);
  if (OnCreate) {
    try {
      OnCreate(this);
    } catch (const std::exception& e) {
      TApplication::Instance().HandleException(e);
    }
  }
}

int TCustomForm::ClientWidth() const { return std::max(0, Width() - kFrameWidth); }
int TCustomForm::ClientHeight() const { return std::max(0, Height() - kFrameHeight); }
void TCustomForm::SetClientWidth(int v) { SetWidth(v + kFrameWidth); }
void TCustomForm::SetClientHeight(int v) { SetHeight(v + kFrameHeight); }

QWidget* TCustomForm::CreatePeer(QWidget* parentPeer) { return new TFormWidget(*this, parentPeer); }

void TCustomForm::UpdatePeer() {
  TWinControl::UpdatePeer();
  QWidget* w = Peer();
  if (!w) return;
  w->setWindowTitle(ToQString(Text()));
  w->setAutoFillBackground(true);
  if (!Parent()) {
    w->move(Left(), Top());
    w->resize(ClientWidth(), ClientHeight());
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  HandleNeeded();
  if (QWidget* w = Peer()) {
    w->show();
    w->raise();
  }
  if (OnShow) OnShow(this);
}

void TCustomForm::Hide() {
  SetVisible(false);
  if (QWidget* w = Peer()) w->hide();
}

void TCustomForm::Close() {
  if (QWidget* w = Peer())
    w->close();
  else
    Hide();
}

bool TCustomForm::Showing() const { return Peer() && Peer()->isVisible(); }

TFormWidget::TFormWidget(TCustomForm& form, QWidget* parent) : QWidget(parent), form_(form) {}

void TFormWidget::closeEvent(QCloseEvent* e) {
  form_.SetVisible(false);
  e->accept();
  if (&form_ == TApplication::Instance().MainForm()) TApplication::Instance().Terminate();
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

void InitializeFormsModule() {
  SetRootNameRule([](TComponent& root, const std::string& name) {
    return TScreen::Instance().UniqueFormName(root, name);
  });
  SetGlobalComponentFinder([](std::string_view name) -> TComponent* { return TScreen::Instance().FindForm(name); });
  for (const TClassInfo* c : {&TForm::StaticClass(), &TPanel::StaticClass(), &TLabel::StaticClass(),
                              &TEdit::StaticClass(), &TButton::StaticClass(), &TBitBtn::StaticClass(),
                              &TPageControl::StaticClass(), &TTabSheet::StaticClass(),
                              &TScrollBox::StaticClass()})
    RegisterClass(*c);
}
