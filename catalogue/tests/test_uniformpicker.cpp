// The uniform picker over a small catalogue: its lists follow each choice, OK hands back
// the choice, the output size and the garment's place, and the choices are kept.
#include "catalogue/GarmentPlacement.h"
#include "catalogue/frmOpenUniform.h"
#include "catalogue/tests/CatalogueFixture.h"
#include "catalogue/tests/PickerDriver.h"
#include "platform/Settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace tessel {

using namespace test;

// Works the uniform picker with simulated clicks over a catalogue built so that each choice
// changes a count, a name or a visibility that can be checked. Before each test init clears the
// stored choices and writes the catalogue again; some tests then replace or remove a file, before
// they construct the picker that is to read it. Inside RunModal the lambda clicks through the
// lists and closes the picker, and the public fields and the stored settings are compared
// afterwards.
class TestUniformPicker : public QObject {
    Q_OBJECT

    std::unique_ptr<TCatalogueTree> Tree;

    // The main rows lead to a male and a female uniform list, and each uniform names the
    // organisation file. An organisation in turn leads to its levels, its band lists and its extra
    // signs.
    void WriteCatalogue() {
        Tree = std::make_unique<TCatalogueTree>();
        const TCatalogueTree& T = *Tree;
        // Each row gives a type's name, its male list and its female list. Rows 0, 1, 4 and 5
        // become type items, and row 2 is reached from row 0 through the non-official box. The
        // lists behind rows 0, 1, 2 and 4 differ in length or names, so the uniform list shows
        // which row was taken.
        T.WriteConfig("Main.csv",
                      "T0,m0.csv,f0.csv\r\nT1,m1.csv,f0.csv\r\nT0 x,m2.csv,f0.csv\r\nT1 x,m0.csv,f0.csv\r\n"
                      "T4,m4.csv,f0.csv\r\nT5,m0.csv,f0.csv\r\n");
        T.WriteConfig("m0.csv", "M0 a,um.png,org.csv\r\nM0 b,um.png,org.csv\r\n");
        T.WriteConfig("m1.csv", "M1,um.png,org.csv\r\n");
        T.WriteConfig("m2.csv", "M2,um.png,org.csv\r\n");
        T.WriteConfig("m4.csv", "M4 a,um.png,org.csv\r\nM4 b,um.png,org.csv\r\nM4 c,um.png,org.csv\r\n");
        T.WriteConfig("f0.csv", "F0,uf.png,org.csv\r\n");
        // Org A has two band lists and extra signs, so all its controls show. Org B has a single
        // list with a single band and no signs, so they are hidden.
        T.WriteConfig("org.csv", "Org A,lv.csv,bl.csv,p.png,0,0,none,0,0,none,0,0,es.csv\r\n"
                                 "Org B,lv.csv,bl1.csv,none,0,0,none,0,0,none,0,0,none\r\n");
        // The last number is the level's default band. Level 2 points at the last of list A's
        // three bands, and Level 3 at 7, which neither list has.
        T.WriteConfig("lv.csv", "Level 1,none,0,0,none,0,0,0\r\nLevel 2,none,0,0,none,0,0,2\r\n"
                                "Level 3,none,0,0,none,0,0,7\r\n");
        T.WriteConfig("bl.csv", "List A,bands-a.csv\r\nList B,bands-b.csv\r\n");
        T.WriteConfig("bl1.csv", "Only,bands-one.csv\r\n");
        // The last field names the band's preview picture. A2 has none, so the preview must
        // disappear when Level 2 selects it.
        T.WriteConfig("bands-a.csv", "A0,base.png,0,0,none,0,0,none,0,0,prev.png\r\n"
                                     "A1,base.png,0,0,none,0,0,none,0,0,prev.png\r\n"
                                     "A2,base.png,0,0,none,0,0,none,0,0,none\r\n");
        T.WriteConfig("bands-b.csv", "B0,base.png,0,0,none,0,0,none,0,0,prev.png\r\n"
                                     "B1,base.png,0,0,none,0,0,none,0,0,prev.png\r\n");
        T.WriteConfig("bands-one.csv", "One,base.png,0,0,none,0,0,none,0,0,prev.png\r\n");
        T.WriteConfig("es.csv", "Sign A,p.png,1,1\r\nSign B,p.png,2,2\r\n");
        std::string Sizes;
        // Eight sizes, of which only index 6 is 1440 by 2160. As it is not the last, the default
        // cannot be mistaken for "the last row".
        for (int i = 0; i < 8; ++i)
            Sizes += i == 6 ? "4 x 6,360,1440,2160\r\n" : "Size " + std::to_string(i) + ",300,100,200\r\n";
        T.WriteConfig("sizelist.csv", Sizes);
        T.WritePicture("um.png", 60, 40, 90, 90, 90);
        T.WritePicture("uf.png", 60, 40, 90, 90, 90);
        T.WritePicture("pin/p.png", 4, 4, 255, 0, 0);
        T.WritePicture("band/base.png", 20, 10, 255, 255, 255);
        T.WritePicture("band/prev.png", 40, 12, 200, 0, 0);
    }

