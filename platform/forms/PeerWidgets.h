#pragma once
// Internal to platform/forms: the Qt widgets that stand for controls on screen.
#include <QAbstractScrollArea>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QWidget>
#include <QWindow>
#include <functional>

class TPanel;
class TCustomForm;
class TScrollBox;
class TGraphicControl;
class TToolButton;
class TStatusBar;
class TSpinEdit;

// A panel: its colour, its bevel and its caption, drawn as the platform draws them.
class TPanelWidget : public QWidget {
 public:
  TPanelWidget(TPanel& panel, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TPanel& panel_;
};

// A form's window; closing it asks the form, its size goes back to the form, and the keys
// pressed in it reach the form before the widget with the focus (a filter on its window).
class TFormWidget : public QWidget {
 public:
  TFormWidget(TCustomForm& form, QWidget* parent);
  TCustomForm& Form() const { return form_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // True when a handler consumed the key (set it to 0).
  bool RouteKey(QKeyEvent& e);
  TCustomForm& form_;
  QPointer<QWindow> watched_;
};

// A scroll box: the children's widgets sit on a content widget inside the viewport, moved
// by the scroll positions. The bars, their ranges and the positions are the model's.
class TScrollBoxWidget : public QAbstractScrollArea {
 public:
  TScrollBoxWidget(TScrollBox& box, QWidget* parent);
  QWidget* Content() const { return content_; }
  // Shows the model's border, bars, ranges, steps, tracking and positions.
  void Sync();

 protected:
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* e) override;
  // The platform's scroll box takes no keys: they go on to its parent and its form.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  TScrollBox& box_;
  QWidget* content_;
  bool syncing_ = false;
};

// A graphic control: paints through the control's canvas and takes its mouse input. It
// fills no background, so where the control draws nothing its parent shows.
class TGraphicControlWidget : public QWidget {
 public:
  TGraphicControlWidget(TGraphicControl& control, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool event(QEvent* e) override;

 private:
  TGraphicControl& control_;
};

// A tool bar's separator (a gap) or divider (a gap with a line).
class TToolGapWidget : public QWidget {
 public:
  TToolGapWidget(TToolButton& button, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TToolButton& button_;
};

// A status bar: its panels drawn as the platform draws them.
class TStatusBarWidget : public QWidget {
 public:
  TStatusBarWidget(TStatusBar& bar, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TStatusBar& bar_;
};

// A spin edit: shows the model's number and hands the steps of its buttons to the model.
class TSpinEditWidget : public QSpinBox {
 public:
  TSpinEditWidget(TSpinEdit& edit, QWidget* parent);
  void Sync();
  QLineEdit* Editor() const { return lineEdit(); }

 protected:
  void stepBy(int steps) override;
  StepEnabled stepEnabled() const override;

 private:
  TSpinEdit& edit_;
};
