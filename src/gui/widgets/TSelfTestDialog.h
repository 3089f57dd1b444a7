#pragma once
// Help -> "Self-test...": the program's checks of its own accuracy (TSelfTest) in a table, one row per
// check with its result, its margin to the limits and where that margin is smallest. The checks run one
// after the other as soon as the dialog is shown (a few seconds in all; the table fills as they finish);
// "Run again" repeats them, "Copy" puts the table on the clipboard as text.
#include "room/TSelfTest.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

class TSelfTestDialog : public QDialog
{
  Q_OBJECT
public:
  explicit TSelfTestDialog(QWidget* parent = nullptr);

  // Runs every check now (the table fills as they finish); true when all passed.
  bool RunAll();
  bool Running() const { return FNext < FTest.Count(); }
  QTableWidget* Table() const { return FTable; }
  QLabel* Status() const { return FStatus; }
  // The table as text, one line per check.
  QString Text() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void Restart();
  void RunNext();
  void Show(int Row, const TSelfTestCheck& Check);

  TSelfTest FTest;
  int FNext = 0;
  int FFailed = 0;
  bool FStarted = false;
  QTableWidget* FTable = nullptr;
  QLabel* FStatus = nullptr;
  QPushButton* FAgain = nullptr;
};
