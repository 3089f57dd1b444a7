#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "room/TRoomReportInput.h"

struct TReportTemplate;

// Which template a room report uses and what goes into which of its objects.
class TRoomReport {
public:
  // "roomrating", "matrix_banditems", "matrix_bandvalues", "compare".
  static std::string_view TemplateBaseName(TRoomReportType Type);
  // The template's file name: the base name with "DE_" in front for a German report, else "EN_", and the
  // extension of the template format (".json").
  static std::string TemplateFileName(TRoomReportType Type, bool German);
  // "FR3 Template not found!" (in the interface language), a line break and the path.
  static std::string TemplateNotFoundText(const std::filesystem::path& Path);

  // The client size of the chart the report draws, in pixels.
  static constexpr int ChartWidth = 600;
  static constexpr int ChartHeight = 300;
  // A chart picture of Width x Height pixels is scaled by min(500 / Width, 250 / Height, 1) (never
  // enlarged), each side rounded to whole pixels. A picture without area stays 0 x 0.
  static void ChartPictureSize(int Width, int Height, int& ScaledWidth, int& ScaledHeight);
  // Pixels of the chart picture in millimetres on the page (96 pixels to the inch).
  static double PixelsToMm(int Pixels) { return Pixels * 25.4 / 96.0; }

  // Writes the input into the template's objects by name; an object the template lacks, or one of
  // another kind than the content needs, is skipped:
  //   texts      "ReportTitel", "Bemerkungen", "Roomsize", "TempHumidity", "Name" (author), "ReportDatum"
  //              (DateText), "RoomType", "HeaderTable"; for the rating report "Ergebnis_RT60",
  //              "Ergebnis_C50", "Ergebnis_C80", "Ergebnis_EDT", "Ergebnis_ts" (the rating words),
  //              "Wert_..." (the average with its unit), "Ziel_..." (the room type's range), and
  //              "Homogenity" ("good" when the measurements are homogeneous, else "-");
  //   shapes     "bar_rt60", "bar_C50", "bar_C80", "bar_EDT", "bar_ts": fill colour of the rating;
  //   pictures   "Logo": the input's logo file when it exists, else "vemra_icon3.png" in ResourceFolder
  //              when that exists, else the template's own picture; "Picture_Chart" (rating and compare
  //              report) gets the size of the scaled chart picture, which the renderer draws into it.
  static void Fill(TReportTemplate& Template, const TRoomReportInput& Input, const std::string& DateText,
                   const std::filesystem::path& ResourceFolder);
};
