// The history panel of the Tools page: the document's steps, undo, redo and the reset to
// the host's photo.
#pragma once
#include <QGroupBox>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;
class QToolButton;

namespace tessel {

class THistoryPanel : public QGroupBox {
    Q_OBJECT
public:
    // A group in the column of Page, above its closing stretch.
    explicit THistoryPanel(QWidget* Page);
    void ApplyLanguage();
    // Lists Lines with line Selected as the current step, without reporting a click.
    void ShowSteps(const std::vector<std::string>& Lines, int Selected);

    QListWidget* lstHistory = nullptr;
    QListWidget* lstSnapShot = nullptr; // never shown
    QToolButton* btnUndo2 = nullptr;
    QToolButton* btnRedo2 = nullptr;
    QPushButton* btnClear = nullptr; // never shown
    QPushButton* btnResetHistory = nullptr;

signals:
    // The group's own enabled state changed; a second panel over the same history follows it.
    void EnabledChanged(bool Enabled);

protected:
    void changeEvent(QEvent* Event) override;
};

} // namespace tessel
