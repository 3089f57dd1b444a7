/*
 * Turns an analysed measurement set into the room commands' output, and wires the options those
 * commands share. RoomJson and PrintRoomText both list the measurements from Messdaten index 1 up
 * to AnzahlDatenzätze(), then the model's average and its rating; only the JSON form carries the
 * compare items. AddRoomAnalysisOptions binds command-line options into a TRoomAnalysisOptions,
 * which ApplyRoomAnalysisOptions later copies onto the model. OpenRoomProject applies those
 * options before reading a project, so the stored responses are analysed again with them.
 * PrintRoom picks one of the two forms for stdout.
 */
#include "RoomOutput.h"

#include <cmath>
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iomanip>
#include <iostream>
#include <ostream>
#include <sstream>

#include "CliCommand.h"
#include "io/FormatFixed.h"
#include "room/TRT60Model.h"

namespace {

// A value for JSON. Every result comes from single-precision arithmetic, so it goes out with the seven
// significant digits it carries rather than the binary noise of a wider form; a value that is not finite
// (the model never stores one) would become null.
nlohmann::json Num(double v) {
  if (!std::isfinite(v)) return nullptr;
  std::ostringstream s;
  // Rounding goes through text. For example, 0.1f widened to double is 0.10000000149..., while
  // setprecision(7) gives "0.1", so stod yields 0.1 and the JSON shows 0.1.
  s << std::setprecision(7) << v;
  return std::stod(s.str());
}
// Float fields are widened and go through the same seven-digit rounding.
nlohmann::json NumF(float v) { return Num(v); }

// An index past a per-band array's end reads as 0 instead of out of range. If t30arr has 5 entries
// and FrArr has 7, bands 5 and 6 show T30 as 0.
float At(const std::vector<float>& v, std::size_t i) { return i < v.size() ? v[i] : 0.0f; }

// FrArr alone decides how many band objects there are; the other per-band arrays are padded with 0
// through At.
nlohmann::json Bands(const tMessdatensatz& r) {
  nlohmann::json bands = nlohmann::json::array();
  for (std::size_t b = 0; b < r.FrArr.size(); ++b)
    bands.push_back({{"f", NumF(r.FrArr[b])},
                     {"T20", NumF(At(r.t20arr, b))},
                     {"T30", NumF(At(r.t30arr, b))},
                     {"EDT", NumF(At(r.EDTarr, b))},
                     {"C50", NumF(At(r.C50Arr, b))},
                     {"C80", NumF(At(r.C80Arr, b))}});
  return bands;
}

// Text form of every figure in the text output except the band frequencies, which use
// FormatFixed(…, 15, 0).
std::string F2(double v) { return FormatFixed(v, 4, 2); }

// Indexed by the range number 0 ... 3, in the same order as the --range help text.
const char* kRangeText[] = {"octaves 125 Hz ... 4 kHz", "octaves 63 Hz ... 8 kHz",
                            "third octaves 100 Hz ... 5 kHz", "third octaves 50 Hz ... 10 kHz"};

}  // namespace

std::string RoomTypeKeysHelp() {
  std::string s;
  // Keys are joined with "|" and there is no separator before the first, so keys x, y and z give
  // "x|y|z".
  for (int r = 0; r < RoomTypeCount; ++r) s += (r ? "|" : "") + std::string(TRoomRating::RoomKey(r));
  return s;
}

