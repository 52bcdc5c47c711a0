// The size section of the garment pickers and its new-size dialog.
#include "catalogue/CatalogueMessages.h"
#include "catalogue/SizeSection.h"
#include "catalogue/frmCreateSize.h"
#include "catalogue/tests/CatalogueFixture.h"
#include "catalogue/tests/PickerDriver.h"
#include "imaging/common.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

namespace tessel {

using namespace test;

// Tests the size section on its own, placed in a plain dialog instead of a picker. Each test gets
// a new catalogue of seven fixed sizes, calls ShowSection, and then adds or deletes sizes by
// clicking the section's buttons. AddSize fills in the new-size dialog and presses OK. The outcome
// is read from the combo box, from the bytes of customsizelist.csv and from the messages that
// TMessages collects.
class TestSizeSection : public QObject {
    Q_OBJECT

    std::unique_ptr<TCatalogueTree> Tree;
    // Dropped in cleanup, before the next init replaces the catalogue the section was built on.
    std::unique_ptr<QDialog> Host;
    // Set by ShowSection, which each test calls before using it.
    TSizeSection* Section = nullptr;

    // Loading comes before showing, since the combo box is filled from the loaded list. A
    // TMessages must already exist when a test expects complaints about the files, because they
    // are raised in here.
    void ShowSection() {
        Host = std::make_unique<QDialog>();
        Section = new TSizeSection(Host.get(), Tree->Folders().Config);
        auto* Column = new QVBoxLayout(Host.get());
        Column->addLayout(Section->Row);
        Section->LoadSizeList();
        Section->ShowSizes();
        // isVisible is true only for a widget whose window is shown, so the button checks need a
        // visible host.
        Host->show();
        QVERIFY(QTest::qWaitForWindowExposed(Host.get()));
    }

    // Adds a size through the dialog: Fill sets its controls, then OK.
    void AddSize(const std::function<void(TFormCreateSize*)>& Fill) {
        bool Done = false;
        // Registered before the click below, which opens the dialog it waits for.
        WhenShown<TFormCreateSize>([&](TFormCreateSize* Dialog) {
            Fill(Dialog);
            QTest::mouseClick(Dialog->BitBtn1, Qt::LeftButton);
            Done = true;
        });
        QTest::mouseClick(Section->btnAddSize, Qt::LeftButton);
        QTRY_VERIFY(Done);
    }

    // Selecting everything first makes the keys replace the old value instead of adding to it.
    // Giving up the focus ends the edit, as it does when a user leaves the field.
    static void Type(QAbstractSpinBox* Edit, const QString& Keys) {
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClicks(Edit, Keys);
        Edit->clearFocus();
    }

private slots:
    void initTestCase() {
        LanguageIndex = 1; // English texts
        SelectLanguageFile();
    }

    // The fixed sizes take combo rows 0 to 6, so user sizes start at row 7. There is no
    // customsizelist.csv until a test makes one.
    void init() {
        Tree = std::make_unique<TCatalogueTree>();
        std::string Rows;
        for (int i = 1; i <= 7; ++i)
            Rows += "Fixed " + std::to_string(i) + ",300," + std::to_string(100 * i) + ",200\r\n";
        Tree->WriteConfig("sizelist.csv", Rows);
    }
    void cleanup() { Host.reset(); }

    void AddingAUserSizeThroughTheDialog() {
        TMessages Messages;
        ShowSection();
        QCOMPARE(Section->ComboBox1->count(), 7);
        QCOMPARE(Section->ComboBox1->currentIndex(), 6);
        QVERIFY(!Section->btnDelSize->isVisible());
        AddSize([&](TFormCreateSize* Dialog) {
            // The suggested name ends in the number of user sizes plus one: 1 here, 2 in the next
            // dialog.
            QCOMPARE(Dialog->Edit1->text(), QString("ขนาดใหม่1"));
            QVERIFY(Dialog->chkAutodpi->isChecked());
            QVERIFY(!Dialog->edtdpi->isVisible());
            Choose(Dialog->cmbUnit, 1); // centimetres
            Type(Dialog->edtwidth, "20");
            Type(Dialog->edtheight, "30");
        });
        QCOMPARE(Section->ComboBox1->count(), 8);
        QCOMPARE(Section->ComboBox1->itemText(7), QString("ขนาดใหม่1"));
        QCOMPARE(Section->ComboBox1->currentIndex(), 6); // the selection does not move
        // The automatic resolution is 200 here: 20 cm / 2.54 * 200 = 1574.8, stored as 1575, and
        // 30 cm gives 2362.2, stored as 2362.
        QCOMPARE(ReadBytes(Tree->Config("customsizelist.csv")), std::string("ขนาดใหม่1,200,1575,2362\r\n"));
        QVERIFY(Messages.Texts.empty());

        // The dialog keeps what was entered; a given resolution shows its edit.
        AddSize([&](TFormCreateSize* Dialog) {
            QCOMPARE(Dialog->Edit1->text(), QString("ขนาดใหม่2"));
            QCOMPARE(Dialog->cmbUnit->currentIndex(), 1);
            QCOMPARE(Dialog->edtwidth->value(), 20.0);
            // Clicks 6 pixels from the left edge, on the box itself, because the middle of a wide
            // check box can lie beyond its text.
            QTest::mouseClick(Dialog->chkAutodpi, Qt::LeftButton, {},
                              QPoint(6, Dialog->chkAutodpi->height() / 2));
            QVERIFY(!Dialog->chkAutodpi->isChecked());
            QVERIFY(Dialog->edtdpi->isVisible());
            QVERIFY(Dialog->Label5->isVisible());
            // 254 dots per inch are exactly 100 per centimetre, so 10 by 15 cm must give 1000 by
            // 1500.
            Type(Dialog->edtdpi, "254");
            Type(Dialog->edtwidth, "10");
            Type(Dialog->edtheight, "15");
        });
        QCOMPARE(ReadBytes(Tree->Config("customsizelist.csv")),
                 std::string("ขนาดใหม่1,200,1575,2362\r\nขนาดใหม่2,254,1000,1500\r\n"));

        // Choosing a user size offers its deletion; deleting the last selects the new last.
        Choose(Section->ComboBox1, 8);
        QVERIFY(Section->btnDelSize->isVisible());
        QCOMPARE(Section->OutputWidth, 1000);
        QCOMPARE(Section->SizeIndex, 8);
        // Row 8 was the last, so the selection falls back to row 7, the remaining user size. The
        // next deletion brings it to row 6, which is fixed and hides the button.
        QTest::mouseClick(Section->btnDelSize, Qt::LeftButton);
        QCOMPARE(Section->ComboBox1->count(), 8);
        QCOMPARE(Section->ComboBox1->currentIndex(), 7);
        QVERIFY(Section->btnDelSize->isVisible());
        QTest::mouseClick(Section->btnDelSize, Qt::LeftButton);
        QCOMPARE(Section->ComboBox1->currentIndex(), 6);
        QVERIFY(!Section->btnDelSize->isVisible()); // a fixed row
        // The file remains, but empty, once the last user size is gone.
        QCOMPARE(ReadBytes(Tree->Config("customsizelist.csv")), std::string());
        QCOMPARE(Section->SizeIndex, 8); // deleting leaves the choice and the output size
        QCOMPARE(Section->OutputWidth, 1000);
    }

