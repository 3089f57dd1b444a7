/*
 * Answers every dialog request from queues a test fills and records what was asked, so code that
 * shows messages runs without a user. InputQuery and ChooseItem share one input queue;
 * OpenFileName and SaveFileName share the file-name queue and the caption and filter records.
 * Clear empties the records but leaves the queues.
 */
#include "widgets/ScriptedMessageService.h"

TMsgResult TScriptedMessageService::Show(TMsgKind kind, const QString& text, TMsgButtons buttons)
{
  FEntries.push_back(TEntry{kind, buttons, text});
  TMsgResult answer = FDefault;
  // Each message takes a queued answer, even an Ok box that ignores it. The queue therefore needs
  // one entry for every message shown before the question it is meant for.
  if (!FAnswers.empty()) {
    answer = FAnswers.front();
    FAnswers.pop_front();
  }
  switch (buttons) {
    case TMsgButtons::Ok:
      return TMsgResult::Ok;
    case TMsgButtons::Cancel:
      return TMsgResult::Cancel;
    case TMsgButtons::YesNo:
      // Any answer but Yes, such as Ok or Cancel, reads as No.
      return answer == TMsgResult::Yes ? TMsgResult::Yes : TMsgResult::No;
  }
  return answer;
}

bool TScriptedMessageService::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
  Q_UNUSED(prompt);
  FInputCaptions.push_back(caption);
  // An empty queue reads as a cancel and leaves Value unchanged.
  if (FInputs.empty())
    return false;
  auto answer = FInputs.front();
  FInputs.pop_front();
  if (!answer)
    return false;
  value = *answer;
  return true;
}

bool TScriptedMessageService::ChooseItem(const QString& caption, const QString& prompt, const QStringList& items,
                                        QString& value)
{
  Q_UNUSED(items);
  // Items are not checked, so a queued text need not be one of them.
  return InputQuery(caption, prompt, value);
}

QString TScriptedMessageService::OpenFileName(const QString& caption, const QString&, const QString& filter)
{
  FDialogCaptions.push_back(caption);
  FDialogFilters.push_back(filter);
  if (FFileNames.empty())
    return QString();
  QString name = FFileNames.front();
  FFileNames.pop_front();
  return name;
}

QString TScriptedMessageService::SaveFileName(const QString& caption, const QString& folder,
                                              const QString& filter)
{
  return OpenFileName(caption, folder, filter);
}

bool TScriptedMessageService::OpenDocument(const QString& fileName)
{
  FOpenedDocuments.push_back(fileName);
  return true;
}

QStringList TScriptedMessageService::Texts() const
{
  QStringList texts;
  for (const TEntry& e : FEntries)
    texts.push_back(e.Text);
  return texts;
}

int TScriptedMessageService::Count(const QString& text) const
{
  int n = 0;
  for (const TEntry& e : FEntries)
    n += e.Text == text ? 1 : 0;
  return n;
}

int TScriptedMessageService::CountContaining(const QString& part) const
{
  int n = 0;
  for (const TEntry& e : FEntries)
    n += e.Text.contains(part) ? 1 : 0;
  return n;
}

void TScriptedMessageService::Clear()
{
  FEntries.clear();
  FInputCaptions.clear();
  FDialogCaptions.clear();
  FDialogFilters.clear();
  FOpenedDocuments.clear();
}
