#include "app/TProgramWindows.h"

#include "analyzer/main_f.h"
#include "io/ini_data.h"

TProgramWindows::TProgramWindows(const QStringList& Arguments)
    : FRT(48000.0f), FSession(IniData.Pnoise_Testsignal, &FRT), FRouter(FSession)
{
  FAnalyzer = std::make_unique<TFMAnalyzer>(FSession, FRouter, Arguments);
}

TProgramWindows::~TProgramWindows() = default;

bool TProgramWindows::TerminateRequested() const { return FAnalyzer->TerminateRequested(); }

void TProgramWindows::Show() { FAnalyzer->show(); }
