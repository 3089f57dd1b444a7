/*
 * Shows each request of the message service as a modal Qt dialog over the active window and turns
 * its result back into the service's own terms. Show takes its icon and title from the kind and
 * its buttons from the button set, then maps the button pressed to a TMsgResult. The input and
 * choice boxes write Value back only when the user accepts, and the file dialogs return an empty
 * name on cancel.
 */
#include "widgets/QtMessageService.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>

TMsgResult TQtMessageService::Show(TMsgKind kind, const QString& text, TMsgButtons buttons)
{
  // With no active window the box opens without a parent.
  QMessageBox box(QApplication::activeWindow());
  box.setText(text);
  switch (kind) {
    case TMsgKind::Error:
      box.setIcon(QMessageBox::Critical);
      box.setWindowTitle(QObject::tr("Error"));
      break;
    case TMsgKind::Warning:
      box.setIcon(QMessageBox::Warning);
      box.setWindowTitle(QObject::tr("Warning"));
      break;
    case TMsgKind::Information:
      box.setIcon(QMessageBox::Information);
      box.setWindowTitle(QObject::tr("Information"));
      break;
    case TMsgKind::Confirmation:
      box.setIcon(QMessageBox::Question);
      box.setWindowTitle(QObject::tr("Confirm"));
      break;
    case TMsgKind::Plain:
      box.setIcon(QMessageBox::NoIcon);
      box.setWindowTitle("Vemra");
      break;
  }
  switch (buttons) {
    case TMsgButtons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case TMsgButtons::Cancel:
      box.setStandardButtons(QMessageBox::Cancel);
      break;
    case TMsgButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      // Yes is the default button, so Enter confirms.
      box.setDefaultButton(QMessageBox::Yes);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes:
      return TMsgResult::Yes;
    case QMessageBox::No:
      return TMsgResult::No;
    case QMessageBox::Cancel:
      return TMsgResult::Cancel;
    default:
      // Any other result counts as No on a Yes/No question and as Ok otherwise, so a box closed
      // without a button never confirms.
      return buttons == TMsgButtons::YesNo ? TMsgResult::No : TMsgResult::Ok;
  }
}

bool TQtMessageService::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
  bool ok = false;
  const QString result =
      QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
  // On cancel Value keeps its old text, since getText still returns a string then.
  if (ok)
    value = result;
  return ok;
}

bool TQtMessageService::ChooseItem(const QString& caption, const QString& prompt, const QStringList& items,
                                   QString& value)
{
  bool ok = false;
  // indexOf gives -1 for a value that is not among Items. The clamp turns that into 0, so the
  // first item is preselected, e.g. value "x" in {"a","b"} preselects "a".
  const int current = std::max(0, static_cast<int>(items.indexOf(value)));
  const QString result =
      QInputDialog::getItem(QApplication::activeWindow(), caption, prompt, items, current, false, &ok);
  if (ok)
    value = result;
  return ok;
}

QString TQtMessageService::OpenFileName(const QString& caption, const QString& folder, const QString& filter)
{
  return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
}

QString TQtMessageService::SaveFileName(const QString& caption, const QString& folder, const QString& filter)
{
  return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, folder, filter);
}

bool TQtMessageService::OpenDocument(const QString& fileName)
{
  // The path is turned into a file URL. openUrl's success is passed back as the answer to whether
  // a program could be started.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}
