/*
 * Reads a report template from JSON text into a TReportTemplate and makes every refusal name the
 * line it concerns. The text is parsed twice: first a SAX pass through TLineRecorder, fed by
 * TTrackedIterator so it knows how far the parser has read, records the line of each value in
 * document order and refuses invalid JSON, keys given twice and nesting deeper than kMaxDepth.
 * Then the text is parsed into an ordered DOM, and TTemplateBuilder maps each DOM node to its line
 * by walking it in that same order. The builder checks fields, ranges, names and the fit on the
 * page, throwing TReportTemplateError with a line. ReadReportTemplate adds a 1 MiB size limit and
 * the file's name.
 */
#include "io/TReportTemplate.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>

#include "io/BoundedFileRead.h"

namespace {

using TJson = nlohmann::ordered_json;

// Counts open objects and arrays together; the top-level object is level 1, so 32 levels pass and
// the 33rd is refused.
constexpr int kMaxDepth = 32;
constexpr double kMaxLength = 1000.0;  // mm; far beyond the page, but finite
// "format" must equal this text exactly, and kVersion is the only version accepted.
constexpr const char* kFormat = "Vemra report template";
constexpr int kVersion = 1;

// --- Lines of the JSON text --------------------------------------------------------------------------------

// A character iterator that tells the reader of the text how far the JSON parser has got: the parser
// advances its own copy, which writes the position into Reached.
class TTrackedIterator {
public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // Reached is a pointer to a pointer that every copy shares, so the copies the parser makes still
  // report their progress to the same place.
  TTrackedIterator(const char* P, const char** Reached) : FP(P), FReached(Reached) {}
  reference operator*() const { return *FP; }
  // Only stepping forward records a position; reading a character does not.
  TTrackedIterator& operator++() {
    ++FP;
    *FReached = FP;
    return *this;
  }
  TTrackedIterator operator++(int) {
    TTrackedIterator before = *this;
    ++*this;
    return before;
  }
  // Only the position is compared, so the end iterator built over Text.size() stops the parser at
  // the end of the text.
  bool operator==(const TTrackedIterator& Other) const { return FP == Other.FP; }

private:
  const char* FP;
  const char** FReached;
};

// Line numbers of positions in a text, counted on as the positions move forward.
class TLineCounter {
public:
  // Keeps where it stopped counting, so offsets that grow cost only the characters in between.
  explicit TLineCounter(std::string_view Text) : FText(Text) {}
  // The line of the last character before Offset that is not white space (the end of the token just read;
  // the parser may have looked one character further).
  int LineBefore(std::size_t Offset) {
    Offset = std::min(Offset, FText.size());
    while (Offset > 0 && std::strchr(" \t\r\n", FText[Offset - 1]) != nullptr) --Offset;
    if (Offset > 0) --Offset;
    return LineAt(Offset);
  }
  // The line of the character at Offset.
  int LineAt(std::size_t Offset) {
    Offset = std::min(Offset, FText.size());
    // A position behind the counted one restarts the count from the first character, so a lookup
    // out of order stays correct but rescans the text.
    if (Offset < FCounted) {
      FCounted = 0;
      FLine = 1;
    }
    for (; FCounted < Offset; ++FCounted)
      if (FText[FCounted] == '\n') ++FLine;
    return FLine;
  }

private:
  std::string_view FText;
  std::size_t FCounted = 0;
  int FLine = 1;
};

std::string LineText(int Line) { return "line " + std::to_string(Line) + ": "; }

// First pass over the text: the line of every value in document order, keys given twice in one object,
// and the depth of nesting.
class TLineRecorder : public nlohmann::json_sax<TJson> {
public:
  // Reached refers to the caller's pointer that the tracked iterators advance, so Here() always
  // sees how far the parser has got.
  TLineRecorder(std::string_view Text, const char* const& Reached) : FText(Text), FReached(Reached), FLines(Text) {}

  // One line per value in the order the parser reports them; an object or array counts at its
  // opening bracket and keys get no entry, which is the order Index in the builder walks.
  std::vector<int> Lines;
  std::string Error;  // the complete message when the text was refused
  int ErrorLine = 0;

