#include "io/PdfDocumentInfo.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "io/TextDecoding.h"

namespace {

// A PDF text string: UTF-16BE with its byte-order mark, written in hexadecimal.
std::string PdfText(std::string_view Utf8) {
  std::string s = "<FEFF";
  char buf[8];
  for (char16_t u : Utf8ToUtf16(Utf8)) {
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(u));
    s += buf;
  }
  return s + ">";
}

// A date as a literal string: only the characters a PDF date consists of are kept.
std::string PdfDate(std::string_view Date) {
  std::string s;
  for (char c : Date)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '+' || c == '-' || c == '\'') s += c;
  return s;
}

std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  return s;
}

// The whole number at the start of s (after blanks); s moves past it.
std::optional<long long> TakeNumber(std::string_view& s) {
  s = SkipBlanks(s);
  long long v = 0;
  std::size_t n = 0;
  while (n < s.size() && n < 18 && std::isdigit(static_cast<unsigned char>(s[n]))) v = v * 10 + (s[n++] - '0');
  if (n == 0) return std::nullopt;
  s.remove_prefix(n);
  return v;
}

// The value of /Key in a dictionary's text: a number, or an object reference "n g R" (then Generation is
// set).
std::optional<long long> DictEntry(std::string_view Dict, std::string_view Key, long long* Generation = nullptr) {
  const std::string key = "/" + std::string(Key);
  for (std::size_t at = Dict.find(key); at != std::string_view::npos; at = Dict.find(key, at + 1)) {
    std::string_view rest = Dict.substr(at + key.size());
    if (!rest.empty() && (std::isalnum(static_cast<unsigned char>(rest.front())) || rest.front() == '_')) continue;
    const auto value = TakeNumber(rest);
    if (!value || !Generation) return value;
    const auto gen = TakeNumber(rest);
    rest = SkipBlanks(rest);
    if (!gen || rest.empty() || rest.front() != 'R') return std::nullopt;
    *Generation = *gen;
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::string WithPdfDocumentInfo(std::string_view Pdf, const TPdfDocumentInfo& Info) {
  const std::size_t sx = Pdf.rfind("startxref");
  if (sx == std::string_view::npos) throw TPdfDocumentInfoError("the PDF has no \"startxref\"");
  std::string_view after = Pdf.substr(sx + 9);
  const auto previous = TakeNumber(after);
  const std::size_t tr = Pdf.rfind("trailer", sx);
  if (!previous || tr == std::string_view::npos) throw TPdfDocumentInfoError("the PDF has no trailer");
  const std::string_view dict = Pdf.substr(tr, sx - tr);
  long long rootGen = 0, infoGen = 0;
  const auto size = DictEntry(dict, "Size");
  const auto root = DictEntry(dict, "Root", &rootGen);
  if (!size || !root) throw TPdfDocumentInfoError("the PDF's trailer names no /Size or /Root");
  // The old information dictionary is replaced under its own number; a document without one gets a new
  // object.
  auto info = DictEntry(dict, "Info", &infoGen);
  long long newSize = *size;
  if (!info) {
    info = *size;
    infoGen = 0;
    newSize = *size + 1;
  }

  std::string out(Pdf);
  if (out.empty() || out.back() != '\n') out += '\n';
  const std::size_t objectAt = out.size();
  out += std::to_string(*info) + " " + std::to_string(infoGen) + " obj\n<<\n";
  if (!Info.Title.empty()) out += "/Title " + PdfText(Info.Title) + "\n";
  if (!Info.Author.empty()) out += "/Author " + PdfText(Info.Author) + "\n";
  if (!Info.Creator.empty()) out += "/Creator " + PdfText(Info.Creator) + "\n";
  if (!Info.Producer.empty()) out += "/Producer " + PdfText(Info.Producer) + "\n";
  if (!Info.CreationDate.empty()) out += "/CreationDate (" + PdfDate(Info.CreationDate) + ")\n";
  out += ">>\nendobj\n";
  const std::size_t xrefAt = out.size();
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu %05lld n \n", objectAt, infoGen);
  out += "xref\n" + std::to_string(*info) + " 1\n" + entry;
  out += "trailer\n<<\n/Size " + std::to_string(newSize) + "\n/Root " + std::to_string(*root) + " " +
         std::to_string(rootGen) + " R\n/Info " + std::to_string(*info) + " " + std::to_string(infoGen) + " R\n/Prev " +
         std::to_string(*previous) + "\n>>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
  return out;
}
