/*
 * An LED number display with black behind white segments, or lime ones in entry mode, set through
 * the palette. Text is cut to Digits characters before it is shown. A left click emits Clicked,
 * and the press is then passed on to the base class.
 */
#include "widgets/TLedDisplay.h"

#include <QMouseEvent>
#include <QPalette>

TLedDisplay::TLedDisplay(const QString& Text, QWidget* Parent) : QLCDNumber(Digits, Parent)
{
  setSegmentStyle(QLCDNumber::Flat);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAutoFillBackground(true);
  setCursor(Qt::PointingHandCursor);
  setMinimumSize(120, 34);
  // The palette is only built in SetEntryMode, so this call gives the display its first
  // white-on-black colours.
  SetEntryMode(false);
  SetText(Text);
}

void TLedDisplay::SetText(const QString& Text)
{
  FText = Text.left(Digits);
  display(FText);
}

void TLedDisplay::SetEntryMode(bool On)
{
  FEntryMode = On;
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  p.setColor(QPalette::WindowText, On ? QColor(0x00, 0xFF, 0x00) : QColor(Qt::white));
  p.setColor(QPalette::Light, On ? QColor(0x00, 0xFF, 0x00) : QColor(Qt::white));
  p.setColor(QPalette::Dark, QColor(40, 40, 40));
  setPalette(p);
}

void TLedDisplay::mousePressEvent(QMouseEvent* Event)
{
  if (Event->button() == Qt::LeftButton)
    emit Clicked();
  QLCDNumber::mousePressEvent(Event);
}
