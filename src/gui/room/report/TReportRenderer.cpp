/*
 * Turns a filled report template into pages and paints them. Layout runs first on every use. It
 * fits the shared table font size (FTableSize), computes each section's growth (FGrowth), then
 * flows the sections into FPages as placements with a top position in millimetres. Paint repeats
 * that layout for the device it draws on. It then paints every placement of each page and the page
 * footer, converting millimetres to pixels. Placeholder text, picture lookup and the file image
 * cache are resolved while painting.
 */
#include "room/report/TReportRenderer.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace {

constexpr double kMmPerInch = 25.4;

QColor ToQColor(const TReportColor& C) { return QColor(C.R, C.G, C.B, C.A); }

// A section with no height and no objects is left out of the flow, so it never starts a page.
bool Present(const TReportSection& S) { return S.Height > 0 || !S.Objects.empty(); }

int TextFlags(const TReportObject& O)
{
  int flags = 0;
  switch (O.Align) {
    case TReportAlign::Left: flags |= Qt::AlignLeft; break;
    case TReportAlign::Center: flags |= Qt::AlignHCenter; break;
    case TReportAlign::Right: flags |= Qt::AlignRight; break;
  }
  switch (O.VAlign) {
    case TReportVAlign::Top: flags |= Qt::AlignTop; break;
    case TReportVAlign::Center: flags |= Qt::AlignVCenter; break;
    case TReportVAlign::Bottom: flags |= Qt::AlignBottom; break;
  }
  // TextHeight uses the same flags, so a measured wrapped height matches what drawText later
  // produces.
  if (O.Wrap)
    flags |= Qt::TextWordWrap;
  return flags;
}

// Table fonts ask for a monospace face should the family be missing.
QFont MakeFont(const TReportFont& F, bool Table)
{
  QFont font(QString::fromStdString(F.Family));
  if (Table)
    font.setStyleHint(QFont::TypeWriter);
  font.setPointSizeF(F.Size);
  font.setBold(F.Bold);
  font.setItalic(F.Italic);
  return font;
}

}  // namespace

TReportRenderer::TReportRenderer(TReportTemplate Template, std::vector<std::string> Records,
                                 std::map<std::string, QImage> Pictures)
    : FTemplate(std::move(Template)), FRecords(std::move(Records)), FPictures(std::move(Pictures)),
      FTableSize(FTemplate.TableFont.Size)
{
}

// ---- text -------------------------------------------------------------------------------------------------

QString TReportRenderer::ResolvedText(const TReportObject& Object, int Record, int Page) const
{
  // Each "[key]" is replaced in turn. With Page 0 and three pages, "Page [Page] of [Pages]" gives
  // "Page 1 of 3". Pages counts FPages as it stands when called. A text object named by the key
  // contributes its raw, unresolved text. Unknown keys, [Page] with a negative page and [Col0]
  // without a valid record stay literally, brackets included.
  const std::string& text = Object.Text;
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('[', at);
    const std::size_t close = open == std::string::npos ? std::string::npos : text.find(']', open);
    // A "[" without a later "]" ends the scan; the rest is copied unchanged.
    if (close == std::string::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    const std::string key = text.substr(open + 1, close - open - 1);
    const TReportObject* named = FTemplate.Find(key);
    // The fixed keys are checked before object names, so "Page" and "Pages" always win over
    // objects called that. The named != &Object test keeps an object from inserting its own text.
    if (key == "Page" && Page >= 0)
      out += std::to_string(Page + 1);
    else if (key == "Pages")
      out += std::to_string(FPages.size());
    else if (key == "Col0" && Record >= 0 && Record < static_cast<int>(FRecords.size()))
      out += FRecords[static_cast<std::size_t>(Record)];
    else if (named && named->Kind == TReportObjectKind::Text && named != &Object)
      out += named->Text;
    else
      out += text.substr(open, close - open + 1);
    at = close + 1;
  }
  return QString::fromStdString(out);
}

double TReportRenderer::TextHeight(const TReportObject& Object, const QString& Text, const QPaintDevice& Device) const
{
  // Device pixels per millimetre: at 1200 dpi about 47.24.
  const double pxPerMm = Device.logicalDpiY() / kMmPerInch;
  TReportFont f = Object.Font;
  if (Object.TableFont) {
    f.Family = FTemplate.TableFont.Family;
    // Table objects are measured with the fitted size, so FitTableFont must run before this.
    f.Size = FTableSize;
  }
  const QFontMetricsF metrics(MakeFont(f, Object.TableFont), &Device);
  // The width is at least one pixel, and the practically unbounded height lets boundingRect report
  // the full wrapped height, which the division turns back into millimetres.
  const QRectF box(0, 0, std::max(1.0, Object.W * pxPerMm), 1e7);
  return metrics.boundingRect(box, TextFlags(Object), Text).height() / pxPerMm;
}

