/*
 * Builds the report page and mirrors its fields into FModel.Report. Each field's change signal
 * calls ToModel. FromModel fills the widgets from the model with FFilling set, so those signals do
 * not write half-filled values back, then calls ToModel once. CreateReport pulls the fields again,
 * then, for measurement report types, checks every measurement and recomputes the average. Finally
 * it builds a TRoomReportInput from the model and passes it to CreateRoomReport.
 */
#include "room/TRoomReportTab.h"

#include "io/ini_data.h"
#include "room/CreateRoomReport.h"
#include "room/TRT60Model.h"
#include "room/report/TRoomReportDocument.h"
#include "widgets/DisplayFormat.h"
#include "widgets/MessageService.h"
#include "widgets/TSettingsWriter.h"
#include "widgets/WindowLanguage.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

using TWL = TWindowLanguage;

}  // namespace

TRoomReportTab::TRoomReportTab(TRT60Model& Model, QWidget* Parent) : QWidget(Parent), FModel(Model)
{
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 6, 8, 6);
  int row = 0;
  // Places a caption in column 0 of the current row without moving to the next row, so the field
  // added next shares its row.
  auto label = [&](const QString& text, const QString& name, int tag) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    TWL::SetTag(l, tag);
    grid->addWidget(l, row, 0, Qt::AlignTop);
  };
  // Each memo spans columns 1 to 3, advances the row and updates the model on every text change.
  auto memo = [&](const QString& name, int height) {
    auto* m = new QPlainTextEdit(this);
    m->setObjectName(name);
    m->setTabChangesFocus(true);
    m->setMaximumHeight(height);
    grid->addWidget(m, row++, 1, 1, 3);
    connect(m, &QPlainTextEdit::textChanged, this, &TRoomReportTab::ToModel);
    return m;
  };

  label("Select report type", "Label23", 562);
  cbReportType = new QComboBox(this);
  cbReportType->setObjectName("cbReportType");
  // CreateReport casts the current index straight to TRoomReportType, so these items must stay in
  // that enum's order.
  cbReportType->addItems({"Rating", "Meas(f)", "Typ(f)", "Compare"});
  grid->addWidget(cbReportType, row++, 1);

  label("Report title", "Label24", 563);
  EditReportTitel = new QLineEdit(this);
  EditReportTitel->setObjectName("EditReportTitel");
  connect(EditReportTitel, &QLineEdit::textChanged, this, &TRoomReportTab::ToModel);
  grid->addWidget(EditReportTitel, row++, 1, 1, 3);

  label("Notes", "Label25", 564);
  MemoReportNotes = memo("MemoReportNotes", 90);
  label("Room dimension", "Label26", 565);
  MemoReportRoomsize = memo("MemoReportRoomsize", 50);
  label("Temp / Humidity", "Label27", 566);
  MemoReportTempHumidity = memo("MemoReportTempHumidity", 50);

  label("Report Date", "Label28", 567);
  DatePickerReport = new QDateEdit(QDate::currentDate(), this);
  DatePickerReport->setObjectName("DatePickerReport");
  DatePickerReport->setCalendarPopup(true);
  connect(DatePickerReport, &QDateEdit::dateChanged, this, &TRoomReportTab::ToModel);
  grid->addWidget(DatePickerReport, row++, 1);

  label("Author", "Label29", 568);
  edautor = new QLineEdit(this);
  edautor->setObjectName("edautor");
  // The author is kept for the next project as well.
  connect(edautor, &QLineEdit::textChanged, this, [this](const QString& t) {
    IniData.Report_Autor = t.toStdString();
    ToModel();
  });
  // Settings are written only when editing finishes, not on every keystroke.
  connect(edautor, &QLineEdit::editingFinished, this, [] { TSettingsWriter::Write(); });
  grid->addWidget(edautor, row++, 1, 1, 3);

  auto* preview = new QToolButton(this);
  preview->setText("Preview");
  preview->setObjectName("sbReportPreview");
  TWL::SetTag(preview, 521);
  connect(preview, &QToolButton::clicked, this, [this] { CreateReport(TMode::Preview); });
  auto* save = new QToolButton(this);
  save->setText("Save");
  save->setObjectName("sbReportExport");
  TWL::SetTag(save, 522);
  connect(save, &QToolButton::clicked, this, [this] { CreateReport(TMode::Export); });
  grid->addWidget(preview, row, 1);
  grid->addWidget(save, row++, 2);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(row, 1);
  // Puts the initial state into the model even if the user never edits: empty fields and today's
  // date.
  ToModel();
}

