#pragma once
// TRoomRatingTab: the room window's "Rating" page. For each of the five single values of the average
// (reverberation time by the decay basis, early decay time, C50, C80, centre time): its value, the words
// that explain it, and a bar that is lime when the value lies in the selected room type's range and red
// when not (the range is written on the bar). Then the room types the average would suit ("Room
// character", lime panels) and whether the selected measurements agree ("homogeneity": lime, or yellow
// when they scatter). Everything silver and empty until the first rating.
#include "room/TRoomRating.h"

#include <QColor>
#include <QWidget>

#include <array>

class QLabel;

class TRoomRatingTab : public QWidget
{
  Q_OBJECT
public:
  explicit TRoomRatingTab(QWidget* Parent);

  // Shows the rating of Average (basis T30 or T20) for room type Room.
  void ShowRating(const TRoomRatingResult& Rating, const tMessdatensatz& Average, bool BasisT30, int Room);
  // Bars and room panels silver, texts and values empty (no measurement).
  void Clear();
  // The "Selected room type:" text.
  void SetRoomTypeText(const QString& Text);

  // Colours as shown: bars in the order RT60, EDT, C50, C80, ts; room panels by room type (tRooms);
  // the homogeneity panel.
  static const QColor ColOn;   // lime: in range, suits, homogeneous
  static const QColor ColOff;  // silver: not rated
  static const QColor ColOff2;  // red: out of range
  static const QColor ColYellow;  // not homogeneous
  QColor BarColor(int Measure) const { return FBarColors[static_cast<size_t>(Measure)]; }
  QColor RoomColor(int Room) const { return FRoomColors[static_cast<size_t>(Room)]; }
  QColor HomogeneityColor() const { return FHomogeneityColor; }
  QString RatingText(int Measure) const;

private:
  static void Paint(QLabel* Panel, const QColor& Color);

  std::array<QLabel*, 5> FValues{};
  std::array<QLabel*, 5> FTexts{};
  std::array<QLabel*, 5> FBars{};
  std::array<QColor, 5> FBarColors;
  std::array<QLabel*, 7> FRooms{};
  std::array<QColor, 7> FRoomColors;
  QLabel* FHomogeneity = nullptr;
  QColor FHomogeneityColor;
  QLabel* lbAssessmentRoomtype = nullptr;
};
