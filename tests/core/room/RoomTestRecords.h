#pragma once
// Measurement records with known values for the room-model tests.

#include <cstddef>
#include <string>
#include <utility>

#include "room/tMessdatensatz.h"

namespace roomtest {

// A record as an analysis would deliver it, with the same value in every band.
inline tMessdatensatz Record(double T20, double T30, double EDT, double C50, double C80, double ts,
                             std::size_t Bands, std::string Note = "") {
  tMessdatensatz r;
  r.boDataSelected = true;
  r.T20_sec = T20;
  r.T30_sec = T30;
  r.EDT_sec = EDT;
  r.T20_valid = r.T30_valid = r.EDT_valid = true;
  r.C50_dB = C50;
  r.C80_dB = C80;
  r.ts_ms = ts;
  r.t20arr.assign(Bands, static_cast<float>(T20));
  r.t30arr.assign(Bands, static_cast<float>(T30));
  r.EDTarr.assign(Bands, static_cast<float>(EDT));
  r.C50Arr.assign(Bands, static_cast<float>(C50));
  r.C80Arr.assign(Bands, static_cast<float>(C80));
  r.stTExt = std::move(Note);
  r.SweepIRBand = {1.0f, 0.5f};
  return r;
}

}  // namespace roomtest
