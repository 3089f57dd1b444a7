#include "widgets/TSegmentMeter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

TSegmentMeter::TSegmentMeter(QWidget* Parent) : QWidget(Parent)
{
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TSegmentMeter::SetRange(int Minimum, int Maximum)
{
  FMinimum = Minimum;
  FMaximum = std::max(Maximum, Minimum + 1);
  update();
}

void TSegmentMeter::SetGroups(int Yellow, int Green, int Red)
{
  FGroups = {std::max(Yellow, 0), std::max(Green, 0), std::max(Red, 0)};
  update();
}

void TSegmentMeter::SetValue(int Value)
{
  if (Value == FValue)
    return;
  FValue = Value;
  update();
}

int TSegmentMeter::LitSegments() const
{
  const int n = SegmentCount();
  if (n == 0)
    return 0;
  const double share = static_cast<double>(FValue - FMinimum) / (FMaximum - FMinimum);
  return std::clamp(static_cast<int>(std::floor(share * n + 1e-9)), 0, n);
}

QSize TSegmentMeter::sizeHint() const { return {160, 18}; }

QSize TSegmentMeter::minimumSizeHint() const { return {60, 14}; }

void TSegmentMeter::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  const int n = SegmentCount();
  p.fillRect(rect(), QColor(40, 40, 40));
  if (n == 0)
    return;
  const int lit = LitSegments();
  const double w = static_cast<double>(width() - 2) / n;
  static const std::array<QColor, 3> on{QColor(255, 215, 0), QColor(0, 200, 0), QColor(230, 30, 30)};
  int segment = 0;
  for (int g = 0; g < 3; ++g) {
    for (int k = 0; k < FGroups[static_cast<size_t>(g)]; ++k, ++segment) {
      const QColor c = segment < lit ? on[static_cast<size_t>(g)] : on[static_cast<size_t>(g)].darker(400);
      const QRectF r(1 + segment * w + 1, 2, w - 2, height() - 4);
      p.fillRect(r, c);
    }
  }
}
