/*
 * Turns the time an arrow key or the left mouse button has been held into a step size. A press
 * starts the hold before the base class handles the event, so the stepBy() call that follows
 * already measures from it; a release or loss of focus ends it. Committing the field goes through
 * KeepTypedText(), which lets the base class finish and then restores a text that was not
 * acceptable.
 */
#include "app/accel_spin_box.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <memory>
#include <utility>

namespace vornel::app {

// Requires minimum <= maximum, since a span of 0 would divide by zero. In 1..10 the span is 10: 11
// gives offset 0 and returns 1, while 0 gives offset -1, raised to 9, and returns 10.
int WrapIntoRange(long long value, int minimum, int maximum) {
    // Computed in long long because the full int range has more values than an int can hold.
    const long long span = static_cast<long long>(maximum) - minimum + 1;
    long long offset = (value - minimum) % span;
    // In C++ the remainder takes the sign of the dividend, so a value below minimum needs one span
    // added.
    if (offset < 0)
        offset += span;
    return static_cast<int>(minimum + offset);
}

AccelSpinBox::AccelSpinBox(QWidget* parent) : QSpinBox(parent) {
    setWrapping(true);
    setAccelerated(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The lambda shares ownership of the timer, so copies of clock_ read the same running timer.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    clock_ = [timer] { return timer->elapsed(); };
}

void AccelSpinBox::SetClock(Clock clock) {
    clock_ = std::move(clock);
}

// The last entry reached wins, so entries must be in ascending order of seconds. With (0, 1), (2,
// 5), (5, 20), a hold of 2500 ms gives 5 and exactly 5000 ms gives 20.
int AccelSpinBox::StepAmount(qint64 held_ms) const {
    int amount = accel_[0].increment;
    for (const SpinAccel& step : accel_) {
        if (held_ms >= static_cast<qint64>(step.seconds) * 1000)
            amount = step.increment;
    }
    return amount;
}

void AccelSpinBox::stepBy(int steps) {
    // A step outside a hold counts as held for 0 ms.
    const qint64 held = holding_ ? clock_() - hold_start_ : 0;
    const long long delta = static_cast<long long>(steps) * StepAmount(held);
    if (delta == 0)
        return;
    const long long target = static_cast<long long>(value()) + delta;
    const int next = wrapping() ? WrapIntoRange(target, minimum(), maximum())
                                : static_cast<int>(qBound(static_cast<long long>(minimum()), target,
                                                          static_cast<long long>(maximum())));
    setValue(next);
    selectAll();
}

QValidator::State AccelSpinBox::validate(QString& text, int& position) const {
    // QSpinBox strips blanks from a text it does not accept; what was typed stays.
    QString checked = text;
    int checked_position = position;
    const QValidator::State state = QSpinBox::validate(checked, checked_position);
    if (state != QValidator::Acceptable)
        return QValidator::Intermediate;
    text = checked;
    position = checked_position;
    return state;
}

QAbstractSpinBox::StepEnabled AccelSpinBox::stepEnabled() const {
    // Both directions stay enabled at the ends of the range; with wrapping off, stepBy() clamps
    // there instead.
    return StepUpEnabled | StepDownEnabled;
}

void AccelSpinBox::StartHold() {
    holding_ = true;
    hold_start_ = clock_();
}

void AccelSpinBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Auto-repeat presses must not restart the hold, or the held time would never grow.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !event->isAutoRepeat())
        StartHold();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        KeepTypedText([&] { QSpinBox::keyPressEvent(event); });
        // Enter finishes the field and goes no further.
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void AccelSpinBox::keyReleaseEvent(QKeyEvent* event) {
    // Some platforms send auto-repeat as release and press pairs; only a real release ends the
    // hold.
    if (!event->isAutoRepeat())
        EndHold();
    QSpinBox::keyReleaseEvent(event);
}

void AccelSpinBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        StartHold();
    QSpinBox::mousePressEvent(event);
}

void AccelSpinBox::mouseReleaseEvent(QMouseEvent* event) {
    EndHold();
    QSpinBox::mouseReleaseEvent(event);
}

void AccelSpinBox::focusOutEvent(QFocusEvent* event) {
    // The release may go to another widget once focus is lost, so the hold ends here.
    EndHold();
    KeepTypedText([&] { QSpinBox::focusOutEvent(event); });
}

// QSpinBox puts back the last valid number when the field is left with a
// text out of range or empty; the text stays, so that the run that reads it
// refuses it as the user typed it.
void AccelSpinBox::KeepTypedText(const std::function<void()>& finish) {
    const QString typed = lineEdit()->text();
    QString checked = typed;
    int position = 0;
    // Judged before finish() runs, because that call may replace the text.
    const bool acceptable = QSpinBox::validate(checked, position) == QValidator::Acceptable;
    finish();
    // value() remains a valid number here, so it differs from the text shown.
    if (!acceptable && lineEdit()->text() != typed)
        lineEdit()->setText(typed);
}

} // namespace vornel::app
