#pragma once
// What `vemra-cli show FILE` prints of one of our files. Every kind of file has a describe function in the
// core beside its reader,
//   nlohmann::json Describe<Kind>File(const std::filesystem::path& File);
// that reads the file with the reader the program uses and returns one JSON object, or throws an exception
// derived from std::runtime_error whose what() is one line naming the file and what is wrong with it.
//
// The object's members, which the command line prints without knowing the kind:
//  - "kind": what the file is, e.g. "RTA chart" (printed first);
//  - numbers, texts, booleans and arrays of them: facts about the file, printed as "name: value";
//  - tables: objects {"columns": [names...], "rows": [[one value per column], ...]} (MakeDescriptionTable),
//    printed as aligned columns; they are all that --csv prints.
#include <charconv>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// An empty table with these columns; rows are appended to its "rows" array.
inline nlohmann::json MakeDescriptionTable(const std::vector<std::string>& Columns) {
  return nlohmann::json{{"columns", Columns}, {"rows", nlohmann::json::array()}};
}

// True for a member that MakeDescriptionTable made.
inline bool IsDescriptionTable(const nlohmann::json& Member) {
  return Member.is_object() && Member.size() == 2 && Member.contains("columns") && Member.contains("rows") &&
         Member["columns"].is_array() && Member["rows"].is_array();
}

// A single-precision value as the double of its shortest decimal form, for JSON and text output (40.1f gives
// 40.1, not 40.099998474121094).
inline double ShortestDouble(float Value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, Value).ptr;
  double out = Value;
  std::from_chars(text, end, out);
  return out;
}