  // Each scalar records its line; returning false from any callback stops the parse.
  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override {
    // The new key set is pushed before Enter can fail, so end_object and key always find a set for
    // the open object.
    FKeys.emplace_back();
    return Value() && Enter();
  }
  bool key(string_t& Key) override {
    // Keys are tracked per object, so the same key in two sibling objects is allowed.
    if (FKeys.back().insert(Key).second) return true;
    return Fail(Here(), "\"" + Key + "\" is given twice in one object");
  }
  bool end_object() override {
    FKeys.pop_back();
    --FDepth;
    return true;
  }
  bool start_array(std::size_t) override { return Value() && Enter(); }
  bool end_array() override {
    --FDepth;
    return true;
  }
  bool parse_error(std::size_t Position, const std::string&, const nlohmann::detail::exception& Ex) override {
    // The parser's text reads "[json.exception...] parse error at line L, column C: what"; the line is
    // counted here, the rest kept.
    std::string what = Ex.what();
    const auto column = what.find("column");
    const auto colon = what.find(": ", column == std::string::npos ? 0 : column);
    if (colon != std::string::npos) what = what.substr(colon + 2);
    // Position counts characters read, so the offending character is one before it; at 0 the first
    // character is taken.
    const std::size_t at = Position > 0 ? Position - 1 : 0;
    return Fail(FLines.LineAt(at), "not valid JSON: " + what);
  }

private:
  // How far the parser has read, as an offset into the text.
  int Here() { return FLines.LineBefore(static_cast<std::size_t>(FReached - FText.data())); }
  bool Value() {
    Lines.push_back(Here());
    return true;
  }
  bool Enter() {
    if (++FDepth <= kMaxDepth) return true;
    // The line reported is the one just recorded for the opening bracket that went too deep.
    return Fail(Lines.back(), "nested more than " + std::to_string(kMaxDepth) + " levels deep");
  }
  bool Fail(int Line, const std::string& What) {
    // Only the first failure is kept, so its line and text reach the user.
    if (Error.empty()) {
      ErrorLine = Line;
      Error = LineText(Line) + What;
    }
    return false;
  }

  std::string_view FText;
  const char* const& FReached;
  TLineCounter FLines;
  // One set of keys for each object still open.
  std::vector<std::set<std::string>> FKeys;
  int FDepth = 0;
};

// --- From the JSON document to the template ------------------------------------------------------------------

class TTemplateBuilder {
public:
  // Lines[i] belongs to the i-th node only if Index walks the DOM as the SAX pass did;
  // ordered_json keeps object members in text order, which makes both orders match.
  TTemplateBuilder(const TJson& Root, const std::vector<int>& Lines) {
    std::size_t next = 0;
    Index(Root, Lines, next);
  }

