#include "app/TAudioMessageRouter.h"

#include "audio/TMeasurementSession.h"

#include <QSocketNotifier>
#include <QTimer>

TAudioMessageRouter::TAudioMessageRouter(TMeasurementSession& Session, QObject* Parent)
    : QObject(Parent), FSession(Session)
{
  const int fd = Session.Dispatcher().Messages.WakeupFd();
  if (fd >= 0) {
    FNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TAudioMessageRouter::Drain);
  } else {
    // No wake-up descriptor: look at the queue often instead.
    FPoll = new QTimer(this);
    FPoll->setInterval(10);
    connect(FPoll, &QTimer::timeout, this, &TAudioMessageRouter::Drain);
    FPoll->start();
  }
  FStreamCheck = new QTimer(this);
  FStreamCheck->setInterval(StreamCheckMs);
  connect(FStreamCheck, &QTimer::timeout, this, &TAudioMessageRouter::CheckStream);
  FStreamCheck->start();
}

// The notifier goes with this object, before the session closes the descriptor it watches.
TAudioMessageRouter::~TAudioMessageRouter() = default;

void TAudioMessageRouter::Drain()
{
  TAudioMessageQueue& queue = FSession.Dispatcher().Messages;
  queue.AcknowledgeWakeup();
  if (FDraining)
    return;
  FDraining = true;
  while (const auto m = queue.Pop()) {
    switch (m->Msg) {
      case WM_BANDLEVELS_READY:
        emit BandLevelsReady(m->WParam);
        break;
      case WM_ROOM_RECORDING_DONE:
        emit RoomRecordingDone();
        break;
      case WM_GENERATOR_SWEEP_ENDED:
        emit GeneratorSweepEnded();
        break;
      case WM_ROOM_LEVEL_METER:
        emit RoomLevel();
        break;
      default:
        break;
    }
  }
  FDraining = false;
}

void TAudioMessageRouter::CheckStream()
{
  // Once per loss: a stream that runs as it should (a new one after a restart included) clears the mark.
  const std::string reason = FSession.StreamLost();
  if (reason.empty()) {
    FLostReported = false;
    return;
  }
  if (FLostReported)
    return;
  FLostReported = true;
  // What the stream delivered before it stopped is taken first.
  Drain();
  emit StreamLost(QString::fromStdString(reason));
}
