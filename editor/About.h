// The about box of the Help menu.
#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

namespace tessel {

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* Parent = nullptr);

    QLabel* Label1 = nullptr;     // product line
    QLabel* VersionTxt = nullptr; // "Version " + the full file version
    QPushButton* Button1 = nullptr;
};

} // namespace tessel