  TReportTemplate Build(const TJson& Root) {
    TReportTemplate t;
    ExpectObject(Root, "the template");
    CheckKeys(Root, {"format", "version", "paper", "margins", "tableFont", "sections"}, "the template");
    // A wrong or missing "format" points at that field when present, else at the root.
    if (!Root.contains("format") || !Root["format"].is_string() || Root["format"].get<std::string>() != kFormat)
      Fail(Root.contains("format") ? Root["format"] : Root,
           std::string("not a report template (\"format\" must be \"") + kFormat + "\")");
    // Required; a value outside 1 to 1000 gets the range message, and any other number than
    // kVersion is refused next, e.g. 2 gives "template version 2 is not supported".
    const double version = Number(Root, "version", 1, 1000, 0, true);
    if (version != kVersion)
      Fail(Root["version"], "template version " + Root["version"].dump() + " is not supported (this program reads version " +
                                std::to_string(kVersion) + ")");
    if (Root.contains("paper")) {
      const std::string paper = String(Root, "paper", "");
      // Optional, but when given only "A4" passes; a non-text value is refused by String first.
      if (paper != "A4") Fail(Root["paper"], "\"paper\" must be \"A4\"");
    }
    if (Root.contains("margins")) {
      const TJson& m = Root["margins"];
      ExpectObject(m, "\"margins\"");
      CheckKeys(m, {"left", "top", "right", "bottom"}, "\"margins\"");
      // Each margin runs from 0 to 100; a margin not given keeps the template's default.
      t.MarginLeft = Number(m, "left", 0, 100, t.MarginLeft);
      t.MarginTop = Number(m, "top", 0, 100, t.MarginTop);
      t.MarginRight = Number(m, "right", 0, 100, t.MarginRight);
      t.MarginBottom = Number(m, "bottom", 0, 100, t.MarginBottom);
    }
    if (Root.contains("tableFont")) {
      const TJson& f = Root["tableFont"];
      // The table font alone accepts "minSize" besides the usual font fields.
      t.TableFont = Font(f, t.TableFont, {"minSize"});
      // When "minSize" is absent its default is capped at the size just read, so a small size such
      // as 6 lowers the default minimum to 6 instead of failing.
      t.TableMinSize = Number(f, "minSize", 1, 200, std::min(t.TableMinSize, t.TableFont.Size));
      // Reached only when "minSize" is given, since the default can never exceed the size.
      if (t.TableMinSize > t.TableFont.Size) Fail(f["minSize"], "\"minSize\" is larger than \"size\"");
    }
    // The sections object is required, though each section in it is optional.
    if (!Root.contains("sections")) Fail(Root, "\"sections\" is missing");
    const TJson& s = Root["sections"];
    ExpectObject(s, "\"sections\"");
    CheckKeys(s, {"pageHeader", "title", "columnHeader", "data", "summary", "pageFooter"}, "\"sections\"");
    Section(s, "pageHeader", t.PageHeader);
    Section(s, "title", t.Title);
    Section(s, "columnHeader", t.ColumnHeader);
    Section(s, "data", t.Data);
    Section(s, "summary", t.Summary);
    Section(s, "pageFooter", t.PageFooter);

    // What every page must hold: margins, page header, column header, one table line and page
    // footer; the title and summary are not counted.
    const double fixed = t.MarginTop + t.PageHeader.Height + t.ColumnHeader.Height + t.Data.Height +
                         t.PageFooter.Height + t.MarginBottom;
    if (fixed > TReportTemplate::PageHeight)
      Fail(s, "margins, page header, column header, one table line and page footer together are taller than the page");
    // Margins that add up to exactly the page width are refused as well.
    if (t.MarginLeft + t.MarginRight >= TReportTemplate::PageWidth)
      Fail(Root.contains("margins") ? Root["margins"] : Root, "the left and right margins leave no room on the page");
    return t;
  }

private:
  void Index(const TJson& Node, const std::vector<int>& Lines, std::size_t& Next) {
    FLines[&Node] = Next < Lines.size() ? Lines[Next] : 0;
    ++Next;
    // Object children are visited as values only, matching the first pass, which records no line
    // for keys.
    if (Node.is_object() || Node.is_array())
      for (const TJson& child : Node) Index(child, Lines, Next);
  }

  // Nodes are looked up by address, so only references into the indexed root find a line; a copy
  // gives 0.
  int LineOf(const TJson& Node) const {
    const auto it = FLines.find(&Node);
    return it == FLines.end() ? 0 : it->second;
  }

  [[noreturn]] void Fail(const TJson& At, const std::string& What) const {
    const int line = LineOf(At);
    throw TReportTemplateError(LineText(line) + What, line);
  }

  void ExpectObject(const TJson& Node, const std::string& What) const {
    if (!Node.is_object()) Fail(Node, What + " must be an object ({ ... })");
  }

  // The first unknown key in document order fails, at its value's line.
  void CheckKeys(const TJson& Node, std::initializer_list<std::string_view> Known, const std::string& Where) const {
    for (auto it = Node.begin(); it != Node.end(); ++it)
      if (std::find(Known.begin(), Known.end(), it.key()) == Known.end())
        Fail(it.value(), "unknown field \"" + it.key() + "\" in " + Where);
  }

