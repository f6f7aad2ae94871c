#include "app/ErrorHandler.h"

#include "store/UserError.h"
#include "ui/Gbk.h"

namespace app {

std::string ApplicationTitle() { return ui::Gbk("青禾英语词典"); }

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

QString UserText(const std::exception& error) {
  if (const auto* told = dynamic_cast<const EUserError*>(&error)) return told->Text();
  return QString::fromUtf8(error.what());
}

void TErrorHandler::Show(const std::exception& error) const { ShowText(UserText(error)); }

void TErrorHandler::ShowText(const QString& message) const noexcept {
  try {
    // The box itself speaks GBK, as every dialog of the program does.
    dialogs_.ErrorBox(ApplicationTitle(), ui::ToGbk(ErrorBoxText(message)));
  } catch (...) {
    // Nothing sensible is left to do when the error box itself fails.
  }
}

}  // namespace app
