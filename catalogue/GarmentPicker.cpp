/*
 * Builds the controls common to the garment pickers and ties the catalogue's lifetime to the
 * dialog's. Showing it runs FormShow, every way of finishing it passes through done and so
 * FormClose, and AcceptPlaced fills in the results before it accepts.
 */
#include "catalogue/GarmentPicker.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

namespace tessel {

TGarmentPicker::TGarmentPicker(QWidget* Parent, TCatalogueFolders Folders, const char* Name,
                               const char* Caption, QSize MinimumSize)
    : QDialog(Parent), Folders(std::move(Folders)) {
    setObjectName(Name);
    setWindowTitle(QString::fromUtf8(Caption));
    setModal(true);
    setMinimumSize(MinimumSize);
    Sizes = new TSizeSection(this, this->Folders.Config);
    // The parameter Folders hides the member and has been moved from by now, hence this->.
    BitBtn1 = new QPushButton("ตกลง", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton("ยกเลิก", this);
    BitBtn2->setObjectName("BitBtn2");
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

QHBoxLayout* TGarmentPicker::BottomRow() {
    auto* Row = new QHBoxLayout;
    Row->addLayout(Sizes->Row, 1);
    Row->addSpacing(24);
    Row->addWidget(BitBtn1);
    Row->addWidget(BitBtn2);
    return Row;
}

void TGarmentPicker::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // A catalogue that cannot be read closes the picker as cancelled, once it runs.
    if (!FormShow()) QTimer::singleShot(0, this, &QDialog::reject);
}

void TGarmentPicker::done(int Result) {
    // accept and reject both end in done, so the choices are stored on either.
    FormClose();
    QDialog::done(Result);
}

void TGarmentPicker::AcceptPlaced(const std::optional<TGarmentReference>& Reference) {
    // The size is taken first because the placement is computed from it.
    Sizes->TakeSelectedSize();
    const TGarmentPlacement Placement =
        ComputeGarmentPlacement(Sizes->OutputWidth, Sizes->OutputHeight, Reference);
    GarmentWidth = Placement.Width;
    GarmentLeft = Placement.Left;
    GarmentTop = Placement.Top;
    accept();
}

} // namespace tessel
