/*
 * Tests the room model that stores measurement records, averages them, keeps compare items, builds
 * tables and saves and opens project files. Records come either from the Record helper, which puts
 * one value in every band, or from synthetic decaying noise analysed through RT60Messen and the
 * pipeline the model is bound to. Each test gets a fresh fixture: a 48 kHz pipeline and a model
 * built on it. Measurements are numbered from 1, and that number is also their index into
 * Messdaten(). The project tests write files to the temp directory and remove them at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "RoomTestRecords.h"
#include "room/TRT60Model.h"
#include "room/TRoomAnalysis.h"
#include "room/uRT60Complete.h"

namespace {

using roomtest::Record;

// The sample rate of the pipeline and the time axis of the synthetic responses; RT60Messen and
// OpenRT60File are given the same value.
constexpr float kFs = 48000.0f;

// White noise with an exponential envelope: its energy falls by 60 dB in T seconds.
std::vector<float> DecayingNoise(double T, double Seconds, unsigned Seed) {
  // A fixed seed makes each response reproducible, so two calls with the same seed give identical
  // samples and identical analyses.
  std::mt19937 gen(Seed);
  std::normal_distribution<float> n(0.0f, 1.0f);
  std::vector<float> ir(static_cast<std::size_t>(Seconds * kFs));
  for (std::size_t i = 0; i < ir.size(); ++i)
    ir[i] = n(gen) * static_cast<float>(std::exp(-6.907755 * static_cast<double>(i) / kFs / T));
  // 4.0 is above nearly every sample of unit-deviation noise, so the peak sits at index 0.
  ir[0] = 4.0f;  // the direct sound is the peak
  return ir;
}

// A peak whose meter level is exactly L.
float PeakForLevel(int L) { return static_cast<float>(std::pow(10.0, (L - 100) / 20.0)); }

// RT is declared before Model so that it is built first, because the model is constructed from it.
class RT60Model : public ::testing::Test {
protected:
  TRTPipeline RT{kFs};
  TRT60Model Model{RT};
  // This is the band count of the pipeline's table, passed to Record so that the helper's records
  // match the band layout the average expects.
  std::size_t Bands() const { return RT.BandCenters().size(); }
};

}  // namespace

// Two records with T20 of 1 and 3, and C50 and C80 of 0 and 10 dB, check how each kind of value is
// averaged.
TEST_F(RT60Model, AveragesArithmeticAndEnergeticWithPopulationDeviation) {
  ASSERT_EQ(Model.Messdaten_AddDatensatz(Record(1, 2, 0.5, 0, 0, 50, Bands())), TAverageStatus::Ok);
  ASSERT_EQ(Model.Messdaten_AddDatensatz(Record(3, 4, 1.5, 10, 10, 150, Bands())), TAverageStatus::Ok);
  const tMessdatensatz& a = Model.Average();
  EXPECT_DOUBLE_EQ(a.T20_sec, 2.0);
  EXPECT_DOUBLE_EQ(a.T30_sec, 3.0);
  EXPECT_DOUBLE_EQ(a.EDT_sec, 1.0);
  EXPECT_DOUBLE_EQ(a.ts_ms, 100.0);
  // The two levels become the power ratios 1 and 10, their mean is 5.5, and back in dB that is
  // 10·log10(5.5) ≈ 7.404; the same holds for C80.
  EXPECT_NEAR(a.C50_dB, 10 * std::log10(5.5), 1e-5);  // energetic, not 5 dB
  EXPECT_NEAR(a.C80_dB, 7.4036, 1e-4);
  EXPECT_FLOAT_EQ(a.T20_Stddev, 1.0f);  // population form: sqrt(((1-2)^2 + (3-2)^2) / 2)
  EXPECT_FLOAT_EQ(a.T30_Stddev, 1.0f);
  // The deviation is taken on the dB values themselves: sqrt(((0-5)^2 + (10-5)^2) / 2) = 5.
  EXPECT_FLOAT_EQ(a.C50_Stddev, 5.0f);
  EXPECT_EQ(a.FrArr, RT.BandCenters());
  for (std::size_t b = 0; b < Bands(); ++b) {
    EXPECT_FLOAT_EQ(a.t20arr[b], 2.0f);
    EXPECT_FLOAT_EQ(a.EDTarr[b], 1.0f);
    EXPECT_NEAR(a.C80Arr[b], 7.4036f, 1e-4f);
  }
  // A measurement whose T30 fit failed keeps time 0, shows as faulty, and still enters the T30 average.
  tMessdatensatz noT30 = Record(2, 0, 1, 0, 0, 100, Bands());
  // Record marks every fit as valid, so the failed fit has to be set by hand after the call.
  noT30.T30_valid = false;
  Model.Messdaten_AddDatensatz(noT30);
  // FitsValid takes the measurement number, so 3 is the record just added.
  EXPECT_FALSE(Model.FitsValid(3));
  EXPECT_TRUE(Model.FitsValid(1));
  EXPECT_DOUBLE_EQ(Model.Average().T30_sec, 2.0);  // (2 + 4 + 0) / 3
}

TEST_F(RT60Model, InternalErrorsAreReportedAndChangeNothing) {
  Model.Messdaten_AddDatensatz(Record(1, 1, 1, 2, 3, 40, Bands()));
  Model.Messdaten_AddDatensatz(Record(2, 2, 2, 2, 3, 60, Bands()));
  const tMessdatensatz before = Model.Average();

  // Nothing selected: the scalar and band averages stay, the caller is told.
  Model.SelectAll(false);
  // With no measurement selected there is nothing to average, so the status is returned instead of
  // storing zeros.
  EXPECT_EQ(Model.UpdateAverage(), TAverageStatus::MeasurementUnsufficient);
  EXPECT_EQ(TRT60Model::AverageStatusText(TAverageStatus::MeasurementUnsufficient),
            "Internal error: Measurement unsufficient");
  EXPECT_DOUBLE_EQ(Model.Average().T20_sec, before.T20_sec);
  EXPECT_EQ(Model.Average().t20arr, before.t20arr);

  // A record of another band count than the band table in force puts the average out of step.
  Model.SelectAll(true);
  // Even though the status reports the mismatch, the record is still stored, as the count of 3
  // shows.
  EXPECT_EQ(Model.Messdaten_AddDatensatz(Record(3, 3, 3, 2, 3, 80, Bands() - 1)), TAverageStatus::ArrayLengthIssue);
  EXPECT_EQ(TRT60Model::AverageStatusText(TAverageStatus::ArrayLengthIssue),
            "Internal error: Chart average - Array length issue!");
  EXPECT_EQ(Model.MeasurementCount(), 3);

  // A mean that overflows is refused rather than stored.
  TRT60Model other(RT);
  // A C50 of 1e30 dB overflows to infinity once it is turned into a power ratio for the energetic
  // mean, so the mean is refused.
  other.Messdaten_AddDatensatz(Record(1, 1, 1, 1e30, 3, 40, Bands()));
  EXPECT_EQ(other.UpdateAverage(), TAverageStatus::MeasurementUnsufficient);
  EXPECT_TRUE(std::isfinite(other.Average().C50_dB));
}

TEST_F(RT60Model, DeletingRenumbersAndEmptyingZeroesTheAverage) {
  // Three records whose notes differ, so that notes and numbers can be followed after a deletion.
  for (const char* n : {"one", "two", "three"}) Model.Messdaten_AddDatensatz(Record(1, 1, 1, 0, 0, 50, Bands(), n));
  // The proposal lists the selected measurements from highest to lowest, each followed by a comma.
  // Its note joins their notes in the same order, each followed by a space.
  Model.AddCompareItem("c", "RT60(s)", Model.CompareProposal().Source);
  EXPECT_EQ(Model.CompareItems()[0].Source, "3,2,1,");
  EXPECT_EQ(Model.CompareProposal().Note, "three two one ");

  // Deleting number 2 moves the former measurement 3 down to number 2.
  EXPECT_EQ(Model.DeleteMeasurement(2), TAverageStatus::Ok);
  ASSERT_EQ(Model.MeasurementCount(), 2);
  EXPECT_EQ(Model.Messdaten()[2].stTExt, "three");
  const TListTable t = Model.MeasurementTable();
  // Captions are right-aligned to a width of three; row 0 holds the average.
  EXPECT_EQ(t.Rows[2].Caption, "  2");
  EXPECT_EQ(t.Rows[2].SubItems.back(), "three");
  EXPECT_EQ(Model.CompareItems()[0].Source, "3,2,1,");  // the item still names the old numbers

  EXPECT_EQ(Model.DeleteMeasurement(5), TAverageStatus::Ok);  // no such measurement: nothing happens
  EXPECT_EQ(Model.MeasurementCount(), 2);
  Model.DeleteMeasurement(1);
  Model.DeleteMeasurement(1);
  EXPECT_EQ(Model.MeasurementCount(), 0);
  // Once the list is empty, the average drops to zero in every scalar and in every band, and keeps
  // its band count.
  EXPECT_EQ(Model.Average().T20_sec, 0.0);
  EXPECT_EQ(Model.Average().t20arr, std::vector<float>(Bands(), 0.0f));
}

// The accepted level range is the highest meter level minus the lowest since the last reset. It
// must reach 30 dB for a T20 basis and 40 dB for a T30 basis. Each pair of cases sits one dB below
// and exactly at the limit.
TEST_F(RT60Model, LevelRangeThresholds) {
  struct Case {
    bool T30;
    int Low, High;
    bool Accepted;
  };
  const Case cases[] = {{false, 50, 79, false}, {false, 50, 80, true}, {true, 40, 79, false}, {true, 40, 80, true}};
  for (const Case& c : cases) {
    Model.BasisT30 = c.T30;
    // The reset is needed so that the levels of the previous case do not widen this case's range.
    Model.RT60LevelReset();
    // The third level, for example (50 + 79) / 2 = 64, lies inside the range and must not change
    // it.
    for (int L : {c.Low, c.High, (c.Low + c.High) / 2}) EXPECT_EQ(Model.RT60LevelMeter(PeakForLevel(L)), L);
    const auto warning = Model.RT60LevelCheck();
    EXPECT_EQ(!warning.has_value(), c.Accepted) << c.Low << " " << c.High;
    if (warning) {
      const int delta = c.High - c.Low;
      EXPECT_EQ(*warning,
                "Delta = (Signal - Noise floor) to low. Or wrong audio interface input selected. RT60 "
                "measurement ignored!, Delta(dB)=  " +
                    std::to_string(delta) + " <" + (c.T30 ? "40" : "30") + ">");
    }
  }
  // A silent input (every peak 0, level -100) has no level range at all.
  Model.BasisT30 = false;
  Model.RT60LevelReset();
  // A peak of 0 reads -100, so ten of them give a range of 0.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Model.RT60LevelMeter(0.0f), -100);
  EXPECT_TRUE(Model.RT60LevelCheck().has_value());
  // Nothing seen at all: refused as well.
  Model.RT60LevelReset();
  EXPECT_TRUE(Model.RT60LevelCheck().has_value());
}

// Only the last two semicolons separate note, chart name and source; any earlier ones stay in the
// note. With one semicolon there is no source, and with none the whole text is the note.
TEST_F(RT60Model, CompareItemTextsSplitAtTheLastTwoSemicolons) {
  struct Case {
    const char* Text;
    const char* Note;
    const char* Chart;
    const char* Source;
  };
  const Case cases[] = {
      {"hall; left side;EDT(s);2,1,", "hall; left side", "EDT(s)", "2,1,"},
      {";RT60(s);1,", "", "RT60(s)", "1,"},
      {"a;b", "a", "b", ""},
      {"plain", "plain", "", ""},
      {"x;y;;", "x;y", "", ""},
  };
  for (const Case& c : cases) {
    const TCompareFields f = TRT60Model::SplitCompareItemText(c.Text);
    EXPECT_EQ(f.Note, c.Note) << c.Text;
    EXPECT_EQ(f.ChartName, c.Chart) << c.Text;
    EXPECT_EQ(f.Source, c.Source) << c.Text;
  }
}

TEST_F(RT60Model, RestoreCompareItemsSelectsTheirSourceAndChart) {
  Model.Messdaten_AddDatensatz(Record(1, 1, 0.5, 0, 0, 50, Bands()));
  Model.Messdaten_AddDatensatz(Record(2, 2, 1.0, 0, 0, 50, Bands()));
  Model.Messdaten_AddDatensatz(Record(4, 4, 2.0, 0, 0, 50, Bands()));
  // There are four texts: one with a source, one without, one naming only a missing measurement,
  // and one naming all three.
  const auto problems = Model.RestoreCompareItems(
      {"first; second;EDT(s);3,1,", "no source;RT60(s);", "gone;RT60(s);7,", "all;RT60(s);3,2,1,"});
  ASSERT_EQ(Model.CompareItems().size(), 3u);  // the one without a source is skipped
  const TCompareItem& first = Model.CompareItems()[0];
  EXPECT_EQ(first.Note, "first; second");
  EXPECT_EQ(first.ChartName, "EDT(s)");
  // Measurements 1 and 3 have T20 and T30 of 1 and 4, giving 2.5; their EDT values are 0.5 and
  // 2.0, giving 1.25.
  EXPECT_DOUBLE_EQ(first.RT60, 2.5);  // measurements 1 and 3
  EXPECT_DOUBLE_EQ(first.EDT, 1.25);
  // Values hold the per-band averages of the chart the item names.
  EXPECT_EQ(first.Values, std::vector<float>(Bands(), 1.25f));  // the EDT chart
  // An item naming only measurements that do not exist averages nothing: reported, item kept.
  ASSERT_EQ(problems.size(), 1u);
  // The only problem reported is the "gone" item, which names measurement 7.
  EXPECT_EQ(problems[0], TAverageStatus::MeasurementUnsufficient);
  EXPECT_EQ(Model.CompareItems()[1].Note, "gone");
  // This is (1 + 2 + 4) / 3 over all three measurements.
  EXPECT_NEAR(Model.CompareItems()[2].RT60, 7.0 / 3.0, 1e-6);
  // ChartMeasure ends on RT60, the chart the later items name, not the EDT of the first.
  EXPECT_EQ(Model.ChartMeasure, TChartMeasure::RT60);
  // Texts for the project file, and back.
  EXPECT_EQ(TRT60Model::CompareItemText(first), "first; second;EDT(s);3,1,");
}

TEST_F(RT60Model, UnusableResponsesAreNotAdded) {
  const std::vector<float> empty;
  const std::vector<float> shortIr(9, 0.5f);
  const std::vector<float> silent(4800, 0.0f);
  std::vector<float> nan = DecayingNoise(0.5, 0.5, 1);
  nan[100] = NAN;
  // The cases are an empty response, 9 samples, 0.1 s of silence and a decay with one NaN; each
  // must be turned away with a message.
  for (const std::vector<float>* ir : std::vector<const std::vector<float>*>{&empty, &shortIr, &silent, &nan}) {
    const TRT60MessenResult r = Model.RT60Messen(*ir, kFs);
    EXPECT_FALSE(r.Added);
    EXPECT_FALSE(r.Message.empty());
  }
  EXPECT_EQ(Model.MeasurementCount(), 0);
}

TEST_F(RT60Model, AnalysedMeasurementCarriesBandsAndNote) {
  // Range 2 gives an 18-band table, as checked below.
  Model.SetRange(2);
  Model.RoomName = "Hall";
  Model.Messkanal = 2;
  const std::vector<float> ir = DecayingNoise(0.8, 2.0, 7);
  const TRT60MessenResult r = Model.RT60Messen(ir, kFs);
  ASSERT_TRUE(r.Added) << r.Message;
  const tMessdatensatz& m = Model.Messdaten()[1];
  // The note is the room name followed by "MicIn:" and Messkanal plus one.
  EXPECT_EQ(m.stTExt, "Hall MicIn:3");
  EXPECT_TRUE(m.boDataSelected);
  EXPECT_NEAR(m.T20_sec, 0.8, 0.8 * 0.03);
  EXPECT_EQ(m.SweepIRBand, ir);
  // Every value lands in its own field and band.
  const TRoomAnalysis a = RT.AnalyzeImpulseResponse(ir, kFs);
  EXPECT_EQ(m.FrArr, RT.BandCenters());
  ASSERT_EQ(m.t20arr.size(), 18u);
  for (std::size_t b = 0; b < 18; ++b) {
    EXPECT_EQ(m.t20arr[b], a.Bands[b].T20);
    EXPECT_EQ(m.t30arr[b], a.Bands[b].T30);
    EXPECT_EQ(m.EDTarr[b], a.Bands[b].EDT);
    EXPECT_EQ(m.C50Arr[b], a.C50[b]);
    EXPECT_EQ(m.C80Arr[b], a.C80[b]);
  }
  EXPECT_EQ(m.T30_sec, a.Broadband.T30);
  EXPECT_EQ(m.EDT_sec, a.Broadband.EDT);
  EXPECT_EQ(m.T20_valid, a.Broadband.ValidT20);
  EXPECT_EQ(m.C50_dB, a.Clarity.C50_dB);
  EXPECT_EQ(m.C80_dB, a.Clarity.C80_dB);
  EXPECT_EQ(m.ts_ms, a.Clarity.Ts_ms);
  // The average of a single measurement equals its T20 rounded to float.
  EXPECT_DOUBLE_EQ(Model.Average().T20_sec, static_cast<float>(m.T20_sec));
}

TEST_F(RT60Model, ProjectRoundTripKeepsNotesResultsAndCompareItems) {
  // The process id in the name keeps parallel test runs from sharing one file.
  const auto path = std::filesystem::temp_directory_path() / ("vemra_model_" + std::to_string(::getpid()) + ".vmR6");
  Model.SetRange(1);
  Model.SetRoomType(Room_Konzertsaal);
  const char* notes[] = {"a", "x;y", ""};
  for (int i = 0; i < 3; ++i) {
    // Three decays with T of 0.6, 0.9 and 1.2 s from seeds 11 to 13.
    ASSERT_TRUE(Model.RT60Messen(DecayingNoise(0.6 + 0.3 * i, 2.5, 11 + i), kFs).Added);
    // The notes include a semicolon and an empty string, so that the file must keep both intact.
    Model.SetNote(i + 1, notes[i]);
  }
  // With measurement 2 deselected, the proposal below names only 3 and 1.
  Model.SetSelected(2, false);
  Model.UpdateAverage();
  Model.ChartMeasure = TChartMeasure::C80;
  const TCompareFields proposal = Model.CompareProposal();
  EXPECT_EQ(proposal.Source, "3,1,");
  Model.AddCompareItem("left; right", proposal.ChartName, proposal.Source);
  Model.Report.stReportTitle = "Hall";
  Model.Report.dtReportDate = 45000;
  // SaveProject returns no value on success and an error text on failure.
  ASSERT_FALSE(Model.SaveProject(path).has_value());

  TRTPipeline rt2{kFs};
  TRT60Model reopened(rt2);
  // The reopened model is given the same range before it opens the file.
  reopened.SetRange(1);
  const auto res = reopened.OpenRT60File(path, kFs);
  ASSERT_TRUE(res.Ok) << res.Message << " " << res.Detail;
  ASSERT_EQ(reopened.MeasurementCount(), 3);
  EXPECT_EQ(reopened.RoomType(), Room_Konzertsaal);
  EXPECT_EQ(reopened.Report.stReportTitle, "Hall");
  EXPECT_EQ(reopened.Report.dtReportDate, 45000);
  for (int i = 1; i <= 3; ++i) {
    const tMessdatensatz& a = Model.Messdaten()[static_cast<std::size_t>(i)];
    const tMessdatensatz& b = reopened.Messdaten()[static_cast<std::size_t>(i)];
    EXPECT_EQ(b.stTExt, notes[i - 1]);
    // Opening analyses the stored responses again, so the results must match the saved model's
    // exactly.
    EXPECT_EQ(b.T20_sec, a.T20_sec);
    EXPECT_EQ(b.T30_sec, a.T30_sec);
    EXPECT_EQ(b.C80_dB, a.C80_dB);
    EXPECT_EQ(b.t20arr, a.t20arr);
    EXPECT_EQ(b.C50Arr, a.C50Arr);
  }
  ASSERT_EQ(reopened.CompareItems().size(), 1u);
  const TCompareItem& c = reopened.CompareItems()[0];
  EXPECT_EQ(c.Note, "left; right");
  EXPECT_EQ(c.ChartName, "C80(dB)");
  EXPECT_EQ(c.Source, "3,1,");
  EXPECT_EQ(c.RT60, Model.CompareItems()[0].RT60);
  EXPECT_EQ(c.Values, Model.CompareItems()[0].Values);
  // The restored item left its selection behind, as it was when the item was made.
  EXPECT_FALSE(reopened.Messdaten()[2].boDataSelected);
  EXPECT_EQ(reopened.Average().T20_sec, Model.Average().T20_sec);
  std::filesystem::remove(path);
}

TEST_F(RT60Model, OpeningABadProjectChangesNothing) {
  const auto dir = std::filesystem::temp_directory_path() / ("vemra_modelbad_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Model.Messdaten_AddDatensatz(Record(1, 1, 1, 0, 0, 50, Bands(), "keep"));

  tReportData d;
  d.iAnzahlEinträge = 1;
  d.data = {DecayingNoise(0.5, 1.0, 3)};
  std::string bytes = EncodeRoomProject(d);
  // The first byte holds the file version; changing it must make the file unreadable.
  bytes[0] = 2;  // another version
  {
    std::ofstream(dir / "v2.vmR6", std::ios::binary) << bytes;
    // The same file cut to 100 bytes.
    std::ofstream(dir / "short.vmR6", std::ios::binary) << EncodeRoomProject(d).substr(0, 100);
  }
  tReportData none;
  // A project with no entries gets its own message, distinct from the version error.
  WriteRoomProject(dir / "empty.vmR6", none);
  // The first response analyses, the second (silence) cannot: the open project comes back whole.
  tReportData halfBad;
  halfBad.iAnzahlEinträge = 2;
  halfBad.data = {DecayingNoise(0.5, 1.0, 3), std::vector<float>(4800, 0.0f)};
  halfBad.stKommentar = {"first", "second"};
  WriteRoomProject(dir / "half.vmR6", halfBad);

  // A wrong version, a truncated file, a missing file and a half-analysable file all give the same
  // message with the path.
  for (const char* f : {"v2.vmR6", "short.vmR6", "missing.vmR6", "half.vmR6"}) {
    const auto res = Model.OpenRT60File(dir / f, kFs);
    EXPECT_FALSE(res.Ok);
    EXPECT_EQ(res.Message, "File version wrong / no RT60 data " + (dir / f).string());
  }
  const auto res = Model.OpenRT60File(dir / "empty.vmR6", kFs);
  EXPECT_FALSE(res.Ok);
  EXPECT_EQ(res.Message, "No RT60 data found!");
  // After every failed open, the model still holds its one measurement.
  ASSERT_EQ(Model.MeasurementCount(), 1);
  EXPECT_EQ(Model.Messdaten()[1].stTExt, "keep");

  // Saving without measurements writes nothing.
  TRT60Model fresh(RT);
  // Without measurements the save aborts with a message and creates no file.
  EXPECT_EQ(fresh.SaveProject(dir / "none.vmR6"), std::optional<std::string>("Abort: No measurement data found!"));
  EXPECT_FALSE(std::filesystem::exists(dir / "none.vmR6"));
  std::filesystem::remove_all(dir);
}

TEST_F(RT60Model, ParametersAndTables) {
  std::uint16_t f1 = 1, f2 = 2;
  // Index 4 is outside the table, so the outputs are left as they were.
  TRT60Model::SetSweepFrequenzStartStop(4, f1, f2);
  EXPECT_EQ(f1, 1);
  const std::uint16_t expected[4][2] = {{80, 6000}, {45, 12000}, {80, 6000}, {30, 15000}};
  for (int r = 0; r < 4; ++r) {
    TRT60Model::SetSweepFrequenzStartStop(r, f1, f2);
    EXPECT_EQ(f1, expected[r][0]);
    EXPECT_EQ(f2, expected[r][1]);
  }
  Model.SetRoomType(Room_Kirche);
  // The church room type sweeps for 30 s.
  EXPECT_EQ(Model.SweepDauerSec(), 30);

  // The note holds a semicolon and quotes, to test the quoting in the CSV output.
  Model.Messdaten_AddDatensatz(Record(0.456, 1.2345, 0.5, -1.005, 12.5, 86.66, Bands(), "n;\"q\""));
  // Range 3 empties the list and resizes the average to a 24-band table.
  Model.SetRange(3);  // clears
  EXPECT_EQ(Model.MeasurementCount(), 0);
  EXPECT_EQ(Model.Average().FrArr.size(), 24u);
  EXPECT_EQ(Model.Average().t20arr.size(), 24u);
  Model.Messdaten_AddDatensatz(Record(0.456, 1.2345, 0.5, -1.25, 12.5, 86.66, 24, "n;\"q\""));
  Model.SelectAll(true);
  const TListTable t = Model.MeasurementTable(',');
  ASSERT_EQ(t.Rows.size(), 2u);
  EXPECT_EQ(t.Rows[1].Caption, "  1");
  // Values get two decimals with the given separator, so 0.456 becomes "0,46"; the note is kept
  // unchanged.
  EXPECT_EQ(t.Rows[1].SubItems, (std::vector<std::string>{"0,46", "0,50", "-1,25", "12,50", "86,66", "n;\"q\""}));
  // Lines end in CRLF and the average row has an empty note. The note containing the separator is
  // quoted, with its inner quotes doubled.
  EXPECT_EQ(ListViewToCSVText(t, ";"),
            "\xEF\xBB\xBF#;RT60(s);EDT(s);C50(dB);C80(dB);ts(ms);Note\r\n"
            " \xC3\x98 ;0,46;0,50;-1,25;12,50;86,66;\r\n"
            "  1;0,46;0,50;-1,25;12,50;86,66;\"n;\"\"q\"\"\"\r\n");
  Model.BasisT30 = true;
  // With a T30 basis, the first column shows T30, 1.2345, as "1.23" with the default '.'
  // separator.
  EXPECT_EQ(Model.MeasurementTable().Rows[1].SubItems[0], "1.23");
  // The average per band, its decay range last: that of the weakest measurement.
  Model.Messdaten_AddDatensatz(Record(0.5, 1.0, 0.5, 0, 0, 80, 24, "m", 38.25f));
  const TListTable avgT = Model.AverageBandTable(',');
  EXPECT_EQ(avgT.Columns, (std::vector<std::string>{"f(Hz) ", "RT60(s)", "EDT(s)", "C50(dB)", "C80(dB)", "DR(dB)"}));
  EXPECT_EQ(avgT.Rows[0].SubItems.back(), "38,3");
  Model.SetSelected(2, false);
  Model.UpdateAverage();
  EXPECT_EQ(Model.AverageBandTable().Rows[0].SubItems.back(), "50.0");
  // This leaves a single measurement, numbered 1.
  Model.DeleteMeasurement(2);
  const TListTable bandsT = Model.MeasurementBandTable(TChartMeasure::C80);
  // The columns are the measure's name, the average, and then one per measurement by number.
  EXPECT_EQ(bandsT.Columns, (std::vector<std::string>{"C80(dB)", "\xC3\x98", "1"}));
  // In the 24-band table the first band is at 50 Hz.
  EXPECT_EQ(bandsT.Rows[0].Caption, "50");
  // The last row carries each measurement's note.
  EXPECT_EQ(bandsT.Rows.back().SubItems.back(), "n;\"q\"");
}
