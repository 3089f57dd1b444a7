#pragma once
// Tmicpos: the microphone-position window ("Mic-Position"), opened from the room window. From the room's
// dimensions and its reverberation time it computes how far the microphone must at least be from the
// loudspeaker (1.5 times the critical distance), shows placement tips in German or English, and copies
// the dimensions to the room report. It stays usable beside the room window.
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class TRT60f;

class Tmicpos : public QWidget
{
  Q_OBJECT
public:
  explicit Tmicpos(TRT60f& Room, QWidget* Parent = nullptr);

  // The room window's menu entry: texts in the interface language, placed 35 pixels right of and 25
  // below the room window's top-left corner, shown.
  void Open();

  void sbReadT20Click();
  void sbBerechneMikEntfernungClick();

protected:
  void showEvent(QShowEvent* Event) override;

private:
  friend class TRoomTestAccess;

  // The tips in the user's language (German when the system's language is German, else English).
  void FormActivate();

  TRT60f& FRoom;
  float fbreite = 0;
  float fhöhe = 0;
  float ftiefe = 0;
  float fRT60 = 0;
  QLineEdit* edWidth = nullptr;
  QLineEdit* edDepth = nullptr;
  QLineEdit* edHeight = nullptr;
  QLineEdit* edRT60 = nullptr;
  QLabel* lbResult = nullptr;
  QGroupBox* gbTipDE = nullptr;
  QGroupBox* gbTipEN = nullptr;
};