// The shrink factor is the smallest box-width-to-line-width ratio over every line of every
// table-font text object. Each line is measured in the shared table family at its object's own
// bold and italic.
void TReportRenderer::FitTableFont(const QPaintDevice& Device)
{
  const double pxPerMm = Device.logicalDpiX() / kMmPerInch;
  const double nominal = FTemplate.TableFont.Size;
  TReportFont f = FTemplate.TableFont;
  double scale = 1.0;
  for (const TReportSection* s : FTemplate.Sections())
    for (const TReportObject& o : s->Objects) {
      if (o.Kind != TReportObjectKind::Text || !o.TableFont)
        continue;
      f.Bold = o.Font.Bold;
      f.Italic = o.Font.Italic;
      const QFontMetricsF metrics(MakeFont(f, true), &Device);
      const double width = o.W * pxPerMm;
      auto measure = [&](const QString& text) {
        for (const QString& line : text.split('\n')) {
          const double advance = metrics.horizontalAdvance(line);
          if (advance > width && advance > 0)
            scale = std::min(scale, width / advance);
        }
      };
      // Data objects showing [Col0] are measured once per record, so the widest record decides;
      // all others are measured as they resolve without a record or page.
      if (s == &FTemplate.Data && o.Text.find("[Col0]") != std::string::npos) {
        for (int r = 0; r < static_cast<int>(FRecords.size()); ++r)
          measure(ResolvedText(o, r, -1));
      } else {
        measure(ResolvedText(o, -1, -1));
      }
    }
  // A little below the exact ratio: glyph advances do not shrink in perfect proportion.
  FTableSize = std::max(FTemplate.TableMinSize, scale < 1.0 ? nominal * scale * 0.99 : nominal);
}

// Data sections return unchanged, so every record row keeps the template height. Other sections
// measure their growing text at page 0, so "[Page]" is measured as "1".
TReportRenderer::TGrowth TReportRenderer::Grow(const TReportSection& Section, const QPaintDevice& Device) const
{
  const std::size_t n = Section.Objects.size();
  TGrowth g;
  g.Shift.assign(n, 0.0);
  g.Extra.assign(n, 0.0);
  g.Height = Section.Height;
  if (&Section == &FTemplate.Data)
    return g;
  for (std::size_t i = 0; i < n; ++i) {
    const TReportObject& o = Section.Objects[i];
    if (o.Kind == TReportObjectKind::Text && o.Grow)
      g.Extra[i] = std::max(0.0, TextHeight(o, ResolvedText(o, -1, 0), Device) - o.H);
  }
  // An object moves down by the largest growth of the objects that end above it (their own move
  // included), so objects side by side each push what lies below them, and not twice.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i)
    order[i] = i;
  // The stable sort keeps template order among objects at the same Y.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return Section.Objects[a].Y < Section.Objects[b].Y; });
  double bottomShift = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = order[k];
    const TReportObject& o = Section.Objects[i];
    for (std::size_t l = 0; l < k; ++l) {
      const std::size_t j = order[l];
      const TReportObject& above = Section.Objects[j];
      // Only objects that grew push others, and only when they end at or above this object's top.
      // If A ends above B and C and grows by 4, and B does not grow, C moves by 4. If B also grows
      // by 3, C moves by max(4, 4+3) = 7, not 11.
      if (g.Extra[j] > 0 && above.Y + above.H <= o.Y + 1e-6)
        g.Shift[i] = std::max(g.Shift[i], g.Shift[j] + g.Extra[j]);
    }
    if (g.Extra[i] > 0)
      bottomShift = std::max(bottomShift, g.Shift[i] + g.Extra[i]);
  }
  // An object that encloses a growing one (a frame, a background) grows with it.
  for (std::size_t i = 0; i < n; ++i) {
    const TReportObject& box = Section.Objects[i];
    for (std::size_t j = 0; j < n; ++j) {
      const TReportObject& inner = Section.Objects[j];
      if (j == i || g.Extra[j] <= 0 || (box.Kind == TReportObjectKind::Text && box.Grow))
        continue;
      // Containment uses the template positions. A frame at shift 0 around an object that moves by
      // 2 and grows by 4 becomes 6 taller.
      if (box.X <= inner.X && box.Y <= inner.Y && box.X + box.W >= inner.X + inner.W && box.Y + box.H >= inner.Y + inner.H)
        g.Extra[i] = std::max(g.Extra[i], g.Shift[j] + g.Extra[j] - g.Shift[i]);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const TReportObject& o = Section.Objects[i];
    g.Height = std::max(g.Height, o.Y + g.Shift[i] + o.H + g.Extra[i]);
  }
  // A 30 mm section whose growing objects end 4 mm lower becomes 34 mm high; no object's new
  // bottom may stick out of the section.
  g.Height = std::max(g.Height, Section.Height + bottomShift);
  return g;
}

