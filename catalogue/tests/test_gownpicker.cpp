// The gown picker over a small catalogue (its lists, results, kept choices and faculty
// menu) and the faculty colour dialog it opens (palette, preview, parameters per mode).
#include "catalogue/FacultyColour.h"
#include "catalogue/GarmentPlacement.h"
#include "catalogue/frmAddFaculty.h"
#include "catalogue/frmOpenAcadGrown.h"
#include "catalogue/tests/CatalogueFixture.h"
#include "catalogue/tests/PickerDriver.h"
#include "imaging/common.h"
#include "platform/Settings.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <fstream>

namespace tessel {

using namespace test;

// Drives the real dialogs with simulated clicks and compares what they show, hand back and write
// with a catalogue whose numbers are known. Qt Test calls init before each test, which clears the
// kept choices and writes the catalogue afresh, so the tests may run in any order. A test passes
// RunModal a lambda that works the open dialog and ends with OK or Cancel; results, stored
// settings and file bytes are then checked after it closes. Windows opened from within the dialog,
// the menu and the colour dialog, are handled by WhenShown callbacks registered before the click
// that opens them.
class TestGownPicker : public QObject {
    Q_OBJECT

    std::unique_ptr<TCatalogueTree> Tree;

    // Writes through Tree, so WriteCatalogue must have created the tree first.
    void Gown(const std::string& Name, const std::string& Bytes) const {
        Tree->WriteConfig("AcadGrown/" + Name, Bytes);
    }
    // Gives the raw bytes, so the comparisons also cover quoting, row order and the \r\n line
    // ends.
    std::string FacultyFile(const std::string& Name) const {
        return ReadBytes(Tree->Config("AcadGrown/" + Name));
    }

    // Each file names the next: the main row gives the male and then the female branch, each
    // branch a university list, each university a degree file and each degree a faculty file. A
    // new tree is made every time because the faculty tests change fac.csv.
    void WriteCatalogue() {
        Tree = std::make_unique<TCatalogueTree>();
        Gown("GrownMain.csv", "G,s-male.csv,s-female.csv,0\r\n");
        Gown("s-female.csv", "S,un.csv\r\n");
        Gown("s-male.csv", "S,un-male.csv\r\n");
        Gown("un.csv", "\"Uni A\",dg-a.csv\r\n\"Uni B\",dg-b.csv\r\n");
        Gown("un-male.csv", "\"Uni M\",dg-b.csv\r\n");
        // The four numbers after g.png are the reference lines that the first test passes to
        // TGarmentReference. Deg 2 has zeros there, which means no reference lines, and it names
        // no sample or mask.
        Gown("dg-a.csv", "\"Deg 1\",fac.csv,g.png,10,100,190,200,sample.png,mask.png\r\n"
                         "\"Deg 2\",fac-fixed.csv,g.png,0,0,0,0\r\n");
        Gown("dg-b.csv", "\"Deg B\",fac-b.csv,g.png,10,100,190,200\r\n");
        // The first row is the template and is not listed, so list row 2 is F2, the fourth row of
        // the file. F1 carries 10 where F0 and F2 carry 11, and that difference is what makes F1
        // undeletable in the menu test.
        Gown("fac.csv", "T,11,p.png,0,0,160,120,120\r\nF0,11,p.png,0,0,1,2,3\r\nF1,10,p.png,0,0,4,5,6\r\n"
                        "F2,11,p.png,0,0,7,8,9\r\n");
        // Here the template itself carries 10, which switches off adding for the whole list.
        Gown("fac-fixed.csv", "T,10,p.png,0,0,160,120,120\r\nX,11,p.png,0,0,0,0,0\r\n");
        // The template stops after its kind and has no picture parts, the case
        // ATemplateWithoutPartsAddsNothing needs.
        Gown("fac-b.csv", "T,11\r\nB0,11\r\n");
        // The 4 x 6 row is the seventh, index 6, which a picker without kept choices selects. Its
        // 1440 by 2160 is the canvas behind every placement checked below.
        Tree->WriteConfig("sizelist.csv",
                          "A,300,100,200\r\nB,300,100,200\r\nC,300,100,200\r\nD,300,100,200\r\n"
                          "E,300,100,200\r\nF,300,100,200\r\n4 x 6,360,1440,2160\r\n");
        Tree->WritePicture("AcadGrown/g.png", 50, 50, 20, 20, 20);
        // On a scale of 0 to 240 the colour 64, 64, 191 has hue 160 (240 of 360 degrees) and
        // saturation and lightness of about 120, the same numbers as the template row in fac.csv.
        Tree->WritePicture("AcadGrown/p.png", 10, 10, 64, 64, 191);
        Tree->WritePicture("AcadGrown/sample.png", 40, 20, 64, 64, 191);
        // The mask selects the sample's left half.
        ImageBuffer Mask(40, 20);
        // A row holds three bytes per pixel and only the first is set, for x from 0 to 19 of 40.
        // The preview test relies on this: x = 5 lies inside the mask and x = 30 outside.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                Mask.row(y)[3 * x] = 255;
        writeImageFile(Mask, Tree->Picture("AcadGrown/mask.png"));
    }

