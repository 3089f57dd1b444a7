/*
 * Two helpers that build a section: a sunken styled panel that owns its grid layout, and a bold
 * heading label that can carry a language tag.
 */
#include "widgets/TSection.h"

#include "widgets/WindowLanguage.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

QFrame* TSection::Make(QWidget* Parent, QGridLayout** Grid)
{
  auto* frame = new QFrame(Parent);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFrameShadow(QFrame::Sunken);
  auto* grid = new QGridLayout(frame);
  grid->setContentsMargins(6, 4, 6, 6);
  // Grid may be null; the frame still owns the layout it made.
  if (Grid)
    *Grid = grid;
  return frame;
}

QLabel* TSection::Heading(const QString& Text, const QString& Name, int Tag, QWidget* Parent)
{
  auto* label = new QLabel(Text, Parent);
  label->setObjectName(Name);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  if (Tag > 0)
    TWindowLanguage::SetTag(label, Tag);
  return label;
}