// ---- layout -------------------------------------------------------------------------------------------------

int TReportRenderer::Layout(const QPaintDevice& Device)
{
  // Every layout starts from empty pages and recomputes the font size and growth, so the device's
  // font metrics decide the result.
  FPages.clear();
  FitTableFont(Device);
  FGrowth.clear();
  for (const TReportSection* s : FTemplate.Sections())
    FGrowth[s] = Grow(*s, Device);
  auto height = [&](const TReportSection& s) { return FGrowth[&s].Height; };

  // Space for the page footer is reserved at the bottom of every page; Paint draws the footer
  // there separately, so it is never placed in the flow.
  const double limit = TReportTemplate::PageHeight - FTemplate.MarginBottom - height(FTemplate.PageFooter);
  double y = 0;
  bool fresh = true;  // nothing but the page header (and column header) on the page yet
  auto place = [&](const TReportSection& s, int record) {
    FPages.back().push_back({&s, y, record});
    y += height(s);
  };
  auto newPage = [&] {
    FPages.emplace_back();
    y = FTemplate.MarginTop;
    if (Present(FTemplate.PageHeader))
      place(FTemplate.PageHeader, -1);
    fresh = true;
  };
  // The tiny tolerance keeps a section that ends exactly on the limit from being pushed to the
  // next page by rounding.
  auto fits = [&](double h) { return y + h <= limit + 1e-9; };
  auto placeAlone = [&](const TReportSection& s) {
    if (!Present(s))
      return;
    // On a fresh page a too-tall section is placed anyway, overflowing the limit, rather than
    // opening empty pages without end.
    if (!fits(height(s)) && !fresh)
      newPage();
    place(s, -1);
    fresh = false;
  };

  newPage();
  placeAlone(FTemplate.Title);
  const TReportSection& header = FTemplate.ColumnHeader;
  const TReportSection& data = FTemplate.Data;
  if (Present(header) || Present(data)) {
    // The column header stays with the first line of the table.
    if (!fits(height(header) + (FRecords.empty() ? 0.0 : height(data))) && !fresh)
      newPage();
    if (Present(header))
      place(header, -1);
    if (Present(data))
      for (int r = 0; r < static_cast<int>(FRecords.size()); ++r) {
        // A row that does not fit opens a page and repeats the column header; a row taller than
        // the free space still goes on the new page.
        if (!fits(height(data))) {
          newPage();
          if (Present(header))
            place(header, -1);
        }
        place(data, r);
        fresh = false;
      }
  }
  placeAlone(FTemplate.Summary);
  // At least one page, since a page is opened before anything is placed.
  return PageCount();
}

// ---- painting -----------------------------------------------------------------------------------------------

const QImage* TReportRenderer::Picture(const TReportObject& Object)
{
  // A picture given by name takes precedence over the object's file. A null picture under that
  // name yields no image without falling back to the file.
  if (const auto it = FPictures.find(Object.Name); !Object.Name.empty() && it != FPictures.end())
    return it->second.isNull() ? nullptr : &it->second;
  if (Object.File.empty())
    return nullptr;
  std::filesystem::path path = Object.File;
  if (path.is_relative())
    path = FTemplate.Folder / path;
  auto it = FFileImages.find(path.string());
  if (it == FFileImages.end())
    it = FFileImages.emplace(path.string(), QImage(QString::fromStdString(path.string()))).first;
  return it->second.isNull() ? nullptr : &it->second;
}

void TReportRenderer::Paint(QPagedPaintDevice& Device)
{
  // Layout is redone for this device so measured text and page breaks match what is drawn.
  Layout(Device);
  const double pxPerMm = Device.logicalDpiX() / kMmPerInch;
  QPainter painter(&Device);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  for (int page = 0; page < PageCount(); ++page) {
    if (page > 0)
      Device.newPage();
    for (const TPlacement& p : FPages[static_cast<std::size_t>(page)])
      PaintPlacement(painter, p, page, pxPerMm);
    const TReportSection& footer = FTemplate.PageFooter;
    if (Present(footer))
      PaintPlacement(painter, {&footer, TReportTemplate::PageHeight - FTemplate.MarginBottom - FGrowth[&footer].Height, -1},
                     page, pxPerMm);
  }
}

