/*
 * A separate top-level window that computes the minimum microphone-to-loudspeaker distance from
 * the room's width, depth and height and a reverberation time. The inputs are read from text
 * through ReadNumber and passed to CriticalDistance, and the result is shown in lbResult. The same
 * click copies the size text to the room window's report page through FRoom.SetReportRoomSize.
 * "Read T20" fills the RT60 field from the room window's average. There are two groups of
 * placement tips; FormActivate shows only the one that matches IsGermanUser, when the window is
 * built and each time it is shown.
 */
#include "room/micposition_f.h"

#include "io/UILanguage.h"
#include "room/CriticalDistance.h"
#include "room/RT60_f.h"
#include "widgets/DisplayFormat.h"
#include "widgets/MessageService.h"
#include "widgets/WindowLanguage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>

namespace {

using TWL = TWindowLanguage;

// A number as the user writes it (the locale's decimal separator; a point is taken as well).
std::optional<float> ReadNumber(const QString& Text)
{
  // The system locale's format is tried first. If that fails, the C locale, which uses a point, is
  // tried. Both read the trimmed text. Empty or unreadable text fails both and gives nullopt.
  bool ok = false;
  const float v = QLocale().toFloat(Text.trimmed(), &ok);
  if (ok)
    return v;
  const float c = QLocale::c().toFloat(Text.trimmed(), &ok);
  return ok ? std::optional<float>(c) : std::nullopt;
}

const char* const kTipDE =
    "Lautsprecher: ein Lautsprecher, der den ganzen Frequenzbereich der Messung abdeckt, etwa ein Viertel der "
    "Raumlänge und -breite von den Wänden entfernt, in Ohrhöhe (1,0 – 1,3 m).\n\n"
    "Mikrofon: mindestens im berechneten Abstand vom Lautsprecher, zur Decke gerichtet, 20 – 40 cm neben der "
    "Achse des Lautsprechers, mindestens 50 – 80 cm von Wänden entfernt, nahe der Raummitte (± 0,5 m) in "
    "1,1 – 1,3 m Höhe.\n\n"
    "Messung: 3 – 5 Positionen rund um den Hörplatz messen und mitteln; die Mikrofonkorrektur für diffusen "
    "Schalleinfall (>0°) verwenden.";

const char* const kTipEN =
    "Loudspeaker: one loudspeaker that covers the whole frequency range of the measurement, about a quarter of "
    "the room's length and width away from the walls, at ear height (1.0 – 1.3 m).\n\n"
    "Microphone: at least the computed distance away from the loudspeaker, pointing to the ceiling, 20 – 40 cm "
    "off the loudspeaker's axis, at least 50 – 80 cm from walls, near the centre of the room (± 0.5 m) at "
    "1.1 – 1.3 m.\n\n"
    "Measurement: measure and average 3 – 5 positions around the listening place; use the microphone "
    "correction for random incidence (>0°).";

}  // namespace

