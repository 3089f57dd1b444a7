#pragma once
// TSection: one section of a window's control column, a sunken panel with a grid, and its bold heading.
#include <QString>

class QFrame;
class QGridLayout;
class QLabel;
class QWidget;

class TSection
{
public:
  // A sunken panel in Parent with a grid layout of the usual margins.
  static QFrame* Make(QWidget* Parent, QGridLayout** Grid);
  // A bold heading with the object name Name and the text id Tag (0: none).
  static QLabel* Heading(const QString& Text, const QString& Name, int Tag, QWidget* Parent);
};
