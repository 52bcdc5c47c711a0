/*
 * Shows a small form and converts between its controls and a TSizeRequest in both directions. The
 * constructor connects the handlers and then loads a default request through SetRequest, which
 * also sets the decimals and the visibility of the resolution edit. OK and Cancel only close the
 * dialog, so the caller takes the values with Request afterwards.
 */
#include "catalogue/frmCreateSize.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessel {

namespace {

// The spin box keeps its value within the range, so a side can be zero but not negative.
QDoubleSpinBox* NewSideEdit(QWidget* Parent, const char* Name) {
    auto* Edit = new QDoubleSpinBox(Parent);
    Edit->setObjectName(Name);
    Edit->setRange(0, 100000);
    Edit->setDecimals(2);
    return Edit;
}

} // namespace

TFormCreateSize::TFormCreateSize(QWidget* Parent) : QDialog(Parent) {
    setObjectName("FormCreateSize");
    setWindowTitle("เพิ่มชนิดขนาดรูป");
    setModal(true);
    Edit1 = new QLineEdit("ขนาดใหม่", this);
    Edit1->setObjectName("Edit1");
    edtwidth = NewSideEdit(this, "edtwidth");
    edtheight = NewSideEdit(this, "edtheight");
    cmbUnit = new QComboBox(this);
    cmbUnit->setObjectName("cmbUnit");
    // The order must follow the values of TSizeUnit, since the item index is cast to the unit and
    // back.
    cmbUnit->addItems({"นิ้ว", "ซม.", "จุด"});
    chkAutodpi = new QCheckBox("กำหนด dpi อัตโนมัติ", this);
    chkAutodpi->setObjectName("chkAutodpi");
    edtdpi = new QSpinBox(this);
    edtdpi->setObjectName("edtdpi");
    edtdpi->setRange(1, 10000);
    Label5 = new QLabel("dpi", this);
    Label5->setObjectName("Label5");
    BitBtn1 = new QPushButton("ตกลง", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton("ยกเลิก", this);
    BitBtn2->setObjectName("BitBtn2");

    auto* Grid = new QGridLayout;
    const auto AddRow = [&](const char* Caption, QWidget* Edit) {
        // The row count grows with each call, so every new caption and edit lands below the
        // previous pair.
        const int Row = Grid->rowCount();
        Grid->addWidget(new QLabel(QString::fromUtf8(Caption), this), Row, 0);
        Grid->addWidget(Edit, Row, 1);
    };
    AddRow("ชื่อ", Edit1);
    AddRow("ความกว้าง", edtwidth);
    AddRow("ความสูง", edtheight);
    AddRow("หน่วย", cmbUnit);
    auto* DpiRow = new QHBoxLayout;
    DpiRow->addWidget(chkAutodpi);
    DpiRow->addStretch();
    DpiRow->addWidget(edtdpi);
    DpiRow->addWidget(Label5);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(BitBtn1);
    Buttons->addWidget(BitBtn2);
    auto* Column = new QVBoxLayout(this);
    Column->addLayout(Grid);
    Column->addLayout(DpiRow);
    Column->addLayout(Buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkAutodpi, &QCheckBox::clicked, this, &TFormCreateSize::chkAutodpiClick);
    connect(cmbUnit, &QComboBox::currentIndexChanged, this, &TFormCreateSize::cmbUnitChange);
    SetRequest(TSizeRequest{"ขนาดใหม่"});
}

TSizeRequest TFormCreateSize::Request() const {
    TSizeRequest Request;
    Request.Name = Edit1->text().toStdString();
    Request.Width = edtwidth->value();
    Request.Height = edtheight->value();
    // An index of -1, meaning no selection, becomes 0, the first unit.
    Request.Unit = TSizeUnit(std::clamp(cmbUnit->currentIndex(), 0, 2));
    Request.AutoDpi = chkAutodpi->isChecked();
    Request.Dpi = edtdpi->value();
    return Request;
}

void TFormCreateSize::SetRequest(const TSizeRequest& Request) {
    Edit1->setText(QString::fromStdString(Request.Name));
    cmbUnit->setCurrentIndex(int(Request.Unit));
    // Called directly because the combo box signals only a changed index. It must precede the
    // values: with 0 decimals left from pixels, a width of 10.16 would be stored as 10.
    cmbUnitChange();
    edtwidth->setValue(Request.Width);
    edtheight->setValue(Request.Height);
    chkAutodpi->setChecked(Request.AutoDpi);
    // The edit's range applies here, so a Dpi of 0 is shown and returned as 1.
    edtdpi->setValue(Request.Dpi);
    // Setting the check box from code does not emit clicked, so the visibility is updated by hand.
    chkAutodpiClick();
}

void TFormCreateSize::chkAutodpiClick() {
    // Hiding leaves the number in place, so Request still returns it alongside AutoDpi.
    edtdpi->setVisible(!chkAutodpi->isChecked());
    Label5->setVisible(!chkAutodpi->isChecked());
}

void TFormCreateSize::cmbUnitChange() {
    // Going to pixels rounds the sides already entered: 10.16 becomes 10, and returning to inches
    // shows 10.00.
    const int Decimals = cmbUnit->currentIndex() == int(TSizeUnit::Pixel) ? 0 : 2;
    edtwidth->setDecimals(Decimals);
    edtheight->setDecimals(Decimals);
}

} // namespace tessel
