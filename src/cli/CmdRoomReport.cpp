// vemra-cli room report: the room window's PDF report, made from a room project without a window. The
// project is opened as "room open" opens it (its impulse responses analysed again), the report fields come
// from the project unless an option gives them, and the report is rendered from the same templates, into
// a PDF written as a whole or not at all. Qt draws the pages; it runs on its "offscreen" platform unless
// QT_QPA_PLATFORM names another, so no display is needed.

#include <QApplication>
#include <QDate>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "CliCommand.h"
#include "CmdRoom.h"
#include "RoomOutput.h"
#include "io/ProgramFolder.h"
#include "io/UILanguage.h"
#include "io/ini_data.h"
#include "room/TRT60Model.h"
#include "room/TRoomReport.h"
#include "room/report/TRoomReportDocument.h"
#include "room/uRT60Complete.h"

namespace {

const std::map<std::string, TRoomReportType> kTypes{{"rating", TRoomReportType::Rating},
                                                    {"meas-f", TRoomReportType::MeasF},
                                                    {"type-f", TRoomReportType::TypF},
                                                    {"compare", TRoomReportType::Compare}};
const std::map<std::string, TChartMeasure> kMeasures{
    {"rt60", TChartMeasure::RT60}, {"edt", TChartMeasure::EDT}, {"c50", TChartMeasure::C50}, {"c80", TChartMeasure::C80}};

struct TOptions : TRoomAnalysisOptions {
  std::string File, Type = "rating", Out, Lang, Measure, TemplateDir, Date;
  std::string Title, Author, Notes, RoomSize, TempHumidity;
  CLI::Option *TitleSet = nullptr, *AuthorSet = nullptr, *NotesSet = nullptr, *RoomSizeSet = nullptr,
              *TempHumiditySet = nullptr;
};

// The report date of the project, or of the option; today for a project without one.
double ReportDate(const TOptions& o, double ProjectDate) {
  if (!o.Date.empty()) {
    const QDate d = QDate::fromString(QString::fromStdString(o.Date), Qt::ISODate);
    if (!d.isValid()) throw TCliUsageError("--date: \"" + o.Date + "\" is not a date YYYY-MM-DD");
    return TRoomReportDocument::Days(d);
  }
  return ProjectDate > 0 ? ProjectDate : TRoomReportDocument::Days(QDate::currentDate());
}

void Run(const TOptions& o) {
  std::error_code ec;
  if (std::filesystem::equivalent(o.File, o.Out, ec)) throw TCliUsageError("--out names the project itself");
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's notes about the desktop session (no runtime folder, no display) mean nothing for a file written
  // here; only its errors are passed on.
  qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext&, const QString& Text) {
    if (Type == QtCriticalMsg || Type == QtFatalMsg) std::cerr << "vemra-cli: " << Text.toStdString() << "\n";
  });
  static int argc = 1;
  static char name[] = "vemra-cli";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  const bool german = o.Lang.empty() ? IsGermanUser() : o.Lang == "de";
  if (german) {
    std::string notFound;
    if (!LoadLanguageFile(ResourceFolder() + kLanguageFileName, true, &notFound) && !notFound.empty())
      std::cerr << "vemra-cli: " << notFound << "\n";
  }
  ReadIniData();

  TRTPipeline rt(kProjectRate);
  TRT60Model model(rt);
  OpenRoomProject(model, o.File, o);
  if (!o.Measure.empty()) model.ChartMeasure = kMeasures.at(o.Measure);

  TRoomReportFields& f = model.Report;
  if (o.TitleSet->count()) f.stReportTitle = o.Title;
  if (o.AuthorSet->count()) f.stName = o.Author;
  if (o.NotesSet->count()) f.stMemoText = o.Notes;
  if (o.RoomSizeSet->count()) f.stRoomSize = o.RoomSize;
  if (o.TempHumiditySet->count()) f.stTempHumidity = o.TempHumidity;
  f.dtReportDate = ReportDate(o, f.dtReportDate);

  const TRoomReportType type = kTypes.at(o.Type);
  const TRoomReportInput input = TRoomReportInput::FromModel(model, type, german ? ',' : '.', IniData.stLogoIMageDatei);
  try {
    TRoomReportDocument report(input, german, o.TemplateDir.empty() ? ResourceFolder() : o.TemplateDir);
    report.WritePdf(o.Out);
    if (o.Json) {
      nlohmann::ordered_json doc;
      doc["file"] = o.Out;
      doc["type"] = o.Type;
      doc["language"] = german ? "de" : "en";
      doc["template"] = report.TemplatePath().string();
      doc["pages"] = report.PageCount();
      doc["rows"] = input.Rows.size();
      std::cout << doc.dump(2) << "\n";
    } else {
      std::cout << "Report written: " << o.Out << " (" << report.PageCount() << (report.PageCount() == 1 ? " page" : " pages")
                << ", template " << report.TemplatePath().string() << ")\n";
    }
  } catch (const TRoomReportError& e) {
    // One line: the template message's line break becomes a blank.
    std::string text = e.what();
    for (char& c : text)
      if (c == '\n') c = ' ';
    throw TCliError(text);
  }
}

const TRoomSubcommand reg([](CLI::App& room) {
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = room.add_subcommand(
      "report", "Write the room report of a room project (.vmR6) as a PDF file, as the room window's \"Save\" does");
  cmd->add_option("PROJECT", o->File, "Room project file")->required();
  cmd->add_option("--type", o->Type, "Report: rating, meas-f (a measure per band and measurement), type-f (the average "
                                     "per band) or compare (the compare items)")
      ->check(CLI::IsMember({"rating", "meas-f", "type-f", "compare"}))
      ->capture_default_str();
  cmd->add_option("--out", o->Out, "PDF file to write")->required();
  o->TitleSet = cmd->add_option("--title", o->Title, "Report title (default: the project's)");
  o->AuthorSet = cmd->add_option("--author", o->Author, "Author, also the PDF's author (default: the project's)");
  o->NotesSet = cmd->add_option("--notes", o->Notes, "Notes (default: the project's)");
  o->RoomSizeSet = cmd->add_option("--room-size", o->RoomSize, "Room dimensions (default: the project's)");
  o->TempHumiditySet =
      cmd->add_option("--temp-humidity", o->TempHumidity, "Temperature and humidity (default: the project's)");
  cmd->add_option("--date", o->Date, "Report date YYYY-MM-DD (default: the project's, else today)");
  cmd->add_option("--lang", o->Lang, "Language of the report: en or de (default: German for a German locale)")
      ->check(CLI::IsMember({"en", "de"}));
  cmd->add_option("--measure", o->Measure,
                  "Measure of the chart (rating) and of the table (meas-f): rt60, edt, c50 or c80 "
                  "(default: the project's last compare item's, else rt60)")
      ->check(CLI::IsMember({"rt60", "edt", "c50", "c80"}));
  cmd->add_option("--templates", o->TemplateDir, "Folder of the report templates (default: the program's)");
  AddRoomAnalysisOptions(*cmd, *o, false);
  cmd->callback([o] { Run(*o); });
});

}  // namespace
