// A panel of the main window's side pages: one of the panels that take turns in a page's
// column, shown while its operation is open, and the small control builders they share.
#pragma once
#include "adjust/ClickSlider.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace tessel {

class TSidePanel : public QWidget {
    Q_OBJECT
public:
    // A hidden panel named Name in the column of Page (QVBoxLayout), above its closing stretch.
    TSidePanel(const char* Name, QWidget* Page);

    // Brings the panel's values to where its operation starts, shows it and reports Opened.
    void Open();

signals:
    void Opened();

protected:
    // The values the panel shows when its operation opens; a panel without values keeps none.
    virtual void ResetValues() {}
};

// A track bar that jumps straight to a press; most measure it from a 7-pixel margin.
QSlider* NewSlider(QWidget* Parent, const char* Name, int Min, int Max, int Position,
                   TClickForm Form = TClickForm::B);
QSpinBox* NewSpinEdit(QWidget* Parent, const char* Name, int Min, int Max, int Value);
QDoubleSpinBox* NewRealEdit(QWidget* Parent, const char* Name, double Min, double Max, int Decimals);
QCheckBox* NewCheck(QWidget* Parent, const char* Name, bool Checked);
// A row of Form: its label when LabelName is given, the slider and its edit. Returns the label.
QLabel* AddSliderRow(QWidget* Parent, QFormLayout* Form, const char* LabelName, QSlider* Slider,
                     QWidget* Edit = nullptr);

// An OK and a Cancel button side by side at the foot of Panel's column.
void AddOkCancel(QWidget* Panel, QPushButton*& Ok, const char* OkName, QPushButton*& Cancel,
                 const char* CancelName);

// Calls Settled when the user lets Slider go or steps it with the keyboard while it is
// shown; not while its thumb is dragged.
void OnSliderSettled(QSlider* Slider, QObject* Receiver, const std::function<void()>& Settled);

} // namespace tessel