nlohmann::json RoomJson(const TRT60Model& Model) {
  nlohmann::json j;
  j["range"] = Model.Range();
  j["basis"] = Model.BasisT30 ? "T30" : "T20";
  j["room_type"] = std::string(TRoomRating::RoomKey(Model.RoomType()));
  nlohmann::json hz = nlohmann::json::array();
  // The average's band frequencies stand for the whole set.
  for (float f : Model.Average().FrArr) hz.push_back(NumF(f));
  j["bands_hz"] = hz;

  nlohmann::json ms = nlohmann::json::array();
  // Index 0 of Messdaten is never listed. A model whose AnzahlDatenzätze() is 1 gives an empty
  // "measurements" array.
  for (int i = 1; i < Model.AnzahlDatenzätze(); ++i) {
    const tMessdatensatz& r = Model.Messdaten()[static_cast<std::size_t>(i)];
    // "selected" tells whether the measurement joins the average. Double fields go through Num and
    // float fields through NumF.
    ms.push_back({{"note", r.stTExt},
                  {"selected", r.boDataSelected},
                  {"broadband",
                   {{"EDT", Num(r.EDT_sec)},
                    {"EDT_valid", r.EDT_valid},
                    {"R2_EDT", NumF(r.BroadbandRT.R2_EDT)},
                    {"T20", Num(r.T20_sec)},
                    {"T20_valid", r.T20_valid},
                    {"R2_T20", NumF(r.BroadbandRT.R2_T20)},
                    {"T30", Num(r.T30_sec)},
                    {"T30_valid", r.T30_valid},
                    {"R2_T30", NumF(r.BroadbandRT.R2_T30)},
                    {"C50", Num(r.C50_dB)},
                    {"C80", Num(r.C80_dB)},
                    {"D50", NumF(r.BroadbandClarity.D50_Prozent)},
                    {"Ts_ms", Num(r.ts_ms)},
                    {"noise_floor_db", NumF(r.BroadbandRT.NoiseFloor_dB)}}},
                  {"bands", Bands(r)}});
  }
  j["measurements"] = ms;

  nlohmann::json compare = nlohmann::json::array();
  // The compare items appear only here, not in the text form.
  for (const TCompareItem& c : Model.CompareItems())
    compare.push_back({{"note", c.Note}, {"chart", c.ChartName}, {"source", c.Source}, {"checked", c.Checked},
                       {"RT60", Num(c.RT60)}, {"EDT", Num(c.EDT)}, {"C50", Num(c.C50)}, {"C80", Num(c.C80)},
                       {"Ts_ms", Num(c.ts)}});
  j["compare"] = compare;

  const tMessdatensatz& a = Model.Average();
  j["average"] = {{"T20", Num(a.T20_sec)},       {"T20_stddev", NumF(a.T20_Stddev)},
                  {"T30", Num(a.T30_sec)},       {"T30_stddev", NumF(a.T30_Stddev)},
                  {"EDT", Num(a.EDT_sec)},       {"C50", Num(a.C50_dB)},
                  {"C50_stddev", NumF(a.C50_Stddev)}, {"C80", Num(a.C80_dB)},
                  {"C80_stddev", NumF(a.C80_Stddev)}, {"Ts_ms", Num(a.ts_ms)},
                  {"bands", Bands(a)}};

  // The rating is taken once and feeds the texts, the in-range flags and the room character alike.
  const TRoomRatingResult rating = Model.Rating();
  nlohmann::json character = nlohmann::json::array();
  // The JSON lists room keys, while the text output shows RoomPanelText for the same entries.
  for (tRooms r : rating.RoomCharacter) character.push_back(std::string(TRoomRating::RoomKey(r)));
  j["rating"] = {{"texts",
                  {{"RT60", rating.RT60.Text()},
                   {"EDT", rating.EDT.Text()},
                   {"C50", rating.C50.Text()},
                   {"C80", rating.C80.Text()},
                   {"ts", rating.ts.Text()}}},
                 {"in_range",
                  {{"RT60", rating.RT60_ok},
                   {"EDT", rating.EDT_ok},
                   {"C50", rating.C50_ok},
                   {"C80", rating.C80_ok},
                   {"ts", rating.ts_ok}}},
                 {"room_character", character},
                 {"homogeneous", rating.Homogeneous}};
  return j;
}

