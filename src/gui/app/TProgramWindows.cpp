/*
 * Builds the pipeline, session and router as members, then the windows around them, starting with
 * the analyzer, since every later window is given it. The analyzer keeps opener lambdas for its
 * buttons, so no window holds another. The destructor releases the windows by hand, newest first,
 * before the router, session and pipeline go.
 */
#include "app/TProgramWindows.h"

#include "analyzer/main_f.h"
#include "analyzer/memory_f.h"
#include "calibration/setup_f.h"
#include "generator/sine_f.h"
#include "io/ini_data.h"
#include "logger/yt_f.h"
#include "room/RT60_f.h"
#include "room/micposition_f.h"

#include <QTimer>

TProgramWindows::TProgramWindows(const QStringList& Arguments)
    : FRT(48000.0f), FSession(IniData.Pnoise_Testsignal, &FRT), FRouter(FSession)
{
  FAnalyzer = std::make_unique<TFMAnalyzer>(FSession, FRouter, Arguments);
  // The analyzer serves twice: as the control the manager stores from and pastes into, and as the
  // window it opens beside.
  FMemory = std::make_unique<TMemoryForm>(*FAnalyzer, *FAnalyzer);
  // Slot 0 ... 2 (buttons A ... C) stores the chart into that memory; a negative Slot only opens
  // the manager for pasting.
  FAnalyzer->SetMemoryOpener([this](int Slot) {
    if (Slot >= 0)
      FMemory->sbMemoryAClick(Slot);
    else
      FMemory->sbMemoryPasteClick();
  });
  FGenerator = std::make_unique<TSine1>(FSession, FRouter, *FAnalyzer);
  FAnalyzer->SetModuleOpener(TFMAnalyzer::TModule::Generator, [this] { FGenerator->Open(FAnalyzer->pos()); });
  FLogger = std::make_unique<Tytmess>(FSession, *FAnalyzer);
  FAnalyzer->SetModuleOpener(TFMAnalyzer::TModule::Logger, [this] { FLogger->Open(); });
  FSetup = std::make_unique<TSetup>(FSession, FRouter, *FAnalyzer, FAnalyzer.get());
  FAnalyzer->SetModuleOpener(TFMAnalyzer::TModule::Setup, [this] { FSetup->Open(); });
  FRoom = std::make_unique<TRT60f>(FSession, FRouter, *FAnalyzer, FRT);
  FAnalyzer->SetModuleOpener(TFMAnalyzer::TModule::Room, [this] { FRoom->Open(); });
  FMicPos = std::make_unique<Tmicpos>(*FRoom);
  FRoom->SetMicPositionOpener([this] { FMicPos->Open(); });
  // Closing the room window also closes the microphone position window opened from it.
  QObject::connect(FRoom.get(), &TRT60f::Closed, FMicPos.get(), &QWidget::close);
}

TProgramWindows::~TProgramWindows()
{
  // Windows go in the reverse order of their making.
  FMicPos.reset();
  FRoom.reset();
  FSetup.reset();
  FLogger.reset();
  FGenerator.reset();
  FMemory.reset();
  FAnalyzer.reset();
}

bool TProgramWindows::TerminateRequested() const { return FAnalyzer->TerminateRequested(); }

void TProgramWindows::Show()
{
  FAnalyzer->show();
  // Once the main window has set itself up: room measurements of a session that ended without saving them.
  QTimer::singleShot(0, FRoom.get(), [this] { FRoom->OfferRecovery(); });
}
