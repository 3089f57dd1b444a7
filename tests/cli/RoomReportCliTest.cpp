// vemra-cli room report: the PDF report of a room project measured through the virtual interface, read back
// with poppler's pdftotext and pdfinfo. The expected table lines are built here from the numbers
// "room open --json" prints, in the fixed-width forms of the report.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "CliRun.h"
#include "io/FormatFixed.h"
#include "io/RoomProjectFile.h"

namespace fs = std::filesystem;

namespace {

// Wraps the text in single quotes for the shell; each embedded quote closes the quoting, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Output of a poppler tool run on a file.
std::string Tool(const std::string& Command, const fs::path& Pdf) {
  // The tool writes into a file beside the PDF, named by appending .txt, which is read and then
  // removed; a nonzero exit is recorded as a failure without stopping the caller.
  const fs::path out = Pdf.string() + ".txt";
  const int status = std::system((Command + " " + Quote(Pdf.string()) + " " + Quote(out.string()) + " 2>/dev/null").c_str());
  EXPECT_EQ(status, 0) << Command;
  std::string text = ReadFileText(out);
  fs::remove(out);
  return text;
}

// One field of what pdfinfo prints ("Title", "Author").
std::string PdfInfo(const fs::path& Pdf, const std::string& Field) {
  const fs::path out = Pdf.string() + ".info";
  // pdfinfo prints to stdout, so its output is redirected into a temporary file and read from
  // there.
  const int status = std::system(("pdfinfo " + Quote(Pdf.string()) + " >" + Quote(out.string()) + " 2>/dev/null").c_str());
  EXPECT_EQ(status, 0);
  std::istringstream in(ReadFileText(out));
  fs::remove(out);
  // Lines read like "Title:   text": the value starts at the first non-blank after the colon. A
  // missing field yields a marker that cannot equal a real value, so the caller's comparison fails
  // visibly.
  for (std::string l; std::getline(in, l);)
    if (l.rfind(Field + ":", 0) == 0) return l.substr(l.find_first_not_of(' ', Field.size() + 1));
  return "(no " + Field + ")";
}

// A text padded with blanks to Width characters, in front (right-justified) or behind; longer texts whole.
std::string Pad(const std::string& S, std::size_t Width, bool Right) {
  std::size_t chars = 0;
  // Counts characters, not bytes: UTF-8 continuation bytes (top bits 10) are skipped, so a
  // two-byte letter takes one column. Example: Pad("ab", 5, true) gives three blanks, then "ab".
  for (char c : S) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (chars >= Width) return S;
  return Right ? std::string(Width - chars, ' ') + S : S + std::string(Width - chars, ' ');
}

// A table as fixed-width text lines: the header sets the column grid, and each row is checked
// against it.
struct TTable {
  std::string Header;
  std::vector<std::string> Rows;
};

// The words of the PDF with their left edges, line by line (words of one line share their top).
struct TWord {
  std::string Text;
  // Left edge (xMin) of the word, as pdftotext reports it.
  double X = 0;
};
// pdftotext -bbox writes each word as a <word xMin=".." yMin=".." ...>text</word> element; the
// words are grouped by their top, and each group is sorted left to right.
std::vector<std::vector<TWord>> WordLines(const fs::path& Pdf) {
  const std::string boxes = Tool("pdftotext -bbox", Pdf);
  std::map<long, std::vector<TWord>> lines;
  auto attribute = [&](std::size_t Tag, const char* Name) {
    // Reads the number in Name="…" at its first occurrence after the tag's start; the 2 skips the
    // =" between the name and the value.
    const std::size_t a = boxes.find(Name, Tag) + std::strlen(Name) + 2;
    return std::stod(boxes.substr(a, boxes.find('"', a) - a));
  };
  for (std::size_t tag = boxes.find("<word "); tag != std::string::npos; tag = boxes.find("<word ", tag + 1)) {
    const std::size_t open = boxes.find('>', tag) + 1;
    std::string text = boxes.substr(open, boxes.find("</word>", open) - open);
    // The bbox output escapes &, <, > and " as entities; they are turned back so the words compare
    // with the expected plain text.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}})
      for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + 1)) text.replace(p, from.size(), to);
    // Lines are keyed by the top rounded to a tenth of a point, e.g. yMin 712.34 gives key 7123;
    // the map's ascending keys put the lines in order from the top of the page down.
    lines[std::lround(attribute(tag, "yMin") * 10)].push_back({text, attribute(tag, "xMin")});
  }
  std::vector<std::vector<TWord>> result;
  for (auto& [y, words] : lines) {
    // Words go in order of their left edge, the order in which Columns lists the expected text.
    std::sort(words.begin(), words.end(), [](const TWord& A, const TWord& B) { return A.X < B.X; });
    result.push_back(std::move(words));
  }
  return result;
}

