// The room report as the room window makes it: preview window, save dialog, PDF and its opening, through
// the scripted message service; pages of a long table; the report's chart picture.
#include "GuiTestSupport.h"

#include "io/ProgramFolder.h"
#include "room/CreateRoomReport.h"
#include "room/TRoomReport.h"
#include "room/report/TReportChart.h"
#include "room/report/TRoomReportDocument.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QtTest>

namespace {

// Builds a rating report with Rows table rows; each row is the index right-aligned in seven
// places, a fixed 0.50 and "line" with the index in four zero-padded digits, so r = 2 gives "
// 2       0.50  line0002", the text the export test looks for.
TRoomReportInput Input(int Rows = 3)
{
  TRoomReportInput in;
  in.Type = TRoomReportType::Rating;
  in.Title = "Rehearsal room";
  in.Author = "A. Author";
  in.ReportDate = TRoomReportDocument::Days(QDate(2025, 3, 14));
  in.RoomType = "Classroom";
  in.HeaderTable = "      #   RT60(s)       Note ";
  for (int r = 0; r < Rows; ++r)
    in.Rows.push_back(QString("%1       0.50  line%2").arg(r, 7).arg(r, 4, 10, QChar('0')).toStdString());
  in.RT60 = {"dry", 0x00FF00, "0.50 s (T20)", "0.40 – 0.60 s"};
  in.Homogeneous = true;
  in.Chart = {{"RT60(s)", {125, 250, 500, 1000, 2000, 4000}, {0.55, 0.52, 0.5, 0.48, 0.45, 0.4}}};
  return in;
}

// Returns the PDF's text from the pdftotext tool in layout mode, written to stdout ("-"); Page 0
// means the whole document, any other value limits -f and -l to that one page. If the tool is
// missing or takes longer than 20 s, the result is empty or partial, and the contains checks fail.
QString PdfText(const QString& File, int Page = 0)
{
  QProcess p;
  QStringList args{"-layout"};
  if (Page > 0)
    args << "-f" << QString::number(Page) << "-l" << QString::number(Page);
  p.start("pdftotext", args << File << "-");
  p.waitForFinished(20000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// The report is made three ways here: CreateRoomReport in Export and Preview mode, and
// TRoomReportDocument or TReportChart called directly.
class TestRoomReport : public QObject
{
  Q_OBJECT

private slots:
  void ExportAsksForAFileWritesAndOpensIt()
  {
    QTemporaryDir dir;
    auto* script = guitest::Script();
    // The name is taken without an extension; ".pdf" is added.
    script->QueueFileName(dir.filePath("room report"));
    const QString written = CreateRoomReport(TReportMode::Export, Input());
    QCOMPARE(written, dir.filePath("room report.pdf"));
    QCOMPARE(script->DialogCaptions(), QStringList{"Save Room Report as PDF"});
    QCOMPARE(script->DialogFilters(), QStringList{"Report (*.pdf);;All (*.*)"});
    QCOMPARE(script->OpenedDocuments(), QStringList{written});
    QVERIFY2(script->Texts().isEmpty(), qPrintable(script->Texts().join("|")));
    const QString text = PdfText(written);
    for (const char* s : {"Rehearsal room", "Classroom", "2025-03-14", "line0002", "0.40 – 0.60 s", "good", "Page 1 of 1"})
      QVERIFY2(text.contains(QString::fromUtf8(s)), s);

    // Cancelled: nothing written, nothing opened.
    script->Clear();
    // After Clear no file name is queued, so the save dialog counts as cancelled and the call
    // returns an empty string.
    QCOMPARE(CreateRoomReport(TReportMode::Export, Input()), QString());
    QVERIFY(script->OpenedDocuments().isEmpty());
    // The folder still holds only the first export, so the cancelled call wrote nothing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"room report.pdf"});
  }

  void FaultsAreShownAndNothingIsWritten()
  {
    QTemporaryDir dir;
    auto* script = guitest::Script();
    // A folder without templates: the missing one is named, and no dialog follows.
    CreateRoomReport(TReportMode::Export, Input(), nullptr, dir.path());
    QCOMPARE(script->Texts(), QStringList{"FR3 Template not found!\n" + dir.filePath("EN_roomrating.json")});
    QCOMPARE(script->Entries().front().Kind, TMsgKind::Error);
    QVERIFY(script->DialogCaptions().isEmpty());

    // A target that cannot be written.
    script->Clear();
    // A plain file named "file" makes "file/report.pdf" impossible to create, because its parent
    // is not a folder.
    QFile blocker(dir.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    script->QueueFileName(dir.filePath("file/report.pdf"));
    QCOMPARE(CreateRoomReport(TReportMode::Export, Input()), QString());
    QCOMPARE(script->CountContaining("Cannot write \"" + dir.filePath("file/report.pdf") + "\""), 1);
    QVERIFY(script->OpenedDocuments().isEmpty());
  }

  void GermanUsersGetTheGermanTemplate()
  {
    QTemporaryDir dir;
    auto* script = guitest::Script();
    qputenv("LANG", "de_DE.UTF-8");
    script->QueueFileName(dir.filePath("bericht.pdf"));
    const QString written = CreateRoomReport(TReportMode::Export, Input());
    // LANG is reset before the check, so a failing check does not leave the German setting for
    // later tests.
    qputenv("LANG", "C");
    QVERIFY(PdfText(written).contains("Seite 1 von 1"));
  }

  void PreviewShowsTheWholePage()
  {
    guitest::Script();
    CreateRoomReport(TReportMode::Preview, Input());
    QPrintPreviewDialog* preview = nullptr;
    // The preview dialog is found by its object name among the visible top-level widgets, polled
    // until it appears.
    QVERIFY(guitest::WaitFor([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "RoomReportPreview" && w->isVisible())
          preview = qobject_cast<QPrintPreviewDialog*>(w);
      return preview != nullptr;
    }));
    QVERIFY(!preview->isModal());
    QVERIFY(!preview->isMaximized());
    auto* view = preview->findChild<QPrintPreviewWidget*>();
    QVERIFY(view);
    QVERIFY(guitest::WaitFor([&] { return view->pageCount() == 1; }));
    QCOMPARE(view->zoomMode(), QPrintPreviewWidget::FitInView);
    // The QPointer turns null only when the dialog is deleted, so the wait shows that closing
    // destroys the preview rather than just hiding it.
    QPointer<QPrintPreviewDialog> guard(preview);
    preview->close();
    QVERIFY(guitest::WaitFor([&] { return guard.isNull(); }));
  }

  void LongTablesContinueOnNewPages()
  {
    // 150 rows are more than two pages hold; the page count is printed if the check fails.
    TRoomReportDocument report(Input(150), false, ResourceFolder());
    QVERIFY2(report.PageCount() >= 3, qPrintable(QString::number(report.PageCount())));
    QTemporaryDir dir;
    const QString file = dir.filePath("long.pdf");
    report.WritePdf(file.toStdString());
    const QString all = PdfText(file);
    // Every row label from line0000 to line0149 must appear, so no row is lost at a page break.
    for (int r = 0; r < 150; ++r)
      QVERIFY2(all.contains(QString("line%1").arg(r, 4, 10, QChar('0'))), qPrintable(QString::number(r)));
    // Each further page repeats the page header and the table's column header.
    const QString second = PdfText(file, 2);
    QVERIFY(second.contains("Rehearsal room"));
    QVERIFY(second.contains("RT60(s)"));
    QVERIFY(second.contains(QString("Page 2 of %1").arg(report.PageCount())));
  }

  void ChartPictureOfTheReport()
  {
    const TRoomReportInput in = Input();
    // Rendered at scale 2.0; the exact pixel size of the picture is checked.
    const QImage image = TReportChart::Render(in.Chart, TRoomReport::ChartWidth, TRoomReport::ChartHeight, 2.0);
    QCOMPARE(image.size(), QSize(1200, 600));
    // A white chart with the line drawn in its colour.
    QCOMPARE(QColor(image.pixel(3, 3)), QColor(Qt::white));
    // Counts only pixels that match the line colour exactly; more than 500 of them means the line
    // was drawn.
    int line = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        line += QColor(image.pixel(x, y)) == QColor(0x1F, 0x4E, 0x79) ? 1 : 0;
    QVERIFY2(line > 500, qPrintable(QString::number(line)));
  }
};

VEMRA_GUI_TEST_MAIN(TestRoomReport)
#include "TestRoomReport.moc"
