// The Retouch page's controls: back to the selection step, the retouch's light, its outline
// box and the way back to the host.
#pragma once
#include <QWidget>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace tessel {

class TRetouchPanel : public QWidget {
    Q_OBJECT
public:
    // Fills Page, whose column it becomes.
    explicit TRetouchPanel(QWidget* Page);
    void ApplyLanguage();

    QPushButton* btnBackToStep1 = nullptr;
    QPushButton* btnRepeatFilter = nullptr; // never shown
    QCheckBox* chkShowSelection2 = nullptr; // shown with the retouch whose outline it shows
    QRadioButton* rbtnSoftLight2 = nullptr;
    QRadioButton* rbtnMediumSoftLight2 = nullptr;
    QPushButton* btnRetouchOK = nullptr; // enabled while a retouch preview waits to be committed
    QPushButton* backtophotoshop = nullptr;
};

} // namespace tessel
