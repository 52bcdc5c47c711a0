// The faculty colour dialog: a name, a colour from a palette of named colours, and the
// degree's sample recoloured in it. On OK the colour becomes the three parameters of the
// faculty's colour mode, relative to the template faculty's base colour.
#pragma once

#include "imaging/dabElement.h"

#include <QColor>
#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessel {

class TfrmAddFacultyItem : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddFacultyItem(QWidget* Parent = nullptr);
    ~TfrmAddFacultyItem() override;

    // Set before showing: the sample (the gown catalogue's overlay, with its mask attached;
    // not owned), the colour mode and the base colour (0..240 each).
    bool HasSample = false;
    const TDABLayer* SampleLayerRef = nullptr;
    int32_t ColourMode = 0;
    int32_t BaseHue = 0, BaseSat = 0, BaseLight = 127;
    // Results after OK.
    std::string FacultyName;
    int32_t HueParam = 0, SatParam = 0, LightParam = 0;

    QLabel* Label1 = nullptr;
    QLineEdit* edtFacultyname = nullptr;
    QFrame* Panel2 = nullptr;
    std::array<QPushButton*, 60> Swatches{}; // Shape2 … Shape61, row by row
    QFrame* Shape1 = nullptr;                // the chosen colour
    QLabel* Image1 = nullptr;                // the recoloured sample
    QLineEdit* Edit2 = nullptr;              // the colour's name
    QPushButton* BitBtn1 = nullptr;          // OK
    QPushButton* BitBtn2 = nullptr;          // Cancel

    QColor ChosenColour() const { return Chosen; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void Shape2MouseDown(int Swatch);
    int32_t Mode() const;
    void ComputeColourParams();
    void UpdatePreview();
    void ShowChosen(const QColor& Colour);
    void BitBtn1Click();

    QColor Chosen;
    std::unique_ptr<TDABLayer> PreviewLayer;
};

} // namespace tessel
