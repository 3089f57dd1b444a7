#include <gtest/gtest.h>

#include <string>

#include "io/PdfDocumentInfo.h"

namespace {

// The smallest document of the classic form: catalog, page tree, an information dictionary, the
// cross-reference table and the trailer (offsets need not be real for what is tested here).
std::string SmallPdf(bool WithInfo) {
  std::string pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
  if (WithInfo) pdf += "3 0 obj\n<< /Title (Old) >>\nendobj\n";
  pdf += "xref\n0 4\n0000000000 65535 f \n0000000009 00000 n \n0000000058 00000 n \n0000000115 00000 n \n";
  pdf += std::string("trailer\n<<\n/Size 4\n") + (WithInfo ? "/Info 3 0 R\n" : "") + "/Root 1 0 R\n>>\nstartxref\n150\n%%EOF\n";
  return pdf;
}

// The number after the last "startxref".
std::size_t LastXref(const std::string& Pdf) { return std::stoul(Pdf.substr(Pdf.rfind("startxref") + 10)); }

}  // namespace

TEST(PdfDocumentInfo, AppendsAnUpdateThatReplacesTheInformation) {
  const std::string before = SmallPdf(true);
  TPdfDocumentInfo info;
  info.Title = "Studio B";
  info.Author = "J\xC3\xA4n";  // "Jän"
  info.CreationDate = "D:20250102030405";
  const std::string after = WithPdfDocumentInfo(before, info);

  ASSERT_EQ(after.compare(0, before.size(), before), 0) << "the document before the update changed";
  const std::string update = after.substr(before.size());
  // The information object keeps its number; its entry in the new section points at it.
  const std::size_t xref = LastXref(after);
  ASSERT_EQ(after.compare(xref, 5, "xref\n"), 0);
  const std::string section = after.substr(xref, after.find("trailer", xref) - xref);
  ASSERT_EQ(section.substr(0, 9), "xref\n3 1\n");
  const std::size_t object = std::stoul(section.substr(9, 10));
  EXPECT_EQ(section.substr(19), " 00000 n \n");  // every entry is 20 bytes
  EXPECT_EQ(after.compare(object, 8, "3 0 obj\n"), 0);
  EXPECT_NE(update.find("/Author <FEFF004A00E4006E>"), std::string::npos) << update;
  EXPECT_NE(update.find("/Title <FEFF00530074007500640069006F00200042>"), std::string::npos);
  EXPECT_NE(update.find("/CreationDate (D:20250102030405)"), std::string::npos);
  EXPECT_NE(update.find("/Size 4\n/Root 1 0 R\n/Info 3 0 R\n/Prev 150\n"), std::string::npos) << update;
  EXPECT_EQ(after.substr(after.size() - 6), "%%EOF\n");
}

TEST(PdfDocumentInfo, GivesADocumentWithoutInformationANewObject) {
  TPdfDocumentInfo info;
  info.Author = "A";
  const std::string after = WithPdfDocumentInfo(SmallPdf(false), info);
  EXPECT_NE(after.find("xref\n4 1\n", LastXref(after)), std::string::npos);
  EXPECT_NE(after.find("/Size 5\n/Root 1 0 R\n/Info 4 0 R\n"), std::string::npos);
}

TEST(PdfDocumentInfo, RefusesWhatIsNoClassicPdf) {
  EXPECT_THROW(WithPdfDocumentInfo("not a pdf", {}), TPdfDocumentInfoError);
  EXPECT_THROW(WithPdfDocumentInfo("%PDF-1.4\ntrailer\n<< /Size 3 >>\nstartxref\n9\n%%EOF\n", {}), TPdfDocumentInfoError);
}
