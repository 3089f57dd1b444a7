#pragma once
// The room window's report buttons: "Preview" shows the report page by page, "Save" writes it as a PDF
// file and opens it. Every message and the save dialog go through the message service.
#include "room/TRoomReportInput.h"

#include <QString>

class QWidget;

enum class TReportMode { Preview, Export };

// Makes the report from the template of the input's type in the language of the interface (German unless
// the program was started with "/EN" or the user's locale is not German), found in TemplateFolder (the
// folder of the program's resources when empty). A missing or unusable template is reported as an error
// and nothing is shown or written.
//   Preview: a preview window (not modal) shows the whole page; it can print the report.
//   Export: the save dialog "Save Room Report as PDF" (filter "Report", default extension ".pdf"); on OK
//   the PDF is written with the author as its author and opened. A file that cannot be written is
//   reported and left as it was.
// Returns the PDF file written, otherwise an empty text.
QString CreateRoomReport(TReportMode Mode, const TRoomReportInput& Input, QWidget* Parent = nullptr,
                         const QString& TemplateFolder = QString());
