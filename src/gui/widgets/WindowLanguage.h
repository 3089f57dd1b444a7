#pragma once
// Window side of the interface language: a component takes part when it carries a tag above 100 (the
// dynamic property "Tag"); Apply gives every such button, label, group box, menu and menu entry of a
// window the text of its tag, and every tab whose page carries a tag its caption. Edits, combo boxes,
// lists and charts never take part.
#include <QString>

class QObject;
class QWidget;

class TWindowLanguage
{
public:
  static void SetTag(QObject* component, int tag);
  static int Tag(const QObject* component);
  // Nothing happens while no language texts are loaded.
  static void Apply(QWidget* window);
  // A message in the interface language (Translate of the English text and its id).
  static QString Text(const char* english, int id);
};
