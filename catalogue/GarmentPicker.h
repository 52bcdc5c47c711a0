// What the uniform and gown pickers share: the catalogue folders, the print-size
// section, OK and Cancel, the garment's place on the output canvas as a result, the
// choices saved when the picker closes (on OK and on Cancel), and a catalogue that cannot
// be read reported and the picker closed as cancelled.
#pragma once

#include "catalogue/GarmentPlacement.h"
#include "catalogue/SizeSection.h"

#include <QDialog>

#include <optional>

class QHBoxLayout;
class QPushButton;

namespace tessel {

class TGarmentPicker : public QDialog {
    Q_OBJECT
public:
    // Input before showing: Sizes->FixedSize and, with it, Sizes' output size. Results
    // after OK: Sizes' output size and the garment's width and top-left corner.
    TSizeSection* Sizes = nullptr;
    int32_t GarmentWidth = 0, GarmentLeft = 0, GarmentTop = 0;

    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel

    void done(int Result) override;

protected:
    TGarmentPicker(QWidget* Parent, TCatalogueFolders Folders, const char* Name, const char* Caption,
                   QSize MinimumSize);
    void showEvent(QShowEvent* Event) override;

    // Builds the catalogue and the lists; false when the catalogue cannot be read.
    virtual bool FormShow() = 0;
    // Stores the choices and lets the catalogue go; nothing when none was built.
    virtual void FormClose() = 0;
    // The size section, OK and Cancel in one row, for the bottom of the picker.
    QHBoxLayout* BottomRow();
    // The output size taken (unless given), the garment placed on it, the picker accepted.
    void AcceptPlaced(const std::optional<TGarmentReference>& Reference);

    TCatalogueFolders Folders;
};

} // namespace tessel
