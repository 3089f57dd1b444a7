#pragma once
// TRoomReportTab: the room window's "PDF Report " page: the report type, and the fields the report
// prints besides the measurements (title, notes, room dimensions, temperature and humidity, date,
// author). The fields are the model's report fields, so a project keeps them; the author is also kept in
// the settings for the next project. "Preview" shows the report of the chosen type, "Save" writes it as
// a PDF file (CreateRoomReport).
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class TRT60Model;

class TRoomReportTab : public QWidget
{
  Q_OBJECT
public:
  TRoomReportTab(TRT60Model& Model, QWidget* Parent);

  // The fields from the model's report fields (after a project was opened); a date of 0 shows today.
  void FromModel();
  // The author from the settings (first opening of the window).
  void SetAuthor(const QString& Author);
  // The room dimensions (the microphone-position window copies them here).
  void SetRoomSize(const QString& Text);

  enum class TMode { Preview, Export };
  // A report of the measurements (every type but "Compare") takes all of them: each is checked and the
  // average made anew before the report is made.
  void CreateReport(TMode Mode);

signals:
  // CreateReport checked every measurement: the lists and charts show the new average.
  void MeasurementsChecked();

private:
  void ToModel();

  TRT60Model& FModel;
  bool FFilling = false;
  QComboBox* cbReportType = nullptr;
  QLineEdit* EditReportTitel = nullptr;
  QPlainTextEdit* MemoReportNotes = nullptr;
  QPlainTextEdit* MemoReportRoomsize = nullptr;
  QPlainTextEdit* MemoReportTempHumidity = nullptr;
  QDateEdit* DatePickerReport = nullptr;
  QLineEdit* edautor = nullptr;
};
