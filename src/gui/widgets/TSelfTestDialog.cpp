/*
 * A dialog that lists the self-test's checks in a four-column table and runs them one by one.
 * Restart resets the counters and fills each row with the check's title and a placeholder. RunNext
 * runs the next check, writes its row through Show and queues itself on a zero-delay timer until
 * every check has run; it then reports the tally and enables Run again. The first run starts from
 * showEvent and later ones from the button, while RunAll runs the same steps without the event
 * loop.
 */
#include "widgets/TSelfTestDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Column indexes of the table; kColumns is their count.
enum TColumn { kCheck, kResult, kMargin, kWhere, kColumns };
}

TSelfTestDialog::TSelfTestDialog(QWidget* parent) : QDialog(parent)
{
  setObjectName("SelfTestDialog");
  setWindowTitle("Self-test");
  resize(1100, 620);
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      "Vemra checks its own accuracy with signals of known content: the weighting filters against IEC 61672-1 "
      "class 1, every band bank against IEC 61260-1 class 1 and with pink noise, the level linearity, and the "
      "room analysis on decays of known reverberation time.",
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  // The rows are made once here; Restart and Show only replace the items in them.
  FTable = new QTableWidget(FTest.Count(), kColumns, this);
  FTable->setObjectName("SelfTestTable");
  FTable->setHorizontalHeaderLabels({"Check", "Result", "Margin", "Where the margin is smallest"});
  FTable->verticalHeader()->setVisible(false);
  FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTable->setWordWrap(false);
  FTable->horizontalHeader()->setSectionResizeMode(kCheck, QHeaderView::ResizeToContents);
  FTable->horizontalHeader()->setSectionResizeMode(kResult, QHeaderView::ResizeToContents);
  FTable->horizontalHeader()->setSectionResizeMode(kMargin, QHeaderView::ResizeToContents);
  FTable->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(FTable, 1);

  FStatus = new QLabel(this);
  FStatus->setObjectName("SelfTestStatus");
  layout->addWidget(FStatus);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  FAgain = buttons->addButton("Run again", QDialogButtonBox::ActionRole);
  FAgain->setObjectName("SelfTestAgain");
  QPushButton* copy = buttons->addButton("Copy", QDialogButtonBox::ActionRole);
  copy->setObjectName("SelfTestCopy");
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Restart disables this button and resets FNext, so a second chain of RunNext calls cannot start
  // while one is still running.
  connect(FAgain, &QPushButton::clicked, this, [this] {
    Restart();
    QTimer::singleShot(0, this, &TSelfTestDialog::RunNext);
  });
  connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(Text()); });
  layout->addWidget(buttons);
  // The rows are filled before the dialog is shown; the checks themselves wait for showEvent.
  Restart();
}

void TSelfTestDialog::Restart()
{
  FNext = 0;
  FFailed = 0;
  for (int i = 0; i < FTest.Count(); ++i) {
    FTable->setItem(i, kCheck, new QTableWidgetItem(QString::fromStdString(FTest.Title(i))));
    for (int c = kResult; c < kColumns; ++c) FTable->setItem(i, c, new QTableWidgetItem(c == kResult ? "..." : ""));
  }
  FAgain->setEnabled(false);
  FStatus->setText(QString("Running %1 checks ...").arg(FTest.Count()));
}

void TSelfTestDialog::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // Only the first show starts the checks, so hiding and showing the dialog again keeps the
  // results. RunAll also sets FStarted, so a show after it runs nothing.
  if (!FStarted) {
    FStarted = true;
    // The zero delay lets the dialog paint its table before the first check blocks the event loop.
    QTimer::singleShot(0, this, &TSelfTestDialog::RunNext);
  }
}

// One check per turn of the event loop, so that the table shows each result as it comes.
void TSelfTestDialog::RunNext()
{
  if (!Running()) return;
  // FNext moves on before the check runs, so Running turns false right after the last check.
  const int row = FNext++;
  FStatus->setText(QString("Running check %1 of %2 ...").arg(row + 1).arg(FTest.Count()));
  FTable->scrollToItem(FTable->item(row, kCheck));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TSelfTestCheck c = FTest.Run(row);
  QApplication::restoreOverrideCursor();
  Show(row, c);
  if (Running()) {
    QTimer::singleShot(0, this, &TSelfTestDialog::RunNext);
    return;
  }
  FAgain->setEnabled(true);
  FStatus->setText(FFailed == 0 ? QString("All %1 checks passed.").arg(FTest.Count())
                                : QString("%1 of %2 checks FAILED.").arg(FFailed).arg(FTest.Count()));
}

bool TSelfTestDialog::RunAll()
{
  FStarted = true;
  // Restart clears any earlier results, so the tally counts this run only.
  Restart();
  while (Running()) RunNext();
  return FFailed == 0;
}

void TSelfTestDialog::Show(int Row, const TSelfTestCheck& Check)
{
  if (!Check.Passed) ++FFailed;
  auto* result = new QTableWidgetItem(Check.Passed ? "pass" : "FAILED");
  result->setForeground(Check.Passed ? QColor(0, 130, 0) : QColor(200, 0, 0));
  // The name the check reports replaces the title that Restart put in the row.
  FTable->setItem(Row, kCheck, new QTableWidgetItem(QString::fromStdString(Check.Name)));
  FTable->setItem(Row, kResult, result);
  // A margin in percent gets two decimals and a margin in any other unit gets three: 0.5 % shows
  // as 0.50 %, and 0.5 in another unit shows as 0.500.
  const int digits = Check.Unit == "%" ? 2 : 3;
  auto* margin =
      new QTableWidgetItem(QString("%1 %2").arg(Check.Margin, 0, 'f', digits).arg(QString::fromStdString(Check.Unit)));
  margin->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FTable->setItem(Row, kMargin, margin);
  auto* where = new QTableWidgetItem(QString::fromStdString(Check.Detail));
  where->setToolTip(where->text());  // long details do not fit the column
  FTable->setItem(Row, kWhere, where);
}

QString TSelfTestDialog::Text() const
{
  QString out;
  for (int i = 0; i < FTable->rowCount(); ++i) {
    QStringList cells;
    // A missing cell becomes an empty field, so each line has kColumns fields separated by tabs.
    for (int c = 0; c < kColumns; ++c) cells << (FTable->item(i, c) ? FTable->item(i, c)->text() : QString());
    out += cells.join('\t') + '\n';
  }
  return out + FStatus->text() + '\n';
}