    // Empty when the value was never stored, which the test of the unreadable catalogue relies on.
    static std::optional<int32_t> Stored(const char* Name) {
        return SettingsStore::user().readInteger(TOpenUniformDlg::kSettingsKey, Name);
    }

private slots:
    // Closing the picker stores the choices, so the key is cleared to make every test start from
    // the defaults.
    void init() {
        SettingsStore::user().deleteKey(TOpenUniformDlg::kSettingsKey);
        WriteCatalogue();
    }

    // Walks through every list once, from the type down to the extra sign, and checks each
    // dependent control right after the click that changes it.
    void ListsFollowEachChoiceAndOkGivesThePlacement() {
        TOpenUniformDlg Dlg(nullptr, Tree->Folders());
        const int Result = RunModal(Dlg, [&] {
            // A new catalogue: the first type, the female list, the seventh size.
            QCOMPARE(Dlg.GrpType->Count(), 4); // rows 0, 1, 4 and 5
            QCOMPARE(Dlg.GrpType->ItemIndex(), 0);
            QCOMPARE(Dlg.grpsex->ItemIndex(), 1);
            QCOMPARE(Dlg.cmbUniform->count(), 1);
            QCOMPARE(Dlg.Sizes->ComboBox1->currentIndex(), 6);
            // Item 0 is male, so the list changes from the one uniform in f0.csv to the two in
            // m0.csv.
            ClickItem(Dlg.grpsex, 0);
            QCOMPARE(Dlg.cmbUniform->count(), 2);
            QCOMPARE(Dlg.cmbUniform->itemText(1), QString("M0 b"));
            Choose(Dlg.cmbUniform, 1);
            QCOMPARE(Dlg.UniformIndex, 1);
            // The organisation has two band lists and extra signs.
            QVERIFY(Dlg.cmbBand->isVisible());
            QVERIFY(Dlg.cmbHonor->isVisible());
            QVERIFY(Dlg.Image1->isVisible()); // the band's preview
            QVERIFY(Dlg.chkAddExtraSign->isVisible());
            QVERIFY(!Dlg.cmbExtraSign->isVisible());
            ClickItem(Dlg.grplevel, 1); // its default band is row 2
            QCOMPARE(Dlg.cmbHonor->currentIndex(), 2);
            QVERIFY(!Dlg.Image1->isVisible()); // band 2 names no preview
            Choose(Dlg.cmbBand, 1);            // list B has two bands: the remembered row is held to them
            QCOMPARE(Dlg.cmbHonor->count(), 2);
            QCOMPARE(Dlg.BandIndex, 1);
            QVERIFY(Dlg.Image1->isVisible());
            // Picks a row other than the one the picker arrived at, so that the band list (1) and
            // the band (0) end up different and cannot be confused in the results.
            Choose(Dlg.cmbHonor, 0);
            // The click goes to the box at the left edge, since the middle of the widget may lie
            // beyond its text.
            QTest::mouseClick(Dlg.chkAddExtraSign, Qt::LeftButton, {},
                              QPoint(6, Dlg.chkAddExtraSign->height() / 2));
            QVERIFY(Dlg.cmbExtraSign->isVisible());
            Choose(Dlg.cmbExtraSign, 1);
            QTest::mouseClick(Dlg.BitBtn1, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        QCOMPARE(Dlg.UniformTypeIndex, 0);
        QVERIFY(Dlg.Male);
        QCOMPARE(Dlg.UniformIndex, 1);
        QCOMPARE(Dlg.OrgIndex, 0);
        QCOMPARE(Dlg.LevelIndex, 1);
        QCOMPARE(Dlg.BandListIndex, 1);
        QCOMPARE(Dlg.BandIndex, 0);
        QVERIFY(Dlg.UseExtraSigns);
        QCOMPARE(Dlg.ExtraSignIndex, 1);
        QCOMPARE(Dlg.Sizes->OutputWidth, 1440);
        QCOMPARE(Dlg.Sizes->OutputHeight, 2160);
        QCOMPARE(Dlg.Sizes->OutputDpi, 360);
        // Male uniform 1 on 1440 × 2160.
        const TGarmentPlacement Expected = ComputeGarmentPlacement(1440, 2160, UniformReference(true, 1));
        QCOMPARE(Dlg.GarmentWidth, Expected.Width);
        QCOMPARE(Dlg.GarmentLeft, Expected.Left);
        QCOMPARE(Dlg.GarmentTop, 940);
        // The choices were stored on closing.
        QCOMPARE(Stored("Sex"), std::optional<int32_t>(1));
        QCOMPARE(Stored("Uniform"), std::optional<int32_t>(1));
        QCOMPARE(Stored("Level"), std::optional<int32_t>(1));
        // "Band" holds the band list's index and "Honor" the band's row within that list.
        QCOMPARE(Stored("Band"), std::optional<int32_t>(1));
        QCOMPARE(Stored("Honor"), std::optional<int32_t>(0));
        QCOMPARE(Stored("size"), std::optional<int32_t>(6));
    }

    void TypeItemsAndTheNonOfficialBoxPickRows() {
        TOpenUniformDlg Dlg(nullptr, Tree->Folders());
        RunModal(Dlg, [&] {
            ClickItem(Dlg.grpsex, 0);
            // The item index and the row differ because rows 2 and 3 are not items.
            ClickItem(Dlg.GrpType, 2); // the third item: row 4
            QCOMPARE(Dlg.UniformTypeIndex, 4);
            QCOMPARE(Dlg.cmbUniform->count(), 3);
            ClickItem(Dlg.GrpType, 0);
            QTest::mouseClick(Dlg.chkUnofficial, Qt::LeftButton, {},
                              QPoint(6, Dlg.chkUnofficial->height() / 2));
            QCOMPARE(Dlg.UniformTypeIndex, 2); // at once, every list refilled
            QCOMPARE(Dlg.cmbUniform->itemText(0), QString("M2"));
            // Clearing the box must lead back to row 0, the type it was ticked from.
            QTest::mouseClick(Dlg.chkUnofficial, Qt::LeftButton, {},
                              QPoint(6, Dlg.chkUnofficial->height() / 2));
            QCOMPARE(Dlg.UniformTypeIndex, 0);
            ClickItem(Dlg.GrpType, 1);
            QCOMPARE(Dlg.UniformTypeIndex, 1);
            QCOMPARE(Dlg.cmbUniform->itemText(0), QString("M1"));
            QTest::mouseClick(Dlg.BitBtn2, Qt::LeftButton);
        });
        // Cancel stores the choices shown last, and the next picker starts from them.
        QCOMPARE(Stored("UniformType"), std::optional<int32_t>(1));
        TOpenUniformDlg Again(nullptr, Tree->Folders());
        RunModal(Again, [&] {
            // The kept type is row 1, which is also item 1.
            QCOMPARE(Again.GrpType->ItemIndex(), 1);
            // Shows that the stored 1 for male is turned back into item 0.
            QVERIFY(Again.grpsex->Button(0)->isChecked());
            QCOMPARE(Again.cmbUniform->currentText(), QString("M1"));
            QTest::mouseClick(Again.BitBtn2, Qt::LeftButton);
        });
    }

    void FewTypesListNoneAndOneBandShowsNoChoice() {
        // With only three rows there is no type choice at all: the group stays empty and hidden,
        // and so does the non-official box.
        Tree->WriteConfig("Main.csv", "T0,m0.csv,f0.csv\r\nT1,m0.csv,f0.csv\r\nT2,m0.csv,f0.csv\r\n");
        TOpenUniformDlg Dlg(nullptr, Tree->Folders());
        RunModal(Dlg, [&] {
            QCOMPARE(Dlg.GrpType->Count(), 0);
            QVERIFY(!Dlg.GrpType->isVisible());
            QVERIFY(!Dlg.chkUnofficial->isVisible());
            // Org B's level is still chosen, but its only band needs no control, label or preview.
            ClickItem(Dlg.grpOrg, 1); // one band list of one band: nothing to choose
            QVERIFY(!Dlg.cmbBand->isVisible());
            QVERIFY(!Dlg.cmbHonor->isVisible());
            QVERIFY(!Dlg.Label3->isVisible());
            QVERIFY(!Dlg.Image1->isVisible());
            QVERIFY(!Dlg.chkAddExtraSign->isVisible());
            QTest::mouseClick(Dlg.BitBtn2, Qt::LeftButton);
        });
        // Cancel stores the organisation too.
        QCOMPARE(Stored("Org"), std::optional<int32_t>(1));
    }

    // A default band beyond the list falls to row 0. This differs from a remembered row after a
    // change of list, which is held to the last one: row 2 became row 1 in list B above.
    void ADefaultBandOutsideTheListTakesTheFirst() {
        TOpenUniformDlg Dlg(nullptr, Tree->Folders());
        RunModal(Dlg, [&] {
            ClickItem(Dlg.grplevel, 2); // default band 7 of three
            QCOMPARE(Dlg.BandIndex, 0);
            QCOMPARE(Dlg.cmbHonor->currentIndex(), 0);
            QTest::mouseClick(Dlg.BitBtn2, Qt::LeftButton);
        });
    }

    void AFixedCanvasKeepsItsSizeAndNoSizesDisableOk() {
        TOpenUniformDlg Fixed(nullptr, Tree->Folders());
        // Set before the picker opens, with the size to keep, as it would be for a canvas that
        // already exists.
        Fixed.Sizes->FixedSize = true;
        Fixed.Sizes->OutputWidth = 2000;
        Fixed.Sizes->OutputHeight = 1500;
        Fixed.Sizes->OutputDpi = 72;
        const int Result = RunModal(Fixed, [&] {
            QVERIFY(!Fixed.Sizes->ComboBox1->isEnabled());
            QVERIFY(!Fixed.Sizes->btnAddSize->isVisible());
            QVERIFY(!Fixed.Sizes->btnDelSize->isVisible());
            ClickItem(Fixed.grpsex, 0);
            QTest::mouseClick(Fixed.BitBtn1, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        // The size list still offers 1440 by 2160, but it must not replace the given canvas.
        QCOMPARE(Fixed.Sizes->OutputWidth, 2000);
        // The canvas is wider than it is high here, unlike in the other tests, and the garment
        // fits across it: 213 + 1602 = 1815 of 2000.
        QCOMPARE(Fixed.GarmentWidth, 1602); // male uniform 0, landscape
        QCOMPARE(Fixed.GarmentLeft, 213);
        QCOMPARE(Fixed.GarmentTop, 675);

        // The first picker has already closed, so only the next one meets the missing list.
        std::filesystem::remove(Tree->Config("sizelist.csv"));
        TOpenUniformDlg NoSizes(nullptr, Tree->Folders());
        RunModal(NoSizes, [&] {
            QCOMPARE(NoSizes.Sizes->ComboBox1->count(), 0);
            // Without a size there is no canvas to place the garment on, so Cancel is the only way
            // out.
            QVERIFY(!NoSizes.BitBtn1->isEnabled());
            QVERIFY(!NoSizes.Sizes->btnAddSize->isVisible()); // sizes added here would not be read
            QTest::mouseClick(NoSizes.BitBtn2, Qt::LeftButton);
        });
    }

    // The seventh row does not exist in a list of two, so the default is held to the last, row 1,
    // and OK gives B's 30 by 40.
    void AShortSizeListSelectsItsLastFixedRow() {
        Tree->WriteConfig("sizelist.csv", "A,300,10,20\r\nB,300,30,40\r\n");
        TOpenUniformDlg Dlg(nullptr, Tree->Folders());
        const int Result = RunModal(Dlg, [&] {
            QCOMPARE(Dlg.Sizes->ComboBox1->currentIndex(), 1);
            QTest::mouseClick(Dlg.BitBtn1, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        QCOMPARE(Dlg.Sizes->OutputWidth, 30);
        QCOMPARE(Dlg.Sizes->OutputHeight, 40);
    }

    void ACatalogueThatCannotBeReadIsReportedAndCancels() {
        // The x stands where a number is expected, which makes the organisation file unreadable.
        Tree->WriteConfig("org.csv", "Org A,lv.csv,bl.csv,p.png,x,0,none,0,0,none,0,0,es.csv\r\n");
        TMessages Messages;
        TOpenUniformDlg Dlg(nullptr, Tree->Folders());
        // Since the dialog is the timer's context object, the call is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(5000, &Dlg, &QDialog::reject); // a guard: the picker closes by itself
        // exec is called directly because there is nothing to click: the picker reports the
        // problem and rejects itself.
        QCOMPARE(Dlg.exec(), int(QDialog::Rejected));
        QCOMPARE(int(Messages.Texts.size()), 1);
        // The message has to name the file, so that a user can tell which one to mend.
        QVERIFY(Messages.Texts[0].find("org.csv") != std::string::npos);
        QVERIFY(!Stored("Org")); // nothing was chosen, so nothing is stored
    }
};

} // namespace tessel

// Expands to this program's main function, which runs every private slot of the class as a test
// apart from init.
QTEST_MAIN(tessel::TestUniformPicker)
#include "test_uniformpicker.moc"
