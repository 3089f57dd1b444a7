/*
 * Builds the rating page as a grid of labels: one row per criterion with its value, its
 * explanation and a coloured bar, then a grid of room-type panels and a homogeneity panel. kRows
 * and kPanels drive the building, so row i's labels sit in FValues, FTexts and FBars at index i,
 * and each room panel sits in FRooms at its tRooms value. Only Clear and ShowRating change what is
 * shown. Both paint through Paint and record each colour in the matching colour field, so
 * BarColor, RoomColor and HomogeneityColor report what is on screen. The constructor ends with
 * Clear, so everything is silver and empty until ShowRating runs.
 */
#include "room/TRoomRatingTab.h"

#include "widgets/DisplayFormat.h"
#include "widgets/WindowLanguage.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using TWL = TWindowLanguage;

// The five measures in the order of the rating criteria 1 ... 5.
struct TMeasureRow
{
  // Caption text of the row's first column, also the label's initial text before any TWL
  // translation.
  const char* Caption;
  const char* CaptionName;
  // Passed to TWL::SetTag for the caption label; Label skips tags of 0 or less.
  int CaptionTag;
  const char* TextName;
  const char* BarName;
  const char* Unit;
  // Digits after the separator for the value and for the range written on the bar, e.g. 2 for
  // seconds, 0 for ms.
  int Decimals;
};
// Position i is criterion i+1 for TRoomRating::RoomRange and also position i in the arrays
// ShowRating builds from the rating, so all three orders must match.
constexpr std::array<TMeasureRow, 5> kRows{{
    {"Reverberation time", "Label6", 508, "lbT20", "rzbarRT60", "s", 2},
    {"Early Decay Time", "Label8", 511, "lbEDT", "rzbaredt", "s", 2},
    {"Objective Clarity  Speech", "Label9", 509, "lbC50", "rzbarC50", "dB", 1},
    {"Objective Clarity Music", "Label10", 510, "lbC80", "rzbarC80", "dB", 1},
    {"Center Time", "Label11", 512, "lbts", "rzbarts", "ms", 0},
}};

// The room-character panels in the order the room types are tested.
struct TRoomPanel
{
  tRooms Room;
  const char* Name;
  int Tag;
};
// The position here only picks the grid cell (i / 4, i % 4): the first four panels fill row 0 and
// the last three row 1. The panel is stored by its Room value, not by this position.
constexpr std::array<TRoomPanel, 7> kPanels{{
    {Room_Studio, "paRoom_Studio", 501},
    {Room_HomeCinema, "paRoom_Wohnzimmer", 505},
    {Room_Konzertsaal, "paRoom_Konzertsaal", 503},
    {Room_Kirche, "paRoom_Kirche", 506},
    {Room_Klassenzimmer, "paRoom_KLassenzimmer", 507},
    {Room_Konferenzzimmer, "paRoom_Konfi", 502},
    {Room_Hörsaal, "paRoom_H\xC3\xB6rsaal", 504},
}};

// Shared label factory. Labels whose text is set at run time pass Tag 0, so they get no tag.
QLabel* Label(const QString& Text, const QString& Name, int Tag, QWidget* Parent, bool Bold = false)
{
  auto* l = new QLabel(Text, Parent);
  l->setObjectName(Name);
  if (Tag > 0)
    TWL::SetTag(l, Tag);
  if (Bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  return l;
}

QString Number(double Value, int Decimals) { return TDisplayFormat::Fixed(Value, 15, Decimals); }

// The room type's range of a criterion with its unit; an upper limit of 999 or more is no limit.
QString TargetText(float Low, float High, int Decimals, const QString& Unit)
{
  // An upper limit of 999 or more is treated as open-ended: only the lower limit is written, after
  // a prefix sign. Otherwise both limits are written with a separator between them, each using the
  // same Decimals, e.g. 2 for the two limits of a range in seconds.
  if (High >= 999.0f)
    return QString::fromUtf8("\xE2\x89\xA5 ") + Number(Low, Decimals) + " " + Unit;
  return Number(Low, Decimals) + QString::fromUtf8(" \xE2\x80\x93 ") + Number(High, Decimals) + " " + Unit;
}

}  // namespace

