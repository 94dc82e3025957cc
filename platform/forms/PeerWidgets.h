#pragma once
// Internal to platform/forms: the Qt widgets that stand for controls on screen.
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QWidget>
#include <functional>

class TPanel;
class TCustomForm;

// A panel: its colour, its bevel and its caption, drawn as the platform draws them.
class TPanelWidget : public QWidget {
 public:
  TPanelWidget(TPanel& panel, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TPanel& panel_;
};

// A form's window; closing it asks the form.
class TFormWidget : public QWidget {
 public:
  TFormWidget(TCustomForm& form, QWidget* parent);

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  TCustomForm& form_;
};
