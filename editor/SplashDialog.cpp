/*
 * Shows a splash window with a title, a version, a status line and a small text spinner. The
 * version is shortened from the build's version string on each show. Start-up work may keep the
 * event loop from running, so status changes are painted at once, and SetStatusText also processes
 * waiting events, which gives the spinner's timer a chance to fire.
 */
#include "editor/SplashDialog.h"

#include "imaging/common.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#ifndef TESSEL_FILE_VERSION
// Lets the file compile when the build defines no version.
#define TESSEL_FILE_VERSION ""
#endif

namespace tessel {

std::string ShortVersionText(const std::string& FullVersion) {
    const size_t FirstDot = FullVersion.find('.');
    // Without a dot FirstDot is npos and substr takes the whole text, so "7" ends up as "7.".
    const std::string Major = FullVersion.substr(0, FirstDot);
    std::string Minor;
    if (FirstDot != std::string::npos) {
        // In "12.34.5" the dots are at 2 and 5, so the minor part has 5 - 2 - 1 = 2 characters,
        // "34". With a single dot it runs to the end of the text.
        const size_t SecondDot = FullVersion.find('.', FirstDot + 1);
        Minor = FullVersion.substr(FirstDot + 1, SecondDot == std::string::npos ? std::string::npos
                                                                                : SecondDot - FirstDot - 1);
    }
    return Major + "." + Minor;
}

std::string FileVersionText() {
    return TESSEL_FILE_VERSION;
}

TFrmSplashScreen::TFrmSplashScreen(QWidget* Parent)
    : QDialog(Parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("FrmSplashScreen");
    setFixedSize(429, 230);
    setAutoFillBackground(true);
    QPalette Palette = palette();
    Palette.setColor(QPalette::Window, Qt::white);
    Palette.setColor(QPalette::WindowText, QColor(40, 40, 48));
    setPalette(Palette);

    auto* Layout = new QVBoxLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setText("Tessel");
    Image1->setAlignment(Qt::AlignCenter);
    QFont Title = font();
    Title.setPointSize(28);
    Title.setBold(true);
    Image1->setFont(Title);
    // Replaced by showEvent with the real version before the window is painted.
    Label3 = new QLabel("Version 1.0", this);
    Label3->setObjectName("Label3");
    Label3->setAlignment(Qt::AlignCenter);
    Label1 = new QLabel("Loading...", this);
    Label1->setObjectName("Label1");
    Label2 = new QLabel("- -", this);
    Label2->setObjectName("Label2");
    Layout->addWidget(Image1, 1);
    Layout->addWidget(Label3);
    auto* Status = new QHBoxLayout;
    Status->addWidget(Label1, 1);
    Status->addWidget(Label2);
    Layout->addLayout(Status);

    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &TFrmSplashScreen::Timer2Timer);
    // The timer runs from construction on, but its ticks arrive only while events are processed.
    Timer2->start();
}

void TFrmSplashScreen::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    VersionText = ShortVersionText(FileVersionText());
    Label3->setText(QString::fromStdString("Version " + VersionText));
    FStatusText = "Loading...";
    Label1->setText(FStatusText);
    // Paints immediately; update() would wait for the event loop.
    repaint();
}

void TFrmSplashScreen::SetStatusText(const QString& Text) {
    FStatusText = Text;
    Label1->setText(Text);
    Label1->repaint();
    // Any waiting event may run in here, including Timer2Timer, so callers must be ready for other
    // slots to run before this returns.
    QApplication::processEvents();
}

void TFrmSplashScreen::Timer2Timer() {
    static const char* const kSpinner[] = {"- -", "\\", "|", "/"};
    // FPhase starts at 1 because the label is created with the text of phase 0. The first tick
    // therefore shows the backslash, and the fourth returns to "- -".
    Label2->setText(kSpinner[FPhase]);
    Label2->repaint();
    FPhase = (FPhase + 1) % 4;
}

} // namespace tessel
