#include "widgets/TSegmentMeter.h"

#include <QPainter>

#include <algorithm>

TSegmentMeter::TSegmentMeter(const QVector<QColor>& Colors, QWidget* Parent) : QWidget(Parent), FColors(Colors)
{
  setMinimumSize(14, 12 * std::max<int>(1, static_cast<int>(Colors.size())));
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
  const int n = static_cast<int>(FColors.size());
  // Segment k (from 0) is lit from (k + 1) / n of the scale on, less the rounding of 100 / n.
  int lit = 0;
  while (lit < n && FValue * n >= (lit + 1) * 100 - n)
    ++lit;
  return lit;
}

void TSegmentMeter::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const int n = static_cast<int>(FColors.size());
  if (n == 0)
    return;
  p.fillRect(rect(), QColor(0x30, 0x30, 0x30));
  const int lit = LitSegments();
  const double h = static_cast<double>(height()) / n;
  for (int k = 0; k < n; ++k) {
    const QRectF r(1.0, height() - (k + 1) * h + 1.0, width() - 2.0, h - 2.0);
    p.fillRect(r, k < lit ? FColors[k] : FColors[k].darker(400));
  }
}
