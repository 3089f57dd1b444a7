#include "app/TProgramWindows.h"

#include "analyzer/main_f.h"
#include "analyzer/memory_f.h"
#include "io/ini_data.h"

TProgramWindows::TProgramWindows(const QStringList& Arguments)
    : FRT(48000.0f), FSession(IniData.Pnoise_Testsignal, &FRT), FRouter(FSession)
{
  FAnalyzer = std::make_unique<TFMAnalyzer>(FSession, FRouter, Arguments);
  FMemory = std::make_unique<TMemoryForm>(*FAnalyzer, *FAnalyzer);
  FAnalyzer->SetMemoryOpener([this](int Slot) {
    if (Slot >= 0)
      FMemory->sbMemoryAClick(Slot);
    else
      FMemory->sbMemoryPasteClick();
  });
}

TProgramWindows::~TProgramWindows()
{
  // Windows go in the reverse order of their making.
  FMemory.reset();
  FAnalyzer.reset();
}

bool TProgramWindows::TerminateRequested() const { return FAnalyzer->TerminateRequested(); }

void TProgramWindows::Show() { FAnalyzer->show(); }
