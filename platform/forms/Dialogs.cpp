/*
 * Shows message boxes through one function, which either hands the request to an installed hook or
 * builds a QMessageBox, waits for it and translates the answer into an ID constant. ShowMessage
 * uses the same path, so a hook receives its boxes too.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/forms/Application.h"
#include "platform/rtl/QtText.h"

namespace {
TMessageBoxHook& Hook() {
  static TMessageBoxHook hook;
  return hook;
}

QString ForDisplay(const std::string& text) {
  // CR LF line ends are the system's; a Qt label wants bare LF.
  QString s = ToQString(text);
  // Pairs go first; otherwise each CR LF would become two line breaks.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}
}  // namespace

TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook) {
  TMessageBoxHook old = std::move(Hook());
  // The assignment is needed even for an empty hook, since a moved-from function has no specified
  // content.
  Hook() = std::move(hook);
  return old;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  // The hook gets the text before its line ends are converted.
  if (Hook()) return Hook()(text, caption, flags);
  QMessageBox box;
  box.setWindowTitle(ToQString(caption));
  box.setText(ForDisplay(text));
  // The icon and the buttons sit in separate hex digits: 0x24 splits into 0x20, a question icon,
  // and 0x04, Yes and No.
  switch (flags & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  switch (flags & 0x0F) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNOCANCEL:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  switch (box.exec()) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDOK;
  }
}

void ShowMessage(const std::string& text) { MessageBox(text, TApplication::Instance().Title(), MB_OK); }
