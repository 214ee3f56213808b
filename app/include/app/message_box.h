// Every modal message of the dialog application goes through ShowMessageBox,
// so that texts, captions, icons and buttons are built in one place and tests
// can answer a message without a person in front of the screen.
#pragma once

#include "batch/front_end.h"

#include <QString>
#include <functional>
#include <optional>

class QMessageBox;
class QWidget;

namespace vornel::app {

// Called with the fully built message box in place of running it; returns the
// answer the user would have given.  Unset, the box runs modally.
using MessageBoxHook = std::function<MessageAnswer(QMessageBox&)>;
void SetMessageBoxHook(MessageBoxHook hook);

// Shows a modal message box owned by parent.  Without a caption the
// application's name is shown, as the framework did on Windows.  A detail is
// a second line below the text, which stays as it is.
MessageAnswer ShowMessageBox(QWidget* parent, const QString& text, std::optional<QString> caption,
                             MessageButtons buttons, MessageIcon icon,
                             const QString& detail = QString());

} // namespace vornel::app