  double Number(const TJson& Node, const char* Key, double Min, double Max, double Default, bool Required = false) const {
    if (!Node.contains(Key)) {
      if (Required) Fail(Node, std::string("\"") + Key + "\" is missing");
      return Default;
    }
    const TJson& v = Node[Key];
    // A value that is not a number becomes NaN, which fails the inclusive range test below, so
    // "x": "5" is told to be a number from 0 to 1000.
    const double d = v.is_number() ? v.get<double>() : NAN;
    if (!(d >= Min && d <= Max)) {
      char range[96];
      std::snprintf(range, sizeof range, "a number from %g to %g", Min, Max);
      Fail(v, std::string("\"") + Key + "\" must be " + range);
    }
    return d;
  }

  bool Bool(const TJson& Node, const char* Key, bool Default) const {
    if (!Node.contains(Key)) return Default;
    const TJson& v = Node[Key];
    if (!v.is_boolean()) Fail(v, std::string("\"") + Key + "\" must be true or false");
    return v.get<bool>();
  }

  std::string String(const TJson& Node, const char* Key, const std::string& Default) const {
    if (!Node.contains(Key)) return Default;
    const TJson& v = Node[Key];
    if (!v.is_string()) Fail(v, std::string("\"") + Key + "\" must be a text in double quotes");
    return v.get<std::string>();
  }

  // One of the words, as its index.
  int Choice(const TJson& Node, const char* Key, std::initializer_list<const char*> Words, int Default) const {
    if (!Node.contains(Key)) return Default;
    const TJson& v = Node[Key];
    int i = 0;
    std::string list;
    for (const char* w : Words) {
      if (v.is_string() && v.get<std::string>() == w) return i;
      list += (i == 0 ? "\"" : ", \"") + std::string(w) + "\"";
      ++i;
    }
    // Fail never returns, so no value follows.
    Fail(v, std::string("\"") + Key + "\" must be one of " + list);
  }

  std::optional<TReportColor> Color(const TJson& Node, const char* Key, std::optional<TReportColor> Default) const {
    if (!Node.contains(Key)) return Default;
    const TJson& v = Node[Key];
    const std::string s = v.is_string() ? v.get<std::string>() : std::string();
    // "none" clears the colour explicitly, unlike an absent field, which keeps Default.
    if (s == "none") return std::nullopt;
    // A "#" and then exactly 6 or 8 hex digits.
    const bool form = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                      std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (!form) Fail(v, std::string("\"") + Key + "\" must be a colour \"#RRGGBB\", \"#RRGGBBAA\" or \"none\"");
    auto hex = [&](std::size_t at) { return static_cast<std::uint8_t>(std::stoi(s.substr(at, 2), nullptr, 16)); };
    // "#FF8000" gives 255, 128, 0 with alpha 255; "#FF800080" gives alpha 128.
    return TReportColor{hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : std::uint8_t{255}};
  }

  // F carries the defaults, and only the fields given replace them.
  TReportFont Font(const TJson& Node, TReportFont F, std::initializer_list<std::string_view> Extra = {}) const {
    ExpectObject(Node, "a font");
    std::vector<std::string_view> known{"family", "size", "bold", "italic"};
    known.insert(known.end(), Extra.begin(), Extra.end());
    for (auto it = Node.begin(); it != Node.end(); ++it)
      if (std::find(known.begin(), known.end(), it.key()) == known.end())
        Fail(it.value(), "unknown field \"" + it.key() + "\" in a font");
    F.Family = String(Node, "family", F.Family);
    if (F.Family.empty()) Fail(Node["family"], "\"family\" must name a font");
    F.Size = Number(Node, "size", 1, 200, F.Size);
    F.Bold = Bool(Node, "bold", F.Bold);
    F.Italic = Bool(Node, "italic", F.Italic);
    return F;
  }

  void Section(const TJson& Sections, const char* Key, TReportSection& S) {
    if (!Sections.contains(Key)) return;
    const TJson& node = Sections[Key];
    const std::string where = std::string("the section \"") + Key + "\"";
    ExpectObject(node, where);
    // Only the data section accepts "stripe".
    const bool data = std::strcmp(Key, "data") == 0;
    if (data)
      CheckKeys(node, {"height", "objects", "stripe"}, where);
    else
      CheckKeys(node, {"height", "objects"}, where);
    // Every section that is given needs a height from 0 to the page height.
    S.Height = Number(node, "height", 0, TReportTemplate::PageHeight, 0, true);
    if (data) S.Stripe = Color(node, "stripe", std::nullopt);
    if (!node.contains("objects")) return;
    const TJson& objects = node["objects"];
    if (!objects.is_array()) Fail(objects, "\"objects\" must be a list ([ ... ])");
    for (const TJson& o : objects)
      if (auto obj = Object(o)) S.Objects.push_back(std::move(*obj));
  }

