// The report template reader on arbitrary text. Besides not crashing, hanging or allocating without
// bound: a refused text names a line that exists, and an accepted template keeps to what the renderer
// relies on (lengths finite and within bounds, names unique and found, the fixed sections leave room for a
// table line on the page).

#include "FuzzCheck.h"
#include "io/TReportTemplate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  TReportTemplate t;
  try {
    t = ParseReportTemplate(text);
  } catch (const TReportTemplateError& e) {
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    Check(e.Line() >= 1 && e.Line() <= lines);
    return 0;
  }
  auto length = [](double v) { return std::isfinite(v) && v >= 0 && v <= 1000; };
  std::set<std::string> names;
  for (const TReportSection* s : t.Sections()) {
    Check(length(s->Height));
    for (const TReportObject& o : s->Objects) {
      Check(length(o.X) && length(o.Y) && length(o.W) && length(o.H) && length(o.StrokeWidth) && length(o.Radius));
      Check(o.Font.Size >= 1 && o.Font.Size <= 200 && !o.Font.Family.empty());
      if (o.Name.empty()) continue;
      Check(names.insert(o.Name).second);
      Check(t.Find(o.Name) == &o);
    }
  }
  Check(t.TableMinSize <= t.TableFont.Size);
  Check(t.MarginTop + t.PageHeader.Height + t.ColumnHeader.Height + t.Data.Height + t.PageFooter.Height +
            t.MarginBottom <= TReportTemplate::PageHeight);
  return 0;
}
