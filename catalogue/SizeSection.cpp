/*
 * Ties a combo box to the size list and copies the chosen row into the output size. Combo rows and
 * list rows share one index, so every addition or removal has to be made in both. LoadSizeList
 * comes first; RestoreSizeIndex may then replace the default row, ShowSizes selects it in the
 * combo, and TakeSelectedSize copies the row shown. FixedSize keeps these steps from overwriting
 * an output size given by the caller.
 */
#include "catalogue/SizeSection.h"

#include "catalogue/CatalogueMessages.h"
#include "catalogue/frmCreateSize.h"
#include "platform/Sinks.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tessel {

namespace {

// The new-size dialog keeps what was entered last from one use to the next, as one
// dialog kept for the program's run would.
TSizeRequest& LastSizeRequest() {
    static TSizeRequest Request;
    return Request;
}

} // namespace

TSizeSection::TSizeSection(QWidget* Owner, TCatalogueFolder Config)
    : QObject(Owner), Owner(Owner), Config(std::move(Config)) {
    Label4 = new QLabel("ขนาดภาพ", Owner);
    Label4->setObjectName("Label4");
    ComboBox1 = new QComboBox(Owner);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setMinimumWidth(180);
    btnAddSize = new QPushButton("เพิ่ม", Owner);
    btnAddSize->setObjectName("btnAddSize");
    btnDelSize = new QPushButton("ลบ", Owner);
    btnDelSize->setObjectName("btnDelSize");
    btnDelSize->setVisible(false);
    Row = new QHBoxLayout;
    Row->addWidget(Label4);
    Row->addWidget(ComboBox1, 1);
    Row->addWidget(btnAddSize);
    Row->addWidget(btnDelSize);
    // The activated signal follows a choice by the user only, so setCurrentIndex in ShowSizes and
    // btnDelSizeClick does not run ComboBox1Change.
    connect(ComboBox1, &QComboBox::activated, this, &TSizeSection::ComboBox1Change);
    connect(btnAddSize, &QPushButton::clicked, this, &TSizeSection::btnAddSizeClick);
    connect(btnDelSize, &QPushButton::clicked, this, &TSizeSection::btnDelSizeClick);
}

// When reading fails, the combo is empty and SizeList holds nothing, a state the other methods
// test for; SizeIndex and the output size keep their values.
void TSizeSection::LoadSizeList() {
    ComboBox1->clear();
    try {
        SizeList.emplace(Config);
    } catch (const TCatalogueError& Error) {
        SizeList.reset();
        ReportCatalogueError(Error);
        return;
    }
    for (const TCanvasSize& Size : SizeList->Sizes())
        ComboBox1->addItem(QString::fromStdString(Size.Name));
    if (!SizeList->BadRows().empty()) reporter().showMessage(BadSizeRowsText(SizeList->BadRows()));
    SizeIndex = SizeList->DefaultIndex();
    if (SizeIndex >= 0 && !FixedSize) TakeRow(SizeIndex);
}

void TSizeSection::RestoreSizeIndex(int32_t Index) {
    SizeIndex = ClampIndex(Index, SizeList ? SizeList->Sizes().size() : 0);
}

void TSizeSection::ShowSizes() {
    ComboBox1->setEnabled(!FixedSize);
    btnAddSize->setVisible(!FixedSize && SizeList && SizeList->KeepsUserSizes());
    // An index past the last row selects nothing instead.
    ComboBox1->setCurrentIndex(SizeIndex < ComboBox1->count() ? SizeIndex : -1);
    btnDelSize->setVisible(!FixedSize && SizeList && SizeList->IsUserSize(SizeIndex));
}

void TSizeSection::TakeSelectedSize() {
    if (!FixedSize) TakeRow(ComboBox1->currentIndex());
}

bool TSizeSection::HasOutputSize() const {
    // A given canvas needs only positive sides; otherwise a row must be selected in the combo.
    return FixedSize ? OutputWidth > 0 && OutputHeight > 0 : ComboBox1->currentIndex() >= 0;
}

void TSizeSection::TakeRow(int Index) {
    // The combo reports −1 when nothing is selected; the output size then stays as it was.
    if (!SizeList || Index < 0 || Index >= SizeList->Count()) return;
    const TCanvasSize& Size = SizeList->Sizes()[size_t(Index)];
    OutputWidth = Size.Width;
    OutputHeight = Size.Height;
    OutputDpi = Size.Dpi;
}

void TSizeSection::ComboBox1Change(int Index) {
    if (!FixedSize) TakeRow(Index);
    btnDelSize->setVisible(SizeList && SizeList->IsUserSize(Index));
    SizeIndex = Index;
}

void TSizeSection::btnAddSizeClick() {
    if (!SizeList) return;
    TFormCreateSize Dialog(Owner);
    TSizeRequest Start = LastSizeRequest();
    // With two user sizes the name offered ends in 3. It is only a suggestion, and Add still
    // refuses a name that is taken.
    Start.Name = "ขนาดใหม่" + std::to_string(SizeList->UserSizeCount() + 1);
    Dialog.SetRequest(Start);
    const int Result = Dialog.exec();
    const TSizeRequest Request = Dialog.Request();
    // Stored before the result is checked, so the entries come back next time even after Cancel.
    LastSizeRequest() = Request;
    if (Result != QDialog::Accepted) return;
    try {
        if (const TSizeProblem Problem = SizeList->Add(Request); Problem != TSizeProblem::None) {
            reporter().showMessage(SizeProblemText(Problem));
            return;
        }
    } catch (const TCatalogueError& Error) {
        ReportCatalogueError(Error);
        return;
    }
    // Add appends to the list, so the name goes last here too and the indexes keep matching.
    ComboBox1->addItem(QString::fromStdString(Request.Name));
}

void TSizeSection::btnDelSizeClick() {
    const int Index = ComboBox1->currentIndex();
    if (!SizeList || !SizeList->IsUserSize(Index)) return;
    // The list goes first: if the file cannot be written, Delete restores its row and the combo is
    // left untouched.
    try {
        SizeList->Delete(Index);
    } catch (const TCatalogueError& Error) {
        ReportCatalogueError(Error);
        return;
    }
    ComboBox1->removeItem(Index);
    // The row that moved up is selected, or the new last one: deleting row 9 of ten selects row 8,
    // and emptying the combo gives −1.
    ComboBox1->setCurrentIndex(std::min(Index, ComboBox1->count() - 1));
    btnDelSize->setVisible(SizeList->IsUserSize(ComboBox1->currentIndex()));
}

} // namespace tessel
