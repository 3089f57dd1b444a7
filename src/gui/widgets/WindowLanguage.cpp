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

QString CaptionOf(QObject* o)
{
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
    if (!qobject_cast<QAbstractButton*>(o) && !qobject_cast<QLabel*>(o) && !qobject_cast<QGroupBox*>(o) &&
        !qobject_cast<QMenu*>(o) && !qobject_cast<QAction*>(o))
      continue;
    setters.push_back([o](const QString& text) { SetCaption(o, text); });
    captions.push_back(TTaggedCaption{tag, CaptionOf(o).toStdString()});
  }
  // A tab's caption belongs to its tab widget; the page carries the tag.
  for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
    for (int i = 0; i < tabs->count(); ++i) {
      const int tag = Tag(tabs->widget(i));
      if (tag <= 100)
        continue;
      setters.push_back([tabs, i](const QString& text) { tabs->setTabText(i, text); });
      captions.push_back(TTaggedCaption{tag, tabs->tabText(i).toStdString()});
    }
  }
  const std::vector<std::string> translated = ApplyLanguage(captions);
  for (size_t i = 0; i < setters.size() && i < translated.size(); ++i)
    setters[i](QString::fromStdString(translated[i]));
}
