#include "app/TProgramWindows.h"

#include "analyzer/main_f.h"
#include "io/ini_data.h"
#include "room/RT60_f.h"
#include "room/micposition_f.h"

TProgramWindows::TProgramWindows(const QStringList& Arguments)
    : FRT(48000.0f), FSession(IniData.Pnoise_Testsignal, &FRT), FRouter(FSession)
{
  FAnalyzer = std::make_unique<TFMAnalyzer>(FSession, FRouter, Arguments);
  FRoom = std::make_unique<TRT60f>(FSession, FRouter, *FAnalyzer, FRT);
  FAnalyzer->SetModuleOpener(TFMAnalyzer::TModule::Room, [this] { FRoom->Open(); });
  FMicPos = std::make_unique<Tmicpos>(*FRoom);
  FRoom->SetMicPositionOpener([this] { FMicPos->Open(); });
  QObject::connect(FRoom.get(), &TRT60f::Closed, FMicPos.get(), &QWidget::close);
}

TProgramWindows::~TProgramWindows() = default;

bool TProgramWindows::TerminateRequested() const { return FAnalyzer->TerminateRequested(); }

void TProgramWindows::Show() { FAnalyzer->show(); }
