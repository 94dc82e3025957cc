/*
 * Lets the user type a number or step it up and down, with the text as the one stored value: the
 * number is parsed from it on every read. TSpinEditWidget sends typed text to SetText and steps to
 * UpClick and DownClick, and UpdatePeer carries model changes back through Sync. The fromPeer_
 * flag closes that return path while typed text is on its way in, so the box is not rewritten
 * under the cursor.
 */
#include <QLineEdit>
#include <climits>

#include "platform/forms/PeerWidgets.h"
#include "platform/forms/Spin.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/QtText.h"

const TClassInfo& TSpinEdit::StaticClass() {
  static const TClassInfo info(
      "TSpinEdit", &TWinControl::StaticClass(), ComponentFactory<TSpinEdit>(),
      {props::Integer<TSpinEdit>("MinValue", &TSpinEdit::MinValue, &TSpinEdit::SetMinValue, 0),
       props::Integer<TSpinEdit>("MaxValue", &TSpinEdit::MaxValue, &TSpinEdit::SetMaxValue, 0),
       props::Integer<TSpinEdit>("Increment", &TSpinEdit::Increment, &TSpinEdit::SetIncrement, 1),
       props::Boolean<TSpinEdit>("EditorEnabled", &TSpinEdit::EditorEnabled, &TSpinEdit::SetEditorEnabled, true),
       props::Integer<TSpinEdit>("Value", &TSpinEdit::Value, &TSpinEdit::SetValue, 0),
       props::Event<TSpinEdit>("OnChange", &TSpinEdit::OnChange),
       props::Inert("MaxLength"), props::Inert("AutoSelect"), props::Inert("AutoSize"), props::Inert("ReadOnly")});
  return info;
}

TSpinEdit::TSpinEdit(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 121, 22);
  SetTabStop(true);
  SetColor(clWindow);
  TWinControl::SetText("0");
}

void TSpinEdit::SetEditorEnabled(bool v) {
  editorEnabled_ = v;
  UpdatePeer();
}

// Text that does not parse as a number reads as MinValue instead of failing.
int TSpinEdit::Value() const {
  const std::optional<std::int32_t> v = TryStrToInt(Text());
  return v ? *v : minValue_;
}

int TSpinEdit::CheckValue(int v) const {
  // Equal limits, such as 0 and 0, mean no limit at all. With 1 and 10, a value of 15 becomes 10
  // and -3 becomes 1.
  if (maxValue_ == minValue_) return v;
  return v < minValue_ ? minValue_ : v > maxValue_ ? maxValue_ : v;
}

void TSpinEdit::SetValue(int v) { SetText(std::to_string(CheckValue(v))); }

void TSpinEdit::SetText(const std::string& v) {
  // Unchanged text stops here, so OnChange fires only for a real change.
  if (v == Text()) return;
  TWinControl::SetText(v);
  if (OnChange) OnChange(this);
}

QWidget* TSpinEdit::CreatePeer(QWidget* parentPeer) { return new TSpinEditWidget(*this, parentPeer); }

void TSpinEdit::UpdatePeer() {
  TWinControl::UpdatePeer();
  if (auto* w = dynamic_cast<TSpinEditWidget*>(Peer()); w && !fromPeer_) w->Sync();
}

// ---- the peer

TSpinEditWidget::TSpinEditWidget(TSpinEdit& edit, QWidget* parent) : QSpinBox(parent), edit_(edit) {
  // The model keeps the limits; the box only shows its number and passes the steps on.
  setRange(INT_MIN, INT_MAX);
  setKeyboardTracking(true);
  QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
    GuardedCall([&] {
      edit_.fromPeer_ = true;
      try {
        edit_.SetText(FromQString(t));
      } catch (...) {
        // Cleared on failure too, or later model changes would no longer reach the box.
        edit_.fromPeer_ = false;
        throw;
      }
      edit_.fromPeer_ = false;
    });
  });
}

void TSpinEditWidget::Sync() {
  {
    // The box's own number too, so that it never writes an older one back.
    QSignalBlocker block(this);
    setValue(edit_.Value());
  }
  // setValue may have put a number in the line, such as MinValue for text that does not parse, so
  // the model's exact text goes back in.
  const QString t = ToQString(edit_.Text());
  if (lineEdit()->text() != t) lineEdit()->setText(t);
  lineEdit()->setReadOnly(!edit_.EditorEnabled());
}

void TSpinEditWidget::stepBy(int steps) {
  GuardedCall([&] {
    // One click per step. A negative count skips this loop and runs the next, so -3 gives three
    // down clicks.
    for (int i = 0; i < steps; ++i) edit_.UpClick();
    for (int i = 0; i > steps; --i) edit_.DownClick();
  });
}

QAbstractSpinBox::StepEnabled TSpinEditWidget::stepEnabled() const { return StepUpEnabled | StepDownEnabled; }
