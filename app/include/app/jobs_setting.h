// How many files the dialog's runs work on at once: a setting kept with the
// dialog's others, one job per processor unless the user chose a number, as
// the console does without --jobs.
#pragma once

#include <QDialog>

class QSpinBox;

namespace vornel::app {

inline constexpr char kJobsKey[] = "Settings/Jobs";
inline constexpr int kMostJobs = 4096;

// The number chosen, 0 for one per processor.
int ChosenJobs();
void SetChosenJobs(int jobs);
// The jobs of a run: the number chosen, or one per processor.
int DialogJobs();

// "Jobs": the number, or "One per processor" at 0; OK keeps it.
class JobsDlg : public QDialog {
    Q_OBJECT
public:
    explicit JobsDlg(QWidget* parent);
    // Shows the dialog and keeps the number on OK; true when kept.
    bool Choose();
    QSpinBox* SpinBox() const { return spin_; }

private:
    QSpinBox* spin_ = nullptr;
};

} // namespace vornel::app
