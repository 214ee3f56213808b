/*
 * Translates the application's own icon, button and answer values to and from those of QMessageBox
 * and builds each box from them. The finished box goes to the hook if one is set, otherwise it
 * runs modally and the button pressed is turned into an answer.
 */
#include "app/message_box.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <utility>

namespace vornel::app {
namespace {

// A local static is built at the first call, so the hook is ready however early it is set. The
// reference lets SetMessageBoxHook and ShowMessageBox share one object.
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

MessageAnswer AnswerOf(int button, MessageButtons buttons) {
    switch (button) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        break;
    }
    // Closed without a button (Esc or the close box): the box's escape answer.
    switch (buttons) {
    case MessageButtons::OkCancel:
        return MessageAnswer::Cancel;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::Ok:
        break;
    }
    return MessageAnswer::Ok;
}

} // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}

MessageAnswer ShowMessageBox(QWidget* parent, const QString& text, std::optional<QString> caption,
                             MessageButtons buttons, MessageIcon icon, const QString& detail) {
    // Only a missing caption is replaced; an empty one is kept.
    QMessageBox box(BoxIcon(icon), caption ? *caption : QCoreApplication::applicationName(), text,
                    BoxButtons(buttons), parent);
    // Keeps a text with angle brackets, such as a file name, from being read as markup.
    box.setTextFormat(Qt::PlainText);
    // This part is markup, so the detail is escaped first and shows its characters unchanged.
    if (!detail.isEmpty())
        box.setInformativeText(QStringLiteral("<p>%1</p>").arg(detail.toHtmlEscaped()));
    // Enter then means Ok or Yes; a lone Ok button needs no choice.
    if (buttons == MessageButtons::OkCancel)
        box.setDefaultButton(QMessageBox::Ok);
    else if (buttons == MessageButtons::YesNo)
        box.setDefaultButton(QMessageBox::Yes);
    // Asked last, so the hook sees every property. The box lives on this stack frame and must not
    // be kept after the call.
    if (Hook())
        return Hook()(box);
    return AnswerOf(box.exec(), buttons);
}

} // namespace vornel::app
