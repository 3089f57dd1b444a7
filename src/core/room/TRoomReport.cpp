/*
 * Picks a room report's template by report type and fills the template's named objects from a
 * prepared TRoomReportInput. Small helpers write a text, a fill colour or a file into an object
 * only when the template has an object of that name and of the matching kind. For the rating and
 * compare reports, Fill also sets the chart picture's size in millimetres, scaling the fixed chart
 * client size down to the page box first.
 */
#include "room/TRoomReport.h"

#include <cmath>
#include <system_error>

#include "io/TReportTemplate.h"
#include "io/UILanguage.h"

namespace {

// Looked up in the resource folder when the input has no usable logo file.
constexpr const char* kFallbackLogo = "vemra_icon3.png";

// A missing object, or one of another kind, is skipped, so a template may leave out any field.
void SetText(TReportTemplate& T, std::string_view Name, const std::string& Text) {
  if (TReportObject* o = T.Find(Name); o && o->Kind == TReportObjectKind::Text) o->Text = Text;
}

void SetFill(TReportTemplate& T, std::string_view Name, std::uint32_t Rgb) {
  if (TReportObject* o = T.Find(Name); o && o->Kind == TReportObjectKind::Shape) o->Fill = TReportColor::Rgb(Rgb);
}

bool IsFile(const std::filesystem::path& P) {
  std::error_code ec;
  // An empty path would otherwise be tested relative to the working directory; is_regular_file
  // also rejects folders.
  return !P.empty() && std::filesystem::is_regular_file(P, ec);
}

}  // namespace

std::string_view TRoomReport::TemplateBaseName(TRoomReportType Type) {
  switch (Type) {
    case TRoomReportType::MeasF: return "matrix_banditems";
    case TRoomReportType::TypF: return "matrix_bandvalues";
    case TRoomReportType::Compare: return "compare";
    // Rating and any other value fall through to the rating template.
    default: return "roomrating";
  }
}

std::string TRoomReport::TemplateFileName(TRoomReportType Type, bool German) {
  return std::string(German ? "DE_" : "EN_") + std::string(TemplateBaseName(Type)) + ".json";
}

std::string TRoomReport::TemplateNotFoundText(const std::filesystem::path& Path) {
  return Translate("FR3 Template not found!", 607) + "\n" + Path.string();
}

void TRoomReport::ChartPictureSize(int Width, int Height, int& ScaledWidth, int& ScaledHeight) {
  ScaledWidth = ScaledHeight = 0;
  if (Width <= 0 || Height <= 0) return;
  // The factor fits the picture into a 500 x 250 box without enlarging it. For the 600 x 300 chart
  // the factor is min(0.833, 0.833, 1), giving 500 x 250 pixels.
  const double s = std::min({500.0 / Width, 250.0 / Height, 1.0});
  ScaledWidth = static_cast<int>(std::lround(Width * s));
  ScaledHeight = static_cast<int>(std::lround(Height * s));
}

void TRoomReport::Fill(TReportTemplate& T, const TRoomReportInput& In, const std::string& DateText,
                       const std::filesystem::path& ResourceFolder) {
  // The logo is set only when the template has a picture object of that name; if neither file
  // exists, the template keeps its own picture.
  if (TReportObject* logo = T.Find("Logo"); logo && logo->Kind == TReportObjectKind::Picture) {
    if (IsFile(In.LogoFile))
      logo->File = In.LogoFile;
    else if (IsFile(ResourceFolder / kFallbackLogo))
      logo->File = (ResourceFolder / kFallbackLogo).string();
  }
  SetText(T, "Roomsize", In.RoomSize);
  SetText(T, "TempHumidity", In.TempHumidity);
  SetText(T, "ReportTitel", In.Title);
  SetText(T, "Bemerkungen", In.Notes);
  SetText(T, "Name", In.Author);
  SetText(T, "ReportDatum", DateText);
  SetText(T, "RoomType", In.RoomType);
  SetText(T, "HeaderTable", In.HeaderTable);

  if (In.Type == TRoomReportType::Rating) {
    const struct {
      const char* Key;
      const char* Bar;
      const TRoomReportRating& Rating;
    } measures[] = {{"RT60", "bar_rt60", In.RT60}, {"C50", "bar_C50", In.C50}, {"C80", "bar_C80", In.C80},
                    {"EDT", "bar_EDT", In.EDT},    {"ts", "bar_ts", In.ts}};
    // Each measure fills four objects whose names share its key: the rating word, the value with
    // its unit, the target range and the bar colour.
    for (const auto& m : measures) {
      SetText(T, std::string("Ergebnis_") + m.Key, m.Rating.Text);
      SetText(T, std::string("Wert_") + m.Key, m.Rating.Value);
      SetText(T, std::string("Ziel_") + m.Key, m.Rating.Target);
      SetFill(T, m.Bar, m.Rating.Colour);
    }
    SetText(T, "Homogenity", In.Homogeneous ? Translate("good", 585) : "-");
  }

  if (In.Type == TRoomReportType::Rating || In.Type == TRoomReportType::Compare) {
    if (TReportObject* chart = T.Find("Picture_Chart"); chart && chart->Kind == TReportObjectKind::Picture) {
      int w = 0, h = 0;
      ChartPictureSize(ChartWidth, ChartHeight, w, h);
      // For 500 x 250 pixels at 96 per inch this gives about 132.3 x 66.1 mm.
      chart->W = PixelsToMm(w);
      chart->H = PixelsToMm(h);
    }
  }
}
