// A spin box that wraps around at both ends of its range and counts faster
// the longer an arrow is held, by steps given as (seconds held, amount).  Any
// text can be typed, and a text out of range, empty or not a number stays in
// the field as typed, for the run that reads it to refuse it.
#pragma once

#include <QSpinBox>
#include <array>
#include <functional>

namespace vornel::app {

struct SpinAccel {
    int seconds;   // from this time of holding on ...
    int increment; // ... each step moves the value by this amount
};

class AccelSpinBox : public QSpinBox {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic

    explicit AccelSpinBox(QWidget* parent = nullptr);

    void SetAccel(const std::array<SpinAccel, 3>& steps) { accel_ = steps; }
    const std::array<SpinAccel, 3>& Accel() const { return accel_; }
    // The amount of one step after an arrow has been held for held_ms.
    int StepAmount(qint64 held_ms) const;
    // For tests: replaces the monotonic clock.
    void SetClock(Clock clock);

    void stepBy(int steps) override;
    // Never Invalid: a keystroke that leaves the range is kept, not dropped.
    QValidator::State validate(QString& text, int& position) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    StepEnabled stepEnabled() const override;

private:
    void StartHold();
    void KeepTypedText(const std::function<void()>& finish);
    void EndHold() { holding_ = false; }

    std::array<SpinAccel, 3> accel_{{{0, 1}, {0, 1}, {0, 1}}};
    Clock clock_;
    bool holding_ = false;
    qint64 hold_start_ = 0;
};

// value + delta folded back into minimum..maximum, as a wrapping counter does.
int WrapIntoRange(long long value, int minimum, int maximum);

} // namespace vornel::app
