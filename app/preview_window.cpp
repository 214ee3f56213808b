/*
 * Shows a unified diff in a read-only, unwrapped, fixed-width view under a summary label. The
 * constructor builds the widgets once; ShowDiff can then be called repeatedly, since it clears the
 * view before filling it. Each diff line becomes one text block, whose background and character
 * format come from two helpers that go by the line's first characters.
 */
#include "app/preview_window.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QVBoxLayout>

namespace vornel::app {
namespace {

// File headers begin with the same signs as changed lines, so both helpers test for them first;
// otherwise a header would be coloured as a removal or an addition.
bool IsHeader(const QString& line) {
    return line.startsWith(QLatin1String("--- ")) || line.startsWith(QLatin1String("+++ "));
}

// The colours of one line of a unified diff, by its first characters: the
// whole line's background for added and removed lines.
QTextBlockFormat LineBackground(const QString& line) {
    QTextBlockFormat format;
    if (IsHeader(line))
        return format;
    if (line.startsWith('+'))
        format.setBackground(QColor(0xd8, 0xf5, 0xd8));
    else if (line.startsWith('-'))
        format.setBackground(QColor(0xfa, 0xdc, 0xdc));
    return format;
}

QTextCharFormat LineText(const QString& line) {
    QTextCharFormat format;
    if (IsHeader(line))
        format.setFontWeight(QFont::Bold);
    else if (line.startsWith('+'))
        format.setForeground(QColor(0x0b, 0x5d, 0x0b));
    else if (line.startsWith('-'))
        format.setForeground(QColor(0x8b, 0x10, 0x10));
    else if (line.startsWith(QLatin1String("@@")))
        format.setForeground(QColor(0x1f, 0x4e, 0x9c));
    return format;
}

} // namespace

PreviewWindow::PreviewWindow(QWidget* owner) : QDialog(owner, Qt::Window) {
    // Closing deletes the window, so it must be created with new, and pointers to it are invalid
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("previewWindow"));
    setWindowTitle(QStringLiteral("Preview"));
    resize(760, 520);
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("previewSummary"));
    layout->addWidget(summary_);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("previewText"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(text_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void PreviewWindow::ShowDiff(const QString& diff, const QString& summary) {
    summary_->setText(summary);
    text_->clear();
    if (diff.isEmpty()) {
        text_->setPlainText(QStringLiteral("No label would change."));
        return;
    }
    QTextCursor cursor(text_->document());
    QString body = diff;
    // A closing line feed would give an extra empty line: "a\nb\n" splits into three pieces.
    if (body.endsWith('\n'))
        body.chop(1);
    bool first = true;
    for (const QString& line : body.split('\n')) {
        if (!first)
            cursor.insertBlock();
        first = false;
        // A new block takes over the format of the one before it, so even an empty format must be
        // set here to end the previous line's background.
        cursor.setBlockFormat(LineBackground(line));
        cursor.insertText(line, LineText(line));
    }
    text_->moveCursor(QTextCursor::Start);
}

} // namespace vornel::app