// The words of a line of text with the column each begins in.
std::vector<std::pair<std::string, std::size_t>> Columns(const std::string& Line) {
  std::vector<std::pair<std::string, std::size_t>> words;
  // column counts characters on the line and at counts bytes; they differ only after multi-byte
  // characters. Example: "  ab cd" gives ("ab", 2) and ("cd", 5).
  std::size_t column = 0, at = 0;
  while (at < Line.size()) {
    if (Line[at] == ' ') {
      ++at;
      ++column;
      continue;
    }
    std::size_t end = Line.find(' ', at);
    if (end == std::string::npos) end = Line.size();
    const std::string word = Line.substr(at, end - at);
    words.emplace_back(word, column);
    // Advances one column per character, not per byte, counting as Pad does.
    for (char c : word) column += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    at = end;
  }
  return words;
}

// Checks that the PDF shows the table in a monospace font, every line beginning at the same left edge and
// every word in its column: the header gives the edge and the character width, each row must then have
// its words exactly where its fixed-width text puts them.
void ExpectTable(const fs::path& Pdf, const TTable& Table) {
  const auto lines = WordLines(Pdf);
  auto find = [&](const std::string& Text) -> const std::vector<TWord>* {
    // The first PDF line whose words equal the expected words in number and order is taken;
    // positions are checked only later, and no match gives null.
    const auto expected = Columns(Text);
    for (const auto& line : lines) {
      if (line.size() != expected.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < line.size() && same; ++i) same = line[i].Text == expected[i].first;
      if (same) return &line;
    }
    return nullptr;
  };
  const auto header = Columns(Table.Header);
  const std::vector<TWord>* headerWords = find(Table.Header);
  ASSERT_NE(headerWords, nullptr) << "header not found: [" << Table.Header << "]";
  // The character width comes from the header alone: the distance in points between its first and
  // last word, divided by their distance in columns. E.g. words at columns 6 and 56 with left
  // edges 100 and 350 give 5 points.
  const double pitch = (headerWords->back().X - headerWords->front().X) /
                       static_cast<double>(header.back().second - header.front().second);
  // The left edge of column 0, found by stepping back from the first word; in the example, 100 - 5
  // * 6 = 70.
  const double left = headerWords->front().X - pitch * static_cast<double>(header.front().second);
  for (const std::string& row : Table.Rows) {
    const std::vector<TWord>* words = find(row);
    // A missing row is reported and the remaining rows are still checked, so one absent row does
    // not hide the others.
    if (!words) {
      ADD_FAILURE() << "row not found: [" << row << "]";
      continue;
    }
    const auto expected = Columns(row);
    // Each word's left edge, converted to a column, must lie within a quarter character of where
    // the text puts it; find has already matched the word counts.
    for (std::size_t i = 0; i < words->size(); ++i)
      EXPECT_NEAR(((*words)[i].X - left) / pitch, static_cast<double>(expected[i].second), 0.25)
          << "\"" << expected[i].first << "\" out of its column in [" << row << "]";
  }
}

class RoomReportCli : public ::testing::Test {
protected:
  // Shared by all tests of the suite: SetUpTestSuite fills them once, and every test reads the
  // same project and its numbers.
  static inline fs::path Dir;
  static inline fs::path Project;
  static inline nlohmann::json Room;  // "room open --json" of the project