  // An object of the template, or nothing for one of a kind this program does not know.
  std::optional<TReportObject> Object(const TJson& Node) {
    ExpectObject(Node, "an object");
    // "kind" is required, and a non-text kind is refused by String.
    if (!Node.contains("kind")) Fail(Node, "the object has no \"kind\"");
    const std::string kind = String(Node, "kind", "");
    TReportObject o;
    // The object keeps its line for messages raised later.
    o.Line = LineOf(Node);
    if (kind == "text") {
      o.Kind = TReportObjectKind::Text;
      CheckKeys(Node, {"kind", "name", "x", "y", "w", "h", "text", "font", "color", "fill", "stroke", "strokeWidth", "align",
                       "valign", "wrap", "grow", "tableFont"},
                "a text object");
    } else if (kind == "shape") {
      o.Kind = TReportObjectKind::Shape;
      CheckKeys(Node, {"kind", "name", "x", "y", "w", "h", "shape", "fill", "stroke", "strokeWidth", "radius"}, "a shape object");
    } else if (kind == "picture") {
      o.Kind = TReportObjectKind::Picture;
      CheckKeys(Node, {"kind", "name", "x", "y", "w", "h", "file", "fill", "stroke", "strokeWidth"}, "a picture object");
    } else {
      // Returns before any field is checked, so the fields of an object of an unknown kind are
      // never refused.
      return std::nullopt;
    }
    o.Name = String(Node, "name", "");
    if (Node.contains("name")) {
      if (o.Name.empty()) Fail(Node["name"], "\"name\" must not be empty");
      // These names are reserved for placeholders of the same name.
      if (o.Name == "Page" || o.Name == "Pages" || o.Name == "Col0")
        Fail(Node["name"], "\"" + o.Name + "\" is kept for the placeholder [" + o.Name + "] and cannot name an object");
      // FNames spans all sections, so a name is unique in the whole template; the message gives
      // the line of its first use.
      if (const auto [it, added] = FNames.emplace(o.Name, o.Line); !added)
        Fail(Node["name"], "the name \"" + o.Name + "\" is used twice (first on line " + std::to_string(it->second) + ")");
    }
    // Position and size are required, each from 0 to kMaxLength millimetres.
    o.X = Number(Node, "x", 0, kMaxLength, 0, true);
    o.Y = Number(Node, "y", 0, kMaxLength, 0, true);
    o.W = Number(Node, "w", 0, kMaxLength, 0, true);
    o.H = Number(Node, "h", 0, kMaxLength, 0, true);
    o.Fill = Color(Node, "fill", std::nullopt);
    o.Stroke = Color(Node, "stroke", std::nullopt);
    o.StrokeWidth = Number(Node, "strokeWidth", 0, 20, o.StrokeWidth);
    switch (o.Kind) {
      case TReportObjectKind::Text:
        o.Text = String(Node, "text", "");
        if (Node.contains("font")) o.Font = Font(Node["font"], o.Font);
        // "none" leaves no colour, and the text colour then falls back to black with alpha 0.
        o.Color = Color(Node, "color", o.Color).value_or(TReportColor{0, 0, 0, 0});
        o.Align = static_cast<TReportAlign>(Choice(Node, "align", {"left", "center", "right"}, 0));
        o.VAlign = static_cast<TReportVAlign>(Choice(Node, "valign", {"top", "center", "bottom"}, 0));
        o.Wrap = Bool(Node, "wrap", o.Wrap);
        o.Grow = Bool(Node, "grow", o.Grow);
        o.TableFont = Bool(Node, "tableFont", o.TableFont);
        break;
      case TReportObjectKind::Shape:
        o.Shape = static_cast<TReportShape>(Choice(Node, "shape", {"rectangle", "roundedRectangle", "ellipse", "line"}, 0));
        o.Radius = Number(Node, "radius", 0, 100, o.Radius);
        // A shape that names neither stroke nor fill gets a default TReportColor as stroke instead
        // of none.
        if (!Node.contains("stroke") && !Node.contains("fill")) o.Stroke = TReportColor{};
        break;
      case TReportObjectKind::Picture:
        o.File = String(Node, "file", "");
        break;
    }
    return o;
  }

