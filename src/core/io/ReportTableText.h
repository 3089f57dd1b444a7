#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/ListViewToCSV.h"

// A list as the report prints it: fixed-width lines of text in a monospace font, one per row. Widths count
// characters, not bytes, so " Ø " is three wide.

// Characters of a UTF-8 text.
std::size_t TextLength(std::string_view Utf8);
// The first Count characters of a UTF-8 text (all of it when it is shorter).
std::string FirstChars(std::string_view Utf8, std::size_t Count);
// Blanks in front of (right) or after (left) a text shorter than Width, up to Width characters; a longer
// text stays whole.
std::string JustifyRight(std::string_view Utf8, std::size_t Width);
std::string JustifyLeft(std::string_view Utf8, std::size_t Width);

struct TReportTableText {
  std::string Header;
  std::vector<std::string> Rows;
};

// The measurement list in any of its views, every row in list order. Header: the first column's caption
// right-justified to 7, then each further caption right-justified to 10 and a blank. A row: its caption
// right-justified to 7, then each sub-item right-justified to 10 and a blank; with NoteLast (the "Meas."
// view) the last sub-item, the note, follows a blank unpadded instead.
TReportTableText MeasurementTableText(const TListTable& List, bool NoteLast);

// The compare list, its checked rows in list order. Header: the first caption left-justified to 3, the
// second left-justified to 50, a blank, then each further caption right-justified to 8 and a blank. A row:
// its caption left-justified to 3, the first 49 characters of the first sub-item (the note) left-justified
// to 50, a blank, then each further sub-item right-justified to 8 and a blank.
TReportTableText CompareTableText(const TListTable& List);
