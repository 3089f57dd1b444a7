/*
 * Stores each component's text id in the dynamic property Tag and rewrites captions from it. Apply
 * walks every child of a window and keeps those tagged above 100 that have a caption this code can
 * set. It hands their tags and current texts to ApplyLanguage in one list, and the texts that come
 * back go to the same components in the same order. CaptionOf and SetCaption test the kinds of
 * component in the same order, so each reads and writes the same caption.
 */
#include "widgets/WindowLanguage.h"

#include "io/UILanguage.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

namespace {

// The tab widget that shows the page o, and the page's index there.
QTabWidget* TabOf(QObject* o, int& index)
{
  // A tab page's parent is the tab widget's internal stack, whose parent is the tab widget itself;
  // for anything else index is -1.
  auto* page = qobject_cast<QWidget*>(o);
  QWidget* stack = page ? page->parentWidget() : nullptr;
  auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  index = tabs ? tabs->indexOf(page) : -1;
  return index >= 0 ? tabs : nullptr;
}

QString CaptionOf(QObject* o)
{
  int index = -1;
  // A tab page is checked first, so a label or group box used as a page gets its tab's text rather
  // than its own.
  if (QTabWidget* tabs = TabOf(o, index))
    return tabs->tabText(index);
  if (auto* b = qobject_cast<QAbstractButton*>(o))
    return b->text();
  if (auto* l = qobject_cast<QLabel*>(o))
    return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(o))
    return g->title();
  if (auto* m = qobject_cast<QMenu*>(o))
    return m->title();
  if (auto* a = qobject_cast<QAction*>(o))
    return a->text();
  return QString();
}

bool SetCaption(QObject* o, const QString& text)
{
  int index = -1;
  if (QTabWidget* tabs = TabOf(o, index)) {
    tabs->setTabText(index, text);
    return true;
  }
  if (auto* b = qobject_cast<QAbstractButton*>(o)) {
    b->setText(text);
    return true;
  }
  if (auto* l = qobject_cast<QLabel*>(o)) {
    l->setText(text);
    return true;
  }
  if (auto* g = qobject_cast<QGroupBox*>(o)) {
    g->setTitle(text);
    return true;
  }
  if (auto* m = qobject_cast<QMenu*>(o)) {
    m->setTitle(text);
    return true;
  }
  if (auto* a = qobject_cast<QAction*>(o)) {
    a->setText(text);
    return true;
  }
  return false;
}

}  // namespace

void TWindowLanguage::SetTag(QObject* component, int tag) { component->setProperty("Tag", tag); }

int TWindowLanguage::Tag(const QObject* component)
{
  const QVariant v = component->property("Tag");
  // An untagged component reads as 0, which Apply skips like every tag up to 100.
  return v.isValid() ? v.toInt() : 0;
}

void TWindowLanguage::Apply(QWidget* window)
{
  if (!LanguageTextsLoaded() || !window)
    return;
  std::vector<std::function<void(const QString&)>> setters;
  std::vector<TTaggedCaption> captions;
  const auto children = window->findChildren<QObject*>();
  for (QObject* o : children) {
    const int tag = Tag(o);
    if (tag <= 100)
      continue;
    int page = -1;
    if (!qobject_cast<QAbstractButton*>(o) && !qobject_cast<QLabel*>(o) && !qobject_cast<QGroupBox*>(o) &&
        !qobject_cast<QMenu*>(o) && !qobject_cast<QAction*>(o) && !TabOf(o, page))
      continue;
    // The setter and the caption are pushed together, so translated[i] belongs to setters[i].
    setters.push_back([o](const QString& text) { SetCaption(o, text); });
    captions.push_back(TTaggedCaption{tag, CaptionOf(o).toStdString()});
  }
  const std::vector<std::string> translated = ApplyLanguage(captions);
  // If ApplyLanguage returns fewer texts than it was given, the loop stops at the shorter list.
  for (size_t i = 0; i < setters.size() && i < translated.size(); ++i)
    setters[i](QString::fromStdString(translated[i]));
}

QString TWindowLanguage::Text(const char* english, int id) { return QString::fromStdString(Translate(english, id)); }
