/*
 * Wraps WriteIniData so that a run of failures is reported only once, through one flag shared by
 * every caller; only std::exception is caught.
 */
#include "widgets/TSettingsWriter.h"

#include "io/ini_data.h"
#include "widgets/MessageService.h"

#include <exception>

bool TSettingsWriter::Write()
{
  static bool failing = false;
  try {
    WriteIniData();
    failing = false;
    return true;
  } catch (const std::exception& e) {
    if (!failing)
      TMessageService::Error(QString::fromStdString(e.what()));
    failing = true;
    return false;
  }
}
