/*
 * Entry point of the command-line program: builds the top-level CLI11 app, lets every registered
 * command add itself, parses, and turns each outcome into an exit status: 0, 1 for other failures,
 * 2 for bad usage.
 */
#include <iostream>

#include "CliCommand.h"
#include "io/VersionInfo.h"

int main(int argc, char** argv) {
  CLI::App app{"Vemra command line: acoustic measurement without the window program"};
  app.set_version_flag("--version", "vemra-cli " + GetVersionText(), "Print the version and exit");
  // A run that names no command fails parsing and exits with 2.
  app.require_subcommand(1);
  // Each entry of TCliCommand::All() adds one command to the app.
  for (const auto& setup : TCliCommand::All()) setup(app);
  // Set after the commands are added, so that it closes the top-level help only.
  app.footer(
      "\nExit status:\n"
      "  0                           Success\n"
      "  1                           Failure, told in one line on stderr\n"
      "  2                           Bad usage: an unknown command or option, a value out of range\n"
      "\n"
      "Environment:\n"
      "  VEMRA_CONFIG_DIR            Folder of the settings (Vemra.INI) and the interface calibration (Vemra.dlc)\n"
      "  VEMRA_VIRTUAL_ROOM          The simulated room of the \"Virtual interface\", e.g. \"rt60=1.2;noise=-70\"\n"
      "\n"
      "Every command has --help.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "vemra-cli: " << e.what() << "\n";
    return 2;
  } catch (const TCliUsageError& e) {
    std::cerr << "vemra-cli: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "vemra-cli: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
