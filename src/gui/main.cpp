// The program entry of Vemra: splash window, the "Silver" look, the windows in their order, a short
// settling time for pending events, then the event loop.
#include "app/TProgramWindows.h"
#include "io/StartArguments.h"
#include "widgets/SplashScreenForm.h"
#include "widgets/VisualStyle.h"

#include <QApplication>
#include <QIcon>
#include <QThread>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
  // --help and --version are answered before Qt looks for a display.
  if (const auto exitCode = AnswerInfoArguments(std::vector<std::string>(argv + 1, argv + argc), std::cout))
    return *exitCode;

  QApplication app(argc, argv);
  QApplication::setApplicationName("Vemra");
  QApplication::setOrganizationName("Vemra");
  // Desktops find the menu entry and icon of an installed Vemra through these.
  QGuiApplication::setDesktopFileName("vemra");
  QApplication::setWindowIcon(QIcon::fromTheme("vemra"));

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
