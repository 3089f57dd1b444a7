/*
 * Builds a room report document from its input. The constructor picks the template by report type
 * and language, reads it and fills it. It renders the chart picture when the template has one,
 * then lays the renderer out once against a discarded PDF writer so the page count is known. After
 * that, Paint draws to a preview device, Pdf produces the bytes with document information added,
 * and WritePdf stores them atomically. Template, PDF and file errors are rethrown as
 * TRoomReportError.
 */
#include "room/report/TRoomReportDocument.h"

#include "io/AtomicFile.h"
#include "io/PdfDocumentInfo.h"
#include "io/ProgramFolder.h"
#include "io/TReportTemplate.h"
#include "io/UILanguage.h"
#include "io/VersionInfo.h"
#include "room/TRoomReport.h"
#include "room/report/TReportChart.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QPageLayout>
#include <QPdfWriter>

#include <cmath>
#include <system_error>

namespace {

// The chart picture has this many pixels per pixel of its size on the page, for print.
constexpr double kChartPrintScale = 4.0;
// Dots per inch of the PDF device; the renderer converts millimetres to pixels at this resolution.
constexpr int kPdfResolution = 1200;

// Day numbers in DateText and Days count from this day, so the two functions invert each other on
// whole days.
const QDate kDayZero(1899, 12, 30);

// A PDF writer for the whole A4 sheet.
void SetUpPdf(QPdfWriter& Writer, const std::string& Title)
{
  Writer.setResolution(kPdfResolution);
  // No page margins, because the renderer requires the device to show the whole sheet from its top
  // left corner.
  Writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  Writer.setTitle(QString::fromStdString(Title));
  Writer.setCreator(QString::fromStdString("Vemra " + GetVersionText()));
}

}  // namespace

TRoomReportDocument::TRoomReportDocument(const TRoomReportInput& Input, bool German,
                                         const std::filesystem::path& TemplateFolder)
    : FTemplatePath(TemplateFolder / TRoomReport::TemplateFileName(Input.Type, German)), FTitle(Input.Title),
      FAuthor(Input.Author)
{
  std::error_code ec;
  // The error_code form keeps a file system error from throwing; such an error counts as a missing
  // template.
  if (!std::filesystem::exists(FTemplatePath, ec))
    throw TRoomReportError(TRoomReport::TemplateNotFoundText(FTemplatePath));
  TReportTemplate layout;
  try {
    layout = ReadReportTemplate(FTemplatePath);
  } catch (const TReportTemplateError& e) {
    throw TRoomReportError(std::string("Report template ") + e.what());
  }
  TRoomReport::Fill(layout, Input, DateText(Input.ReportDate).toStdString(), ResourceFolder());

  std::map<std::string, QImage> pictures;
  // The chart is drawn only for rating and compare reports whose template has a picture object of
  // that name.
  if (const TReportObject* chart = layout.Find("Picture_Chart");
      chart && chart->Kind == TReportObjectKind::Picture &&
      (Input.Type == TRoomReportType::Rating || Input.Type == TRoomReportType::Compare))
    pictures["Picture_Chart"] =
        TReportChart::Render(Input.Chart, TRoomReport::ChartWidth, TRoomReport::ChartHeight, kChartPrintScale);

  FRenderer = std::make_unique<TReportRenderer>(std::move(layout), Input.Rows, std::move(pictures));
  QBuffer sink;
  sink.open(QIODevice::WriteOnly);
  // The measuring writer has the same setup as the real one, so this page count matches the
  // painted PDF.
  QPdfWriter measure(&sink);
  SetUpPdf(measure, FTitle);
  FPageCount = FRenderer->Layout(measure);
}

TRoomReportDocument::~TRoomReportDocument() = default;

void TRoomReportDocument::Paint(QPagedPaintDevice& Device) { FRenderer->Paint(Device); }

QByteArray TRoomReportDocument::Pdf()
{
  QByteArray bytes;
  {
    // The inner scope destroys the writer and buffer before the bytes are used, so the PDF is
    // complete by then.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    SetUpPdf(writer, FTitle);
    FRenderer->Paint(writer);
  }
  // The writer has no author field; the document information is set anew with it.
  TPdfDocumentInfo info;
  info.Title = FTitle;
  info.Author = FAuthor;
  info.Creator = "Vemra " + GetVersionText();
  info.Producer = std::string("Qt ") + qVersion();
  // PDF date syntax from local time, without a time zone.
  info.CreationDate = QDateTime::currentDateTime().toString("'D:'yyyyMMddHHmmss").toStdString();
  try {
    const std::string pdf = WithPdfDocumentInfo(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), info);
    return QByteArray(pdf.data(), static_cast<qsizetype>(pdf.size()));
  } catch (const TPdfDocumentInfoError& e) {
    throw TRoomReportError(std::string("The PDF could not be completed: ") + e.what());
  }
}

void TRoomReportDocument::WritePdf(const std::filesystem::path& FileName)
{
  const QByteArray pdf = Pdf();
  try {
    TAtomicFile::Write(FileName, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
  } catch (const TAtomicFileError& e) {
    throw TRoomReportError(e.what());
  }
}

QString TRoomReportDocument::DateText(double DaysSince1899)
{
  // NaN, zero, negative values and day numbers beyond 3e6 give an empty text. The fraction of a
  // day (its time) is dropped, so 1.5 gives the day after day zero.
  if (!(DaysSince1899 > 0) || DaysSince1899 > 3e6)
    return QString();
  const QDate date = kDayZero.addDays(static_cast<qint64>(std::floor(DaysSince1899)));
  const QLocale locale = QLocale::system();
  // Under the C locale the ISO form is used; any other system locale gives its short date format.
  if (locale.language() == QLocale::C)
    return date.toString(Qt::ISODate);
  return locale.toString(date, QLocale::ShortFormat);
}

double TRoomReportDocument::Days(const QDate& Date) { return static_cast<double>(kDayZero.daysTo(Date)); }

bool TRoomReportDocument::GermanReports()
{
  std::vector<std::string> args;
  const QStringList all = QCoreApplication::arguments();
  // Index 0, the program path, is skipped.
  for (qsizetype i = 1; i < all.size(); ++i)
    args.push_back(all[i].toStdString());
  return UseGermanTexts(args, IsGermanUser());
}