    // Four refusals in a row, each for a different reason; the messages are compared afterwards in
    // the same order.
    void RefusedSizesAreReportedAndNotAdded() {
        TMessages Messages;
        ShowSection();
        // Differs from the existing "Fixed 3" only in case, so names are compared without regard
        // to it.
        AddSize([&](TFormCreateSize* Dialog) { Dialog->Edit1->setText("FIXED 3"); });
        AddSize([&](TFormCreateSize* Dialog) {
            Dialog->Edit1->setText("No width");
            Choose(Dialog->cmbUnit, 0);
            Type(Dialog->edtwidth, "0");
        });
        AddSize([&](TFormCreateSize* Dialog) {
            Dialog->Edit1->setText("Dot");
            Choose(Dialog->cmbUnit, 0);
            // A tenth of a unit at 1 dot per inch leaves too little for a picture, although both
            // numbers are above zero.
            Type(Dialog->edtwidth, "0.1");
            Type(Dialog->edtheight, "0.1");
            SetTicked(Dialog->chkAutodpi, false);
            Type(Dialog->edtdpi, "1");
        });
        AddSize([&](TFormCreateSize* Dialog) {
            Dialog->Edit1->setText("Huge");
            SetTicked(Dialog->chkAutodpi, false);
            Type(Dialog->edtwidth, "100");
            Type(Dialog->edtheight, "100");
            // At 10000 dots per inch a side of 100 is a million pixels in inches and about 394000
            // in centimetres.
            Type(Dialog->edtdpi, "10000");
        });
        QCOMPARE(Section->ComboBox1->count(), 7);
        // A refused size must not even create the file.
        QVERIFY(!std::filesystem::exists(Tree->Config("customsizelist.csv")));
        QCOMPARE(int(Messages.Texts.size()), 4);
        QCOMPARE(Messages.Texts[0], std::string("ชื่อของขนาดภาพซ้ำกับของเดิม ไม่สามารถสร้างใหม่ได้"));
        QCOMPARE(Messages.Texts[1], std::string("ใส่ค่าความกว้างไม่ถูกต้อง ไม่สามารถสร้างใหม่ได้"));
        QCOMPARE(Messages.Texts[2], SizeProblemText(TSizeProblem::TooSmall));
        QCOMPARE(Messages.Texts[3], SizeProblemText(TSizeProblem::TooLarge));
        // Without this, both problems could share one text and the two comparisons above would
        // still pass.
        QVERIFY(Messages.Texts[2] != Messages.Texts[3]);
    }

    void PixelsTakeWholeNumbersAndBadRowsAreReported() {
        // One good row and one that cannot be read: the good one is loaded, the other reported
        // with the file's name.
        Tree->WriteConfig("customsizelist.csv", "Mine,300,10,20\r\nbroken\r\n");
        TMessages Messages;
        ShowSection();
        QCOMPARE(int(Messages.Texts.size()), 1);
        QVERIFY(Messages.Texts[0].find("customsizelist.csv") != std::string::npos);
        AddSize([&](TFormCreateSize* Dialog) {
            Choose(Dialog->cmbUnit, 2);
            // Ticked explicitly, so the result does not depend on what an earlier dialog kept.
            SetTicked(Dialog->chkAutodpi, true);
            QCOMPARE(Dialog->edtwidth->decimals(), 0);
            Type(Dialog->edtwidth, "640");
            Type(Dialog->edtheight, "480");
        });
        // Seven fixed rows and "Mine" come first, so the new size is row 8. The unreadable row
        // does not count towards the number in its name.
        QCOMPARE(Section->ComboBox1->itemText(8), QString("ขนาดใหม่2"));
        // The new row goes in after the readable ones and the broken row is kept behind them, so
        // saving loses nothing. The automatic resolution is 150 for this size, not 200 as for the
        // larger one above.
        QCOMPARE(ReadBytes(Tree->Config("customsizelist.csv")),
                 std::string("Mine,300,10,20\r\nขนาดใหม่2,150,640,480\r\nbroken\r\n"));
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestSizeSection)
#include "test_sizesection.moc"