    // Reads the settings store, not the dialog, so a match shows that the choice was really kept.
    std::optional<int32_t> Stored(const char* Name) const {
        return SettingsStore::user().readInteger(TOpenAcadGrownDlg::SettingsKey(), Name);
    }

    // Opens the faculty menu on Row and checks which commands it offers; Choose (when
    // given) is then clicked, else the menu is closed.
    void OpenMenu(TOpenAcadGrownDlg& Dlg, int Row, bool CanAdd, bool CanDelete, QAction* Choose = nullptr) {
        // Set as soon as the menu appears and before the comparisons, so it tells that the menu
        // came up, not that its commands were right.
        bool Checked = false;
        WhenShown<QMenu>([&](QMenu* Menu) {
            Checked = true;
            QCOMPARE(Dlg.actAddFaculty->isEnabled(), CanAdd);
            QCOMPARE(Dlg.actDeleteFac->isEnabled(), CanDelete);
            // actionGeometry is in the menu's own coordinates, which are also those mouseClick
            // expects.
            if (Choose)
                QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Choose).center());
            else
                Menu->close();
        });
        RightClickRow(Dlg.lstFaculty, Row);
        // Keeps the event loop running until the handler has run, and fails if no menu appears in
        // time.
        QTRY_VERIFY(Checked);
    }

