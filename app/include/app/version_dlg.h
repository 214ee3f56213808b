// The version dialog: the tool's icon, its name and version, and OK.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class CVersionDlg;
}

namespace vornel::app {

class CVersionDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVersionDlg(QWidget* parent = nullptr);
    ~CVersionDlg() override;

private:
    std::unique_ptr<Ui::CVersionDlg> ui_;
};

} // namespace vornel::app
