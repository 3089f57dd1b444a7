/*
 * Keeps the one installed message service in a function-local static and builds a
 * TQtMessageService on first use when none has been installed. Install swaps the owner and hands
 * the old service back.
 */
#include "widgets/MessageService.h"

#include "widgets/QtMessageService.h"
#include "widgets/WindowLanguage.h"

#include <QFileInfo>

namespace {

std::unique_ptr<TMessageService>& Installed()
{
  static std::unique_ptr<TMessageService> service;
  return service;
}

}  // namespace

TMessageService& TMessageService::Instance()
{
  auto& service = Installed();
  if (!service)
    service = std::make_unique<TQtMessageService>();
  return *service;
}

std::unique_ptr<TMessageService> TMessageService::Install(std::unique_ptr<TMessageService> service)
{
  // The old service is moved out first, so the caller owns it. When nothing was installed yet, the
  // result is null rather than a Qt service.
  auto old = std::move(Installed());
  Installed() = std::move(service);
  return old;
}

QString TMessageService::SaveFileNameWithSuffix(const QString& caption, const QString& folder, const QString& filter,
                                                const QString& suffix)
{
  QString name = Instance().SaveFileName(caption, folder, filter);
  // A cancel (empty name) comes back as typed. So does a name with any suffix, such as "data.txt"
  // asked for with ".csv".
  if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty())
    return name;
  name += suffix;
  const QString question = TWindowLanguage::Text("%1 already exists. Do you want to replace it?", 680);
  // Only the suffixed name is asked about: "data" becomes "data.csv", and a No gives an empty
  // name, as a cancel does.
  if (QFileInfo::exists(name) && !Confirm(question.arg(QFileInfo(name).fileName())))
    return QString();
  return name;
}