// These four are the only colours Clear and ShowRating assign, so callers can compare the getters'
// results against them.
const QColor TRoomRatingTab::ColOn(0x00, 0xFF, 0x00);
const QColor TRoomRatingTab::ColOff(0xC0, 0xC0, 0xC0);
const QColor TRoomRatingTab::ColOff2(0xFF, 0x00, 0x00);
const QColor TRoomRatingTab::ColYellow(0xFF, 0xFF, 0x00);

TRoomRatingTab::TRoomRatingTab(QWidget* Parent) : QWidget(Parent)
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);

  auto* typeRow = new QHBoxLayout();
  typeRow->addWidget(Label("Selected room type:", "Label17", 549, this, true));
  lbAssessmentRoomtype = Label(QString(), "lbAssessmentRoomtype", 0, this, true);
  typeRow->addWidget(lbAssessmentRoomtype, 1);
  layout->addLayout(typeRow);
  QLabel* explain = Label("Rating of the average: green within the target range of the selected room type, red outside.",
                          "Label18", 550, this);
  explain->setWordWrap(true);
  layout->addWidget(explain);

  auto* grid = new QGridLayout();
  grid->setHorizontalSpacing(10);
  layout->addLayout(grid);
  grid->addWidget(Label("Average", "lbAverageHeading", 629, this, true), 0, 1);
  grid->addWidget(Label("Meaning of measured value", "Label31", 575, this, true), 0, 2);
  grid->addWidget(Label("Rating value vs select room", "Label30", 576, this, true), 0, 3);
  // Grid row is i + 1 because row 0 holds the three column headings.
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    const TMeasureRow& r = kRows[i];
    const int row = static_cast<int>(i) + 1;
    grid->addWidget(Label(r.Caption, r.CaptionName, r.CaptionTag, this), row, 0);
    FValues[i] = Label(QString(), QString("lbValue%1").arg(row), 0, this);
    FValues[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FValues[i]->setMinimumWidth(70);
    grid->addWidget(FValues[i], row, 1);
    FTexts[i] = Label(QString(), r.TextName, 0, this);
    FTexts[i]->setWordWrap(true);
    grid->addWidget(FTexts[i], row, 2);
    FBars[i] = Label(QString(), r.BarName, 0, this);
    FBars[i]->setMinimumSize(160, 22);
    FBars[i]->setAlignment(Qt::AlignCenter);
    FBars[i]->setToolTip("Target range of the selected room type");
    grid->addWidget(FBars[i], row, 3);
  }
  grid->setColumnStretch(2, 2);
  grid->setColumnStretch(3, 1);

  layout->addSpacing(6);
  layout->addWidget(Label("Room character", "Label13", 595, this, true));
  QLabel* character = Label("Measuresd room paramater matching to green tagged room types.", "Label21", 551, this);
  character->setWordWrap(true);
  layout->addWidget(character);
  auto* rooms = new QGridLayout();
  layout->addLayout(rooms);
  for (std::size_t i = 0; i < kPanels.size(); ++i) {
    const TRoomPanel& p = kPanels[i];
    // The panel's initial text comes from TRoomRating::RoomPanelText for that room type.
    auto* panel = Label(QString::fromUtf8(TRoomRating::RoomPanelText(p.Room).data()), QString::fromUtf8(p.Name), p.Tag, this);
    panel->setAlignment(Qt::AlignCenter);
    panel->setMinimumHeight(26);
    // Indexed by room type so ShowRating can colour a panel straight from a tRooms value in
    // Rating.RoomCharacter.
    FRooms[static_cast<size_t>(p.Room)] = panel;
    rooms->addWidget(panel, static_cast<int>(i) / 4, static_cast<int>(i) % 4);
  }

  layout->addSpacing(6);
  layout->addWidget(Label("Homogenity rating", "Label20", 553, this, true));
  auto* hom = new QHBoxLayout();
  FHomogeneity = Label("homogeneity", QString::fromUtf8("paRoom_Homogenit\xC3\xA4t"), 528, this);
  FHomogeneity->setAlignment(Qt::AlignCenter);
  FHomogeneity->setMinimumSize(160, 26);
  hom->addWidget(FHomogeneity);
  QLabel* homText = Label("Green: the selected measurements agree (standard deviation of RT60 below 0.1 s, of C80 at "
                          "most 1 dB). Yellow: the positions differ.",
                          "Label19", 552, this);
  homText->setWordWrap(true);
  hom->addWidget(homText, 1);
  layout->addLayout(hom);
  layout->addStretch(1);
  // Clear sets every colour field and paints every bar and panel, so the getters have defined
  // values before the first rating.
  Clear();
}

