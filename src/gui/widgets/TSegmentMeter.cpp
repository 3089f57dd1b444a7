/*
 * Holds one colour per segment and a value clamped to 0 ... 100. LitSegments turns the value into
 * a count of segments, and paintEvent draws that many in full colour from the low end and the rest
 * darkened.
 */
#include "widgets/TSegmentMeter.h"

#include <QPainter>

#include <algorithm>

TSegmentMeter::TSegmentMeter(Qt::Orientation Orientation, const QVector<QColor>& Colors, QWidget* Parent)
    : QWidget(Parent), FOrientation(Orientation), FColors(Colors)
{
  if (FOrientation == Qt::Horizontal)
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QVector<QColor> TSegmentMeter::LevelCheckColors(int Yellow, int Green, int Red)
{
  QVector<QColor> c;
  // Negative counts are taken as zero.
  c.insert(c.size(), std::max(Yellow, 0), QColor(255, 215, 0));
  c.insert(c.size(), std::max(Green, 0), QColor(0, 200, 0));
  c.insert(c.size(), std::max(Red, 0), QColor(230, 30, 30));
  return c;
}

void TSegmentMeter::SetColors(const QVector<QColor>& Colors)
{
  FColors = Colors;
  // The size hints depend on the segment count, so the layout is told to ask for them again.
  updateGeometry();
  update();
}

void TSegmentMeter::SetValue(int Value)
{
  Value = std::clamp(Value, 0, 100);
  if (Value == FValue)
    return;
  FValue = Value;
  update();
}

int TSegmentMeter::LitSegments() const
{
  const int n = SegmentCount();
  // Segment k (from 0) is lit from (k + 1) / n of the scale on, less the rounding of 100 / n.
  int lit = 0;
  // With three segments the first needs 3·V ≥ 97, so V ≥ 33; the second needs 3·V ≥ 197, so V ≥
  // 66; the third needs 3·V ≥ 297, so V ≥ 99.
  while (lit < n && FValue * n >= (lit + 1) * 100 - n)
    ++lit;
  return lit;
}

QSize TSegmentMeter::sizeHint() const
{
  return FOrientation == Qt::Horizontal ? QSize(160, 18) : QSize(22, std::max(90, 12 * SegmentCount()));
}

QSize TSegmentMeter::minimumSizeHint() const
{
  const int n = std::max(1, SegmentCount());
  return FOrientation == Qt::Horizontal ? QSize(6 * n, 14) : QSize(14, 12 * n);
}

void TSegmentMeter::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), QColor(0x30, 0x30, 0x30));
  const int n = SegmentCount();
  if (n == 0)
    return;
  const int lit = LitSegments();
  const bool across = FOrientation == Qt::Horizontal;
  // Horizontal meters start 2 px in from the left and leave a 2 px gap after each segment; upright
  // meters stack their segments from the bottom.
  const double step = static_cast<double>(across ? width() - 2 : height()) / n;
  for (int k = 0; k < n; ++k) {
    const QRectF r = across ? QRectF(2.0 + k * step, 2.0, step - 2.0, height() - 4.0)
                            : QRectF(1.0, height() - (k + 1) * step + 1.0, width() - 2.0, step - 2.0);
    p.fillRect(r, k < lit ? FColors[k] : FColors[k].darker(400));
  }
}