void PrintRoomText(std::ostream& Out, const TRT60Model& Model) {
  const int range = Model.Range();
  // A range outside 0 ... 3 still prints its own number, but with the first range's description.
  Out << "Range " << range << " (" << kRangeText[range >= 0 && range <= 3 ? range : 0] << "), basis "
      << (Model.BasisT30 ? "T30" : "T20") << ", room type " << TRoomRating::RoomListText(Model.RoomType()) << "\n";

  // Prints a header plus one row per FrArr entry: the frequency column is 10 wide and every other
  // column is 8.
  auto bandTable = [&](const tMessdatensatz& r) {
    Out << "     f(Hz)  T20(s)  T30(s)  EDT(s) C50(dB) C80(dB)\n";
    for (std::size_t b = 0; b < r.FrArr.size(); ++b)
      Out << std::setw(10) << FormatFixed(r.FrArr[b], 15, 0) << std::setw(8) << F2(At(r.t20arr, b)) << std::setw(8)
          << F2(At(r.t30arr, b)) << std::setw(8) << F2(At(r.EDTarr, b)) << std::setw(8) << F2(At(r.C50Arr, b))
          << std::setw(8) << F2(At(r.C80Arr, b)) << "\n";
  };
  // A rejected fit still prints its value; only the note is appended.
  auto fit = [](bool Valid) { return Valid ? "" : " (fit rejected)"; };

  for (int i = 1; i < Model.AnzahlDatenzätze(); ++i) {
    const tMessdatensatz& r = Model.Messdaten()[static_cast<std::size_t>(i)];
    // Numbering follows the Messdaten index, so the first measurement printed is "Measurement 1".
    Out << "\nMeasurement " << i << (r.boDataSelected ? "" : " (not in the average)") << ": " << r.stTExt << "\n"
        << "  EDT " << F2(r.EDT_sec) << " s" << fit(r.EDT_valid) << ", T20 " << F2(r.T20_sec) << " s"
        << fit(r.T20_valid) << ", T30 " << F2(r.T30_sec) << " s" << fit(r.T30_valid) << "\n"
        << "  C50 " << F2(r.C50_dB) << " dB, C80 " << F2(r.C80_dB) << " dB, D50 "
        << F2(r.BroadbandClarity.D50_Prozent) << " %, Ts " << F2(r.ts_ms) << " ms, noise floor "
        << F2(r.BroadbandRT.NoiseFloor_dB) << " dB\n";
    bandTable(r);
  }

  const tMessdatensatz& a = Model.Average();
  Out << "\nAverage of the selected measurements\n"
      << "  T20 " << F2(a.T20_sec) << " s (sd " << F2(a.T20_Stddev) << "), T30 " << F2(a.T30_sec) << " s (sd "
      << F2(a.T30_Stddev) << "), EDT " << F2(a.EDT_sec) << " s\n"
      << "  C50 " << F2(a.C50_dB) << " dB (sd " << F2(a.C50_Stddev) << "), C80 " << F2(a.C80_dB) << " dB (sd "
      << F2(a.C80_Stddev) << "), Ts " << F2(a.ts_ms) << " ms\n";
  bandTable(a);

  const TRoomRatingResult rating = Model.Rating();
  // The label is left-aligned in 26 columns and the value right-aligned in 10. "in range    " is
  // padded to the 12 characters of "out of range", so the rating texts line up.
  auto line = [&](const char* What, const std::string& Value, const TRatingText& Text, bool Ok) {
    Out << "  " << std::left << std::setw(26) << What << std::right << std::setw(10) << Value << "  "
        << (Ok ? "in range    " : "out of range") << "  " << Text.Text() << "\n";
  };
  // The reverberation time rated is the average's T30 or T20, following the same BasisT30 flag
  // that JSON reports as "basis".
  const double rt60 = Model.BasisT30 ? a.T30_sec : a.T20_sec;
  Out << "\nRating for " << TRoomRating::RoomListText(Model.RoomType()) << "\n";
  line("Reverberation time", F2(rt60) + " s", rating.RT60, rating.RT60_ok);
  line("Early Decay Time", F2(a.EDT_sec) + " s", rating.EDT, rating.EDT_ok);
  line("Objective Clarity Speech", F2(a.C50_dB) + " dB", rating.C50, rating.C50_ok);
  line("Objective Clarity Music", F2(a.C80_dB) + " dB", rating.C80, rating.C80_ok);
  line("Center Time", F2(a.ts_ms) + " ms", rating.ts, rating.ts_ok);
  Out << "Room character:";
  // With no matching room type the line still ends in words, not just a colon.
  if (rating.RoomCharacter.empty()) Out << " none of the room types";
  for (std::size_t k = 0; k < rating.RoomCharacter.size(); ++k)
    Out << (k ? ", " : " ") << TRoomRating::RoomPanelText(rating.RoomCharacter[k]);
  Out << "\nHomogeneity: " << (rating.Homogeneous ? "homogeneous" : "not homogeneous") << "\n";
}