  // Measures a two-position project once, with VEMRA_CONFIG_DIR pointing into the suite's folder.
  // It then rewrites the project's compare items and memo and reads the project back as JSON.
  static void SetUpTestSuite() {
    Dir = fs::temp_directory_path() / ("vemra_reportcli_" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Project = Dir / "living.vmR6";
    const TCliRun m = RunCli("room measure --positions 2 --room homecinema --project " + Quote(Project.string()),
                             "VEMRA_CONFIG_DIR=" + Quote(Dir.string()));
    ASSERT_EQ(m.ExitCode, 0) << m.Err;
    // Two compare items, as the room window keeps them; the last one names RT60, the chart measure then.
    tReportData d;
    // The project is read, given its compare items and memo, and written again before it is
    // opened, so Room holds what the reports will show.
    ReadRoomProject(Project, d);
    d.stProjektData = {"front and rear; both seats;C80(dB);2,1,", "all positions;RT60(s);2,1,"};
    d.stMemoText = "Measured with the doors closed.";
    WriteRoomProject(Project, d);
    const TCliRun open = RunCli("room open --json " + Quote(Project.string()));
    ASSERT_EQ(open.ExitCode, 0) << open.Err;
    Room = open.Json();
  }
  static void TearDownTestSuite() { fs::remove_all(Dir); }

  // Every report is made from the suite's project with the same configuration folder; Args follow
  // the project path.
  static TCliRun Report(const std::string& Args) {
    return RunCli("room report " + Quote(Project.string()) + " " + Args, "VEMRA_CONFIG_DIR=" + Quote(Dir.string()));
  }

  // The tables of the four reports, from the numbers of "room open --json".
  static TTable Expected(const std::string& Type, char Sep) {
    // Values are formatted with Sep as the caller passes it: '.' for the English reports and ','
    // for the German one. f2 gives two decimals and fx a chosen count.
    auto f2 = [&](const nlohmann::json& v) { return FormatFixed(v.get<double>(), 4, 2, Sep); };
    auto fx = [&](const nlohmann::json& v, int Digits) { return FormatFixed(v.get<double>(), 15, Digits, Sep); };
    // The first heading is right-justified in 7 characters and each later one in 10 followed by a
    // blank. E.g. {"#", "RT60(s)"} gives six blanks, #, three blanks, RT60(s) and a blank.
    auto measurementHeader = [](const std::vector<std::string>& Columns) {
      std::string h = Pad(Columns[0], 7, true);
      for (std::size_t c = 1; c < Columns.size(); ++c) h += Pad(Columns[c], 10, true) + " ";
      return h;
    };
    const auto& ms = Room["measurements"];
    const auto& avg = Room["average"];
    TTable t;
    if (Type == "rating") {
      t.Header = measurementHeader({"#", "RT60(s)", "EDT(s)", "C50(dB)", "C80(dB)", "ts(ms)", "Note"});
      // The RT60 column shows T20; after ts, an extra blank comes before the note, which is not
      // padded.
      auto row = [&](const std::string& Caption, const nlohmann::json& V, const std::string& Note) {
        return Pad(Caption, 7, true) + Pad(f2(V["T20"]), 10, true) + " " + Pad(f2(V["EDT"]), 10, true) + " " +
               Pad(f2(V["C50"]), 10, true) + " " + Pad(f2(V["C80"]), 10, true) + " " + Pad(f2(V["Ts_ms"]), 10, true) +
               " " + " " + Note;
      };
      // The average row comes first, with an empty note, followed by one row per measurement with
      // its number right-justified in 3.
      t.Rows.push_back(row(" \xC3\x98 ", avg, ""));
      for (std::size_t i = 0; i < ms.size(); ++i)
        t.Rows.push_back(row(Pad(std::to_string(i + 1), 3, true), ms[i]["broadband"], ms[i]["note"]));
    } else if (Type == "meas-f" || Type == "type-f") {
      const bool perMeasurement = Type == "meas-f";
      // meas-f shows the average RT60, then one column per selected measurement; type-f shows the
      // frequency and four averages per band.
      std::vector<std::string> columns = perMeasurement ? std::vector<std::string>{"RT60(s)", "\xC3\x98"}
                                                        : std::vector<std::string>{"f(Hz) ", "RT60(s)", "EDT(s)", "C50(dB)", "C80(dB)"};
      if (perMeasurement)
        for (std::size_t i = 0; i < ms.size(); ++i)
          if (ms[i]["selected"].get<bool>()) columns.push_back(std::to_string(i + 1));
      t.Header = measurementHeader(columns);
      for (std::size_t b = 0; b < avg["bands"].size(); ++b) {
        const auto& band = avg["bands"][b];
        std::string row = Pad(fx(band["f"], 0), 7, true);
        const std::vector<const char*> keys = perMeasurement ? std::vector<const char*>{"T20"}
                                                             : std::vector<const char*>{"T20", "EDT", "C50", "C80"};
        for (const char* k : keys) row += Pad(f2(band[k]), 10, true) + " ";
        if (perMeasurement)
          for (const auto& m : ms)
            if (m["selected"].get<bool>()) row += Pad(f2(m["bands"][b]["T20"]), 10, true) + " ";
        t.Rows.push_back(row);
      }
      if (perMeasurement) {
        // The last row holds the notes: a caption, an empty cell under the average column, then
        // each selected measurement's note.
        std::string notes = Pad("Note", 7, true) + Pad("", 10, true) + " ";
        for (const auto& m : ms)
          if (m["selected"].get<bool>()) notes += Pad(m["note"], 10, true) + " ";
        t.Rows.push_back(notes);
      }
    } else {
      // The compare table: the number left-justified in 3 and the note in 50, then seven columns
      // right-justified in 8, each followed by a blank.
      t.Header = Pad("#", 3, false) + Pad("Note", 50, false) + " ";
      for (const char* c : {"RT60(s)", "EDT(s)", "C50(dB)", "C80(dB)", "ts(ms)", "Chart", "Source"}) t.Header += Pad(c, 8, true) + " ";
      const auto& items = Room["compare"];
      for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& c = items[i];
        // RT60 and EDT get three decimals, C50 and C80 two, and ts none.
        t.Rows.push_back(Pad(std::to_string(i + 1), 3, false) + Pad(c["note"], 50, false) + " " + Pad(fx(c["RT60"], 3), 8, true) +
                         " " + Pad(fx(c["EDT"], 3), 8, true) + " " + Pad(fx(c["C50"], 2), 8, true) + " " +
                         Pad(fx(c["C80"], 2), 8, true) + " " + Pad(fx(c["Ts_ms"], 0), 8, true) + " " + Pad(c["chart"], 8, true) +
                         " " + Pad(c["source"], 8, true) + " ");
      }
    }
    return t;
  }
};

}  // namespace

