/*
 * Implements the basic controls as models that own their state, each with a Qt widget as its peer.
 * A changed property is stored in the model first, and UpdatePeer then copies the model into the
 * widget if there is one; user input comes back through Qt signals wrapped in GuardedCall. The
 * panel paints itself from the model, while label, edit box and button fill standard Qt widgets.
 * The page control shows its active sheet and rebuilds its tab row from the sheets, which report
 * caption and visibility changes to it.
 */
#include "StdCtrls.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "platform/forms/PeerWidgets.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/QtText.h"

namespace {
// The names stand in the order of the enum's values in StdCtrls.h; a value added there needs its
// name at the same place here.
const TEnumInfo BevelNames{{"bvNone", "bvLowered", "bvRaised", "bvSpace"}};
const TEnumInfo LayoutNames{{"tlTop", "tlCenter", "tlBottom"}};

QColor ToQColor(TColor c) {
  // System colours such as clBtnShadow have to become plain RGB before the three parts can be
  // taken out.
  TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
}  // namespace

// ---- TPanel

const TClassInfo& TPanel::StaticClass() {
  static const TClassInfo info(
      "TPanel", &TWinControl::StaticClass(), ComponentFactory<TPanel>(),
      {CaptionProperty(),
       props::Enum<TPanel, TBevelCut>("BevelOuter", BevelNames, &TPanel::BevelOuter, &TPanel::SetBevelOuter,
                                      TBevelCut::bvRaised),
       props::Enum<TPanel, TBevelCut>("BevelInner", BevelNames, &TPanel::BevelInner, &TPanel::SetBevelInner,
                                      TBevelCut::bvNone),
       props::Integer<TPanel>("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth, 1),
       props::Integer<TPanel>("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth, 0),
       props::Enum<TPanel, TAlignment>("Alignment", AlignmentNames, &TPanel::Alignment, &TPanel::SetAlignment,
                                       TAlignment::taCenter),
       props::Inert("BorderStyle"), props::Inert("FullRepaint"), props::Inert("Locked")});
  return info;
}

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {
  captionFollowsName_ = true;
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

TRect TPanel::ClientRect() const {
  int inset = borderWidth_;
  // Only BorderWidth is taken off, not the bevels: a panel of 185 by 41 with a border of 4 gives
  // 4, 4, 181, 37.
  return {inset, inset, Width() - inset, Height() - inset};
}

QWidget* TPanel::CreatePeer(QWidget* parentPeer) { return new TPanelWidget(*this, parentPeer); }

void TPanel::UpdatePeer() {
  TWinControl::UpdatePeer();
  // paintEvent reads everything from the panel, so a repaint is enough to show a changed bevel,
  // caption or alignment.
  if (QWidget* w = Peer()) w->update();
}

TPanelWidget::TPanelWidget(TPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {}

void TPanelWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ToQColor(panel_.Color()));
  QRect r = rect().adjusted(0, 0, -1, -1);
  // Draws one bevel along the edge of r and shrinks r by a pixel on each pass, so what follows
  // lands inside it. An outer bevel of 2 and a border of 3 put the inner bevel 5 pixels further
  // in. bvNone and bvSpace draw nothing and leave r as it is.
  auto bevel = [&](TBevelCut cut) {
    if (cut == TBevelCut::bvNone || cut == TBevelCut::bvSpace) return;
    QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
    // A lowered bevel is a raised one with light and shadow exchanged.
    if (cut == TBevelCut::bvLowered) std::swap(light, dark);
    for (int i = 0; i < panel_.BevelWidth(); ++i) {
      p.setPen(light);
      p.drawLine(r.topLeft(), r.topRight());
      p.drawLine(r.topLeft(), r.bottomLeft());
      p.setPen(dark);
      p.drawLine(r.bottomLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomRight());
      r.adjust(1, 1, -1, -1);
    }
  };
  bevel(panel_.BevelOuter());
  // The border lies between the two bevels, so r must shrink by it after the outer one and before
  // the inner one.
  r.adjust(panel_.BorderWidth(), panel_.BorderWidth(), -panel_.BorderWidth(), -panel_.BorderWidth());
  bevel(panel_.BevelInner());
  if (!panel_.Text().empty()) {
    p.setPen(ToQColor(panel_.Font().Color()));
    int h = panel_.Alignment() == TAlignment::taLeftJustify    ? Qt::AlignLeft
            : panel_.Alignment() == TAlignment::taRightJustify ? Qt::AlignRight
                                                               : Qt::AlignHCenter;
    // By now r is what the bevels and the border leave, so the caption is aligned within them.
    p.drawText(r, h | Qt::AlignVCenter | Qt::TextSingleLine, ToQString(panel_.Text()));
  }
}

// ---- TLabel

const TClassInfo& TLabel::StaticClass() {
  static const TClassInfo info(
      "TLabel", &TControl::StaticClass(), ComponentFactory<TLabel>(),
      {CaptionProperty(),
       props::Boolean<TLabel>("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize, true),
       props::Enum<TLabel, TAlignment>("Alignment", AlignmentNames, &TLabel::Alignment, &TLabel::SetAlignment,
                                       TAlignment::taLeftJustify),
       props::Enum<TLabel, TTextLayout>("Layout", LayoutNames, &TLabel::Layout, &TLabel::SetLayout,
                                        TTextLayout::tlTop),
       props::Boolean<TLabel>("Transparent", &TLabel::Transparent, &TLabel::SetTransparent, false),
       props::Boolean<TLabel>("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap, false),
       props::Inert("FocusControl"), props::Inert("ShowAccelChar")});
  return info;
}

TLabel::TLabel(TComponent* owner) : TControl(owner) {
  captionFollowsName_ = true;
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
}

void TLabel::SetAutoSize(bool v) {
  autoSize_ = v;
  AdjustSize();
}

void TLabel::SetText(const std::string& v) {
  // The base call comes first because AdjustSize measures what Text() returns.
  TControl::SetText(v);
  AdjustSize();
}

void TLabel::FontChanged() {
  TControl::FontChanged();
  AdjustSize();
}

void TLabel::Loaded() {
  TControl::Loaded();
  // AdjustSize does nothing during loading, so the size is made up for here, after the base call.
  AdjustSize();
}

void TLabel::AdjustSize() {
  // A wrapping label keeps the width it was given, and a loading one waits for Loaded.
  if (!autoSize_ || IsLoading() || wordWrap_) return;
  // The text's extent on the screen: what the platform sizes an auto-sized label to.
  QFontMetrics fm(Font().ToQFont(ScreenPixelsPerInch()));
  QString t = ToQString(Text());
  // Empty text gives a width of 0, but the label still keeps the height of one line.
  int w = t.isEmpty() ? 0 : fm.horizontalAdvance(t);
  SetBounds(Left(), Top(), w, fm.height());
}

QWidget* TLabel::CreatePeer(QWidget* parentPeer) {
  auto* l = new QLabel(parentPeer);
  // Keeps QLabel from guessing that a caption with angle brackets is rich text.
  l->setTextFormat(Qt::PlainText);
  return l;
}

void TLabel::UpdatePeer() {
  TControl::UpdatePeer();
  auto* l = qobject_cast<QLabel*>(Peer());
  if (!l) return;
  l->setText(ToQString(Text()));
  l->setWordWrap(wordWrap_);
  Qt::Alignment h = alignment_ == TAlignment::taLeftJustify    ? Qt::AlignLeft
                    : alignment_ == TAlignment::taRightJustify ? Qt::AlignRight
                                                               : Qt::AlignHCenter;
  Qt::Alignment v = layout_ == TTextLayout::tlTop ? Qt::AlignTop
                    : layout_ == TTextLayout::tlCenter ? Qt::AlignVCenter
                                                       : Qt::AlignBottom;
  l->setAlignment(h | v);
  // A transparent label leaves its background unfilled, so what lies behind it shows through.
  l->setAutoFillBackground(!transparent_);
}

// ---- TEdit

const TClassInfo& TEdit::StaticClass() {
  static const TClassInfo info(
      "TEdit", &TWinControl::StaticClass(), ComponentFactory<TEdit>(),
      {props::String<TEdit>("Text", &TEdit::Text, [](TEdit& e, const std::string& v) { e.SetText(v); }),
       props::Integer<TEdit>("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength, 0),
       props::Boolean<TEdit>("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly, false),
       props::Event<TEdit>("OnChange", &TEdit::OnChange),
       props::Inert("AutoSelect"), props::Inert("AutoSize"), props::Inert("BorderStyle"),
       props::Inert("CharCase"), props::Inert("HideSelection"), props::Inert("OEMConvert"),
       props::Inert("PasswordChar")});
  return info;
}

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
  captionFollowsName_ = true;
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetColor(clWindow);
}

QWidget* TEdit::CreatePeer(QWidget* parentPeer) {
  auto* e = new QLineEdit(parentPeer);
  // Qt sends textEdited for the user's edits and not for setText, so UpdatePeer cannot set off
  // this handler.
  QObject::connect(e, &QLineEdit::textEdited, e, [this](const QString& t) {
    GuardedCall([&] {
      fromPeer_ = true;
      SetText(FromQString(t));
      // Cleared before OnChange runs, so that a handler which changes the text again has its
      // change shown in the box.
      fromPeer_ = false;
      if (OnChange) OnChange(this);
    });
  });
  return e;
}

void TEdit::UpdatePeer() {
  TWinControl::UpdatePeer();
  auto* e = qobject_cast<QLineEdit*>(Peer());
  // While typed text is being stored, the box already shows it and is left alone.
  if (!e || fromPeer_) return;
  QString t = ToQString(Text());
  // setText moves the cursor to the end and drops the selection, so it runs only when the text
  // differs.
  if (e->text() != t) e->setText(t);
  e->setReadOnly(readOnly_);
  // 32767 is QLineEdit's own default; setting it again lifts a limit that was in force before.
  e->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

// ---- TButton and TBitBtn

const TClassInfo& TButton::StaticClass() {
  static const TClassInfo info(
      "TButton", &TWinControl::StaticClass(), ComponentFactory<TButton>(),
      {CaptionProperty(), props::Boolean<TButton>("Default", &TButton::Default, &TButton::SetDefault, false),
       props::Boolean<TButton>("Cancel", &TButton::Cancel, &TButton::SetCancel, false),
       props::Integer<TButton>("ModalResult", &TButton::ModalResult, &TButton::SetModalResult, 0)});
  return info;
}

const TClassInfo& TBitBtn::StaticClass() {
  static const TClassInfo info(
      "TBitBtn", &TButton::StaticClass(), ComponentFactory<TBitBtn>(),
      {props::Inert("Glyph.Data"), props::Inert("Kind"), props::Inert("Layout"), props::Inert("Margin"),
       props::Inert("NumGlyphs"), props::Inert("Spacing"), props::Inert("Style")});
  return info;
}

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  captionFollowsName_ = true;
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
  SetColor(clBtnFace);
}

void TButton::Click() { TControl::Click(); }

QWidget* TButton::CreatePeer(QWidget* parentPeer) {
  auto* b = new QPushButton(parentPeer);
  // The widget is also the connection's context, so the link ends with it. Click is virtual, so an
  // override in a derived button is reached from here.
  QObject::connect(b, &QPushButton::clicked, b, [this] { GuardedCall([this] { Click(); }); });
  return b;
}

void TButton::UpdatePeer() {
  TWinControl::UpdatePeer();
  if (auto* b = qobject_cast<QPushButton*>(Peer())) {
    b->setText(ToQString(Text()));
    b->setDefault(default_);
  }
}

// ---- TTabSheet and TPageControl

const TClassInfo& TTabSheet::StaticClass() {
  static const TClassInfo info(
      "TTabSheet", &TWinControl::StaticClass(), ComponentFactory<TTabSheet>(),
      {CaptionProperty(),
       props::Boolean<TTabSheet>("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible, true),
       props::Inert("ImageIndex"), props::Inert("PageIndex"), props::Inert("Highlighted")});
  return info;
}

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
  // Sheets start hidden; TPageControl::SetActivePage shows the one that is active.
  SetVisible(false);
  SetColor(clBtnFace);
}

TPageControl* TTabSheet::PageControl() const { return dynamic_cast<TPageControl*>(Parent()); }

void TTabSheet::SetPageControl(TPageControl* pc) {
  // The parent must be set first, because SetActivePage turns away a sheet whose PageControl is
  // not the one being asked. The first sheet put into a control without an active page becomes the
  // active one.
  SetParent(pc);
  if (pc) {
    if (!pc->ActivePage()) pc->SetActivePage(this);
    pc->TabsChanged();
  }
}

void TTabSheet::SetParentComponent(TComponent* parent) {
  // A parent of another type is ignored here, and the sheet keeps the one it has.
  if (auto* pc = dynamic_cast<TPageControl*>(parent)) SetPageControl(pc);
}

void TTabSheet::SetTabVisible(bool v) {
  tabVisible_ = v;
  // The tab row depends on this, and so does the client area when the last visible tab goes, so
  // the control is told.
  if (TPageControl* pc = PageControl()) pc->TabsChanged();
}

void TTabSheet::SetText(const std::string& v) {
  TWinControl::SetText(v);
  if (TPageControl* pc = PageControl()) pc->TabsChanged();
}

// Counts sheets with hidden tabs too, so the result can differ from the position in the tab row.
// Without a page control it is -1.
int TTabSheet::PageIndex() const {
  TPageControl* pc = PageControl();
  if (!pc) return -1;
  for (int i = 0; i < pc->PageCount(); ++i)
    if (pc->Pages(i) == this) return i;
  return -1;
}

QWidget* TTabSheet::CreatePeer(QWidget* parentPeer) {
  auto* w = new QWidget(parentPeer);
  w->setAutoFillBackground(true);
  return w;
}

namespace {
// Sets both the height of the tab row and the top edge of the sheets, which keeps the two in step:
// the row covers 2 to 26 and the sheets start at 28.
constexpr int kTabRowHeight = 24;
}

const TClassInfo& TPageControl::StaticClass() {
  static const TClassInfo info(
      "TPageControl", &TWinControl::StaticClass(), ComponentFactory<TPageControl>(),
      {props::Component<TPageControl, TTabSheet>("ActivePage", &TPageControl::ActivePage,
                                                 &TPageControl::SetActivePage),
       props::Inert("TabIndex"), props::Inert("MultiLine"), props::Inert("TabPosition"),
       props::Inert("Style"), props::Inert("HotTrack"), props::Inert("TabHeight"), props::Inert("TabWidth"),
       props::Inert("Images")});
  return info;
}

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
  SetColor(clBtnFace);
}

int TPageControl::PageCount() const {
  int n = 0;
  for (TControl* c : ControlList())
    if (dynamic_cast<TTabSheet*>(c)) ++n;
  return n;
}

// Counts tab sheets only, so other child controls do not shift the index. A negative or too large
// index matches no sheet and ends in the throw.
TTabSheet* TPageControl::Pages(int index) const {
  int n = 0;
  for (TControl* c : ControlList())
    if (auto* t = dynamic_cast<TTabSheet*>(c)) {
      if (n == index) return t;
      ++n;
    }
  throw EListError(Format("List index out of bounds (%d)", index));
}

int TPageControl::ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index) {
  // An index out of range clears the active page, where Pages would throw.
  SetActivePage(index >= 0 && index < PageCount() ? Pages(index) : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // A sheet of another control is refused. Null passes, and the loop below then hides every sheet.
  if (page && page->PageControl() != this) return;
  activePage_ = page;
  for (int i = 0; i < PageCount(); ++i) Pages(i)->SetVisible(Pages(i) == page);
  AlignControls();
  UpdatePeer();
}

bool TPageControl::AnyTabVisible() const {
  for (int i = 0; i < PageCount(); ++i)
    if (Pages(i)->TabVisible()) return true;
  return false;
}

TRect TPageControl::ClientRect() const {
  // Without visible tabs the sheets get the whole control. With them, the initial size of 289 by
  // 193 gives 4, 28, 285, 189, which leaves 281 by 161 for a sheet.
  if (!AnyTabVisible()) return {0, 0, Width(), Height()};
  return {4, kTabRowHeight + 4, Width() - 4, Height() - 4};
}

void TPageControl::AlignControls() {
  TRect r = ClientRect();
  // Hidden sheets are sized as well, so each one already fits when it becomes active. Only the
  // size comes from the client area; the position stays 0, 0.
  for (int i = 0; i < PageCount(); ++i) Pages(i)->SetBounds(0, 0, r.Width(), r.Height());
  TWinControl::AlignControls();
}

void TPageControl::TabsChanged() {
  // Hiding the last visible tab or showing the first one changes ClientRect, so the sheets are
  // sized again besides the row being rebuilt.
  AlignControls();
  UpdatePeer();
}

void TPageControl::Notification(TComponent* c, TOperation op) {
  TWinControl::Notification(c, op);
  // Without this, activePage_ would go on pointing at a sheet that is being removed. No other
  // sheet takes its place here.
  if (op == TOperation::Remove && c == activePage_) activePage_ = nullptr;
}

void TPageControl::Loaded() {
  TWinControl::Loaded();
  // Sets the same page once more, so that the visibility and size of the sheets agree with it
  // after loading.
  SetActivePage(activePage_);
}

QWidget* TPageControl::CreatePeer(QWidget* parentPeer) {
  auto* w = new QWidget(parentPeer);
  auto* bar = new QTabBar(w);
  // UpdatePeer looks the bar up by this name, so the two must match.
  bar->setObjectName("tabs");
  bar->setDrawBase(true);
  QObject::connect(bar, &QTabBar::tabBarClicked, w, [this, bar](int index) {
    GuardedCall([&] {
      // Qt's index counts only the tabs in the row, so visible sheets are counted up to it. With
      // three sheets and the second one hidden, a click on tab 1 counts 0 for the first sheet and
      // 1 for the third, which becomes active. A click beside the tabs gives -1, which no sheet
      // matches.
      int seen = -1;
      for (int i = 0; i < PageCount(); ++i)
        if (Pages(i)->TabVisible() && ++seen == index) SetActivePage(Pages(i));
      (void)bar;
    });
  });
  return w;
}

void TPageControl::UpdatePeer() {
  TWinControl::UpdatePeer();
  QWidget* w = Peer();
  if (!w) return;
  auto* bar = w->findChild<QTabBar*>("tabs");
  if (!bar) return;
  // Removing and adding tabs moves the bar's current tab; with its signals blocked, listeners do
  // not hear of these passing states.
  QSignalBlocker block(bar);
  while (bar->count() > 0) bar->removeTab(0);
  int current = -1;
  for (int i = 0; i < PageCount(); ++i) {
    TTabSheet* t = Pages(i);
    if (!t->TabVisible()) continue;
    // The position in the row is kept, not the page index, since sheets with hidden tabs have no
    // place in it.
    int at = bar->addTab(ToQString(t->Text()));
    if (t == activePage_) current = at;
  }
  bar->setVisible(bar->count() > 0);
  bar->setGeometry(2, 2, Width() - 4, kTabRowHeight);
  // Still -1 when there is no active page or its tab is hidden; the bar then keeps its own choice.
  if (current >= 0) bar->setCurrentIndex(current);
}
