/*
 * Builds the input for a room report from the model: the report fields, the room type text and the
 * table of the view that matches the report type. For a rating report it adds each measure's
 * rating word, colour, value and target range, plus one chart series of the average. For a compare
 * report it adds one series per checked compare item. The result is what TRoomReport::Fill and the
 * renderer use.
 */
#include "room/TRoomReportInput.h"

#include <cmath>

#include "io/FormatFixed.h"
#include "io/ReportTableText.h"
#include "room/TRT60Model.h"
#include "room/TRoomRating.h"

namespace {

constexpr std::uint32_t kLime = 0x00FF00;
constexpr std::uint32_t kRed = 0xFF0000;

// The room type's range of a criterion (1 RT60 ... 5 ts, as TRoomRating counts them) with its unit; a
// limit of 999 or more is no limit.
std::string TargetText(int Criterion, int Room, int Digits, const char* Unit, char Sep) {
  // An empty text is returned when the rating has no range for this criterion and room type.
  float lo = 0, hi = 0;
  if (!TRoomRating::RoomRange(Criterion, Room, lo, hi)) return {};
  const std::string low = FormatFixed(lo, 15, Digits, Sep);
  // An upper limit of 999 or more leaves the range open, so only the lower limit is shown, after
  // "≥".
  if (hi >= 999.0f) return "\xE2\x89\xA5 " + low + " " + Unit;  // "≥ "
  return low + " \xE2\x80\x93 " + FormatFixed(hi, 15, Digits, Sep) + " " + Unit;  // " – "
}

TRoomReportRating Rated(const TRatingText& Text, bool InRange, double Value, int Digits, const char* Unit, char Sep) {
  TRoomReportRating r;
  r.Text = Text.Text();
  // The bar is lime when the value lies in the room type's range, red otherwise.
  r.Colour = InRange ? kLime : kRed;
  r.Value = FormatFixed(Value, 15, Digits, Sep) + " " + Unit;
  return r;
}

TRoomReportSeries Series(std::string Title, const std::vector<float>& X, const std::vector<float>& Y) {
  TRoomReportSeries s;
  s.Title = std::move(Title);
  // Only pairs up to the shorter array are used, and a pair with a non-finite coordinate is
  // dropped. With 3 frequencies and 2 values, only the first 2 pairs are considered.
  for (std::size_t i = 0; i < X.size() && i < Y.size(); ++i) {
    if (!std::isfinite(X[i]) || !std::isfinite(Y[i])) continue;
    s.X.push_back(X[i]);
    s.Y.push_back(Y[i]);
  }
  return s;
}

}  // namespace

TRoomReportInput TRoomReportInput::FromModel(const TRT60Model& Model, TRoomReportType Type, char Sep,
                                             const std::string& LogoFile) {
  TRoomReportInput in;
  in.Type = Type;
  in.Title = Model.Report.stReportTitle;
  in.Notes = Model.Report.stMemoText;
  in.RoomSize = Model.Report.stRoomSize;
  in.TempHumidity = Model.Report.stTempHumidity;
  in.Author = Model.Report.stName;
  in.ReportDate = Model.Report.dtReportDate;
  in.LogoFile = LogoFile;
  in.RoomType = TRoomRating::RoomListText(Model.RoomType());

  // The table shown in the report is the list view matching its type; a band report uses the
  // measure currently chosen for the chart.
  TReportTableText table;
  switch (Type) {
    case TRoomReportType::Rating: table = MeasurementTableText(Model.MeasurementTable(Sep), true); break;
    case TRoomReportType::MeasF: table = MeasurementTableText(Model.MeasurementBandTable(Model.ChartMeasure, Sep), false); break;
    case TRoomReportType::TypF: table = MeasurementTableText(Model.AverageBandTable(Sep), false); break;
    case TRoomReportType::Compare: table = CompareTableText(Model.CompareTable(Sep)); break;
  }
  in.HeaderTable = std::move(table.Header);
  in.Rows = std::move(table.Rows);

  const int room = Model.RoomType();
  if (Type == TRoomReportType::Rating) {
    const char* basis = Model.BasisT30 ? "s (T30)" : "s (T20)";
    // Without measurements the ratings keep their default, empty state; the average alone holds no
    // data to rate.
    if (Model.MeasurementCount() > 0) {
      const tMessdatensatz& a = Model.Average();
      const TRoomRatingResult r = Model.Rating();
      // The value is T30 or T20 according to the basis in force, and the unit text names which one
      // was used.
      in.RT60 = Rated(r.RT60, r.RT60_ok, Model.BasisT30 ? a.T30_sec : a.T20_sec, 2, basis, Sep);
      in.EDT = Rated(r.EDT, r.EDT_ok, a.EDT_sec, 2, "s", Sep);
      in.C50 = Rated(r.C50, r.C50_ok, a.C50_dB, 1, "dB", Sep);
      in.C80 = Rated(r.C80, r.C80_ok, a.C80_dB, 1, "dB", Sep);
      in.ts = Rated(r.ts, r.ts_ok, a.ts_ms, 0, "ms", Sep);
      in.Homogeneous = r.Homogeneous;
    }
    // Targets depend only on the room type, so they are filled even when there are no
    // measurements.
    in.RT60.Target = TargetText(1, room, 2, "s", Sep);
    in.EDT.Target = TargetText(2, room, 2, "s", Sep);
    in.C50.Target = TargetText(3, room, 1, "dB", Sep);
    in.C80.Target = TargetText(4, room, 1, "dB", Sep);
    in.ts.Target = TargetText(5, room, 0, "ms", Sep);
    if (Model.MeasurementCount() > 0)
      in.Chart.push_back(Series(std::string(TRT60Model::ChartName(Model.ChartMeasure)), Model.Average().FrArr,
                                Model.AverageBandValues(Model.ChartMeasure)));
  } else if (Type == TRoomReportType::Compare) {
    const auto& items = Model.CompareItems();
    // Unchecked items are left out, but each title uses the item's position in the full list, so
    // the legend numbers match the compare table.
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].Checked) in.Chart.push_back(Series(Model.CompareSeriesTitle(static_cast<int>(i)), items[i].Freq, items[i].Values));
  }
  return in;
}
