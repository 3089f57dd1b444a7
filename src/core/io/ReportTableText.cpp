/*
 * Measures and pads UTF-8 text by characters, counting each byte that is not a continuation byte.
 * It then builds the report's fixed-width header and row lines from a list table using those
 * paddings.
 */
#include "io/ReportTableText.h"

namespace {

// A byte of the form 10xxxxxx continues a multi-byte character, so counting only the other bytes
// gives one per character: "Ø" (two bytes) counts as 1.
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t TextLength(std::string_view Utf8) {
  std::size_t n = 0;
  for (char c : Utf8)
    if (!Continuation(c)) ++n;
  return n;
}

std::string FirstChars(std::string_view Utf8, std::size_t Count) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < Utf8.size(); ++i) {
    if (Continuation(Utf8[i])) continue;
    // Stops at the first byte of character number Count, so a multi-byte character is never split:
    // "aØb" with Count 2 returns "aØ" (three bytes).
    if (chars == Count) return std::string(Utf8.substr(0, i));
    ++chars;
  }
  return std::string(Utf8);
}

std::string JustifyRight(std::string_view Utf8, std::size_t Width) {
  const std::size_t n = TextLength(Utf8);
  // A text of Width characters or more gets no padding, so a long value widens its line instead of
  // being cut. For example, "12.3" to width 7 gets three blanks in front.
  return n < Width ? std::string(Width - n, ' ') + std::string(Utf8) : std::string(Utf8);
}

std::string JustifyLeft(std::string_view Utf8, std::size_t Width) {
  const std::size_t n = TextLength(Utf8);
  return n < Width ? std::string(Utf8) + std::string(Width - n, ' ') : std::string(Utf8);
}

TReportTableText MeasurementTableText(const TListTable& List, bool NoteLast) {
  TReportTableText t;
  for (std::size_t c = 0; c < List.Columns.size(); ++c)
    t.Header += c == 0 ? JustifyRight(List.Columns[c], 7) : JustifyRight(List.Columns[c], 10) + " ";
  for (const TListRow& row : List.Rows) {
    std::string line = JustifyRight(row.Caption, 7);
    const std::size_t n = row.SubItems.size();
    for (std::size_t i = 0; i < n; ++i) {
      // Only the final sub-item skips padding. If a row has a single sub-item and NoteLast is set,
      // that sub-item is treated as the note.
      if (NoteLast && i + 1 == n)
        line += " " + row.SubItems[i];
      else
        line += JustifyRight(row.SubItems[i], 10) + " ";
    }
    t.Rows.push_back(std::move(line));
  }
  return t;
}

TReportTableText CompareTableText(const TListTable& List) {
  TReportTableText t;
  for (std::size_t c = 0; c < List.Columns.size(); ++c) {
    if (c == 0)
      t.Header += JustifyLeft(List.Columns[c], 3);
    else if (c == 1)
      t.Header += JustifyLeft(List.Columns[c], 50) + " ";
    else
      t.Header += JustifyRight(List.Columns[c], 8) + " ";
  }
  for (const TListRow& row : List.Rows) {
    if (!row.Checked) continue;
    std::string line = JustifyLeft(row.Caption, 3);
    for (std::size_t i = 0; i < row.SubItems.size(); ++i)
      line += i == 0 ? JustifyLeft(FirstChars(row.SubItems[i], 49), 50) + " " : JustifyRight(row.SubItems[i], 8) + " ";
    t.Rows.push_back(std::move(line));
  }
  return t;
}
