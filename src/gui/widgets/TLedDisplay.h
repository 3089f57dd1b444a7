#pragma once
// TLedDisplay: a number in LED digits (white segments on black) that doubles as an entry field. A click
// emits Clicked; the window decides what it does (usually: toggle the entry mode). In entry mode the
// segments are lime and the window edits the text key by key.
#include <QLCDNumber>
#include <QString>

class TLedDisplay : public QLCDNumber
{
  Q_OBJECT
public:
  static constexpr int Digits = 7;

  explicit TLedDisplay(const QString& Text, QWidget* Parent = nullptr);

  QString Text() const { return FText; }
  // Digits only are shown; at most Digits of them.
  void SetText(const QString& Text);
  bool EntryMode() const { return FEntryMode; }
  void SetEntryMode(bool On);

signals:
  void Clicked();

protected:
  void mousePressEvent(QMouseEvent* Event) override;

private:
  QString FText;
  bool FEntryMode = false;
};
