#pragma once
// TSettingsWriter: every window writes the settings file through here. A write that fails is shown to the
// user once; later failures stay quiet until a write succeeds again, so that a settings file that cannot
// be written does not answer every change (or every step of a window being resized) with a message.
class TSettingsWriter
{
public:
  // Writes the settings record; false when the file could not be written.
  static bool Write();
};
