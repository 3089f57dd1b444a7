#include "app/TProgramWindows.h"

#include "analyzer/main_f.h"
#include "calibration/setup_f.h"
#include "io/ini_data.h"

TProgramWindows::TProgramWindows(const QStringList& Arguments)
    : FRT(48000.0f), FSession(IniData.Pnoise_Testsignal, &FRT), FRouter(FSession)
{
  FAnalyzer = std::make_unique<TFMAnalyzer>(FSession, FRouter, Arguments);
  FSetup = std::make_unique<TSetup>(FSession, FRouter, *FAnalyzer, FAnalyzer.get());
  FAnalyzer->SetModuleOpener(TFMAnalyzer::TModule::Setup, [this] { FSetup->Open(); });
}

TProgramWindows::~TProgramWindows()
{
  // Windows go in the reverse order of their making.
  FSetup.reset();
  FAnalyzer.reset();
}

bool TProgramWindows::TerminateRequested() const { return FAnalyzer->TerminateRequested(); }

void TProgramWindows::Show() { FAnalyzer->show(); }
