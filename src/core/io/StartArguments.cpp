/*
 * Answers the help and version requests of the window program before anything else of it starts.
 * The help text and the version line are built as plain strings. AnswerInfoArguments scans the
 * arguments in order and prints whichever of the two requests comes first, so "--version --help"
 * prints only the version. Every other argument is passed over.
 */
#include "io/StartArguments.h"

#include "io/VersionInfo.h"

std::string WindowProgramHelp() {
  return "Vemra: acoustic measurement for the desktop: a real-time fractional-octave analyzer, room acoustics "
         "from sine sweeps, a level logger, a signal generator and calibration\n"
         "Usage: vemra [/EN] [--start] [Qt options]\n"
         "\n"
         "Options:\n"
         "  /EN                         English texts and report templates on a German system (first argument "
         "only)\n"
         "  --start                     Start the analyzer as soon as the main window shows\n"
         "  -h,--help                   Print this help message and exit\n"
         "  --version                   Print the version and exit\n"
         "  -platform NAME              Qt's display plugin, e.g. offscreen or wayland (the other options of Qt "
         "programs work as well)\n"
         "\n"
         "Environment:\n"
         "  LC_ALL, LC_MESSAGES, LANG   German texts when the first of them that is set names German\n"
         "  VEMRA_CONFIG_DIR            Folder for the settings (Vemra.INI) and the interface calibration "
         "(Vemra.dlc)\n"
         "  VEMRA_VIRTUAL_ROOM          The simulated room of the \"Virtual interface\", e.g. "
         "\"rt60=1.2;noise=-70;inputs=8\"\n"
         "\n"
         "Files:\n"
         "  ~/.config/vemra/            Settings (Vemra.INI) and interface calibration (Vemra.dlc); beside the "
         "program instead when it runs from a build tree\n"
         "  /usr/share/vemra/           German texts (Vemra_DE.txt), default calibration (Vemrad.dlc), report "
         "templates and logo, the manual (manual/en, manual/de)\n";
}

// GetVersionText supplies everything after the program name; the caller adds the line break.
std::string WindowProgramVersion() { return "vemra " + GetVersionText(); }

std::optional<int> AnswerInfoArguments(std::span<const std::string> Arguments, std::ostream& Out) {
  // No argument takes a value here, so "-platform --help" still counts "--help" as a request.
  for (const std::string& a : Arguments) {
    if (a == "--help" || a == "-h") {
      Out << WindowProgramHelp();
      // The first match returns at once, so no second request after it is looked at.
      return 0;
    }
    if (a == "--version") {
      Out << WindowProgramVersion() << "\n";
      return 0;
    }
  }
  // No output and no value tell the caller to continue the normal start.
  return std::nullopt;
}
