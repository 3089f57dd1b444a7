#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TRT60Model;

// The kinds of room report, in the order of the report-type box.
enum class TRoomReportType { Rating = 0, MeasF = 1, TypF = 2, Compare = 3 };

// One measure as the rating tab shows it.
struct TRoomReportRating {
  std::string Text;                 // the explaining words ("dry"); empty while nothing is rated
  std::uint32_t Colour = 0xC0C0C0;  // of the bar, 0xRRGGBB: lime in range, red out of range, silver not rated
  std::string Value;                // the average with its unit ("0.45 s"); empty while nothing is rated
  std::string Target;               // the room type's range ("0.30 – 0.60 s")
};

// One line of the report's chart: its legend text and its points (frequency in Hz, value).
struct TRoomReportSeries {
  std::string Title;
  std::vector<double> X, Y;
};

// Everything a room report prints, gathered from the room window or from a project file.
struct TRoomReportInput {
  TRoomReportType Type = TRoomReportType::Rating;

  // Fields of the report tab.
  std::string Title;
  std::string Notes;
  std::string RoomSize;
  std::string TempHumidity;
  std::string Author;
  double ReportDate = 0;  // days since 30 December 1899
  std::string LogoFile;   // the logo chosen in the setup; empty or missing: the program's own

  std::string RoomType;  // the text of the room-type box

  // The table in fixed-width lines.
  std::string HeaderTable;
  std::vector<std::string> Rows;

  // Rating report: the five measures and the homogeneity of the selected measurements.
  TRoomReportRating RT60, C50, C80, EDT, ts;
  bool Homogeneous = false;

  // Rating and compare report: the chart's lines (hidden compare lines left out).
  std::vector<TRoomReportSeries> Chart;

  // The report of a measurement set as it stands (its selection is not changed):
  //   Rating   the measurement list (every row, the average first, the note unpadded), the ratings and
  //            the homogeneity of the average for the room type and basis in force, the average per band
  //            of the chart measure in force as the chart;
  //   MeasF    the chart measure per band for the average and each selected measurement, and the notes;
  //   TypF     the average per band;
  //   Compare  the checked compare items, and their lines as the chart.
  // Numbers are written with the given decimal separator. The report fields are the model's; LogoFile is
  // taken as it is.
  static TRoomReportInput FromModel(const TRT60Model& Model, TRoomReportType Type, char DecimalSeparator,
                                    const std::string& LogoFile);
};
