#pragma once

#include <QtGlobal>

// The sizes the main window is built with, at 120 pixels per inch, how often
// it paints a running transfer, and the catalogue numbers of its own boxes
// and accessible names.
namespace WindowMeasures {

inline constexpr int DesignedClientWidth = 529;
inline constexpr int DesignedClientHeight = 369;
inline constexpr int DesignedPanelWidth = 345;
inline constexpr int DesignedPixelsPerInch = 120;
inline constexpr int SpeedButtonSize = 30;
inline constexpr int HintButtonWidth = 149;
inline constexpr qint64 FrameMilliseconds = 100;
inline constexpr int DamagedSettingsCaption = 340;
inline constexpr int DamagedSettingsText = 341;
// The names a screen reader gives the status panels, the bar and the speed bar.
inline constexpr int HintPanelName = 690;
inline constexpr int StatusPanelName = 691;
inline constexpr int ProgressName = 692;
inline constexpr int SpeedBarName = 694;
// The About box.
inline constexpr int AboutCaption = 680;
inline constexpr int LicenceLabel = 682;
inline constexpr int LicenceText = 683;
inline constexpr int SettingsFileLabel = 684;
inline constexpr int QtVersionLabel = 685;
inline constexpr int ProgramPurpose = 686;
// The program's name and version: "%1 Version %2".
inline constexpr int AboutTitleLine = 677;
inline constexpr int CopyrightText = 687;
inline constexpr int WebsiteLabel = 688;
inline constexpr int AboutQtButton = 689;
// The forms a typed size may take, said when one cannot be used.
inline constexpr int SizeFormsMessage = 760;
// Closing the window during a transfer.
inline constexpr int TransferWaitsMessage = 950;
inline constexpr int EndedBeforeStopMessage = 951;
inline constexpr int RemoveWrittenPiecesQuestion = 952;

} // namespace WindowMeasures
