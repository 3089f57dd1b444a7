/*
 * Checks the report-template reader. ParseReportTemplate turns JSON text into a TReportTemplate of
 * page settings, named sections and their objects, and ReadReportTemplate does the same for a
 * file, putting the file's path into its errors and recording the file's folder. One well-formed
 * template, kGood, is the base for every case. Each fault case is made from it by a single text
 * substitution, so the fault is expected on a known line of kGood. The last test reads the
 * templates shipped in the data folder and checks that each holds the named objects its report
 * fills in.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "io/TReportTemplate.h"

namespace fs = std::filesystem;

namespace {

// A template with every section and one object of each kind, written the way a person would.
const char* kGood = R"({
  "format": "Vemra report template",
  "version": 1,
  "paper": "A4",
  "margins": {"left": 20, "top": 10, "right": 20, "bottom": 8},
  "tableFont": {"family": "DejaVu Sans Mono", "size": 9, "minSize": 6},
  "sections": {
    "pageHeader": {"height": 20, "objects": [
      {"kind": "picture", "name": "Logo", "x": 0, "y": 0, "w": 34, "h": 12, "file": "logo.png"},
      {"kind": "text", "name": "ReportTitel", "x": 40, "y": 2, "w": 130, "h": 8, "font": {"size": 15, "bold": true},
       "color": "#1B3A5C", "align": "right", "wrap": false}
    ]},
    "title": {"height": 30, "objects": [
      {"kind": "shape", "name": "bar_rt60", "x": 0, "y": 1, "w": 12, "h": 4, "shape": "roundedRectangle",
       "fill": "#C0C0C080", "radius": 1},
      {"kind": "hologram", "name": "Future", "sparkle": 11},
      {"kind": "text", "name": "Bemerkungen", "x": 0, "y": 8, "w": 170, "h": 5, "grow": true, "valign": "center"}
    ]},
    "data": {"height": 4.5, "stripe": "#EEF2F7", "objects": [
      {"kind": "text", "x": 1, "y": 0, "w": 168, "h": 4, "text": "[Col0]", "tableFont": true}
    ]},
    "pageFooter": {"height": 6, "objects": [
      {"kind": "text", "x": 120, "y": 1, "w": 50, "h": 4, "text": "Page [Page] of [Pages]", "align": "right"}
    ]}
  }
})";

// Replaces only the first occurrence of From. A From that is absent is reported as a test failure
// and the text comes back unchanged, so a pattern that no longer matches kGood after an edit shows
// up instead of quietly testing the good template.
std::string Replace(std::string Text, const std::string& From, const std::string& To) {
  const auto at = Text.find(From);
  EXPECT_NE(at, std::string::npos) << From;
  if (at != std::string::npos) Text.replace(at, From.size(), To);
  return Text;
}

}  // namespace

TEST(ReportTemplate, ReadsSectionsObjectsAndDefaults) {
  // Every value checked below comes either from kGood or from a default, which is what this test
  // tells apart.
  const TReportTemplate t = ParseReportTemplate(kGood);
  EXPECT_DOUBLE_EQ(t.MarginLeft, 20);
  EXPECT_DOUBLE_EQ(t.MarginBottom, 8);
  EXPECT_EQ(t.TableFont.Family, "DejaVu Sans Mono");
  EXPECT_DOUBLE_EQ(t.TableFont.Size, 9);
  EXPECT_DOUBLE_EQ(t.TableMinSize, 6);

  ASSERT_EQ(t.PageHeader.Objects.size(), 2u);
  const TReportObject* logo = t.Find("Logo");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->Kind, TReportObjectKind::Picture);
  EXPECT_EQ(logo->File, "logo.png");
  EXPECT_EQ(logo->Line, 9);
  const TReportObject* title = t.Find("ReportTitel");
  ASSERT_NE(title, nullptr);
  // The font gives only size and bold, so the family falls back to the default while the other two
  // come from the object.
  EXPECT_EQ(title->Font.Family, "DejaVu Sans");  // the default family
  EXPECT_DOUBLE_EQ(title->Font.Size, 15);
  EXPECT_TRUE(title->Font.Bold);
  EXPECT_EQ(title->Color, TReportColor::Rgb(0x1B3A5C));
  EXPECT_EQ(title->Align, TReportAlign::Right);
  EXPECT_FALSE(title->Wrap);

  // The object of an unknown kind is left out; the others keep their order.
  ASSERT_EQ(t.Title.Objects.size(), 2u);
  // The hologram object also carries a field that nothing knows, yet the parse does not fail: an
  // object of an unknown kind is dropped whole, while an unknown field on a known kind ("grwo"
  // below) is an error.
  EXPECT_EQ(t.Find("Future"), nullptr);
  const TReportObject* bar = t.Find("bar_rt60");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Shape, TReportShape::RoundedRectangle);
  ASSERT_TRUE(bar->Fill.has_value());
  // Eight hex digits give four components: "#C0C0C080" becomes 0xC0, 0xC0, 0xC0 and a fourth
  // component of 0x80.
  EXPECT_EQ(*bar->Fill, (TReportColor{0xC0, 0xC0, 0xC0, 0x80}));
  EXPECT_FALSE(bar->Stroke.has_value());  // a filled shape has no outline unless it asks for one
  const TReportObject* notes = t.Find("Bemerkungen");
  ASSERT_NE(notes, nullptr);
  EXPECT_TRUE(notes->Grow);
  EXPECT_EQ(notes->VAlign, TReportVAlign::Center);

  ASSERT_TRUE(t.Data.Stripe.has_value());
  EXPECT_TRUE(t.Data.Objects.at(0).TableFont);
  // Sections that kGood leaves out still exist, with no objects and a height of 0.
  EXPECT_TRUE(t.ColumnHeader.Objects.empty());
  EXPECT_DOUBLE_EQ(t.Summary.Height, 0);
}

// Each case must throw TReportTemplateError whose Line() is the expected line, whose message holds
// "line N: " and whose message holds the given fragment.
TEST(ReportTemplate, FaultsNameTheirLine) {
  struct Case {
    std::string Text;
    int Line;
    const char* Message;
  };
  const std::string good = kGood;
  const Case cases[] = {
      // A missing comma is noticed where the next member begins.
      {Replace(good, R"("paper": "A4",)", R"("paper": "A4")"), 5, "not valid JSON"},
      {Replace(good, R"("x": 40, "y": 2)", R"("x": "40", "y": 2)"), 10, "\"x\" must be a number from 0 to 1000"},
      {Replace(good, R"("grow": true, "valign")", R"("grwo": true, "valign")"), 17, "unknown field \"grwo\""},
      {Replace(good, R"("name": "Bemerkungen")", R"("name": "Logo")"), 17, "the name \"Logo\" is used twice (first on line 9)"},
      {Replace(good, R"("w": 168, "h": 4,)", R"("w": 168, "h": 4, "w": 10,)"), 20, "\"w\" is given twice"},
      {Replace(good, R"("fill": "#C0C0C080")", R"("fill": "#C0C0C")"), 15, "must be a colour"},
      {Replace(good, R"("align": "right", "wrap")", R"("align": "middle", "wrap")"), 11, "\"align\" must be one of"},
      {Replace(good, R"("version": 1,)", R"("version": 2,)"), 3, "template version 2 is not supported"},
      {Replace(good, R"("format": "Vemra report template")", R"("format": "something else")"), 2, "not a report template"},
      {Replace(good, R"("kind": "text", "x": 120)", R"("kind": "text", "name": "Page", "x": 120)"), 23, "kept for the placeholder [Page]"},
      {Replace(good, R"("height": 4.5, "stripe")", R"("height": 260, "stripe")"), 7, "taller than the page"},
      {Replace(good, R"({"kind": "hologram", "name": "Future", "sparkle": 11},)", ""), 0, ""},  // still fine
  };
  for (const Case& c : cases) {
    // A Line of 0 marks a text that must parse: without the hologram object kGood stays valid.
    if (c.Line == 0) {
      EXPECT_NO_THROW(ParseReportTemplate(c.Text));
      continue;
    }
    // A parse that returns counts as a failure. Only the expected exception type is caught, so any
    // other exception escapes and fails the test.
    try {
      ParseReportTemplate(c.Text);
      ADD_FAILURE() << "accepted: " << c.Message;
    } catch (const TReportTemplateError& e) {
      EXPECT_EQ(e.Line(), c.Line) << e.what();
      EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.Line) + ": "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
  // Nesting without end is refused before it costs anything.
  EXPECT_THROW(ParseReportTemplate(std::string(100000, '[')), TReportTemplateError);
  // Empty text is refused as well, not read as an empty template.
  EXPECT_THROW(ParseReportTemplate(""), TReportTemplateError);
}

// A missing file and a file with a fault must both name the path, and a good file must record the
// folder it came from.
TEST(ReportTemplate, FileErrorsNameTheFile) {
  // The process id in the folder name keeps test runs that happen at the same time apart.
  const fs::path dir = fs::temp_directory_path() / ("vemra_tpl_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "EN_roomrating.json";
  try {
    ReadReportTemplate(file);
    ADD_FAILURE() << "a missing file was read";
  } catch (const TReportTemplateError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
  std::ofstream(file) << Replace(kGood, R"("h": 12, "file")", R"("h": -12, "file")");
  try {
    ReadReportTemplate(file);
    ADD_FAILURE() << "a negative height was accepted";
  } catch (const TReportTemplateError& e) {
    // An rfind at position 0 is a starts-with test: the path must lead the message.
    EXPECT_EQ(std::string(e.what()).rfind("\"" + file.string() + "\", line 9: \"h\" must be", 0), 0u) << e.what();
  }
  // The trunc flag overwrites the faulty file with kGood, which must now read.
  std::ofstream(file, std::ios::trunc) << kGood;
  EXPECT_EQ(ReadReportTemplate(file).Folder, dir);
  fs::remove_all(dir);
}

// The templates the program ships: each reads, and has every object its report writes into, of the kind
// the content needs.
TEST(ReportTemplate, ShippedTemplatesHoldTheirObjects) {
  // The shipped templates are found by going two folders up from the fixtures folder and then into
  // data.
  const fs::path data = fs::path(VEMRA_FIXTURES_DIR) / ".." / ".." / "data";
  const char* common[] = {"Roomsize", "TempHumidity", "ReportTitel", "Bemerkungen", "Name", "ReportDatum", "RoomType",
                          "HeaderTable"};
  const char* rating[] = {"Ergebnis_RT60", "Ergebnis_C50", "Ergebnis_C80", "Ergebnis_EDT", "Ergebnis_ts", "Homogenity"};
  const char* bars[] = {"bar_rt60", "bar_C50", "bar_C80", "bar_EDT", "bar_ts"};
  // Eight files in all: two language prefixes times four report bases.
  for (const char* lang : {"EN_", "DE_"})
    for (const char* base : {"roomrating", "matrix_banditems", "matrix_bandvalues", "compare"}) {
      const fs::path file = data / (std::string(lang) + base + ".json");
      SCOPED_TRACE(file.string());
      const TReportTemplate t = ReadReportTemplate(file);
      // Checks presence and kind together. The && means a missing object fails the expectation
      // without being dereferenced.
      auto has = [&](const char* Name, TReportObjectKind Kind) {
        const TReportObject* o = t.Find(Name);
        EXPECT_TRUE(o && o->Kind == Kind) << Name;
      };
      has("Logo", TReportObjectKind::Picture);
      for (const char* n : common) has(n, TReportObjectKind::Text);
      const bool isRating = std::string(base) == "roomrating";
      // The equality requires the result objects in roomrating and their absence from the other
      // three bases.
      for (const char* n : rating)
        EXPECT_EQ(t.Find(n) != nullptr, isRating) << n;
      for (const char* n : bars)
        if (isRating) has(n, TReportObjectKind::Shape);
      // The chart picture is required only in the roomrating and compare templates.
      if (isRating || std::string(base) == "compare") has("Picture_Chart", TReportObjectKind::Picture);
      ASSERT_EQ(t.Data.Objects.size(), 1u);
      EXPECT_EQ(t.Data.Objects[0].Text, "[Col0]");
      EXPECT_TRUE(t.Data.Objects[0].TableFont);
      EXPECT_TRUE(t.Find("HeaderTable")->TableFont);
      // Page numbers in the footer, in the template's language.
      const std::string footer = t.PageFooter.Objects.back().Text;
      EXPECT_EQ(footer, std::string(lang) == "DE_" ? "Seite [Page] von [Pages]" : "Page [Page] of [Pages]");
    }
}
