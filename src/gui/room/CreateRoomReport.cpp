/*
 * Builds the room report from the input and either shows it in a print preview or writes it to a
 * PDF file chosen in a save dialog and then opens that file. The document is built once, under a
 * wait cursor. In the preview it is shared with the dialog's paint handler, so it lives as long as
 * the dialog does. A TRoomReportError, whether from building or from writing, is shown as an error
 * and ends the call with an empty result.
 */
#include "room/CreateRoomReport.h"

#include "io/ProgramFolder.h"
#include "io/UILanguage.h"
#include "room/report/TRoomReportDocument.h"
#include "widgets/MessageService.h"

#include <QApplication>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <memory>

namespace {

// The override cursor is held for one scope. Stack unwinding runs the destructor before a catch
// handler, so error messages appear with the normal cursor.
class TWaitCursor
{
public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  // Copies are forbidden because a copy would restore the cursor a second time.
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// A preview window of its own, open beside the room window; it keeps the report and its printer for as
// long as it is open.
void ShowPreview(std::shared_ptr<TRoomReportDocument> Document, const QString& Title, QWidget* Parent)
{
  // The dialog gets only the raw pointer. The lambda's shared copies of printer and document keep
  // both alive until the dialog and its connection are deleted.
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  // A4 portrait with no margins and full-page mode: the document paints the whole sheet itself,
  // from the paper's corner.
  printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  printer->setFullPage(true);
  printer->setDocName(Title);
  auto* dialog = new QPrintPreviewDialog(printer.get(), Parent);
  // Deleting the dialog on close also drops the connected lambda and, with it, the preview's
  // references to the document and the printer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName("RoomReportPreview");
  QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                   [Document, printer](QPrinter* target) { Document->Paint(*target); });
  dialog->resize(760, 900);
  dialog->show();
  // The view is fitted after show(), so the whole page fits the dialog's 760 x 900 size.
  if (auto* view = dialog->findChild<QPrintPreviewWidget*>())
    view->fitInView();
}

}  // namespace

QString CreateRoomReport(TReportMode Mode, const TRoomReportInput& Input, QWidget* Parent, const QString& TemplateFolder)
{
  const std::filesystem::path folder =
      TemplateFolder.isEmpty() ? std::filesystem::path(ResourceFolder()) : std::filesystem::path(TemplateFolder.toStdString());
  std::shared_ptr<TRoomReportDocument> document;
  try {
    TWaitCursor wait;
    // On failure nothing has been shown, so the function returns before the preview or the save
    // dialog.
    document = std::make_shared<TRoomReportDocument>(Input, TRoomReportDocument::GermanReports(), folder);
  } catch (const TRoomReportError& e) {
    TMessageService::Error(QString::fromStdString(e.what()));
    return QString();
  }

  if (Mode == TReportMode::Preview) {
    ShowPreview(document, QString::fromStdString(Input.Title), Parent);
    // A preview writes no file, so no name is returned.
    return QString();
  }

  const QString name = TMessageService::SaveFileNameWithSuffix(
      QString::fromStdString(Translate("Save Room Report as PDF", 586)), QString(), "Report (*.pdf);;All (*.*)", ".pdf");
  // An empty name means the save dialog was cancelled.
  if (name.isEmpty())
    return QString();
  try {
    TWaitCursor wait;
    document->WritePdf(name.toStdString());
  } catch (const TRoomReportError& e) {
    TMessageService::Error(QString::fromStdString(e.what()));
    return QString();
  }
  // The file is opened and its name returned only after WritePdf has succeeded.
  TMessageService::Instance().OpenDocument(name);
  return name;
}