  std::unordered_map<const TJson*, int> FLines;
  std::map<std::string, int> FNames;
};

template <class TTemplate>
auto AllSections(TTemplate& T) {
  // The fixed order page header, title, column header, data, summary, page footer is also the
  // order of the search by name.
  return std::vector{&T.PageHeader, &T.Title, &T.ColumnHeader, &T.Data, &T.Summary, &T.PageFooter};
}

template <class TTemplate>
auto FindIn(TTemplate& T, std::string_view Name) -> decltype(&T.Title.Objects.front()) {
  // An empty name never matches, so unnamed objects cannot be found.
  if (Name.empty()) return nullptr;
  for (auto* s : AllSections(T))
    for (auto& o : s->Objects)
      if (o.Name == Name) return &o;
  return nullptr;
}

}  // namespace

TReportObject* TReportTemplate::Find(std::string_view Name) { return FindIn(*this, Name); }
const TReportObject* TReportTemplate::Find(std::string_view Name) const { return FindIn(*this, Name); }
std::vector<TReportSection*> TReportTemplate::Sections() { return AllSections(*this); }
std::vector<const TReportSection*> TReportTemplate::Sections() const { return AllSections(*this); }

TReportTemplate ParseReportTemplate(std::string_view Text) {
  // recorder holds a reference to this pointer, so it must live until both parses are done.
  const char* reached = Text.data();
  TLineRecorder recorder(Text, reached);
  const bool ok = TJson::sax_parse(TTrackedIterator(Text.data(), &reached),
                                   TTrackedIterator(Text.data() + Text.size(), &reached), &recorder);
  if (!ok) {
    if (recorder.Error.empty()) throw TReportTemplateError(LineText(1) + "not valid JSON", 1);
    throw TReportTemplateError(recorder.Error, recorder.ErrorLine);
  }
  // The first pass has already accepted this text; the second builds the DOM whose nodes Index
  // pairs with the recorded lines.
  const TJson root = TJson::parse(Text.begin(), Text.end());
  TTemplateBuilder builder(root, recorder.Lines);
  return builder.Build(root);
}

TReportTemplate ReadReportTemplate(const std::filesystem::path& FileName) {
  const std::string file = "\"" + FileName.string() + "\"";
  // Files above 1 MiB are refused before parsing.
  const TBoundedRead read = ReadBoundedFile(FileName, 1u << 20);
  switch (read.Status) {
    case TBoundedReadStatus::Ok: break;
    case TBoundedReadStatus::NotFound: throw TReportTemplateError(file + ": the file does not exist", 0);
    case TBoundedReadStatus::TooLarge: throw TReportTemplateError(file + ": larger than any report template (1 MiB)", 0);
    case TBoundedReadStatus::Folder: throw TReportTemplateError(file + ": a folder, not a report template", 0);
    case TBoundedReadStatus::NotRegular: throw TReportTemplateError(file + ": not a plain file", 0);
    default:
      // The system's reason is added when the read recorded one.
      throw TReportTemplateError(file + ": cannot be read" + (read.Error ? std::string(" (") + std::strerror(read.Error) + ")" : ""), 0);
  }
  try {
    TReportTemplate t = ParseReportTemplate(read.Bytes);
    // Folder is set only when the template comes from a file; a template parsed from text keeps
    // its default.
    t.Folder = FileName.parent_path();
    return t;
  } catch (const TReportTemplateError& e) {
    // The file's name goes before the message, and the line number is kept.
    throw TReportTemplateError(file + ", " + e.what(), e.Line());
  }
}
