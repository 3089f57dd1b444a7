#pragma once
// TComboCache: the items of every combo box of a window, kept over a change of the visual style (a style
// change may rebuild the boxes' item lists) and given back afterwards with each box's selection.
#include <QPointer>
#include <QStringList>

#include <utility>
#include <vector>

class QComboBox;
class QWidget;

class TComboCache
{
public:
  // Takes a copy of the items of every combo box inside Window.
  void Save(QWidget& Window);
  // Every box saved gets its items back (keeping its selection where it still exists); the cache is empty
  // afterwards. Nothing when nothing was saved.
  void Restore();
  bool Empty() const { return FItems.empty(); }

private:
  std::vector<std::pair<QPointer<QComboBox>, QStringList>> FItems;
};
