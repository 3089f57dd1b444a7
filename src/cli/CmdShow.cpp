// vemra-cli show: what one of Vemra's files holds (a chart, a sound profile, ...), as text, JSON or CSV, so
// that files can be looked into, checked and converted by scripts.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CliCommand.h"
#include "calibration/CalibrationFileInfo.h"
#include "io/ChartFile.h"
#include "io/FileDescription.h"
#include "io/LoggerFile.h"
#include "io/SoundProfile.h"

namespace {

// The kinds of file `show` knows, by the extension of the file's name (compared without regard to case).
// A kind joins with one line: its extension and the describe function beside its reader in the core, which
// returns what io/FileDescription.h describes.
struct TFileKind {
  const char* Extension;
  nlohmann::json (*Describe)(const std::filesystem::path&);
};
const TFileKind kKinds[] = {
    {".vmRB", DescribeChartFile},
    {".vmo", DescribeSoundProfileFile},
    {".vmRY", DescribeLoggerFile},
    {".dlc", DescribeCalibrationFile},
};

struct TShowOptions {
  std::string File;
  bool Json = false;
  bool Csv = false;
};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string KnownExtensions() {
  std::string list;
  for (const TFileKind& k : kKinds) list += (list.empty() ? "" : ", ") + std::string(k.Extension);
  return list;
}

// A value as text: a text as it is, a number in its shortest form, nothing for null.
std::string Plain(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return {};
  if (v.is_array()) {
    std::string joined;
    for (const auto& e : v) joined += (joined.empty() ? "" : ", ") + Plain(e);
    return joined;
  }
  return v.dump();
}

std::string CsvField(const nlohmann::json& v) {
  const std::string text = Plain(v);
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

void PrintCsv(const nlohmann::json& Table) {
  auto line = [](const nlohmann::json& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + CsvField(fields[i]);
    std::cout << out << "\n";
  };
  line(Table["columns"]);
  for (const auto& row : Table["rows"]) line(row);
}

// Columns as wide as their widest entry; numbers to the right, texts to the left.
void PrintTable(const nlohmann::json& Table) {
  const nlohmann::json& columns = Table["columns"];
  std::vector<std::size_t> width(columns.size(), 0);
  for (std::size_t c = 0; c < columns.size(); ++c) width[c] = Plain(columns[c]).size();
  for (const auto& row : Table["rows"])
    for (std::size_t c = 0; c < row.size() && c < width.size(); ++c) width[c] = std::max(width[c], Plain(row[c]).size());
  auto line = [&](const nlohmann::json& fields) {
    std::string out;
    for (std::size_t c = 0; c < fields.size() && c < width.size(); ++c) {
      const std::string text = Plain(fields[c]);
      const std::string pad(width[c] - text.size(), ' ');
      out += (c ? "  " : "") + (fields[c].is_number() ? pad + text : text + pad);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    std::cout << out << "\n";
  };
  line(columns);
  for (const auto& row : Table["rows"]) line(row);
}

void Run(const TShowOptions& o) {
  const std::string extension = Lower(std::filesystem::path(o.File).extension().string());
  const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [&](const TFileKind& k) { return Lower(k.Extension) == extension; });
  if (kind == std::end(kKinds))
    throw TCliError(o.File + ": not a kind of file vemra-cli shows (known: " + KnownExtensions() + ")");
  nlohmann::json doc = kind->Describe(o.File);
  if (o.Json) {
    doc["file"] = o.File;
    std::cout << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return;
  }
  // Text: the facts, the kind first, then the tables; CSV: the tables only.
  if (!o.Csv) {
    std::cout << "file: " << o.File << "\n";
    if (doc.contains("kind")) std::cout << "kind: " << Plain(doc["kind"]) << "\n";
    for (const auto& [name, member] : doc.items())
      if (name != "kind" && !IsDescriptionTable(member)) std::cout << name << ": " << Plain(member) << "\n";
  }
  bool first = o.Csv;
  for (const auto& [name, member] : doc.items()) {
    if (!IsDescriptionTable(member)) continue;
    if (!first) std::cout << "\n";
    first = false;
    if (o.Csv) {
      PrintCsv(member);
    } else {
      std::cout << name << ":\n";
      PrintTable(member);
    }
  }
}

const TCliCommand reg([](CLI::App& app) {
  auto o = std::make_shared<TShowOptions>();
  CLI::App* cmd = app.add_subcommand(
      "show", "Show what a file of Vemra holds: an RTA chart (.vmRB), a sound profile (.vmo), a logger recording (.vmRY) or an interface calibration (.dlc)");
  cmd->add_option("FILE", o->File, "The file")->required();
  CLI::Option* json = cmd->add_flag("--json", o->Json, "Print one JSON document");
  cmd->add_flag("--csv", o->Csv, "Print only the file's points as CSV (columns named in the first line)")
      ->excludes(json);
  cmd->callback([o] { Run(*o); });
});

}  // namespace
