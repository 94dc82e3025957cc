/*
 * Paints the tool bar pictures in code, anew at each call. Every picture starts as a transparent
 * square, and Draw passes a painter on it to a small function that builds the icon from shared
 * shapes, later shapes covering earlier ones. The order of the push_back calls gives each picture
 * its index, so inserting one in the middle would shift all that follow.
 */
#include "output/PreviewPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <functional>

namespace {

constexpr int kSize = 16;
const QColor kInk(32, 32, 32);
const QColor kPaper(255, 255, 255);
const QColor kBlue(30, 90, 200);

QImage Draw(const std::function<void(QPainter&)>& draw) {
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has uninitialised pixels, so it must be cleared before anything is painted.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return image;
}

// A sheet of paper with a folded corner.
void Sheet(QPainter& p, QRectF r) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  // The corner is cut 3 pixels along both edges: for a sheet at (4.5, 2.5) of 7 by 11 the slanted
  // edge runs from (8.5, 2.5) to (11.5, 5.5).
  path.lineTo(r.right() - 3, r.top());
  path.lineTo(r.right(), r.top() + 3);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(QPen(kInk, 1));
  p.setBrush(kPaper);
  p.drawPath(path);
}

void Triangle(QPainter& p, QPointF a, QPointF b, QPointF c) {
  // The pen stays set from the shape before, so it is switched off here; otherwise an outline
  // would widen the triangle.
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawPolygon(QPolygonF({a, b, c}));
}

// The bar spans y 3 to 13, the same height as the page triangles it stands beside.
void Bar(QPainter& p, double x) {
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawRect(QRectF(x, 3, 2, 10));
}

// The order matters: the lower sheet is painted after the body and covers its last 2 pixels, from
// y 10.5 to 12.5, so the paper seems to come out of it.
void Printer(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(kPaper);
  p.drawRect(QRectF(4.5, 1.5, 7, 5));  // the paper going in
  p.setBrush(QColor(170, 170, 170));
  p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
  p.setBrush(kPaper);
  p.drawRect(QRectF(4.5, 10.5, 7, 4));  // the paper coming out
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 170, 60));
  p.drawEllipse(QRectF(11.5, 8, 2, 2));
}

}  // namespace

std::vector<QImage> StandardPreviewPictures() {
  std::vector<QImage> pictures;
  // 0: zoom to fit: a whole sheet inside a frame.
  pictures.push_back(Draw([](QPainter& p) {
    p.setPen(QPen(kBlue, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // A pen 1 wide centred on 0.5 covers exactly 0 to 1, and on 15.5 exactly 15 to 16. Whole
    // coordinates would spread each line over two half-tinted pixels under antialiasing.
    p.drawRect(QRectF(0.5, 0.5, 15, 15));
    Sheet(p, QRectF(4.5, 2.5, 7, 11));
  }));
  // 1: 100%: "1:1" on a sheet.
  pictures.push_back(Draw([](QPainter& p) {
    Sheet(p, QRectF(1.5, 0.5, 13, 15));
    QFont f;
    // A size in pixels keeps the text fitting the sheet whatever the screen's resolution; a point
    // size would vary with it.
    f.setPixelSize(7);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kBlue);
    p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, "1:1");
  }));
  // 2: zoom to width: a sheet with an arrow across it.
  pictures.push_back(Draw([](QPainter& p) {
    Sheet(p, QRectF(2.5, 0.5, 11, 15));
    p.setPen(QPen(kBlue, 1.5));
    p.drawLine(QPointF(1, 8), QPointF(15, 8));
    Triangle(p, {0, 8}, {3.5, 5}, {3.5, 11});
    Triangle(p, {16, 8}, {12.5, 5}, {12.5, 11});
  }));
  // 3 to 6: first, previous, next and last page.
  pictures.push_back(Draw([](QPainter& p) {
    Bar(p, 3);
    Triangle(p, {5, 8}, {12, 3}, {12, 13});
  }));
  pictures.push_back(Draw([](QPainter& p) { Triangle(p, {4, 8}, {11, 3}, {11, 13}); }));
  // The forward pictures mirror the backward ones by x to 16 - x: the tip at 4 moves to 12 and the
  // base at 11 to 5.
  pictures.push_back(Draw([](QPainter& p) { Triangle(p, {12, 8}, {5, 3}, {5, 13}); }));
  pictures.push_back(Draw([](QPainter& p) {
    Triangle(p, {11, 8}, {4, 3}, {4, 13});
    Bar(p, 11);
  }));
  // 7: printer setup: a printer with a small gear.
  pictures.push_back(Draw([](QPainter& p) {
    Printer(p);
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(230, 190, 60));
    p.drawEllipse(QRectF(9.5, 0.5, 6, 6));
    p.setBrush(kPaper);
    // The hole shares the centre (12.5, 3.5) with the disc before it, which leaves a ring 2 pixels
    // wide.
    p.drawEllipse(QRectF(11.5, 2.5, 2, 2));
  }));
  // 8: print.
  pictures.push_back(Draw(Printer));
  // 9: load: an open folder.
  pictures.push_back(Draw([](QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(230, 190, 60));
    p.drawPolygon(QPolygonF({QPointF(0.5, 3.5), QPointF(5.5, 3.5), QPointF(7, 5.5), QPointF(13.5, 5.5),
                             QPointF(13.5, 13.5), QPointF(0.5, 13.5)}));
    p.setBrush(QColor(250, 215, 100));
    // The front flap is painted last and shares the bottom edge at y 13.5 with the back, which it
    // partly hides.
    p.drawPolygon(QPolygonF({QPointF(3, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(0.5, 13.5)}));
  }));
  // 10: save: a disk.
  pictures.push_back(Draw([](QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(kBlue);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(4.5, 9.5, 7, 5));
  }));
  // 11, 12: the dividers' entries, never shown.
  pictures.push_back(Draw([](QPainter&) {}));
  pictures.push_back(Draw([](QPainter&) {}));
  return pictures;
}