// Each of the four report types is made once from the project, then checked for its template, PDF
// metadata, page texts and table layout.
TEST_F(RoomReportCli, EveryTypeFromAProject) {
  ASSERT_EQ(Room["measurements"].size(), 2u);
  ASSERT_EQ(Room["compare"].size(), 2u);
  struct Case {
    const char* Type;
    const char* Template;
    const char* Heading;
  };
  for (const Case& c : {Case{"rating", "EN_roomrating.json", "Rating against the targets of the room type"},
                        Case{"meas-f", "EN_matrix_banditems.json", "Values per frequency band"},
                        Case{"type-f", "EN_matrix_bandvalues.json", "Average per frequency band"},
                        Case{"compare", "EN_compare.json", "Comparison"}}) {
    SCOPED_TRACE(c.Type);
    const fs::path pdf = Dir / (std::string(c.Type) + ".pdf");
    const std::string title = std::string("Listening room ") + c.Type;
    const TCliRun r = Report(std::string("--type ") + c.Type + " --lang en --json --title " + Quote(title) +
                             " --author 'Erika M\xC3\xBCller' --room-size '6.2 x 4.8 x 2.9 m' --date 2025-03-14 --out " +
                             Quote(pdf.string()));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const nlohmann::json j = r.Json();
    EXPECT_EQ(j["pages"], 1);
    // Only the template's file name is compared, not the folder it was found in.
    EXPECT_EQ(fs::path(j["template"].get<std::string>()).filename(), c.Template);

    EXPECT_EQ(PdfInfo(pdf, "Title"), title);
    EXPECT_EQ(PdfInfo(pdf, "Author"), "Erika M\xC3\xBCller");
    // -layout keeps each line's arrangement, so whole phrases can be searched in the text.
    const std::string text = Tool("pdftotext -layout", pdf);
    for (const std::string& s : {title, std::string("Home Cinema / HiFi"), std::string("6.2 x 4.8 x 2.9 m"),
                                 std::string("2025-03-14"), std::string("Measured with the doors closed."),
                                 std::string(c.Heading), std::string("Page 1 of 1")})
      EXPECT_NE(text.find(s), std::string::npos) << s;
    if (std::string(c.Type) == "rating") {
      // The homogeneity rating is printed as "good" when the measurements are homogeneous,
      // otherwise as " - ".
      EXPECT_NE(text.find(Room["rating"]["homogeneous"].get<bool>() ? "good" : " - "), std::string::npos);
      for (const char* k : {"RT60", "EDT", "C50", "C80", "ts"})
        EXPECT_NE(text.find(Room["rating"]["texts"][k].get<std::string>()), std::string::npos) << k;
    }
    ExpectTable(pdf, Expected(c.Type, '.'));
  }
}