void AddRoomAnalysisOptions(CLI::App& Cmd, TRoomAnalysisOptions& O, bool WithRoom) {
  // CLI::Range and CLI::IsMember reject bad values while parsing; main reports that as exit status
  // 2. capture_default_str shows the struct's initial values in the help.
  Cmd.add_option("--range", O.Range,
                 "Measuring range: 0 octaves 125 Hz-4 kHz, 1 octaves 63 Hz-8 kHz, 2 third octaves 100 Hz-5 kHz, "
                 "3 third octaves 50 Hz-10 kHz")
      ->check(CLI::Range(0, 3))
      ->capture_default_str();
  Cmd.add_option("--basis", O.Basis, "Decay time rated as RT60")
      ->check(CLI::IsMember({"T20", "T30"}))
      ->capture_default_str();
  if (WithRoom) {
    std::vector<std::string> keys;
    // Accepted values and help text come from the same RoomKey list, so they cannot disagree.
    for (int r = 0; r < RoomTypeCount; ++r) keys.emplace_back(TRoomRating::RoomKey(r));
    Cmd.add_option("--room", O.Room, "Room type the average is rated against: " + RoomTypeKeysHelp())
        ->check(CLI::IsMember(keys))
        ->capture_default_str();
  }
  Cmd.add_flag("--json", O.Json, "Print one JSON document");
}

void ApplyRoomAnalysisOptions(TRT60Model& Model, const TRoomAnalysisOptions& O, bool WithRoom) {
  Model.SetRange(O.Range);
  // Any Basis other than "T30" means T20; the --basis check allows only the two values.
  Model.BasisT30 = O.Basis == "T30";
  if (WithRoom) Model.SetRoomType(TRoomRating::RoomFromKey(O.Room));
}

void OpenRoomProject(TRT60Model& Model, const std::string& File, const TRoomAnalysisOptions& O) {
  std::error_code ec;
  // The error_code overload does not throw; a path it cannot check reads as not found.
  if (!std::filesystem::exists(File, ec)) throw TCliError("file not found: \"" + File + "\"");
  // Applied before OpenRT60File so the re-analysis uses these range and basis settings. WithRoom
  // is false so the room type stays the project's.
  ApplyRoomAnalysisOptions(Model, O, false);
  // The stored responses are analysed again with the range and basis given here; the room type is the
  // project's.
  const TRT60Model::TOpenResult res = Model.OpenRT60File(File, kProjectRate);
  // The message reads "message (detail)", or just the message when there is no detail.
  if (!res.Ok) throw TCliError(res.Message + (res.Detail.empty() ? "" : " (" + res.Detail + ")"));
  // Averaging statuses do not fail the command; each one gets its own stderr line.
  for (TAverageStatus s : res.Averaging) std::cerr << "vemra-cli: " << TRT60Model::AverageStatusText(s) << "\n";
}

void PrintRoom(const TRT60Model& Model, bool Json) {
  if (Json)
    std::cout << RoomJson(Model).dump(2) << "\n";
  else
    PrintRoomText(std::cout, Model);
}