private slots:
    // Runs once, before the first init. The swatch names expected below are Thai even with the
    // English texts selected.
    void initTestCase() {
        LanguageIndex = 1; // English texts
        SelectLanguageFile();
    }

    // Both OK and Cancel store the choices, so without the deletion a test would start from the
    // rows the previous one left.
    void init() {
        SettingsStore::user().deleteKey(TOpenAcadGrownDlg::SettingsKey());
        WriteCatalogue();
    }

    void ListsFollowEachChoiceAndOkGivesThePlacement() {
        TOpenAcadGrownDlg Dlg(nullptr, Tree->Folders());
        const int Result = RunModal(Dlg, [&] {
            QCOMPARE(Dlg.lstUniversity->count(), 2);
            QCOMPARE(Dlg.cmbDegree->count(), 2);
            QCOMPARE(Dlg.lstFaculty->count(), 3); // the template is not listed
            QCOMPARE(Dlg.lstFaculty->item(0)->text(), QString("F0"));
            // Uni B leads to dg-b.csv and from there to fac-b.csv, so one click must refill both
            // the degree and the faculty list.
            ClickRow(Dlg.lstUniversity, 1);
            QCOMPARE(Dlg.UniversityIndex, 1);
            QCOMPARE(Dlg.cmbDegree->itemText(0), QString("Deg B"));
            QCOMPARE(Dlg.lstFaculty->count(), 1);
            ClickRow(Dlg.lstUniversity, 0);
            Choose(Dlg.cmbDegree, 1);
            QCOMPARE(Dlg.DegreeIndex, 1);
            QCOMPARE(Dlg.lstFaculty->item(0)->text(), QString("X"));
            // Goes back to Deg 1, whose list has three faculties, so that row 2 exists and the
            // reference lines apply.
            Choose(Dlg.cmbDegree, 0);
            ClickRow(Dlg.lstFaculty, 2);
            QCOMPARE(Dlg.FacultyIndex, 2);
            QTest::mouseClick(Dlg.BitBtn1, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        QVERIFY(!Dlg.Male);
        QCOMPARE(Dlg.UniversityIndex, 0);
        QCOMPARE(Dlg.DegreeIndex, 0);
        QCOMPARE(Dlg.FacultyIndex, 2);
        QCOMPARE(Dlg.Sizes->OutputWidth, 1440);
        // The reference is Deg 1's 10, 100, 190, 200, so this checks that the picker passes the
        // chosen degree's lines and the chosen size to the placement.
        const TGarmentPlacement Expected =
            ComputeGarmentPlacement(1440, 2160, TGarmentReference{10, 100, 190, 200});
        QCOMPARE(Dlg.GarmentWidth, Expected.Width);
        QCOMPARE(Dlg.GarmentLeft, Expected.Left);
        QCOMPARE(Dlg.GarmentTop, 940);
        QCOMPARE(Stored("faculty"), std::optional<int32_t>(2));
        // The stored size is the zero-based row in the list, hence 6 for the seventh.
        QCOMPARE(Stored("size"), std::optional<int32_t>(6));
    }

    void TheSexAndADegreeWithoutReferenceLines() {
        TOpenAcadGrownDlg Dlg(nullptr, Tree->Folders());
        RunModal(Dlg, [&] {
            // Item 0 is male and item 1 female; the male branch leads to un-male.csv with its
            // single Uni M.
            ClickItem(Dlg.grpsex, 0);
            QVERIFY(Dlg.Male);
            QCOMPARE(Dlg.lstUniversity->item(0)->text(), QString("Uni M"));
            ClickItem(Dlg.grpsex, 1);
            Choose(Dlg.cmbDegree, 1); // no reference lines
            QTest::mouseClick(Dlg.BitBtn1, Qt::LeftButton);
        });
        QCOMPARE(Dlg.GarmentWidth, 1584); // 110 % of 1440, centred
        // The garment is wider than the canvas, so it starts left of it. With 1584 pixels from -59
        // it ends at 1525, which is 85 past the right edge.
        QCOMPARE(Dlg.GarmentLeft, -59);
        // The next picker starts from the kept choice.
        TOpenAcadGrownDlg Again(nullptr, Tree->Folders());
        RunModal(Again, [&] {
            // Degree 1 is the telling value here: without kept choices the picker opens on degree
            // 0, while female is its default anyway.
            QCOMPARE(Again.cmbDegree->currentIndex(), 1);
            QCOMPARE(Again.grpsex->ItemIndex(), 1);
            QTest::mouseClick(Again.BitBtn2, Qt::LeftButton);
        });
    }

    void TheFacultyMenuOffersWhatMayBeChanged() {
        TOpenAcadGrownDlg Dlg(nullptr, Tree->Folders());
        RunModal(Dlg, [&] {
            // F0 carries the same 11 as the deletable F2, so the refusal comes from its position
            // alone.
            OpenMenu(Dlg, 0, true, false); // the first faculty is never deleted
            OpenMenu(Dlg, 1, true, false); // a fixed one neither
            OpenMenu(Dlg, 2, true, true);
            Choose(Dlg.cmbDegree, 1); // a template of kind 0: nothing may be added
            // X carries 11 but is the first faculty, so deleting is refused as well as adding.
            OpenMenu(Dlg, 0, false, false);
            QTest::mouseClick(Dlg.BitBtn2, Qt::LeftButton);
        });
    }

    // Adds one faculty and then deletes two, checking the file while the picker is still open and
    // again after Cancel.
    void AddedAndDeletedFacultiesAreInTheFileAtOnceAndSurviveCancel() {
        TOpenAcadGrownDlg Dlg(nullptr, Tree->Folders());
        RunModal(Dlg, [&] {
            bool Answered = false;
            WhenShown<TfrmAddFacultyItem>([&](TfrmAddFacultyItem* Colour) {
                QVERIFY(Colour->HasSample);
                // The mode and the base colour come from the template row T, not from F2, on which
                // the menu was opened.
                QCOMPARE(Colour->ColourMode, 1);
                QCOMPARE(Colour->BaseHue, 160);
                Colour->edtFacultyname->setText("Art");
                QTest::mouseClick(Colour->Swatches[23], Qt::LeftButton); // "ชมพู"
                QTest::mouseClick(Colour->BitBtn1, Qt::LeftButton);
                Answered = true;
            });
            OpenMenu(Dlg, 2, true, true, Dlg.actAddFaculty);
            QTRY_VERIFY(Answered);
            QCOMPARE(Dlg.lstFaculty->count(), 4);
            // The listed name is the typed text followed by the swatch's name in brackets.
            QCOMPARE(Dlg.lstFaculty->item(3)->text(), QString("Art (ชมพู)"));
            // The first three numbers after the mode are the swatch's red, green and blue, the
            // last three the template's base colour. Using the same function as the dialog checks
            // the inputs it was given, not the formula.
            const TFacultyColourParams Pink = ComputeColourParams(kHueSatShift, 232, 130, 162, 160, 120, 120);
            const std::string Added = "\"Art (ชมพู)\",11,p.png,0,0," + std::to_string(Pink.Hue) + "," +
                                      std::to_string(Pink.Sat) + "," + std::to_string(Pink.Light) + "\r\n";
            // The new row goes to the end with the template's kind and picture, and its name is
            // quoted. The older rows keep their bytes.
            QCOMPARE(FacultyFile("fac.csv"), "T,11,p.png,0,0,160,120,120\r\nF0,11,p.png,0,0,1,2,3\r\n"
                                             "F1,10,p.png,0,0,4,5,6\r\nF2,11,p.png,0,0,7,8,9\r\n" +
                                                 Added);
            // Removes F2, so the added faculty moves up from row 3 to row 2.
            OpenMenu(Dlg, 2, true, true, Dlg.actDeleteFac);
            QCOMPARE(Dlg.lstFaculty->count(), 3);
            QCOMPARE(Dlg.lstFaculty->currentRow(), 2); // the item now at the same place
            QCOMPARE(Dlg.lstFaculty->currentItem()->text(), QString("Art (ชมพู)"));
            OpenMenu(Dlg, 2, true, true, Dlg.actDeleteFac); // the last one: the new last is chosen
            QCOMPARE(Dlg.lstFaculty->currentRow(), 1);
            QCOMPARE(Dlg.FacultyIndex, 1);
            QTest::mouseClick(Dlg.BitBtn2, Qt::LeftButton);
        });
        QCOMPARE(FacultyFile("fac.csv"),
                 "T,11,p.png,0,0,160,120,120\r\nF0,11,p.png,0,0,1,2,3\r\nF1,10,p.png,0,0,4,5,6\r\n");
        // Cancel does not undo the deletions, and it stores the row selected last, F1.
        QCOMPARE(Stored("faculty"), std::optional<int32_t>(1));
    }

    void ATemplateWithoutPartsAddsNothing() {
        TOpenAcadGrownDlg Dlg(nullptr, Tree->Folders());
        RunModal(Dlg, [&] {
            ClickRow(Dlg.lstUniversity, 1);
            bool Answered = false;
            WhenShown<TfrmAddFacultyItem>([&](TfrmAddFacultyItem* Colour) {
                QVERIFY(!Colour->HasSample);
                // OK is pressed, yet no row may appear in the list or the file, because the
                // template has no parts to copy.
                QTest::mouseClick(Colour->BitBtn1, Qt::LeftButton);
                Answered = true;
            });
            OpenMenu(Dlg, 0, true, false, Dlg.actAddFaculty);
            QTRY_VERIFY(Answered);
            QCOMPARE(Dlg.lstFaculty->count(), 1);
            QTest::mouseClick(Dlg.BitBtn2, Qt::LeftButton);
        });
        QCOMPARE(FacultyFile("fac-b.csv"), "T,11\r\nB0,11\r\n");
    }

    // ---- the faculty colour dialog ----

    void ThePaletteHoldsSixtyNamedSwatches() {
        TfrmAddFacultyItem Colour;
        int Named = 0;
        // The widgets are named from Shape2 on, so swatch 0 is Shape2 and swatch 59 is Shape61.
        for (int i = 0; i < 60; ++i) {
            QPushButton* Swatch = Colour.findChild<QPushButton*>(QString("Shape%1").arg(i + 2));
            QVERIFY(Swatch);
            QCOMPARE(Swatch, Colour.Swatches[size_t(i)]);
            QCOMPARE(Swatch->size(), QSize(32, 32));
            Named += !Swatch->toolTip().isEmpty();
        }
        // Two of the sixty swatches have no tooltip.
        QCOMPARE(Named, 58);
        QCOMPARE(Colour.Swatches[1]->toolTip(), QString("เลือดหมู"));
        QVERIFY(!Colour.BitBtn1->text().isEmpty());
    }

    void OkAtOnceGivesTheSecondSwatchAndParametersFollowTheMode() {
        struct Case {
            int Mode;
            int Swatch; // −1: OK at once
        };
        // The last case uses mode 7, which must be treated like mode 2. Swatches 23 and 50 differ
        // from the preselected one, so a click that had no effect would show.
        const Case Cases[] = {{0, -1}, {1, -1}, {2, -1}, {0, 23}, {1, 23}, {2, 23}, {7, 50}};
        for (const Case& C : Cases) {
            // A fresh dialog for every case, so no swatch chosen in one carries over to the next.
            TfrmAddFacultyItem Colour;
            Colour.ColourMode = C.Mode;
            Colour.BaseHue = 160;
            Colour.BaseSat = 120;
            Colour.BaseLight = 120;
            const int Result = RunModal(Colour, [&] {
                if (C.Swatch >= 0) QTest::mouseClick(Colour.Swatches[size_t(C.Swatch)], Qt::LeftButton);
                QTest::mouseClick(Colour.BitBtn1, Qt::LeftButton);
            });
            QCOMPARE(Result, int(QDialog::Accepted));
            const TFacultySwatch& S = kFacultySwatches[size_t(C.Swatch >= 0 ? C.Swatch : 1)];
            // The name edit is left alone, so its initial text stands before the swatch's name.
            QCOMPARE(Colour.FacultyName, "คณะ (" + std::string(S.Name) + ")");
            // Modes 0 and 1 are passed on as they are; every other value, here 2 and 7, counts as
            // kColorize.
            const TFacultyColourParams Expected =
                ComputeColourParams(C.Mode <= 1 ? C.Mode : kColorize, S.R, S.G, S.B, 160, 120, 120);
            QCOMPARE(Colour.HueParam, Expected.Hue);
            QCOMPARE(Colour.SatParam, Expected.Sat);
            QCOMPARE(Colour.LightParam, Expected.Light);
        }
    }

    void ThePreviewShowsTheChosenColourInsideTheMask() {
        TAcadGrown Catalogue(Tree->Folders());
        QVERIFY(Catalogue.HasOverlay());
        TfrmAddFacultyItem Colour;
        Colour.HasSample = true;
        // The dialog only points at the layer inside Catalogue. Catalogue is declared before
        // Colour and so is destroyed after it.
        Colour.SampleLayerRef = &Catalogue.OverlayLayer();
        Colour.ColourMode = kColorize;
        RunModal(Colour, [&] {
            // At once the preview shows the colour OK would give: the second swatch.
            const QImage Start = Colour.Image1->pixmap().toImage();
            const QColor Inside = Start.pixelColor(5, 5);
            QVERIFY(Inside.red() > Inside.blue());                  // red-brown, not the sample's blue
            QCOMPARE(Start.pixelColor(30, 5), QColor(64, 64, 191)); // outside the mask: as it was
            QCOMPARE(Start.pixelColor(50, 5), QColor(0, 0, 0));     // beyond the sample
            QTest::mouseClick(Colour.Swatches[4], Qt::LeftButton);  // "เขียวสด", green
            // The pixmap is fetched again because Start is an image taken before the click.
            const QColor Green = Colour.Image1->pixmap().toImage().pixelColor(5, 5);
            QVERIFY(Green.green() > Green.red() && Green.green() > Green.blue());
            QCOMPARE(Colour.Edit2->text(), QString("เขียวสด"));
            QTest::mouseClick(Colour.BitBtn2, Qt::LeftButton);
        });
        QVERIFY(Colour.FacultyName.empty()); // Cancel gives nothing
    }
};

} // namespace tessel

// The class is declared in this source file, so the moc output has to be included here for its
// Q_OBJECT code to be built.
QTEST_MAIN(tessel::TestGownPicker)
#include "test_gownpicker.moc"
