#include <gtest/gtest.h>

#include "io/ReportTableText.h"

TEST(ReportTableText, JustifiesByCharacters) {
  EXPECT_EQ(JustifyRight("ab", 5), "   ab");
  EXPECT_EQ(JustifyLeft("ab", 5), "ab   ");
  EXPECT_EQ(JustifyRight("123456789012", 10), "123456789012");  // longer texts stay whole
  EXPECT_EQ(JustifyLeft("", 3), "   ");
  // " Ø " is three characters (four bytes).
  EXPECT_EQ(JustifyRight(" \xC3\x98 ", 7), "     \xC3\x98 ");
  EXPECT_EQ(TextLength("Gr\xC3\xBC\xC3\x9F" "e"), 5u);
  EXPECT_EQ(FirstChars("\xC3\xA4\xC3\xB6\xC3\xBC", 2), "\xC3\xA4\xC3\xB6");  // never half a character
  EXPECT_EQ(FirstChars("abc", 10), "abc");
}

TEST(ReportTableText, MeasurementListFormsAAndB) {
  TListTable list;
  list.Columns = {"#", "RT60(s)", "EDT(s)", "Note"};
  list.Rows = {{" \xC3\x98 ", {"0.55", "0.50", ""}, true},
               {"  1", {"0.50", "123456789012", "Room A MicIn:1"}, false}};

  const TReportTableText a = MeasurementTableText(list, true);
  EXPECT_EQ(a.Header, "      #   RT60(s)     EDT(s)       Note ");
  ASSERT_EQ(a.Rows.size(), 2u);  // every row, checked or not
  EXPECT_EQ(a.Rows[0], "     \xC3\x98       0.55       0.50  ");
  // A value of 12 characters is written whole and pushes what follows; the note comes unpadded.
  EXPECT_EQ(a.Rows[1], "      1      0.50 123456789012  Room A MicIn:1");

  const TReportTableText b = MeasurementTableText(list, false);
  EXPECT_EQ(b.Header, a.Header);
  EXPECT_EQ(b.Rows[1], "      1      0.50 123456789012 Room A MicIn:1 ");
}

TEST(ReportTableText, CompareListFormC) {
  TListTable list;
  list.Columns = {"#", "Note", "RT60(s)", "Chart"};
  const std::string note60 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
  ASSERT_EQ(note60.size(), 60u);
  list.Rows = {{"1", {note60, "0.812", "RT60(s)"}, true},
               {"2", {"hidden", "0.700", "EDT(s)"}, false},
               {"3", {"short", "1.5", "C80(dB)"}, true}};
  const TReportTableText c = CompareTableText(list);
  EXPECT_EQ(c.Header, "#  Note" + std::string(46, ' ') + " " + " RT60(s) " + "   Chart ");
  ASSERT_EQ(c.Rows.size(), 2u);  // the checked rows only
  // The note is cut to its first 49 characters and padded to the 50-wide column.
  EXPECT_EQ(c.Rows[0], "1  " + note60.substr(0, 49) + "  " + "   0.812 " + " RT60(s) ");
  EXPECT_EQ(c.Rows[1], "3  short" + std::string(45, ' ') + " " + "     1.5 " + " C80(dB) ");
}
