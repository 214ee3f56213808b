// Shows a help topic: HTML Help on Windows, our own .chm window elsewhere.
#include "app/help_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "app/help_window.h"
#endif

namespace vornel::app {

#ifdef _WIN32

void DisplayHelpTopic(QWidget* /*owner*/, const QString& help_topic) {
    // The HTML Help control, loaded once per process; without it nothing shows.
    using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    static const HtmlHelpFn html_help = [] {
        HMODULE control = LoadLibraryA("hhctrl.ocx");
        return control ? reinterpret_cast<HtmlHelpFn>(GetProcAddress(control, "HtmlHelpA"))
                       : nullptr;
    }();
    if (html_help == nullptr)
        return;
    constexpr UINT kDisplayTopic = 0;
    html_help(nullptr, help_topic.toLocal8Bit().constData(), kDisplayTopic, 0);
}

#else

void DisplayHelpTopic(QWidget* owner, const QString& help_topic) {
    const qsizetype split = help_topic.lastIndexOf(QStringLiteral("::"));
    const QString file = split < 0 ? help_topic : help_topic.left(split);
    const QString topic = split < 0 ? QStringLiteral("/Function.htm") : help_topic.mid(split + 2);
    HelpWindow* window = owner ? owner->findChild<HelpWindow*>() : nullptr;
    const bool fresh = window == nullptr;
    if (fresh)
        window = new HelpWindow(owner);
    // A file that went away after the start shows nothing, as the viewer did.
    if (!window->ShowTopic(file, topic)) {
        if (fresh)
            window->deleteLater();
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

#endif

} // namespace vornel::app
