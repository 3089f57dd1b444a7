#pragma once
// TReportRenderer: lays a filled report template out on A4 pages and paints them with QPainter, into a PDF
// writer or a printer (the preview). Lengths of the template are millimetres; they become device pixels
// at the device's resolution, so text and shapes stay vectors in a PDF.
//
// The sections flow down the pages: page header at the top of each page, the title on the first page, then
// the column header and one data section per record (the column header again at the top of every page the
// table continues on), then the summary; the page footer sits at the bottom of each page. A section that
// does not fit on the rest of a page begins a new one. Text objects marked "grow" take the height their text
// needs, and what lies below them in their section moves down by as much. Text objects in the table font
// share one size, shrunk (down to the template's smallest table size) until the widest table line fits its
// box, so header and rows keep their columns aligned.
#include "io/TReportTemplate.h"

#include <QImage>
#include <QString>

#include <map>
#include <string>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

class TReportRenderer
{
public:
  // Records: the field Col0 of each record of the data section. Pictures: images for picture objects by
  // name, taking the place of the objects' files.
  TReportRenderer(TReportTemplate Template, std::vector<std::string> Records, std::map<std::string, QImage> Pictures);

  // Lays the pages out with the fonts as the device measures them; returns the page count.
  int Layout(const QPaintDevice& Device);
  int PageCount() const { return static_cast<int>(FPages.size()); }

  // Paints every page. The device must show the whole A4 sheet from its top left corner (no margins of
  // its own); a new layout is made for it.
  void Paint(QPagedPaintDevice& Device);

private:
  struct TPlacement
  {
    const TReportSection* Section = nullptr;
    double Top = 0;   // mm from the top of the sheet
    int Record = -1;  // data section: the record printed
  };
  struct TGrowth
  {
    std::vector<double> Shift;  // per object of the section: how far it moves down
    std::vector<double> Extra;  // per object: how much taller it becomes
    double Height = 0;          // the section's height with its grown objects
  };

  QString ResolvedText(const TReportObject& Object, int Record, int Page) const;
  double TextHeight(const TReportObject& Object, const QString& Text, const QPaintDevice& Device) const;
  void FitTableFont(const QPaintDevice& Device);
  TGrowth Grow(const TReportSection& Section, const QPaintDevice& Device) const;
  const QImage* Picture(const TReportObject& Object);
  void PaintPlacement(QPainter& Painter, const TPlacement& Placement, int Page, double PxPerMm);
  void PaintObject(QPainter& Painter, const TReportObject& Object, double Left, double Top, double ExtraHeight,
                   int Record, int Page, double PxPerMm);

  TReportTemplate FTemplate;
  std::vector<std::string> FRecords;
  std::map<std::string, QImage> FPictures;
  std::map<std::string, QImage> FFileImages;  // pictures read from files, by path
  std::map<const TReportSection*, TGrowth> FGrowth;
  std::vector<std::vector<TPlacement>> FPages;
  double FTableSize = 0;
};
