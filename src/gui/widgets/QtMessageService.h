/*
 * Declares the service used outside tests, overriding each pure member of TMessageService with one
 * dialog call. TMessageService::Instance creates one of these when no other service has been
 * installed.
 */
#pragma once
// The program's message service: QMessageBox, QInputDialog and QFileDialog over the active window.
#include "widgets/MessageService.h"

class TQtMessageService : public TMessageService
{
public:
  TMsgResult Show(TMsgKind kind, const QString& text, TMsgButtons buttons) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
  bool ChooseItem(const QString& caption, const QString& prompt, const QStringList& items, QString& value) override;
  QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) override;
  QString SaveFileName(const QString& caption, const QString& folder, const QString& filter) override;
  bool OpenDocument(const QString& fileName) override;
};
