/*
 * Keeps the number of parallel jobs in the settings store and offers a dialog to change it. Zero
 * stands for no choice all the way round: it is the default when nothing is stored, the lowest
 * value of the spin box, and what DialogJobs turns into the processor count. The dialog writes the
 * store and DialogJobs reads it at each call, so a change counts from the next run on.
 */
#include "app/jobs_setting.h"

#include "app/main_dlg.h"
#include "batch/job_pool.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>

namespace vornel::app {
namespace {

QSettings DialogSettings() {
    return QSettings(QString::fromLatin1(kSettingsOrganization),
                     QString::fromLatin1(kSettingsApplication));
}

} // namespace

// Text such as abc leaves number false and gives 0, as a missing key does.
int ChosenJobs() {
    bool number = false;
    const int jobs = DialogSettings().value(QString::fromLatin1(kJobsKey), 0).toInt(&number);
    // A value edited by hand out of range counts as no choice.
    return number && jobs >= 0 && jobs <= kMostJobs ? jobs : 0;
}

void SetChosenJobs(int jobs) {
    DialogSettings().setValue(QString::fromLatin1(kJobsKey), jobs);
}

int DialogJobs() {
    const int jobs = ChosenJobs();
    return jobs > 0 ? jobs : OnlineProcessors();
}

JobsDlg::JobsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("jobsDialog"));
    setWindowTitle(QStringLiteral("Jobs"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QFormLayout(this);
    auto* text = new QLabel(QStringLiteral("Files worked on at once; messages, questions and the "
                                           "log come in list order whatever the number."),
                            this);
    text->setWordWrap(true);
    layout->addRow(text);
    spin_ = new QSpinBox(this);
    spin_->setObjectName(QStringLiteral("jobsSpin"));
    // Zero must stay the minimum, since a spin box shows its special text only at the lowest value
    // of its range.
    spin_->setRange(0, kMostJobs);
    spin_->setSpecialValueText(QStringLiteral("One per processor (%1)").arg(OnlineProcessors()));
    // Set after the range, because a spin box clamps a value to the range it has at that moment.
    spin_->setValue(ChosenJobs());
    auto* label = new QLabel(QStringLiteral("&Jobs:"), this);
    label->setBuddy(spin_);
    layout->addRow(label, spin_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

bool JobsDlg::Choose() {
    if (exec() != QDialog::Accepted)
        return false;
    // Reached only after OK, so Cancel leaves the stored number alone.
    SetChosenJobs(spin_->value());
    return true;
}

} // namespace vornel::app