// The colour goes into a style sheet by its name. Text is forced black so it stays readable on all
// four backgrounds.
void TRoomRatingTab::Paint(QLabel* Panel, const QColor& Color)
{
  Panel->setStyleSheet(QString("QLabel { background: %1; color: black; border: 1px solid #808080; border-radius: 3px; }")
                           .arg(Color.name()));
}

void TRoomRatingTab::SetRoomTypeText(const QString& Text) { lbAssessmentRoomtype->setText(Text); }

// Measure is the 0-based row in kRows order (0 = reverberation time ... 4 = centre time).
QString TRoomRatingTab::RatingText(int Measure) const { return FTexts[static_cast<size_t>(Measure)]->text(); }

void TRoomRatingTab::Clear()
{
  // Bars go back to silver and lose their range text. Texts and values are emptied as well.
  for (std::size_t i = 0; i < FBars.size(); ++i) {
    FBarColors[i] = ColOff;
    Paint(FBars[i], ColOff);
    FBars[i]->clear();
    FTexts[i]->clear();
    FValues[i]->clear();
  }
  for (std::size_t i = 0; i < FRooms.size(); ++i) {
    FRoomColors[i] = ColOff;
    Paint(FRooms[i], ColOff);
  }
  FHomogeneityColor = ColOff;
  Paint(FHomogeneity, ColOff);
}

void TRoomRatingTab::ShowRating(const TRoomRatingResult& Rating, const tMessdatensatz& Average, bool BasisT30, int Room)
{
  // All three arrays follow kRows order, so index i fills the row i labels.
  const std::array<TRatingText, 5> texts{Rating.RT60, Rating.EDT, Rating.C50, Rating.C80, Rating.ts};
  const std::array<bool, 5> ok{Rating.RT60_ok, Rating.EDT_ok, Rating.C50_ok, Rating.C80_ok, Rating.ts_ok};
  // BasisT30 picks only which reverberation value row 0 shows; its text and in-range flag come
  // from Rating whatever the basis.
  const std::array<double, 5> values{BasisT30 ? Average.T30_sec : Average.T20_sec, Average.EDT_sec, Average.C50_dB,
                                     Average.C80_dB, Average.ts_ms};
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    FTexts[i]->setText(QString::fromStdString(texts[i].Text()));
    FValues[i]->setText(Number(values[i], kRows[i].Decimals) + " " + kRows[i].Unit);
    FBarColors[i] = ok[i] ? ColOn : ColOff2;
    Paint(FBars[i], FBarColors[i]);
    float lo = 0, hi = 0;
    // RoomRange takes criterion number 1 to 5. When it returns false, the bar keeps its green or
    // red colour but shows no range.
    if (TRoomRating::RoomRange(static_cast<int>(i) + 1, Room, lo, hi))
      FBars[i]->setText(TargetText(lo, hi, kRows[i].Decimals, kRows[i].Unit));
    else
      FBars[i]->clear();
  }
  // Reset to silver first, so room types missing from RoomCharacter lose the green of an earlier
  // rating; a repeated entry just sets green twice.
  FRoomColors.fill(ColOff);
  for (tRooms r : Rating.RoomCharacter)
    FRoomColors[static_cast<size_t>(r)] = ColOn;
  for (std::size_t i = 0; i < FRooms.size(); ++i)
    Paint(FRooms[i], FRoomColors[i]);
  // Homogeneity is never red: not homogeneous shows yellow.
  FHomogeneityColor = Rating.Homogeneous ? ColOn : ColYellow;
  Paint(FHomogeneity, FHomogeneityColor);
}
