#pragma once
// TRoomReportDocument: a room report made ready to print. It reads the template of the report's type and
// language, writes the report's content into the template's objects, draws the chart picture and lays out
// the pages; then it paints them on any paged device (the preview's printer) or writes them as a PDF file.
#include "room/TRoomReportInput.h"
#include "room/report/TReportRenderer.h"

#include <QDate>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

class QPagedPaintDevice;

// Why a report could not be made or written, in words for the user.
class TRoomReportError : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

class TRoomReportDocument
{
public:
  // Prepares the report from the template TemplateFolder / TemplateFileName(type, German). A template
  // that does not exist: TRoomReportError "FR3 Template not found!" + line break + path; one that cannot be
  // read or is not a valid template: TRoomReportError naming the file and the line. A missing logo falls
  // back to the program's own logo in ResourceFolder().
  TRoomReportDocument(const TRoomReportInput& Input, bool German, const std::filesystem::path& TemplateFolder);
  ~TRoomReportDocument();

  const std::filesystem::path& TemplatePath() const { return FTemplatePath; }
  // Pages of the report as laid out for a PDF.
  int PageCount() const { return FPageCount; }

  // Paints all pages on a device set to A4 showing the whole sheet.
  void Paint(QPagedPaintDevice& Device);

  // Writes the report as a PDF document (vector text, the title and the author in the document's
  // properties) to the file as a whole: the file is either left as it was or replaced by the complete
  // report. Throws TRoomReportError with the reason.
  void WritePdf(const std::filesystem::path& FileName);

  // The report date as the report prints it: the user's short date form (ISO 8601 without a locale of the
  // user's); empty for no date.
  static QString DateText(double DaysSince1899);
  // Days since 30 December 1899 of a date (the form room projects keep).
  static double Days(const QDate& Date);
  // Whether reports come in German: the choice the interface language is made by (the user's locale, unless
  // the program was started with "/EN").
  static bool GermanReports();

private:
  QByteArray Pdf();

  std::unique_ptr<TReportRenderer> FRenderer;
  std::filesystem::path FTemplatePath;
  std::string FTitle;
  std::string FAuthor;
  int FPageCount = 0;
};
