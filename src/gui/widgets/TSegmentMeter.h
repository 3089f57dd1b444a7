#pragma once
// TSegmentMeter: a level meter of lit segments from left to right in three colour groups: yellow (too
// low), green (good) and red at the top. The number of segments in each group can change, so that the
// green zone shows where a measurement's level check wants the level to be.
#include <QWidget>

#include <array>

class TSegmentMeter : public QWidget
{
  Q_OBJECT
public:
  explicit TSegmentMeter(QWidget* Parent = nullptr);

  // The value shown by all segments lit (Maximum) and by none (Minimum).
  void SetRange(int Minimum, int Maximum);
  // Segments of the yellow, green and red groups; together they are all segments of the meter.
  void SetGroups(int Yellow, int Green, int Red);
  std::array<int, 3> Groups() const { return FGroups; }
  int SegmentCount() const { return FGroups[0] + FGroups[1] + FGroups[2]; }

  void SetValue(int Value);
  int Value() const { return FValue; }
  // Segments lit for the value (a segment lights once the value has reached its lower edge).
  int LitSegments() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  int FMinimum = 0;
  int FMaximum = 100;
  std::array<int, 3> FGroups{4, 5, 1};
  int FValue = 0;
};