void TReportRenderer::PaintPlacement(QPainter& Painter, const TPlacement& P, int Page, double PxPerMm)
{
  const TReportSection& s = *P.Section;
  const TGrowth& g = FGrowth[&s];
  // Only odd records, that is every second row, get a stripe. Sections placed with record -1 give
  // -1 for -1 % 2, so they are never striped.
  if (s.Stripe && P.Record % 2 == 1) {
    const double width = TReportTemplate::PageWidth - FTemplate.MarginLeft - FTemplate.MarginRight;
    Painter.fillRect(QRectF(FTemplate.MarginLeft * PxPerMm, P.Top * PxPerMm, width * PxPerMm, s.Height * PxPerMm),
                     ToQColor(*s.Stripe));
  }
  for (std::size_t i = 0; i < s.Objects.size(); ++i) {
    const TReportObject& o = s.Objects[i];
    // Objects sit at the left margin plus their X, and at the section top plus their Y and the
    // shift from growth.
    PaintObject(Painter, o, FTemplate.MarginLeft + o.X, P.Top + o.Y + g.Shift[i], g.Extra[i], P.Record, Page, PxPerMm);
  }
}

void TReportRenderer::PaintObject(QPainter& Painter, const TReportObject& O, double Left, double Top,
                                  double ExtraHeight, int Record, int Page, double PxPerMm)
{
  const QRectF box(Left * PxPerMm, Top * PxPerMm, O.W * PxPerMm, (O.H + ExtraHeight) * PxPerMm);
  // Outlines are at least half a pixel wide, so a zero stroke width still draws.
  const QPen outline = O.Stroke ? QPen(ToQColor(*O.Stroke), std::max(O.StrokeWidth * PxPerMm, 0.5))
                                : QPen(Qt::NoPen);
  const QBrush fill = O.Fill ? QBrush(ToQColor(*O.Fill)) : QBrush(Qt::NoBrush);
  // Save and restore keep this object's pen, brush and font from carrying over to the next object.
  Painter.save();
  switch (O.Kind) {
    case TReportObjectKind::Text: {
      if (O.Fill)
        Painter.fillRect(box, fill);
      // Text with a fully transparent colour is skipped, while its fill and outline are still
      // drawn.
      if (O.Color.A > 0) {
        TReportFont f = O.Font;
        if (O.TableFont) {
          f.Family = FTemplate.TableFont.Family;
          f.Size = FTableSize;
        }
        Painter.setFont(MakeFont(f, O.TableFont));
        Painter.setPen(ToQColor(O.Color));
        Painter.drawText(box, TextFlags(O), ResolvedText(O, Record, Page));
      }
      if (O.Stroke) {
        Painter.setPen(outline);
        Painter.setBrush(Qt::NoBrush);
        Painter.drawRect(box);
      }
      break;
    }
    case TReportObjectKind::Shape: {
      Painter.setPen(outline);
      Painter.setBrush(fill);
      const double r = O.Radius * PxPerMm;
      switch (O.Shape) {
        case TReportShape::Rectangle: Painter.drawRect(box); break;
        case TReportShape::RoundedRectangle: Painter.drawRoundedRect(box, r, r); break;
        case TReportShape::Ellipse: Painter.drawEllipse(box); break;
        // A line runs along the box diagonal from its top left to its bottom right.
        case TReportShape::Line: Painter.drawLine(box.topLeft(), box.bottomRight()); break;
      }
      break;
    }
    case TReportObjectKind::Picture: {
      if (O.Fill)
        Painter.fillRect(box, fill);
      if (const QImage* image = Picture(O); image && box.width() > 0 && box.height() > 0) {
        // Stretched to the box with its aspect ratio kept, centred.
        QSizeF size = QSizeF(image->size()).scaled(box.size(), Qt::KeepAspectRatio);
        // A 400x200 image in a 100x100 box is drawn at 100x50, 25 pixels down from the box top.
        const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                            size.height());
        Painter.drawImage(target, *image);
      }
      if (O.Stroke) {
        Painter.setPen(outline);
        Painter.setBrush(Qt::NoBrush);
        Painter.drawRect(box);
      }
      break;
    }
  }
  Painter.restore();
}
