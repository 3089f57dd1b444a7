#pragma once
// TAnalyzerForm: the widgets of the analyzer window's shell and where everything stands, as a designer's
// form holds them. The control column: the parts' sections (interface, channels, input levels), the
// analyzer presets (resolution, speed, frequency weighting), Start with the progress bar, the memories and
// the module buttons. The chart column: the view tools' row, the extra chart's row, the chart and the offset
// controls. The status bar, the menus and the chart's popup menu. The form holds no behaviour: the window
// connects the controls to its handlers, and the parts bring their own widgets.
#include <array>

class QAction;
class QComboBox;
class QLabel;
class QMainWindow;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;
class TAnalyzerDisplay;
class TChannelAssignment;
class TExtraChart;
class TInterfaceSelection;
class TViewTools;

class TAnalyzerForm
{
public:
  TAnalyzerForm(QMainWindow& Window, TAnalyzerDisplay& LiveDisplay, TInterfaceSelection& Interface,
                TChannelAssignment& Channels, TViewTools& ViewTools, TExtraChart& Extra);

  // ---- control column ----
  QScrollArea* ControlScroll = nullptr;  // the settings below Start scroll when the window is low
  QComboBox* cbOktave = nullptr;
  QComboBox* cbSetSmooth = nullptr;
  QComboBox* cbACZ_Gewichtung = nullptr;
  QPushButton* BT_Analyse1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QToolButton* sbModul_Generator = nullptr;
  QToolButton* sbModul_RoomAnalyzer = nullptr;
  QToolButton* sbModul_yt = nullptr;
  // Memories: A, B, C store the chart (tags 0, 1, 2), Paste opens the copy & paste manager. Enabled once the
  // window owner has given the analyzer the manager.
  std::array<QToolButton*, 3> sbMemory{};  // sbMemoryA, sbMemoryB, sbMemoryC
  QToolButton* sbMemoryPaste = nullptr;
  // Status bar: 0 and 1 calibration status, 2 channel assignment and waiting texts, 3 messages.
  std::array<QLabel*, 4> StatusPanels{};

  // ---- menus ----
  QAction* Open1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* Overlay1 = nullptr;
  QAction* SaveassoundprofileCh11 = nullptr;
  QAction* SavePDF1 = nullptr;
  QAction* Print1 = nullptr;
  QAction* Clipboard1 = nullptr;
  QAction* Quit1 = nullptr;
  QAction* dBFs1 = nullptr;
  QAction* dBFSRMS1 = nullptr;
  QAction* dB1 = nullptr;
  std::array<QAction*, 4> CHText{};  // menu "Text": CH1 ... CH4
  QAction* Std1 = nullptr;
  QAction* Style1 = nullptr;
  QAction* Settings1 = nullptr;
  QAction* Help2 = nullptr;
  QAction* Info1 = nullptr;
  QAction* SelfTest1 = nullptr;
  // Chart popup: "Reset", the four channel swaps (CH1 <-> CH2, CH2 <-> CH3, CH3 <-> CH4, CH1 <-> CH4), the
  // view tools' entries, "Clipboard".
  QMenu* ChartPopup = nullptr;
  QAction* ClearRTA = nullptr;
  std::array<QAction*, 4> Swaps{};
  QAction* Clipboard2 = nullptr;

  // The channel pairs of the swap entries.
  static constexpr std::array<std::array<int, 2>, 4> SwapPairs{{{0, 1}, {1, 2}, {2, 3}, {0, 3}}};

private:
  QWidget* BuildPresets(QWidget* Parent);
  QWidget* BuildModules(QWidget* Parent);
  QWidget* BuildMemory(QWidget* Parent);
  void BuildMenus(QMainWindow& Window, TViewTools& ViewTools);
};
