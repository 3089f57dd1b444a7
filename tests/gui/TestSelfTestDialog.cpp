// Help -> "Self-test...": the dialog runs every check of the core's self-test and shows each with its
// margin.
#include "AnalyzerTestAccess.h"
#include "GuiTestSupport.h"

#include "analyzer/main_f.h"
#include "widgets/TSelfTestDialog.h"

#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QtTest>

class TestSelfTestDialog : public QObject
{
  Q_OBJECT

private slots:
  // Set once before any test runs, so every dialog built in this class reads the virtual room with
  // its clock free.
  void initTestCase() { qputenv("VEMRA_VIRTUAL_ROOM", "clock=free"); }

  void EveryCheckShowsItsResultAndMargin()
  {
    TSelfTestDialog d;
    // Before RunAll the table already holds one row per check, 22 in all, and column 1 shows "..."
    // until that check has run.
    QCOMPARE(d.Table()->rowCount(), 22);
    QCOMPARE(d.Table()->item(0, 1)->text(), QString("..."));
    // RunAll finishes the whole run before it returns: Running() is already false on the next
    // line.
    QVERIFY(d.RunAll());
    QVERIFY(!d.Running());
    // Column 1 holds the verdict, column 2 the margin, which must end in " dB" or " %", and column
    // 3 must not be empty; on failure QVERIFY2 prints the margin text.
    for (int i = 0; i < d.Table()->rowCount(); ++i) {
      QCOMPARE(d.Table()->item(i, 1)->text(), QString("pass"));
      QVERIFY2(d.Table()->item(i, 2)->text().endsWith(" dB") || d.Table()->item(i, 2)->text().endsWith(" %"),
               qPrintable(d.Table()->item(i, 2)->text()));
      QVERIFY(!d.Table()->item(i, 3)->text().isEmpty());
    }
    QCOMPARE(d.Status()->text(), QString("All 22 checks passed."));
    // Empty lines are dropped before counting, so 23 means the 22 checks plus one other line; each
    // check line is tab-separated, name then result.
    const QStringList lines = d.Text().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 23);
    QVERIFY(lines[2].startsWith("1/1 octave bank: relative attenuation, IEC 61260-1 class 1\tpass\t"));
    // Clearing first means the comparison can only pass if the Copy button put Text() on the
    // clipboard.
    QApplication::clipboard()->clear();
    QTest::mouseClick(d.findChild<QPushButton*>("SelfTestCopy"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), d.Text());
  }

  // The main window's Help menu opens it; shown, it starts on its own and fills the table.
  void OpensFromTheHelpMenuAndRunsWhenShown()
  {
    // The settings file is written before TProgram so that the program starts on the virtual
    // interface.
    guitest::WriteIni("[ASIO]\nInterface=Virtual interface\n");
    const guitest::TProgram program;
    auto* action = program.W().findChild<QAction*>("SelfTest1");
    QVERIFY(action);
    QCOMPARE(action->text(), QString("Self-test..."));
    bool seen = false;
    // The dialog is modal, so trigger() does not return while it is open; a zero-delay timer runs
    // these checks inside the dialog's own event loop. QVERIFY and QCOMPARE only leave the lambda,
    // so seen is set only when every check in it passed.
    QTimer::singleShot(0, [&seen] {
      auto* d = qobject_cast<TSelfTestDialog*>(QApplication::activeModalWidget());
      QVERIFY(d);
      // Showing the dialog starts the run; this keeps processing events for up to 30 s until it
      // ends.
      QTRY_VERIFY_WITH_TIMEOUT(!d->Running(), 30000);
      QCOMPARE(d->Status()->text(), QString("All 22 checks passed."));
      seen = true;
      // Closing the dialog ends its event loop, so trigger() returns and seen can be checked.
      d->reject();
    });
    action->trigger();
    QVERIFY(seen);
  }
};

VEMRA_GUI_TEST_MAIN(TestSelfTestDialog)
#include "TestSelfTestDialog.moc"
