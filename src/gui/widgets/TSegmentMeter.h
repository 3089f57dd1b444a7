#pragma once
// TSegmentMeter: a level meter of a few coloured segments stacked from the bottom. A value of 0 ... 100
// lights every segment whose share of the height it reaches (three segments: 34 lights the first, 68 the
// first two, 100 all); unlit segments are dark.
#include <QColor>
#include <QVector>
#include <QWidget>

class TSegmentMeter : public QWidget
{
  Q_OBJECT
public:
  // Colours from the bottom segment up.
  explicit TSegmentMeter(const QVector<QColor>& Colors, QWidget* Parent = nullptr);

  int Value() const { return FValue; }
  void SetValue(int Value);
  // How many segments the value lights.
  int LitSegments() const;

  QSize sizeHint() const override { return {22, 90}; }

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  QVector<QColor> FColors;
  int FValue = 0;
};