TEST_F(RoomReportCli, GermanTemplatesAndNumbers) {
  const fs::path pdf = Dir / "de.pdf";
  // Without --json, stdout names the template used; the German run must show German texts and no
  // English heading, and its table is expected with a decimal comma.
  const TCliRun r = Report("--type rating --lang de --out " + Quote(pdf.string()));
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("DE_roomrating.json"), std::string::npos) << r.Out;
  const std::string text = Tool("pdftotext -layout", pdf);
  for (const char* s : {"Raumakustischer Messbericht", "Nachhallzeit RT60", "Homogenität der Messungen", "Messungen",
                        "Seite 1 von 1"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  EXPECT_EQ(text.find("Reverberation time"), std::string::npos);
  ExpectTable(pdf, Expected("rating", ','));
}

TEST_F(RoomReportCli, BadTemplatesAndTargetsWriteNothing) {
  // The file holds a known text that every failing run below must leave as it is.
  const fs::path pdf = Dir / "kept.pdf";
  std::ofstream(pdf) << "the report of last week";
  const fs::path templates = Dir / "templates";
  fs::create_directories(templates);

  // The project is never written over.
  TCliRun r = Report("--out " + Quote(Project.string()));
  // Naming the project as the output is a usage error, exit 2.
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Err, "vemra-cli: --out names the project itself\n");

  // No template of that name.
  r = Report("--type compare --lang en --templates " + Quote(templates.string()) + " --out " + Quote(pdf.string()));
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err, "vemra-cli: FR3 Template not found! " + (templates / "EN_compare.json").string() + "\n");

  // A template that is not valid JSON: the file and the line are named.
  std::string good = ReadFileText(fs::path(VEMRA_BIN_DIR) / "EN_compare.json");
  const std::size_t comma = good.find("\"version\": 1,") + 12;
  // Guards the offset, so a reformatted template fails here and not in the later checks.
  ASSERT_EQ(good[comma], ',');
  good.erase(comma, 1);
  std::ofstream(templates / "EN_compare.json") << good;
  r = Report("--type compare --lang en --templates " + Quote(templates.string()) + " --out " + Quote(pdf.string()));
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("\"" + (templates / "EN_compare.json").string() + "\", line 4: not valid JSON"), std::string::npos)
      << r.Err;
  // The earlier report is untouched after both failures.
  EXPECT_EQ(ReadFileText(pdf), "the report of last week");

  // A target in a folder that cannot exist (its parent is a file).
  r = Report("--type compare --lang en --out " + Quote((pdf / "r.pdf").string()));
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("Cannot write \"" + (pdf / "r.pdf").string() + "\""), std::string::npos) << r.Err;
  EXPECT_EQ(ReadFileText(pdf), "the report of last week");
  // No temporary file is left behind.
  for (const auto& e : fs::directory_iterator(Dir)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}
