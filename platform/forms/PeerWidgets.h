#pragma once
// Internal to platform/forms: the Qt widgets that stand for controls on screen.
#include <QAbstractScrollArea>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QWidget>
#include <functional>

class TPanel;
class TCustomForm;
class TScrollBox;
class TGraphicControl;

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
