#pragma once

#include <functional>
#include <string>
#include <vector>

// One check of the self-test: what was checked, whether it passed, and by how much.
struct TSelfTestCheck {
  std::string Name;     // what was checked against which limits
  bool Passed = false;
  double Margin = 0;    // distance to the nearest limit, in Unit; negative when a limit is broken
  std::string Unit;     // "dB" or "%"
  std::string Detail;   // where the margin is smallest, with the value found there and its limits
};

// The program's proof of its own accuracy, run on the user's machine with the very code that measures
// (the analyzer's band filters on the vector unit in use, the weighting filters, the room chain): signals
// of known content are generated, measured, and the results compared with what they must be.
//  - A and C weighting at 48 kHz: sines at the 34 nominal frequencies 10 Hz ... 20 kHz against the
//    design goals within the class 1 acceptance limits of IEC 61672-1:2013;
//  - every band bank (1/1, 1/3, 1/6, 1/9, 1/12 octave): each band's relative attenuation within the class 1
//    limits of IEC 61260-1:2014 (centres up to 10 kHz), and periodic pink noise of exact 1/f spectrum read
//    per band and as the band sum (Leq) within 0.3 dB of the power it holds;
//  - level linearity: a 1 kHz sine from 0 to -120 dBFS in its third-octave band and as broadband RMS,
//    within 0.1 dB;
//  - the room chain: a sweep through a room whose octave bands decay with known reverberation times,
//    deconvolved and analysed, T20, T30 and EDT per octave within 3 %; and short decays in the lowest third
//    octaves (B T < 3) within 5 %.
// Each check takes well under a second; all of them a few seconds.
class TSelfTest {
public:
  TSelfTest();

  int Count() const { return static_cast<int>(FChecks.size()); }
  // The name of check i before it runs (for a table to fill as the checks run).
  const std::string& Title(int i) const;
  TSelfTestCheck Run(int i) const;
  // Every check in order; Progress (when given) is called after each one.
  std::vector<TSelfTestCheck> RunAll(const std::function<void(const TSelfTestCheck&)>& Progress = {}) const;
  static bool AllPassed(const std::vector<TSelfTestCheck>& Results);

private:
  struct TEntry {
    std::string Title;
    std::function<TSelfTestCheck()> Run;
  };
  std::vector<TEntry> FChecks;
};
