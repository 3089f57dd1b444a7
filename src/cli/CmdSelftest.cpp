// vemra-cli selftest: the program checks its own accuracy (TSelfTest) and prints every check with its
// margin; exit code 1 when any check fails.
#include "CliCommand.h"

#include "io/FormatFixed.h"
#include "room/TSelfTest.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <iomanip>
#include <iostream>
#include <memory>

namespace {

struct TOptions {
  bool Json = false;
};

void Run(const TOptions& o) {
  // The count is printed before any check runs.
  const TSelfTest test;
  if (!o.Json) std::cout << "Vemra self-test: " << test.Count() << " checks at 48000 Hz\n";
  // In text mode each check is printed through this callback and flushed, so the list grows as
  // RunAll proceeds; JSON mode prints nothing until all checks are done.
  const std::vector<TSelfTestCheck> results = test.RunAll([&o](const TSelfTestCheck& c) {
    if (o.Json) return;
    // Margins in % get 2 decimals, all others 3.
    std::cout << (c.Passed ? "  pass  " : "  FAIL  ") << std::left << std::setw(84) << c.Name << std::right
              << "  margin " << std::setw(8) << FormatFixed(c.Margin, 15, c.Unit == "%" ? 2 : 3) << " " << c.Unit
              << "\n        " << c.Detail << "\n"
              << std::flush;
  });
  const long failed = std::count_if(results.begin(), results.end(), [](const TSelfTestCheck& c) { return !c.Passed; });
  if (o.Json) {
    nlohmann::json checks = nlohmann::json::array();
    for (const TSelfTestCheck& c : results)
      checks.push_back({{"name", c.Name},
                        {"passed", c.Passed},
                        {"margin", std::isfinite(c.Margin) ? nlohmann::json(c.Margin) : nlohmann::json(nullptr)},
                        {"unit", c.Unit},
                        {"detail", c.Detail}});
    std::cout << nlohmann::json{{"passed", failed == 0}, {"checks", checks}}.dump(2) << "\n";
  } else if (failed == 0) {
    std::cout << "All " << results.size() << " checks passed.\n";
  }
  // Thrown only after everything is printed, so the list or JSON document is complete even when
  // checks fail.
  if (failed > 0)
    throw TCliError(std::to_string(failed) + " of " + std::to_string(results.size()) + " self-test checks failed");
}

const TCliCommand reg([](CLI::App& app) {
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand(
      "selftest",
      "Check the program's own accuracy: weighting filters (IEC 61672-1 class 1), every band bank (IEC 61260-1 "
      "class 1, pink noise), level linearity and the room chain on decays of known reverberation time");
  cmd->add_flag("--json", o->Json, "Print one JSON document");
  cmd->callback([o] { Run(*o); });
});

}  // namespace