// Qt::Window makes this a top-level window of its own, while Parent still owns it.
Tmicpos::Tmicpos(TRT60f& Room, QWidget* Parent) : QWidget(Parent, Qt::Window), FRoom(Room)
{
  setObjectName("micpos");
  setWindowTitle("Mic-Position");
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout();
  layout->addLayout(left);
  auto group = [&](const QString& title, const QString& name, int tag) {
    auto* g = new QGroupBox(title, this);
    g->setObjectName(name);
    TWL::SetTag(g, tag);
    left->addWidget(g);
    return g;
  };
  auto label = [](const QString& text, const QString& name, int tag, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    TWL::SetTag(l, tag);
    l->setWordWrap(true);
    return l;
  };
  auto button = [](const QString& text, const QString& name, int tag, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    TWL::SetTag(b, tag);
    return b;
  };

  QGroupBox* size = group("1) Input room size", "GroupBox1", 800);
  auto* sizeGrid = new QGridLayout(size);
  auto edit = [](const QString& text, const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setMaximumWidth(90);
    return e;
  };
  // Start values: width 2, depth 5, height 3 (metres).
  edWidth = edit("2", "edWidth", size);
  edDepth = edit("5", "edDepth", size);
  edHeight = edit("3", "edHeight", size);
  sizeGrid->addWidget(label("Width(m)", "Label1", 801, size), 0, 0);
  sizeGrid->addWidget(edWidth, 0, 1);
  sizeGrid->addWidget(label("Depth(m)", "Label2", 802, size), 1, 0);
  sizeGrid->addWidget(edDepth, 1, 1);
  sizeGrid->addWidget(label("Height(m)", "Label3", 803, size), 2, 0);
  sizeGrid->addWidget(edHeight, 2, 1);

  QGroupBox* rt = group("2) Input RT60 (T20, T30)", "GroupBox2", 804);
  auto* rtGrid = new QGridLayout(rt);
  // RT60 starts empty, so a calculation needs a typed value or "Read T20" first.
  edRT60 = edit(QString(), "edRT60", rt);
  QToolButton* read = button("Read T20", "sbReadT20", 805, rt);
  connect(read, &QToolButton::clicked, this, &Tmicpos::sbReadT20Click);
  rtGrid->addWidget(new QLabel("RT60(s)", rt), 0, 0);
  rtGrid->addWidget(edRT60, 0, 1);
  rtGrid->addWidget(read, 0, 2);
  rtGrid->addWidget(label("Note: Read T20 ave. from measurement page.", "Label8", 806, rt), 1, 0, 1, 3);

  QGroupBox* result = group("3) Calculate distance", "gbresult", 807);
  auto* resultGrid = new QGridLayout(result);
  resultGrid->addWidget(label("Min distance mic to loudspeaker", "Label9", 808, result), 0, 0);
  lbResult = new QLabel("? m", result);
  lbResult->setObjectName("lbResult");
  QFont big = lbResult->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 4);
  lbResult->setFont(big);
  resultGrid->addWidget(lbResult, 0, 1);
  QToolButton* calc = button("Calculation", "sbBerechneMikEntfernung", 809, result);
  connect(calc, &QToolButton::clicked, this, &Tmicpos::sbBerechneMikEntfernungClick);
  resultGrid->addWidget(calc, 1, 1);
  resultGrid->addWidget(label("Note: Room size will be copied to PDF Report page.", "Label7", 810, result), 2, 0, 1, 2);
  left->addStretch(1);

  auto tips = [&](const QString& title, const QString& name, const char* text) {
    auto* g = new QGroupBox(title, this);
    g->setObjectName(name);
    auto* l = new QVBoxLayout(g);
    auto* t = new QLabel(QString::fromUtf8(text), g);
    t->setWordWrap(true);
    t->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    l->addWidget(t);
    g->setMinimumWidth(300);
    layout->addWidget(g, 1);
    return g;
  };
  gbTipDE = tips("RT60 Tipps: Position Mikrofon, Lautsprecher, Messung", "gbTipDE", kTipDE);
  gbTipEN = tips("RT60 tips: Mic, Loudspeaker, Measurement", "gbTipEN", kTipEN);
  // Shows the matching tips group before the first show; showEvent repeats this later.
  FormActivate();
}

void Tmicpos::Open()
{
  TWL::Apply(this);
  // Opens offset by (35, 25) from the room window's top-left corner.
  move(FRoom.frameGeometry().topLeft() + QPoint(35, 25));
  // A window of the room window's: usable while the room window is modal.
  winId();
  // The winId() call above creates the native window, so windowHandle() is non-null here. If the
  // room window has no native handle, no transient parent is set.
  if (windowHandle() && FRoom.windowHandle())
    windowHandle()->setTransientParent(FRoom.windowHandle());
  show();
  raise();
  activateWindow();
}

void Tmicpos::showEvent(QShowEvent* Event)
{
  QWidget::showEvent(Event);
  FormActivate();
}

void Tmicpos::FormActivate()
{
  // Exactly one of the two tips groups is visible.
  const bool german = IsGermanUser();
  gbTipDE->setVisible(german);
  gbTipEN->setVisible(!german);
}

void Tmicpos::sbReadT20Click()
{
  // Only a positive average is taken, written with 3 decimals; 0 or less means no T20 data and
  // shows a message instead.
  const double t20 = FRoom.AverageT20();
  if (t20 > 0)
    edRT60->setText(TDisplayFormat::Fixed(t20, 15, 3));
  else
    TMessageService::Information("No T20 data in measurement tab.");
}

void Tmicpos::sbBerechneMikEntfernungClick()
{
  const auto width = ReadNumber(edWidth->text()), height = ReadNumber(edHeight->text());
  const auto depth = ReadNumber(edDepth->text()), rt60 = ReadNumber(edRT60->text());
  // Only unreadable text is rejected here; any number that parses, whatever its value, goes on to
  // CriticalDistance.
  if (!width || !height || !depth || !rt60) {
    TMessageService::Error("Room dimension / RT60 error! Check values.");
    return;
  }
  fbreite = *width;
  fhöhe = *height;
  ftiefe = *depth;
  fRT60 = *rt60;
  // The parsed values are also kept in the fields above this call.
  const TCriticalDistance d = CriticalDistance(fbreite, fhöhe, ftiefe, fRT60);
  // Shown with 2 decimals followed by "m".
  lbResult->setText(TDisplayFormat::Fixed(d.MinMicDistance, 4, 2) + "m");
  // The report gets the fields' text as typed, not the parsed numbers. With the start values it
  // reads "Width(m):2 Depth(m):5 Height(m):3".
  FRoom.SetReportRoomSize("Width(m):" + edWidth->text() + " Depth(m):" + edDepth->text() +
                          " Height(m):" + edHeight->text());
}