void TRoomReportTab::ToModel()
{
  // Set while FromModel fills the widgets; each setter there fires a change signal that would
  // otherwise save a mix of old and new fields.
  if (FFilling)
    return;
  TRoomReportFields& r = FModel.Report;
  r.stReportTitle = EditReportTitel->text().toStdString();
  r.stMemoText = MemoReportNotes->toPlainText().toStdString();
  r.stRoomSize = MemoReportRoomsize->toPlainText().toStdString();
  r.stTempHumidity = MemoReportTempHumidity->toPlainText().toStdString();
  r.stName = edautor->text().toStdString();
  // The date is stored as a day count made by TRoomReportDocument::Days.
  r.dtReportDate = TRoomReportDocument::Days(DatePickerReport->date());
}

void TRoomReportTab::FromModel()
{
  const TRoomReportFields& r = FModel.Report;
  // The setters below fire textChanged and dateChanged; with this flag set, ToModel returns at
  // once.
  FFilling = true;
  EditReportTitel->setText(QString::fromStdString(r.stReportTitle));
  MemoReportNotes->setPlainText(QString::fromStdString(r.stMemoText));
  MemoReportRoomsize->setPlainText(QString::fromStdString(r.stRoomSize));
  MemoReportTempHumidity->setPlainText(QString::fromStdString(r.stTempHumidity));
  edautor->setText(QString::fromStdString(r.stName));
  // A project without a report date (the command line stores none) gets today's.
  const QDate date = r.dtReportDate > 0 ? QDate(1899, 12, 30).addDays(static_cast<qint64>(r.dtReportDate))
                                         : QDate::currentDate();
  // A positive stored value is added as days to the epoch written above; 0 or less means no date
  // and shows today.
  DatePickerReport->setDate(date);
  FFilling = false;
  // One write-back after filling, so a stored date of 0 becomes today's date in the model as well.
  ToModel();
}

// FFilling is false here, so setText runs the author handler: the model and IniData both take the
// new name.
void TRoomReportTab::SetAuthor(const QString& Author) { edautor->setText(Author); }

// Through textChanged this also reaches the model's room-size field.
void TRoomReportTab::SetRoomSize(const QString& Text) { MemoReportRoomsize->setPlainText(Text); }

void TRoomReportTab::CreateReport(TMode Mode)
{
  // Reads the fields again so the report uses exactly what the widgets show.
  ToModel();
  const auto type = static_cast<TRoomReportType>(cbReportType->currentIndex());
  // Compare reports skip this step. With no measurements there is nothing to average, so the
  // report is built without it.
  if (type != TRoomReportType::Compare && FModel.MeasurementCount() > 0) {
    // Every measurement is checked, overriding the user's selection, and the average is made from
    // all of them.
    FModel.SelectAll(true);
    const TAverageStatus status = FModel.UpdateAverage();
    // Emitted before the status check, so the lists follow the new selection even when averaging
    // failed and no report is made.
    emit MeasurementsChecked();
    if (status != TAverageStatus::Ok) {
      TMessageService::Error(QString::fromStdString(TRT60Model::AverageStatusText(status)));
      return;
    }
  }
  const TRoomReportInput input =
      TRoomReportInput::FromModel(FModel, type,
                                  TDisplayFormat::DecimalSeparator().toLatin1(), IniData.stLogoIMageDatei);
  // The report is shown or saved with the top-level window as parent.
  CreateRoomReport(Mode == TMode::Preview ? TReportMode::Preview : TReportMode::Export, input, window());
}
