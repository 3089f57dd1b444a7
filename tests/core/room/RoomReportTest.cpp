/*
 * Tests that build report input from a room model and write it into a report template. A fixture
 * fills a model with two measurements of a home cinema. `TRoomReportInput::FromModel` turns that
 * model into title, table rows, rated values with colours and chart series, shaped by the report
 * type and decimal separator. `TRoomReport::Fill` then writes those values into template objects
 * looked up by name, only where the object's kind fits. Template file names and chart picture
 * scaling are checked on their own, without a model.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "RoomTestRecords.h"
#include "io/TReportTemplate.h"
#include "room/TRT60Model.h"
#include "room/TRoomReport.h"
#include "room/TRoomReportInput.h"
#include "room/uRT60Complete.h"

namespace fs = std::filesystem;

namespace {

using roomtest::Record;

// Two measurements of a home cinema whose average (T20 0.55 s, EDT 0.50 s, C50 5 dB, C80 7 dB, ts 70 ms)
// meets every target of the room type, and whose T20 spread is 0.05 s.
class RoomReport : public ::testing::Test {
protected:
  TRTPipeline RT{48000.0f};
  // Model is built on RT, so RT must be declared first: members are initialised in declaration
  // order.
  TRT60Model Model{RT};
  void SetUp() override {
    Model.SetRoomType(Room_HomeCinema);
    // Each record gets as many band values as the pipeline has band centres, which is why the
    // chart's X series later matches `RT.BandCenters().size()`.
    const std::size_t bands = RT.BandCenters().size();
    // The record's values, as the rows show, are T20, T30, EDT, C50, C80 and ts; averaging gives
    // T20 (0.50 + 0.60) / 2 = 0.55 and T30 (0.52 + 0.62) / 2 = 0.57.
    Model.Messdaten_AddDatensatz(Record(0.50, 0.52, 0.45, 5.0, 7.0, 60.0, bands, "front"));
    Model.Messdaten_AddDatensatz(Record(0.60, 0.62, 0.55, 5.0, 7.0, 80.0, bands, "rear"));
    Model.Report.stReportTitle = "Living room";
    Model.Report.stName = "J. Doe";
  }
};

}  // namespace

TEST(RoomReportTemplates, FileNamesAndChartPictureSize) {
  EXPECT_EQ(TRoomReport::TemplateFileName(TRoomReportType::Rating, true), "DE_roomrating.json");
  EXPECT_EQ(TRoomReport::TemplateFileName(TRoomReportType::Rating, false), "EN_roomrating.json");
  EXPECT_EQ(TRoomReport::TemplateFileName(TRoomReportType::MeasF, false), "EN_matrix_banditems.json");
  EXPECT_EQ(TRoomReport::TemplateFileName(TRoomReportType::TypF, true), "DE_matrix_bandvalues.json");
  EXPECT_EQ(TRoomReport::TemplateFileName(TRoomReportType::Compare, false), "EN_compare.json");
  // The not-found text is a fixed prefix, a newline and the full path as given.
  EXPECT_EQ(TRoomReport::TemplateNotFoundText("/x/EN_compare.json"), "FR3 Template not found!\n/x/EN_compare.json");

  struct Case {
    int W, H, SW, SH;
  };
  // Each picture fits within 500 x 250 with its aspect kept and is never enlarged; for example 300
  // x 1000 scales by 250 / 1000 to 75 x 250, and a zero width gives 0 x 0.
  for (const Case& c : {Case{1000, 300, 500, 150}, Case{400, 200, 400, 200}, Case{600, 300, 500, 250},
                        Case{300, 1000, 75, 250}, Case{0, 200, 0, 0}}) {
    int w = -1, h = -1;
    TRoomReport::ChartPictureSize(c.W, c.H, w, h);
    EXPECT_EQ(w, c.SW) << c.W << "x" << c.H;
    EXPECT_EQ(h, c.SH) << c.W << "x" << c.H;
  }
}

TEST_F(RoomReport, RatingReportOfTheModel) {
  const TRoomReportInput in = TRoomReportInput::FromModel(Model, TRoomReportType::Rating, '.', "/no/logo.png");
  EXPECT_EQ(in.Title, "Living room");
  EXPECT_EQ(in.Author, "J. Doe");
  EXPECT_EQ(in.RoomType, "Home Cinema / HiFi");
  EXPECT_EQ(in.LogoFile, "/no/logo.png");
  EXPECT_EQ(in.HeaderTable, "      #   RT60(s)     EDT(s)    C50(dB)    C80(dB)     ts(ms)       Note ");
  ASSERT_EQ(in.Rows.size(), 3u);
  // Row 0 is the average row, holding the means of both measurements, e.g. ts (60 + 80) / 2 = 70.
  EXPECT_EQ(in.Rows[0], "     \xC3\x98       0.55       0.50       5.00       7.00      70.00  ");
  EXPECT_EQ(in.Rows[2], "      2      0.60       0.55       5.00       7.00      80.00  rear");

  const std::uint32_t lime = 0x00FF00;
  EXPECT_EQ(in.RT60.Text, "sounds pleasant");
  EXPECT_EQ(in.RT60.Value, "0.55 s (T20)");
  // The home cinema target is 0.30 to 0.60 s; the average T20 of 0.55 lies inside it, so the
  // colour is lime.
  EXPECT_EQ(in.RT60.Target, "0.30 \xE2\x80\x93 0.60 s");
  EXPECT_EQ(in.RT60.Colour, lime);
  EXPECT_EQ(in.EDT.Text, "Even reverberation");
  EXPECT_EQ(in.C50.Text, "very good");
  EXPECT_EQ(in.C50.Value, "5.0 dB");
  EXPECT_EQ(in.C50.Target, "\xE2\x89\xA5 4.0 dB");
  EXPECT_EQ(in.C80.Text, "very dry");
  EXPECT_EQ(in.ts.Text, "neutral");
  EXPECT_EQ(in.ts.Value, "70 ms");
  EXPECT_EQ(in.ts.Colour, lime);
  EXPECT_TRUE(in.Homogeneous);
  ASSERT_EQ(in.Chart.size(), 1u);
  EXPECT_EQ(in.Chart[0].Title, "RT60(s)");
  EXPECT_EQ(in.Chart[0].X.size(), RT.BandCenters().size());
  EXPECT_NEAR(in.Chart[0].Y.at(0), 0.55, 1e-6);

  // The basis, the room type and the decimal separator of the list follow the model.
  Model.BasisT30 = true;
  // Studio targets 0.15 to 0.30 s, so the T30 average of 0.57 falls outside and turns red.
  Model.SetRoomType(Room_Studio);
  const TRoomReportInput t30 = TRoomReportInput::FromModel(Model, TRoomReportType::Rating, ',', "");
  EXPECT_EQ(t30.RT60.Value, "0,57 s (T30)");
  EXPECT_EQ(t30.RT60.Colour, 0xFF0000u);
  EXPECT_EQ(t30.RT60.Target, "0,15 \xE2\x80\x93 0,30 s");
  EXPECT_EQ(t30.Rows[1], "      1      0,52       0,45       5,00       7,00      60,00  front");
}

TEST_F(RoomReport, NothingRatedWithoutMeasurements) {
  Model.ClearMeasurements();
  const TRoomReportInput in = TRoomReportInput::FromModel(Model, TRoomReportType::Rating, '.', "");
  ASSERT_EQ(in.Rows.size(), 1u);  // the average row alone
  EXPECT_TRUE(in.RT60.Text.empty());
  EXPECT_TRUE(in.RT60.Value.empty());
  // With nothing to rate, the colour differs from both the lime and the red used for rated values.
  EXPECT_EQ(in.RT60.Colour, 0xC0C0C0u);
  EXPECT_FALSE(in.Homogeneous);
  EXPECT_TRUE(in.Chart.empty());
}

TEST_F(RoomReport, BandTablesAndCompareItems) {
  // After deselecting one measurement and recomputing, the average follows the rear one alone, so
  // the band EDT average reads 0.55.
  Model.SetSelected(1, false);
  Model.UpdateAverage();
  Model.ChartMeasure = TChartMeasure::EDT;
  const std::size_t bands = RT.BandCenters().size();

  const TRoomReportInput measF = TRoomReportInput::FromModel(Model, TRoomReportType::MeasF, '.', "");
  EXPECT_EQ(measF.HeaderTable, " EDT(s)         \xC3\x98          2 ");  // the average and the selected measurement
  ASSERT_EQ(measF.Rows.size(), bands + 1);
  EXPECT_EQ(measF.Rows[0], "    125      0.55       0.55 ");
  // The last row of the band table holds the notes of the listed measurements.
  EXPECT_EQ(measF.Rows.back(), "   Note" + std::string(11, ' ') + "      rear ");
  EXPECT_TRUE(measF.Chart.empty());

  const TRoomReportInput typF = TRoomReportInput::FromModel(Model, TRoomReportType::TypF, '.', "");
  EXPECT_EQ(typF.HeaderTable, " f(Hz)    RT60(s)     EDT(s)    C50(dB)    C80(dB) ");
  ASSERT_EQ(typF.Rows.size(), bands);
  // The type table lists the averaged values per band, starting at 125 Hz, here the rear's T20,
  // EDT, C50 and C80.
  EXPECT_EQ(typF.Rows[0], "    125      0.60       0.55       5.00       7.00 ");

  // Two items with the same selection; unchecking the second leaves one row and one chart line.
  Model.AddCompareItem("rear only", "EDT(s)", "2,");
  Model.AddCompareItem("hidden", "EDT(s)", "2,");
  Model.SetCompareChecked(1, false);
  const TRoomReportInput compare = TRoomReportInput::FromModel(Model, TRoomReportType::Compare, '.', "");
  ASSERT_EQ(compare.Rows.size(), 1u);
  EXPECT_EQ(compare.Rows[0].substr(0, 13), "1  rear only ");
  // The row shows the rear measurement's T20, EDT, C50, C80 and ts, then the measure and the
  // selection string.
  EXPECT_NE(compare.Rows[0].find("   0.600    0.550     5.00     7.00       80   EDT(s)       2, "), std::string::npos)
      << compare.Rows[0];
  // Only the visible (checked) item's line goes into the chart.
  ASSERT_EQ(compare.Chart.size(), 1u);
  EXPECT_EQ(compare.Chart[0].Title, "#1 EDT(s)");
  EXPECT_EQ(compare.Chart[0].Y.size(), bands);
}

TEST_F(RoomReport, FillWritesObjectsByNameAndKind) {
  // Objects are matched by name; bar_ts is deliberately a text where a shape is expected.
  TReportTemplate t = ParseReportTemplate(R"({"format": "Vemra report template", "version": 1, "sections": {
    "title": {"height": 100, "objects": [
      {"kind": "picture", "name": "Logo", "x": 0, "y": 0, "w": 34, "h": 12, "file": "own.png"},
      {"kind": "shape", "name": "ReportTitel", "x": 0, "y": 0, "w": 10, "h": 10},
      {"kind": "text", "name": "Name", "x": 0, "y": 0, "w": 10, "h": 10},
      {"kind": "text", "name": "ReportDatum", "x": 0, "y": 0, "w": 10, "h": 10},
      {"kind": "text", "name": "Ergebnis_C80", "x": 0, "y": 0, "w": 10, "h": 10},
      {"kind": "text", "name": "Wert_RT60", "x": 0, "y": 0, "w": 10, "h": 10},
      {"kind": "shape", "name": "bar_C50", "x": 0, "y": 0, "w": 10, "h": 10},
      {"kind": "text", "name": "bar_ts", "x": 0, "y": 0, "w": 10, "h": 10, "text": "kept"},
      {"kind": "text", "name": "Homogenity", "x": 0, "y": 0, "w": 10, "h": 10},
      {"kind": "picture", "name": "Picture_Chart", "x": 20, "y": 0, "w": 50, "h": 50}]}}})");
  TRoomReportInput in = TRoomReportInput::FromModel(Model, TRoomReportType::Rating, '.', "/no/such/logo.png");
  // The process id keeps the resource directory of concurrent test runs apart.
  const fs::path resources = fs::temp_directory_path() / ("vemra_report_res_" + std::to_string(::getpid()));
  fs::create_directories(resources);
  std::ofstream(resources / "vemra_icon3.png") << "png";

  TRoomReport::Fill(t, in, "2025-01-02", resources);
  EXPECT_EQ(t.Find("Name")->Text, "J. Doe");
  EXPECT_EQ(t.Find("ReportDatum")->Text, "2025-01-02");
  EXPECT_EQ(t.Find("Ergebnis_C80")->Text, "very dry");
  EXPECT_EQ(t.Find("Wert_RT60")->Text, "0.55 s (T20)");
  // C50 is rated very good, so its bar shape is filled lime.
  EXPECT_EQ(t.Find("bar_C50")->Fill, TReportColor::Rgb(0x00FF00));
  EXPECT_EQ(t.Find("bar_ts")->Text, "kept");  // a text where a shape belongs is left alone
  EXPECT_EQ(t.Find("Homogenity")->Text, "good");
  // The missing logo falls back to the program's own.
  EXPECT_EQ(t.Find("Logo")->File, (resources / "vemra_icon3.png").string());
  // The chart picture takes the size of 600 x 300 pixels scaled to 500 x 250, at 96 per inch.
  EXPECT_NEAR(t.Find("Picture_Chart")->W, 500 * 25.4 / 96, 1e-9);
  // Pixels become millimetres at 96 per inch: 250 * 25.4 / 96, about 66.1 mm.
  EXPECT_NEAR(t.Find("Picture_Chart")->H, 250 * 25.4 / 96, 1e-9);
  // Only the size changes; the picture keeps its position.
  EXPECT_DOUBLE_EQ(t.Find("Picture_Chart")->X, 20);

  // Without the fallback the template's own picture stays; an existing logo file is used as it is.
  fs::remove(resources / "vemra_icon3.png");
  in.Homogeneous = false;
  // A copy, so the first fill stays untouched while the fallback logo is removed.
  TReportTemplate again = t;
  again.Find("Logo")->File = "own.png";
  TRoomReport::Fill(again, in, "", resources);
  EXPECT_EQ(again.Find("Logo")->File, "own.png");
  // A room that is not homogeneous prints a dash instead of a rating.
  EXPECT_EQ(again.Find("Homogenity")->Text, "-");
  std::ofstream(resources / "mine.png") << "png";
  in.LogoFile = (resources / "mine.png").string();
  TRoomReport::Fill(again, in, "", resources);
  EXPECT_EQ(again.Find("Logo")->File, in.LogoFile);
  // Clean up the temporary resources so repeated runs start empty.
  fs::remove_all(resources);
}
