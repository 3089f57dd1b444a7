#pragma once
// TProgramWindows: the owner of the program's windows and of what they share. It makes, in this order, the
// sweep pipeline, the measurement session (the one owner of the audio interface), the message router (the
// one reader of the session's messages) and then the windows in the order the program shows them: the
// main window (the analyzer), then setup, copy & paste manager, generator, room acoustic analysis, logger
// and microphone position as they are added. Each later window is made here with the session, the router,
// the analyzer as TAnalyzerControl and, where it needs it, the pipeline; windows do not make each other.
// Everything goes in the reverse order: windows first, then the router, then the session.
#include "app/TAudioMessageRouter.h"
#include "audio/TMeasurementSession.h"
#include "room/uRT60Complete.h"

#include <QStringList>

#include <memory>

class TFMAnalyzer;
class TMemoryForm;
class TSine1;
class Tytmess;
class TSetup;
class TRT60f;
class Tmicpos;

class TProgramWindows
{
public:
  // Arguments: the command line after the program name.
  explicit TProgramWindows(const QStringList& Arguments = {});
  ~TProgramWindows();
  TProgramWindows(const TProgramWindows&) = delete;
  TProgramWindows& operator=(const TProgramWindows&) = delete;

  TFMAnalyzer& Analyzer() const { return *FAnalyzer; }
  TMemoryForm& MemoryManager() const { return *FMemory; }
  TSine1& Generator() const { return *FGenerator; }
  Tytmess& Logger() const { return *FLogger; }
  TRT60f& Room() const { return *FRoom; }
  Tmicpos& MicPosition() const { return *FMicPos; }
  TMeasurementSession& Session() { return FSession; }
  TAudioMessageRouter& Router() { return FRouter; }
  // The sweep pipeline: what every sweep procedure plays, and what the room analysis works with.
  TRTPipeline& Pipeline() { return FRT; }

  // A second instance or a missing audio driver: the program ends instead of showing its windows.
  bool TerminateRequested() const;
  // Shows the main window, then offers room measurements kept for recovery (TRT60f::OfferRecovery).
  void Show();

private:
  TRTPipeline FRT;
  TMeasurementSession FSession;
  TAudioMessageRouter FRouter;
  std::unique_ptr<TFMAnalyzer> FAnalyzer;
  std::unique_ptr<TMemoryForm> FMemory;
  std::unique_ptr<TSine1> FGenerator;
  std::unique_ptr<Tytmess> FLogger;
  std::unique_ptr<TSetup> FSetup;
  std::unique_ptr<TRT60f> FRoom;
  std::unique_ptr<Tmicpos> FMicPos;
};
