// The print-size section both garment pickers hold: the size combo with its add and
// delete buttons over the size lists, and the output size the picker hands back.
#pragma once

#include "catalogue/SizeList.h"

#include <QObject>

#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace tessel {

class TSizeSection : public QObject {
    Q_OBJECT
public:
    // The controls are made as children of Owner; Row holds them for its layout.
    TSizeSection(QWidget* Owner, TCatalogueFolder Config);

    // Reads the size lists into the combo (problems reported), SizeIndex := the default
    // row and, unless FixedSize, the output size := that row.
    void LoadSizeList();
    // SizeIndex := a remembered row, held within the list.
    void RestoreSizeIndex(int32_t Index);
    // The controls for the current state: the combo at SizeIndex, enabled with the add
    // button unless FixedSize, the delete button for a user size.
    void ShowSizes();
    // Unless FixedSize, the output size := the row the combo shows.
    void TakeSelectedSize();
    // True when the picker has an output size to give: a given one or a row to choose.
    bool HasOutputSize() const;
    int32_t FixedSizeCount() const { return SizeList ? SizeList->FixedSizeCount() : 0; }

    bool FixedSize = false; // set by the caller: the canvas is given
    int32_t SizeIndex = 6;
    int32_t OutputWidth = 0, OutputHeight = 0, OutputDpi = 0;
    std::optional<TSizeList> SizeList;

    QLabel* Label4 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* btnAddSize = nullptr;
    QPushButton* btnDelSize = nullptr;
    QHBoxLayout* Row = nullptr;

private:
    void ComboBox1Change(int Index);
    void btnAddSizeClick();
    void btnDelSizeClick();
    void TakeRow(int Index);

    QWidget* Owner;
    TCatalogueFolder Config;
};

} // namespace tessel
