// The program entry of Vemra: splash window, the "Silver" look, the windows in their order, a short
// settling time for pending events, then the event loop.
#include "app/TProgramWindows.h"
#include "widgets/SplashScreenForm.h"
#include "widgets/VisualStyle.h"

#include <QApplication>
#include <QThread>

int main(int argc, char* argv[])
{
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vemra");
  QApplication::setOrganizationName("Vemra");

  TTSplashScreenForm splash;
  splash.lbInfo->setText("Please wait...");
  splash.show();
  splash.repaint();
  QCoreApplication::processEvents();

  TVisualStyle::Apply("Silver");

  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  TProgramWindows windows(arguments);

  for (int i = 0; i < 5; ++i) {
    QThread::msleep(100);
    QCoreApplication::processEvents();
  }
  splash.close();
  if (windows.TerminateRequested())
    return 1;
  windows.Show();
  return QApplication::exec();
}
