#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Report templates: page layouts in JSON, on A4 paper, every length in millimetres. A template is made of
// sections that the renderer stacks on the pages the way a printed report flows:
//
//   pageHeader    at the top of every page
//   title         once, on the first page below the page header
//   columnHeader  above the table, again at the top of every page the table continues on
//   data          the table: printed once per record, one below the other
//   summary       once, after the table (on a new page when it no longer fits)
//   pageFooter    at the bottom of every page
//
// Each section holds objects placed relative to the section's top left corner. Objects are of three kinds:
// "text" (a text box), "shape" (rectangle, rounded rectangle, ellipse or line) and "picture" (an image,
// stretched to its box with its aspect ratio kept). An object may carry a name, by which the program finds
// it and gives it its content; names are unique in a template. A text may hold placeholders that are
// replaced when it is printed: [Page] and [Pages] (page number and page count), [Col0] (the field of the
// record, in the data section) and [Name] for the text of the text object called Name.
//
// Objects of another kind than these three are skipped, so a template written for a later program still
// prints what this one knows. Anything else the program does not know (a field name, a value of the wrong
// type or out of range, a name used twice) is an error that names the line of the template.
//
// The file:
//   {
//     "format": "Vemra report template", "version": 1, "paper": "A4",
//     "margins": {"left": 18, "top": 14, "right": 18, "bottom": 12},
//     "tableFont": {"family": "DejaVu Sans Mono", "size": 8.5, "minSize": 5.5},
//     "sections": {
//       "pageHeader": {"height": 24, "objects": [ ... ]},
//       "data": {"height": 4.6, "stripe": "#F1F4F8", "objects": [
//         {"kind": "text", "x": 0, "y": 0.4, "w": 174, "h": 4, "text": "[Col0]", "tableFont": true}]},
//       ...
//     }
//   }
// Object fields: "kind", "name", "x", "y", "w", "h" (mm); text: "text", "font" {"family", "size" (pt),
// "bold", "italic"}, "color", "fill", "stroke", "strokeWidth" (mm), "align" (left, center, right),
// "valign" (top, center, bottom), "wrap" (break lines at word ends, default true), "grow" (the box grows
// with its text, whatever lies below it in the section moves down and an object enclosing it, such as a
// background, grows with it), "tableFont" (print in the table
// font, whose size is shrunk so the widest table line fits); shape: "shape" (rectangle, roundedRectangle,
// ellipse, line from the top left to the bottom right corner), "fill", "stroke", "strokeWidth", "radius";
// picture: "file" (an image shown until the program sets another; relative to the template's folder).
// Colours are "#RRGGBB", "#RRGGBBAA" or "none".

struct TReportColor {
  std::uint8_t R = 0, G = 0, B = 0, A = 255;
  // From 0xRRGGBB, opaque.
  static TReportColor Rgb(std::uint32_t Rgb) {
    return {static_cast<std::uint8_t>(Rgb >> 16), static_cast<std::uint8_t>(Rgb >> 8), static_cast<std::uint8_t>(Rgb), 255};
  }
  bool operator==(const TReportColor&) const = default;
};

struct TReportFont {
  std::string Family = "DejaVu Sans";
  double Size = 10;  // points
  bool Bold = false;
  bool Italic = false;
};

enum class TReportObjectKind { Text, Shape, Picture };
enum class TReportAlign { Left, Center, Right };
enum class TReportVAlign { Top, Center, Bottom };
enum class TReportShape { Rectangle, RoundedRectangle, Ellipse, Line };

struct TReportObject {
  TReportObjectKind Kind = TReportObjectKind::Text;
  std::string Name;
  int Line = 0;  // where the object begins in the template file
  double X = 0, Y = 0, W = 0, H = 0;

  // Text.
  std::string Text;
  TReportFont Font;
  TReportColor Color;
  TReportAlign Align = TReportAlign::Left;
  TReportVAlign VAlign = TReportVAlign::Top;
  bool Wrap = true;
  bool Grow = false;
  bool TableFont = false;

  // Background of a text, fill of a shape; frame of a text, outline of a shape.
  std::optional<TReportColor> Fill;
  std::optional<TReportColor> Stroke;
  double StrokeWidth = 0.25;

  // Shape.
  TReportShape Shape = TReportShape::Rectangle;
  double Radius = 1.0;

  // Picture: an image file, absolute or relative to the template's folder.
  std::string File;
};

struct TReportSection {
  double Height = 0;
  std::vector<TReportObject> Objects;
  std::optional<TReportColor> Stripe;  // data section: background of every second record
};

struct TReportTemplate {
  static constexpr double PageWidth = 210.0;  // A4 portrait, mm
  static constexpr double PageHeight = 297.0;

  double MarginLeft = 15, MarginTop = 15, MarginRight = 15, MarginBottom = 15;
  TReportFont TableFont{"DejaVu Sans Mono", 9.0, false, false};
  double TableMinSize = 5.0;  // the table font is not shrunk below this size (points)
  TReportSection PageHeader, Title, ColumnHeader, Data, Summary, PageFooter;
  std::filesystem::path Folder;  // where the template was read from (pictures named relative to it)

  // The object of that name, nullptr when the template has none.
  TReportObject* Find(std::string_view Name);
  const TReportObject* Find(std::string_view Name) const;
  // The sections in the order they are printed on a page: header, title, column header, data, summary,
  // footer.
  std::vector<TReportSection*> Sections();
  std::vector<const TReportSection*> Sections() const;
};

// A template that cannot be used. Line is the line of the template file the fault was found on (0 when the
// fault is not in the text, such as a file that cannot be read); what() is the full message.
class TReportTemplateError : public std::runtime_error {
public:
  TReportTemplateError(const std::string& Message, int Line) : std::runtime_error(Message), FLine(Line) {}
  int Line() const { return FLine; }

private:
  int FLine;
};

// The template in a text. Errors read "line N: what is wrong".
TReportTemplate ParseReportTemplate(std::string_view Text);

// The template in a file (at most 1 MiB). Errors name the file and the line: "<file>, line N: ...".
TReportTemplate ReadReportTemplate(const std::filesystem::path& FileName);
