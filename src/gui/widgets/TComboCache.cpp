/*
 * Save copies each combo box's item texts beside a guarded pointer to the box; Restore refills
 * every box that is still alive and then empties the cache.
 */
#include "widgets/TComboCache.h"

#include <QComboBox>
#include <QWidget>

#include <algorithm>

void TComboCache::Save(QWidget& Window)
{
  FItems.clear();
  for (QComboBox* box : Window.findChildren<QComboBox*>()) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
      items.push_back(box->itemText(i));
    FItems.emplace_back(box, items);
  }
}

void TComboCache::Restore()
{
  for (const auto& [box, items] : FItems) {
    if (!box)
      continue;
    const int index = box->currentIndex();
    box->clear();
    box->addItems(items);
    // An old index past the new end falls to the last item, so index 5 with three items gives 2;
    // an index of -1 stays -1.
    box->setCurrentIndex(std::min(index, box->count() - 1));
  }
  FItems.clear();
}
