// Whether the installed fonts can draw a text, for texts in Japanese that a
// machine without a CJK font would show as boxes.
#pragma once

#include <QFont>
#include <QString>

namespace vornel::app {

// Whether `text` can be drawn with `font`, or else with one of the installed
// fonts for Chinese, Japanese or Korean that the font falls back to.
bool InstalledFontsDraw(const QString& text, const QFont& font);

} // namespace vornel::app
