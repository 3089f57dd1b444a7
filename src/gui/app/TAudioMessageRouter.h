#pragma once
// TAudioMessageRouter: the one reader of the measurement session's message queue. The audio callback posts
// 0x464 ... 0x467 into the queue and wakes its descriptor; the router, woken by a QSocketNotifier on the
// user-interface thread, turns every message into a typed signal that windows connect to. It also watches
// a running stream and reports once when it has stopped by itself (the audio thread never reports that:
// an interface's error path may run on a thread of its own, and the queue has a single producer).
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;
class TMeasurementSession;

class TAudioMessageRouter : public QObject
{
  Q_OBJECT
public:
  // How often a running stream is looked at.
  static constexpr int StreamCheckMs = 200;

  explicit TAudioMessageRouter(TMeasurementSession& Session, QObject* Parent = nullptr);
  ~TAudioMessageRouter() override;

  // Takes every message in the queue now. A handler that lets events run in between does not start a
  // second pass: the running one goes on until the queue is empty.
  void Drain();

signals:
  // 0x464: the band levels of Channel (0 ... 3) are in the dispatcher's BandLevels.
  void BandLevelsReady(int Channel);
  // 0x465: the room recording, tail included, is complete.
  void RoomRecordingDone();
  // 0x466: a sweep played in the generator-sweep state has ended.
  void GeneratorSweepEnded();
  // 0x467: one block of a room sweep was played and recorded (the level meter).
  void RoomLevel();
  // The running stream stopped by itself; Reason says why. Once per stream.
  void StreamLost(const QString& Reason);

private:
  void CheckStream();

  TMeasurementSession& FSession;
  QSocketNotifier* FNotifier = nullptr;
  QTimer* FPoll = nullptr;
  QTimer* FStreamCheck = nullptr;
  bool FDraining = false;
  bool FLostReported = false;
};
