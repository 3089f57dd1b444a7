/*
 * Keeps the program's one settings record and carries it between the settings file and memory
 * through a single table of entries. Each entry ties a section and key to a getter and to an
 * assigner that applies the entry's load-time check. Entries() holds them in writing order, and
 * ReadOrder() holds the same entries in the order they are read. Reading converts each stored text
 * by the entry's kind and falls back to a default record's value. Writing formats each value and
 * replaces its line in the loaded file. The lookup and single-value functions find entries by
 * section and key without regard to ASCII case.
 */
#include "io/ini_data.h"

#include "io/IniFile.h"

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

// Assigned as a whole by ReadIniData; that assignment copies only the stored fields and leaves the
// signal state of the audio thread as it is.
tinidata IniData;

namespace {

// An unset variable and one set to an empty text give the same empty result, and callers treat
// both as not set.
std::string EnvText(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? std::string(value) : std::string();
}

}  // namespace

std::filesystem::path ConfigFolder(const std::filesystem::path& ExeFolder) {
  const std::string overridden = EnvText("VEMRA_CONFIG_DIR");
  if (!overridden.empty()) return overridden;
  std::filesystem::path exeFolder = ExeFolder;
  if (!exeFolder.has_filename()) exeFolder = exeFolder.parent_path();  // "/opt/vemra/" -> "/opt/vemra"
  // An installed program's folder is passed over even when it can be written to.
  const bool besideProgram = !exeFolder.empty() && !IsInstalledProgramFolder(exeFolder);
  // Both write and search permission are asked for, since files are created inside the folder.
  if (besideProgram && ::access(exeFolder.c_str(), W_OK | X_OK) == 0) return exeFolder;
  // Relative XDG paths are not valid and are ignored.
  const std::string xdg = EnvText("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg.front() == '/') return std::filesystem::path(xdg) / "vemra";
  std::string home = EnvText("HOME");
  if (home.empty()) {
    // With HOME unset the password database is asked; when that fails too, home stays empty and
    // the result is the relative path .config/vemra.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  return std::filesystem::path(home) / ".config" / "vemra";
}

std::filesystem::path IniFileName() { return ConfigFolder() / "Vemra.INI"; }

namespace {

// One stored entry: where it lives in the file, how it reads from and writes to the record. Assign
// applies the entry's load-time check.
struct TEntry {
  TIniDataKey Name;
  // Get returns the field as stored; Assign expects the alternative matching Name.Kind, and
  // std::get throws std::bad_variant_access for any other, which Convert rules out.
  std::function<TIniValue(const tinidataValues&)> Get;
  std::function<void(tinidataValues&, const TIniValue&)> Assign;
  bool CorrectionFileName = false;  // written only when empty or naming an existing file
};

using TIntCheck = std::function<int32_t(int32_t)>;
int32_t NoCheck(int32_t V) { return V; }
// Only negative values change: -5 becomes 10, while 0 stays 0.
int32_t NegativeTo10(int32_t V) { return V < 0 ? 10 : V; }

// A value below Lo becomes Below, one above Hi becomes Above. Settings that choose an entry of a list (a
// box item, a mode, a room type, an input) index tables with their value, so a hand-edited value beyond
// the list must not reach them.
TIntCheck Within(int32_t Lo, int32_t Hi, int32_t Below, int32_t Above) {
  // For example Within(0, 4, 0, 2) maps -1 to 0, 7 to 2 and 3 to 3.
  return [=](int32_t V) { return V < Lo ? Below : (V > Hi ? Above : V); };
}

// The check runs only inside Assign, when reading or setting, so Get and writing pass the field on
// unchanged.
TEntry Int(const char* Section, std::string Key, int32_t tinidataValues::*Field, TIntCheck Check = NoCheck) {
  return {{Section, std::move(Key), TIniValueKind::Integer},
          [Field](const tinidataValues& D) { return TIniValue(D.*Field); },
          [Field, Check](tinidataValues& D, const TIniValue& V) { D.*Field = Check(std::get<int32_t>(V)); }};
}

TEntry Bool(const char* Section, std::string Key, bool tinidataValues::*Field) {
  return {{Section, std::move(Key), TIniValueKind::Boolean},
          [Field](const tinidataValues& D) { return TIniValue(D.*Field); },
          [Field](tinidataValues& D, const TIniValue& V) { D.*Field = std::get<bool>(V); }};
}

TEntry Text(const char* Section, std::string Key, std::string tinidataValues::*Field) {
  return {{Section, std::move(Key), TIniValueKind::Text},
          [Field](const tinidataValues& D) { return TIniValue(D.*Field); },
          [Field](tinidataValues& D, const TIniValue& V) { D.*Field = std::get<std::string>(V); }};
}

const std::vector<TEntry>& Entries() {
  static const std::vector<TEntry> entries = [] {
    using D = tinidataValues;
    std::vector<TEntry> e;
    // Only positions are checked here; window sizes get their lower bounds in
    // MakeGeometryPlausible.
    e.push_back(Int("Form", "Left", &D::screen_left, NegativeTo10));
    e.push_back(Int("Form", "Top", &D::screen_top, NegativeTo10));
    e.push_back(Int("Form", "Width", &D::screen_width));
    e.push_back(Int("Form", "Height", &D::screen_height));
    e.push_back(Int("Form", "Style", &D::screen_style));
    e.push_back(Bool("System", "CalActive", &D::SysCalAktiv));
    e.push_back(Text("ASIO", "Interface", &D::ASIO_interface));
    // Every start runs at 48000 Hz whatever the file says; the key is still written.
    e.push_back({{"ASIO", "SR", TIniValueKind::Text},
                 [](const D& d) { return TIniValue(d.ASIO_samplerate); },
                 [](D& d, const TIniValue&) { d.ASIO_samplerate = "48000"; }});
    e.push_back(Int("ASIO", "CH", &D::ASIO_Messkanalkombi, Within(0, 3, 0, 0)));
    // A stored 5 becomes 50, while 10 and above are kept.
    e.push_back(Int("ASIO", "Skip", &D::ASIO_SkipStartBuffer, [](int32_t v) { return v < 10 ? 50 : v; }));
    for (std::size_t i = 0; i < 4; ++i) {
      // Keys InputforCh0 to InputforCh3, one per measured channel; i is captured by value so each
      // lambda keeps its own channel.
      e.push_back({{"ASIO", "InputforCh" + std::to_string(i), TIniValueKind::Integer},
                   [i](const D& d) { return TIniValue(int32_t(d.ASIO_ArrInSequence[i])); },
                   [i](D& d, const TIniValue& v) {
                     // Kept in 8 bits; an input beyond the ten that are read gives the default.
                     const auto input = static_cast<uint8_t>(std::get<int32_t>(v));
                     // For example 12 stored under InputforCh1 is not below MikKorrInputs and
                     // gives 1.
                     d.ASIO_ArrInSequence[i] = input < MikKorrInputs ? input : static_cast<uint8_t>(i);
                   }});
    }
    e.push_back(Int("Noise", "Level", &D::PNoise_iLevel, Within(-60, 60, 7, 7)));
    e.push_back(Int("Noise", "SweepStart", &D::PNoise_Sweep_StartHz));
    e.push_back(Int("Noise", "SweepStop", &D::PNoise_Sweep_StopHz));
    e.push_back(Int("Noise", "SweepDauer", &D::PNoise_Sweep_Dauer_sec, Within(10, 40, 12, 12)));
    e.push_back(Int("Noise", "SineFr", &D::Pnoise_Sinus_Freq));
    e.push_back(Int("Noise", "Last", &D::PNoise_LastSignal, Within(0, 2, 1, 1)));
    // Above the list it falls back to 2, the field's default, below it to 0.
    e.push_back(Int("RTA", "Octave", &D::RTA_Octave, Within(0, 4, 0, 2)));
    e.push_back(Int("RTA", "Speed", &D::RTA_Speed, Within(0, 4, 0, 0)));
    e.push_back(Int("RTA", "BarType", &D::RTA_BarType, Within(0, 2, 0, 0)));
    e.push_back(Int("RTA", "Hide", &D::RTA_Hide));
    e.push_back(Int("RTA", "ACZ", &D::RTA_ACZ_Bewertung, Within(0, 2, 0, 0)));
    e.push_back(Int("RTA", "Unit", &D::RTA_Unit, Within(0, 2, 0, 0)));
    e.push_back(Int("RTA", "Leqw", &D::RTA_LeqSlidingSecWindow, Within(1, 36000, 300, 300)));
    e.push_back(Int("RTA", "LeqMode", &D::RTA_LeqMode, Within(0, 2, 0, 0)));
    e.push_back(Int("yt", "Left", &D::yt_left, NegativeTo10));
    e.push_back(Int("yt", "Top", &D::yt_top, NegativeTo10));
    e.push_back(Int("yt", "Width", &D::yt_width));
    e.push_back(Int("yt", "Height", &D::yt_height));
    // Only a lower bound: 250 becomes 300, any larger interval is kept.
    e.push_back(Int("yt", "TBms", &D::yt_timebase, [](int32_t v) { return v < 300 ? 300 : v; }));
    // Three entries per input: K0-n, K90-n and SPLOffset n; the trailing true marks the two file
    // names as correction files for WriteIniData.
    for (std::size_t i = 0; i < MikKorrInputs; ++i) {
      const std::string n = std::to_string(i);
      e.push_back({{"Mic", "K0-" + n, TIniValueKind::Text},
                   [i](const D& d) { return TIniValue(d.MikKorr_0_file[i]); },
                   [i](D& d, const TIniValue& v) { d.MikKorr_0_file[i] = std::get<std::string>(v); },
                   true});
      e.push_back({{"Mic", "K90-" + n, TIniValueKind::Text},
                   [i](const D& d) { return TIniValue(d.MikKorr_90_file[i]); },
                   [i](D& d, const TIniValue& v) { d.MikKorr_90_file[i] = std::get<std::string>(v); },
                   true});
      // Read with either decimal separator, written with the separator of the given TNumberFormat.
      e.push_back({{"Mic", "SPLOffset" + n, TIniValueKind::Float},
                   [i](const D& d) { return TIniValue(d.MikKorr_SPLOffset[i]); },
                   [i](D& d, const TIniValue& v) { d.MikKorr_SPLOffset[i] = std::get<double>(v); }});
    }
    e.push_back(Int("Mic", "Mode", &D::MikKorrType, Within(0, 2, 0, 0)));
    e.push_back(Int("RT60", "Level", &D::RT60_SweepPegel, Within(-30, 0, -6, -6)));
    e.push_back(Int("RT60", "Room", &D::RT60_RoomSize, Within(0, 6, 0, 0)));
    e.push_back(Int("RT60", "Range", &D::RT60_Frequenzbereich, Within(0, 3, 0, 0)));
    e.push_back(Int("RT60", "RT60Source", &D::RT60_Source, Within(0, 1, 0, 0)));
    // The channel indexes per-input tables, so it is held to 0..9 with MikKorrInputs at 10.
    e.push_back(Int("RT60", "CH", &D::RT60_Messkanal, Within(0, MikKorrInputs - 1, 0, 0)));
    e.push_back(Int("RT60", "Left", &D::RT60_left, NegativeTo10));
    e.push_back(Int("RT60", "Top", &D::RT60_top, NegativeTo10));
    e.push_back(Int("RT60", "Width", &D::RT60_width));
    e.push_back(Int("RT60", "Height", &D::RT60_height));
    e.push_back(Text("Report", "Author", &D::Report_Autor));
    e.push_back(Text("Report", "Img", &D::stLogoIMageDatei));
    return e;
  }();
  // The table is built once on the first call, and the returned reference and pointers into it
  // stay valid for the rest of the program.
  return entries;
}

const TEntry* FindEntry(std::string_view Section, std::string_view Key) {
  // Folds only ASCII A to Z; any other byte must match exactly, so "asio" with "inputforch0" finds
  // ASIO/InputforCh0.
  auto same = [](std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
      char a = A[i], b = B[i];
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
      if (a != b) return false;
    }
    return true;
  };
  // A linear search over all 75 entries; the first match is returned.
  for (const auto& e : Entries())
    if (same(e.Name.Section, Section) && same(e.Name.Key, Key)) return &e;
  return nullptr;
}

// Reading goes section by section in an order of its own (the writing order is that of Entries()).
const std::vector<const TEntry*>& ReadOrder() {
  // Names each of the 75 entries exactly once, so a read assigns every stored field; the order
  // differs from Entries() only in how the sections follow one another.
  static const std::vector<const TEntry*> order = [] {
    std::vector<std::pair<std::string, std::string>> names = {
        {"Form", "Left"}, {"Form", "Top"}, {"Form", "Width"}, {"Form", "Height"}, {"Form", "Style"},
        {"System", "CalActive"}, {"Report", "Author"}, {"Report", "Img"},
        {"ASIO", "Interface"}, {"ASIO", "SR"}, {"ASIO", "CH"}, {"ASIO", "Skip"},
        {"ASIO", "InputforCh0"}, {"ASIO", "InputforCh1"}, {"ASIO", "InputforCh2"}, {"ASIO", "InputforCh3"},
        {"RTA", "Octave"}, {"RTA", "Speed"}, {"RTA", "BarType"}, {"RTA", "Hide"}, {"RTA", "ACZ"},
        {"RTA", "Unit"}, {"RTA", "Leqw"}, {"RTA", "LeqMode"},
        {"RT60", "Level"}, {"RT60", "Room"}, {"RT60", "Range"}, {"RT60", "RT60Source"}, {"RT60", "CH"},
        {"RT60", "Left"}, {"RT60", "Top"}, {"RT60", "Width"}, {"RT60", "Height"},
        {"yt", "Left"}, {"yt", "Top"}, {"yt", "Width"}, {"yt", "Height"}, {"yt", "TBms"},
        {"Noise", "Level"}, {"Noise", "SweepStart"}, {"Noise", "SweepStop"}, {"Noise", "SweepDauer"},
        {"Noise", "SineFr"}, {"Noise", "Last"}};
    for (int i = 0; i < MikKorrInputs; ++i) {
      const std::string n = std::to_string(i);
      names.push_back({"Mic", "K0-" + n});
      names.push_back({"Mic", "K90-" + n});
      names.push_back({"Mic", "SPLOffset" + n});
    }
    names.push_back({"Mic", "Mode"});
    std::vector<const TEntry*> o;
    for (const auto& [section, key] : names) o.push_back(FindEntry(section, key));
    return o;
  }();
  return order;
}

// Converts Text for an entry of the given kind into Value; false when it does not convert.
bool Convert(TIniValueKind Kind, std::string_view Text, TIniValue& Value) {
  switch (Kind) {
    // Integers and booleans share ParseInt; a boolean is true for any nonzero number, so "2" reads
    // as true and "yes" does not convert.
    case TIniValueKind::Integer:
      if (auto v = TNumberFormat::ParseInt(Text)) {
        Value.emplace<int32_t>(*v);
        return true;
      }
      return false;
    case TIniValueKind::Boolean:
      if (auto v = TNumberFormat::ParseInt(Text)) {
        Value.emplace<bool>(*v != 0);
        return true;
      }
      return false;
    // Text always converts, an empty value included.
    case TIniValueKind::Text:
      Value.emplace<std::string>(Text);
      return true;
    case TIniValueKind::Float:
      if (auto v = TNumberFormat::ParseFloatEitherSeparator(Text)) {
        Value.emplace<double>(*v);
        return true;
      }
      return false;
  }
  return false;
}

// A directory does not count, and an error while checking counts as no file; a relative name is
// looked up from the current working directory.
bool NamesExistingFile(const std::string& Name) {
  std::error_code ec;
  return std::filesystem::exists(Name, ec) && !std::filesystem::is_directory(Name, ec);
}

}  // namespace

void ReadIniData(const TIniFile& File, tinidataValues& Data) {
  // A default-constructed record supplies every fallback, e.g. a missing RTA/Octave gives 2.
  static const tinidataValues defaults;
  for (const TEntry* e : ReadOrder()) {
    TIniValue value;
    const auto text = File.ReadString(e->Name.Section, e->Name.Key);
    // The fallback also passes through Assign, so the checks and the forced sample rate apply to
    // defaults as well.
    if (!text || !Convert(e->Name.Kind, *text, value)) value = e->Get(defaults);
    e->Assign(Data, value);
  }
}

void ReadIniData(const std::filesystem::path& FileName) {
  TIniFile file;
  try {
    // On TIniFileError the file stays empty and every entry takes its default.
    file = TIniFile::Load(FileName);
  } catch (const TIniFileError&) {
    // Read like a missing file; writing will refuse to replace what it could not read.
  }
  // Values are gathered in a local record and assigned in one step, so IniData changes only once
  // reading is complete.
  tinidataValues values;
  ReadIniData(file, values);
  IniData = values;
}

void WriteIniData(TIniFile& File, const tinidataValues& Data, const TNumberFormat& Numbers) {
  // Entries are written in table order, each through its Get, so no load-time check is applied on
  // writing.
  for (const auto& e : Entries()) {
    const TIniValue value = e.Get(Data);
    // An empty name is still written, so clearing a correction reaches the file.
    if (e.CorrectionFileName) {
      const std::string& name = std::get<std::string>(value);
      // A name whose file has gone keeps whatever the file held before.
      if (!name.empty() && !NamesExistingFile(name)) continue;
    }
    File.WriteString(e.Name.Section, e.Name.Key, IniValueText(value, Numbers));
  }
}

void WriteIniData(const std::filesystem::path& FileName, const TNumberFormat& Numbers) {
  // Load runs first and its error propagates, so nothing is saved when the present file cannot be
  // read; Save runs only after every entry is in place.
  TIniFile file = TIniFile::Load(FileName);
  WriteIniData(file, IniData, Numbers);
  file.Save(FileName);
}

// With a 1920 pixel wide screen a main-window left of 1821 becomes 10 while 1820 stays; a width of
// 399 becomes 500, one of 400 stays.
void MakeGeometryPlausible(tinidataValues& Data, int32_t ScreenWidth, int32_t ScreenHeight) {
  // Compared in 64 bits: a huge stored position must not overflow the arithmetic.
  auto beyond = [](int32_t Position, int32_t Screen, int32_t Margin) {
    return int64_t(Position) > int64_t(Screen) - Margin;
  };
  if (beyond(Data.screen_left, ScreenWidth, 100)) Data.screen_left = 10;
  if (beyond(Data.screen_top, ScreenHeight, 100)) Data.screen_top = 10;
  if (Data.screen_width < 400) Data.screen_width = 500;
  if (Data.screen_height < 300) Data.screen_height = 300;

  if (beyond(Data.yt_left, ScreenWidth, 20)) Data.yt_left = 10;
  if (beyond(Data.yt_top, ScreenHeight, 20)) Data.yt_top = 30;
  if (Data.yt_width < 200) Data.yt_width = 250;
  if (Data.yt_height < 200) Data.yt_height = 250;

  if (beyond(Data.RT60_left, ScreenWidth, 20)) Data.RT60_left = 30;
  if (beyond(Data.RT60_top, ScreenHeight, 20)) Data.RT60_top = 10;
  if (Data.RT60_width < 200) Data.RT60_width = 250;
  if (Data.RT60_height < 200) Data.RT60_height = 250;
}

// Copies each entry's name in writing order.
std::vector<TIniDataKey> IniDataKeys() {
  std::vector<TIniDataKey> keys;
  for (const auto& e : Entries()) keys.push_back(e.Name);
  return keys;
}

std::optional<TIniDataKey> FindIniDataKey(std::string_view Section, std::string_view Key) {
  if (const TEntry* e = FindEntry(Section, Key)) return e->Name;
  return std::nullopt;
}

// Only section and key are looked up; the Kind in Entry is not consulted.
TIniValue GetIniDataValue(const tinidataValues& Data, const TIniDataKey& Entry) {
  const TEntry* e = FindEntry(Entry.Section, Entry.Key);
  if (!e) throw std::invalid_argument("no setting " + Entry.Section + "/" + Entry.Key);
  return e->Get(Data);
}

std::string IniValueText(const TIniValue& Value, const TNumberFormat& Numbers) {
  // Tried in the order int, bool, double; whatever remains is the string alternative.
  if (auto i = std::get_if<int32_t>(&Value)) return std::to_string(*i);
  if (auto b = std::get_if<bool>(&Value)) return *b ? "1" : "0";
  if (auto d = std::get_if<double>(&Value)) return Numbers.FormatFloat(*d);
  return std::get<std::string>(Value);
}

// Converts into a local value first, so a text that fails leaves Data untouched; the kind used is
// the table's, not Entry.Kind.
bool SetIniDataValue(tinidataValues& Data, const TIniDataKey& Entry, std::string_view Text) {
  const TEntry* e = FindEntry(Entry.Section, Entry.Key);
  if (!e) throw std::invalid_argument("no setting " + Entry.Section + "/" + Entry.Key);
  TIniValue value;
  if (!Convert(e->Name.Kind, Text, value)) return false;
  e->Assign(Data, value);
  return true;
}
