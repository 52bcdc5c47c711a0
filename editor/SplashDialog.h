// The splash window shown while the editor's long-lived forms are created.
#pragma once
#include <QDialog>

class QLabel;
class QTimer;

namespace tessel {

// "1.0.0.8" → "1.0"; missing parts stay empty ("" → ".").
std::string ShortVersionText(const std::string& FullVersion);
// The program's full file version ("major.minor.patch.build").
std::string FileVersionText();

class TFrmSplashScreen : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSplashScreen(QWidget* Parent = nullptr);
    // Shows Text in the status label and lets the splash repaint.
    void SetStatusText(const QString& Text);

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr; // status
    QLabel* Label2 = nullptr; // spinner
    QLabel* Label3 = nullptr; // version
    QTimer* Timer2 = nullptr;

public slots:
    void Timer2Timer();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    QString FStatusText;
    int FPhase = 1;
};

} // namespace tessel
