#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The document information a PDF viewer shows as its properties (pdfinfo prints them).
struct TPdfDocumentInfo {
  std::string Title;
  std::string Author;
  std::string Creator;       // the program that made the document
  std::string Producer;      // the library that wrote the PDF
  std::string CreationDate;  // PDF date form "D:YYYYMMDDHHmmSS"; left out when empty
};

class TPdfDocumentInfoError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The PDF with its document information replaced, done as an incremental update: a new information
// dictionary, a cross-reference section for it and a trailer that points back to the previous one are
// appended, and no byte of the document before them changes. Texts are written as UTF-16 strings, so any
// characters are kept. Throws TPdfDocumentInfoError when the document has no classic trailer (no
// "startxref", or no "trailer" dictionary naming /Size and /Root).
std::string WithPdfDocumentInfo(std::string_view Pdf, const TPdfDocumentInfo& Info);
