#include "app/font_check.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QList>
#include <QStringList>

namespace vornel::app {
namespace {

bool FontHasEvery(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    for (const char32_t character : text.toUcs4()) {
        if (!metrics.inFontUcs4(character))
            return false;
    }
    return true;
}

} // namespace

bool InstalledFontsDraw(const QString& text, const QFont& font) {
    if (FontHasEvery(font, text))
        return true;
    // The font falls back to another one for what it lacks: one of the fonts
    // made for these scripts must hold every character.
    for (const QFontDatabase::WritingSystem script :
         {QFontDatabase::Japanese, QFontDatabase::SimplifiedChinese,
          QFontDatabase::TraditionalChinese, QFontDatabase::Korean}) {
        for (const QString& family : QFontDatabase::families(script)) {
            if (FontHasEvery(QFont(family), text))
                return true;
        }
    }
    return false;
}

} // namespace vornel::app
