#pragma once
// TSegmentMeter: a level meter of coloured segments lit from the low end (the left, or the bottom of an
// upright meter). A value of 0 ... 100 lights every segment whose share of the scale it reaches (three
// segments: 34 lights the first, 68 the first two, 100 all); unlit segments are dark.
#include <QColor>
#include <QVector>
#include <QWidget>

class TSegmentMeter : public QWidget
{
  Q_OBJECT
public:
  // Colours from the low end up.
  TSegmentMeter(Qt::Orientation Orientation, const QVector<QColor>& Colors, QWidget* Parent = nullptr);

  // The segments of a level check: yellow (too low), green (good), red (too high), from the low end.
  static QVector<QColor> LevelCheckColors(int Yellow, int Green, int Red);

  void SetColors(const QVector<QColor>& Colors);
  int SegmentCount() const { return static_cast<int>(FColors.size()); }
  int Value() const { return FValue; }
  void SetValue(int Value);
  // How many segments the value lights.
  int LitSegments() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  Qt::Orientation FOrientation;
  QVector<QColor> FColors;
  int FValue = 0;
};
