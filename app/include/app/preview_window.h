// The window that shows a preview's unified diff, added lines green, removed
// lines red, hunk lines blue and the file headers bold.  It only shows text.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;

namespace vornel::app {

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* owner);

    // Shows the diff, with the run's summary line above it.
    void ShowDiff(const QString& diff, const QString& summary);
    QPlainTextEdit* Text() const { return text_; }

private:
    QLabel* summary_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
};

} // namespace vornel::app
