// The library's windows driven as a user would: the choosers return the entry chosen,
// manage the library through their menus without losing an entry, the import windows
// save a layer and run a folder import to its end or to the file that stops it.
#include "LibraryFixtures.h"
#include "WindowDriver.h"
#include "adjust/tests/Screenshot.h"
#include "catalogue/DefaultLayers.h"
#include "catalogue/ImportLayer.h"
#include "catalogue/LibraryChooser.h"
#include "catalogue/LibraryFolders.h"
#include "catalogue/LibraryListing.h"
#include "catalogue/NameDialogs.h"
#include "catalogue/Thumbnails.h"
#include "engine/Bmp2Tiff.h"
#include "engine/PictureFormats.h"
#include "imageio/ImageFile.h"
#include "imaging/common.h"
#include "platform/Folders.h"
#include "widgets/ThumbnailGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTreeView>
#include <QtTest>

#include <set>

namespace tessel {

namespace fs = std::filesystem;
using namespace librarytest;
using namespace windowtest;

namespace {

fs::path JacketRoot() {
    return userDataFolder() / "StoredImages" / "Jackets";
}

fs::path BackgroundRoot() {
    return userDataFolder() / "StoredImages" / "Backgrounds";
}

std::set<std::string> FilesIn(const fs::path& Folder) {
    std::set<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Folder))
        Names.insert(Entry.path().filename().string());
    return Names;
}

QStringList Captions(const TThumbnailGrid* Grid) {
    QStringList List;
    for (int Row = 0; Row < Grid->Model()->Count(); ++Row)
        List << Grid->Model()->CaptionAt(Row);
    return List;
}

int RowOf(const TThumbnailGrid* Grid, const QString& Caption) {
    return int(Captions(Grid).indexOf(Caption));
}

QPoint CentreOf(const TThumbnailGrid* Grid, int Row) {
    return Grid->visualRect(Grid->Model()->index(Row)).center();
}

void Click(TThumbnailGrid* Grid, const QString& Caption) {
    const int Row = RowOf(Grid, Caption);
    QVERIFY2(Row >= 0, qPrintable(Caption));
    Grid->scrollTo(Grid->Model()->index(Row));
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, CentreOf(Grid, Row));
}

// A double click as the window system delivers it: press, release, double click, release.
void DoubleClick(TThumbnailGrid* Grid, const QString& Caption) {
    Click(Grid, Caption);
    const QPoint At = CentreOf(Grid, RowOf(Grid, Caption));
    QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, At);
    QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, {}, At);
}

void ChooseType(QComboBox* Combo, const QString& Type) {
    const int Index = Combo->findText(Type);
    QVERIFY2(Index >= 0, qPrintable(Type));
    Combo->setCurrentIndex(Index);
    emit Combo->activated(Index);
}

// A cut-out person: an opaque ellipse in a transparent square.
ImageBuffer Person(int Side) {
    ImageBuffer P = Filled(Side, Side, 40, 90, 200, 0);
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X) {
            const double DX = (X - Side / 2.0) / (Side * 0.3), DY = (Y - Side / 2.0) / (Side * 0.45);
            if (DX * DX + DY * DY < 1) P.alphaRow(Y)[X] = 255;
        }
    return P;
}

} // namespace

class TestLibraryWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        LanguageIndex = 1; // English
        SelectLanguageFile();
    }

    // Every test starts from a library of its own: two jacket types, three background types.
    void init() {
        fs::remove_all(userDataFolder() / "StoredImages");
        fs::create_directories(JacketRoot() / "Suits");
        fs::create_directories(JacketRoot() / "Blazers");
        for (const char* Name : {"Dark", "Light", "Grey"})
            WriteJacket(JacketRoot() / "Suits" / (std::string(Name) + ".qvt"));
        WriteJacket(JacketRoot() / "Blazers" / "Light.qvt");
        for (const char* Type : {"Studio", "Plain", "Canvas"})
            fs::create_directories(BackgroundRoot() / Type);
        for (const char* Name : {"Blue", "Grey"})
            WriteBackground(BackgroundRoot() / "Studio" / (std::string(Name) + ".qvj"));
        WriteBackground(BackgroundRoot() / "Plain" / "Grey.qvj");
        NamingMemory(TLibraryKind::Jackets) = {};
        NamingMemory(TLibraryKind::Backgrounds) = {};
    }

    void EachChooserReturnsTheEntryDoubleClicked() {
        {
            TFormImportJacket Chooser;
            const int Result = RunModal(Chooser, [&] {
                ChooseType(Chooser.CBFolder, "Suits");
                QCOMPARE(Captions(Chooser.ListViewThumb).size(), 3);
                DoubleClick(Chooser.ListViewThumb, "Grey");
            });
            QCOMPARE(Result, int(QDialog::Accepted));
            QCOMPARE(Chooser.SelectedFile(), JacketRoot() / "Suits" / "Grey.qvt");
        }
        {
            TFormImportBg Chooser;
            const int Result = RunModal(Chooser, [&] {
                ChooseType(Chooser.CBFolder, "Studio");
                DoubleClick(Chooser.ListViewThumb, "Blue");
            });
            QCOMPARE(Result, int(QDialog::Accepted));
            QCOMPARE(Chooser.SelectedFile(), BackgroundRoot() / "Studio" / "Blue.qvj");
            // The loader reads what is chosen.
            QCOMPARE(LoadPicture(Chooser.SelectedFile()).width(), 120);
        }
    }

    // A name typed without selecting picks that entry; a name no entry has is refused,
    // and so is an empty one.
    void SelectTakesATypedNameOrSaysWhy() {
        TFormImportJacket Chooser;
        QString Empty, Missing;
        const int Result = RunModal(Chooser, [&] {
            ChooseType(Chooser.CBFolder, "Suits");
            Answer(QMessageBox::Ok, &Empty);
            QTest::mouseClick(Chooser.btnSelect, Qt::LeftButton);
            QTest::keyClicks(Chooser.EditFileName, "Nobody");
            Answer(QMessageBox::Ok, &Missing);
            QTest::mouseClick(Chooser.btnSelect, Qt::LeftButton);
            Chooser.EditFileName->setText("Light");
            QTest::mouseClick(Chooser.btnSelect, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        QCOMPARE(Empty, QString("Please choose a jacket."));
        QCOMPARE(Missing, QString("There is no jacket of that name."));
        QCOMPARE(Chooser.SelectedFile(), JacketRoot() / "Suits" / "Light.qvt");
    }

    // With a person handed over, the preview shows the person over the selected
    // background's thumbnail, and over the checkerboard without one.
    void TheBackgroundChooserTriesBackgroundsOn() {
        TFormImportBg Chooser;
        Chooser.SetPersonPreview(Person(240));
        RunModal(Chooser, [&] {
            QVERIFY(Chooser.ImageEnPrev->isVisible());
            const QImage Alone = Chooser.ImageEnPrev->pixmap().toImage();
            QCOMPARE(Alone.size(), QSize(120, 120));
            QCOMPARE(qGray(Alone.pixel(2, 2)), 192); // the checkerboard around the person
            ChooseType(Chooser.CBFolder, "Studio");
            Click(Chooser.ListViewThumb, "Blue");
            const QImage Tried = Chooser.ImageEnPrev->pixmap().toImage();
            QVERIFY(Tried.pixel(2, 2) != Alone.pixel(2, 2));
            // Inside the person its own colour (fitted to 120 x 120 and laid over at 254 of 255).
            const QColor Inside(Tried.pixel(60, 60));
            QVERIFY2(qAbs(Inside.red() - 200) <= 3 && qAbs(Inside.green() - 90) <= 3 &&
                         qAbs(Inside.blue() - 40) <= 3,
                     qPrintable(Inside.name()));
            Chooser.reject();
        });
        // The person is forgotten when the window closes.
        RunModal(Chooser, [&] {
            QVERIFY(!Chooser.ImageEnPrev->isVisible());
            Chooser.reject();
        });
    }

    // Manage mode: a rename in place, a rename onto a name in use (refused, nothing lost,
    // the old entry still selected), a move, a move onto a name in use that replaces after
    // Yes, and a delete from the menu after typing another name in the name box: the item
    // clicked goes.
    void ManagingThroughTheMenusLosesNothing() {
        TFormImportJacket Chooser;
        Chooser.SetManageCaption("Manage jackets");
        Chooser.btnSelect->hide();
        const std::string DarkBytes = ReadText(JacketRoot() / "Suits" / "Dark.qvt");
        QString Refused, Replace, Question;
        RunModal(Chooser, [&] {
            QCOMPARE(Chooser.windowTitle(), QString("Manage jackets"));
            QCOMPARE(Chooser.btnCancel->text(), QString("Close"));
            ChooseType(Chooser.CBFolder, "Suits");
            TThumbnailGrid* Grid = Chooser.ListViewThumb;

            auto RenameSelected = [&](const QString& Name) {
                QTest::keyClick(Grid->viewport(), Qt::Key_F2);
                auto* Editor = Grid->findChild<QLineEdit*>();
                QVERIFY(Editor && Editor->isVisible());
                Editor->selectAll();
                QTest::keyClicks(Editor, Name);
                QTest::keyClick(Editor, Qt::Key_Return);
            };
            // A "." typed in the grid asks to delete the selected entry; No keeps it.
            Click(Grid, "Dark");
            Grid->setFocus();
            QString KeyQuestion;
            Answer(QMessageBox::No, &KeyQuestion);
            QTest::keyClick(Grid, '.');
            QCOMPARE(KeyQuestion, QString("Delete Dark?"));
            QVERIFY(fs::exists(JacketRoot() / "Suits" / "Dark.qvt"));

            RenameSelected("Navy");
            QTRY_COMPARE(Captions(Grid).contains("Navy"), true);
            QVERIFY(fs::exists(JacketRoot() / "Suits" / "Navy.qvt"));
            QCOMPARE(Chooser.SelectedFile(), JacketRoot() / "Suits" / "Navy.qvt");

            Answer(QMessageBox::Ok, &Refused);
            RenameSelected("Grey");
            QTRY_VERIFY(!Refused.isEmpty());
            QCOMPARE(ReadText(JacketRoot() / "Suits" / "Navy.qvt"), DarkBytes);
            QCOMPARE(Grid->Model()->CaptionAt(Grid->SelectedRow()), QString("Navy"));
            QCOMPARE(Chooser.EditFileName->text(), QString("Navy"));

            // Move "Navy" to Blazers.
            RightClick(Grid->viewport(), CentreOf(Grid, RowOf(Grid, "Navy")));
            ClickSubMenuItem(Chooser.PopMove, "Blazers");
            QTRY_VERIFY(fs::exists(JacketRoot() / "Blazers" / "Navy.qvt"));
            QVERIFY(!Captions(Grid).contains("Navy"));

            // Move "Light" onto Blazers' own "Light": asked, Yes replaces.
            Answer(QMessageBox::Yes, &Replace);
            RightClick(Grid->viewport(), CentreOf(Grid, RowOf(Grid, "Light")));
            ClickSubMenuItem(Chooser.PopMove, "Blazers");
            QTRY_VERIFY(!fs::exists(JacketRoot() / "Suits" / "Light.qvt"));

            // Delete from the menu after typing another entry's name: the item clicked goes.
            QCOMPARE(Captions(Grid), QStringList{"Grey"});
            Click(Grid, "Grey");
            WriteJacket(JacketRoot() / "Suits" / "Other.qvt");
            Chooser.EditFileName->setText("Other");
            Answer(QMessageBox::Yes, &Question);
            RightClick(Grid->viewport(), CentreOf(Grid, RowOf(Grid, "Grey")));
            ClickMenuItem(Chooser.PopDelete);
            QTRY_VERIFY(!fs::exists(JacketRoot() / "Suits" / "Grey.qvt"));
            Chooser.reject();
        });
        QCOMPARE(Refused, QString("That name is already in use."));
        QCOMPARE(Replace, QString("That type already holds a jacket of this name. Replace it?"));
        QCOMPARE(Question, QString("Delete Grey ?"));
        QVERIFY(fs::exists(JacketRoot() / "Suits" / "Other.qvt"));
        QCOMPARE(FilesIn(JacketRoot() / "Blazers"), (std::set<std::string>{"Light.qvt", "Navy.qvt"}));
    }

    // A background moved onto one of the same name replaces it with its thumbnail; the
    // rebuild of thumbnails lists an entry again whose ".tmb" had gone.
    void BackgroundsMoveWithTheirThumbnailsAndRebuildThem() {
        TFormImportBg Chooser;
        const std::string Grey = ReadText(BackgroundRoot() / "Studio" / "Grey.qvj");
        QString Nothing;
        RunModal(Chooser, [&] {
            ChooseType(Chooser.CBFolder, "Studio");
            TThumbnailGrid* Grid = Chooser.ListViewThumb;
            Answer(QMessageBox::Yes);
            RightClick(Grid->viewport(), CentreOf(Grid, RowOf(Grid, "Grey")));
            ClickSubMenuItem(Chooser.PopMove, "Plain");
            QTRY_COMPARE(Captions(Grid), QStringList{"Blue"});

            fs::remove(BackgroundRoot() / "Studio" / "Blue.tmb");
            WriteBytes(BackgroundRoot() / "Studio" / "Stale.tmb", {1});
            Answer(QMessageBox::Ok, &Nothing);
            QTest::mouseClick(Chooser.BtnRefreshThumb, Qt::LeftButton);
            QCOMPARE(Nothing, QString()); // it changed something: no message
            QCOMPARE(Captions(Grid), QStringList{"Blue"});
            QTest::mouseClick(Chooser.BtnRefreshThumb, Qt::LeftButton);
            QTRY_COMPARE(Nothing, QString("Every thumbnail is up to date."));
            Chooser.reject();
        });
        QCOMPARE(FilesIn(BackgroundRoot() / "Plain"), (std::set<std::string>{"Grey.qvj", "Grey.tmb"}));
        QCOMPARE(ReadText(BackgroundRoot() / "Plain" / "Grey.qvj"), Grey);
        QCOMPARE(FilesIn(BackgroundRoot() / "Studio"), (std::set<std::string>{"Blue.qvj", "Blue.tmb"}));
    }

    // A layer of a layered file saved under a name and type the user gives, listed after.
    void TheJacketImportWindowSavesTheLayerShown() {
        const fs::path Source = FreshFolder("import-window");
        WriteBytes(Source / "suit.psd",
                   LayeredFile({Filled(200, 300, 10, 20, 30, 255), Filled(200, 300, 90, 80, 70, 128)},
                               {"Back", "Jacket"}, 300));
        TFormImportLayer Import;
        QString Saved;
        RunModal(Import, [&] {
            Import.LoadSourceFile(Source / "suit.psd");
            QCOMPARE(Captions(Import.ListViewThumb), (QStringList{"Back", "Jacket"}));
            QVERIFY(Import.windowTitle().endsWith(QString::fromStdString((Source / "suit.psd").string())));
            QVERIFY(Import.BtnSave->isEnabled());
            Click(Import.ListViewThumb, "Jacket");
            QCOMPARE(Import.CurrentLayer(), 1);
            QCOMPARE(Import.StatusPanels[1]->text(), QString("200 x 300"));
            QVERIFY(Import.StatusPanels[2]->text().startsWith(" Disk: "));
            WhenShown<TfrmNamedJackets>([&](TfrmNamedJackets* Naming) {
                QCOMPARE(Naming->EditName->text(), QString("suit"));
                ChooseType(Naming->CBFolder, "Blazers");
                Naming->EditName->setText("Evening");
                Answer(QMessageBox::Ok, &Saved);
                QTest::mouseClick(Naming->BtnOk, Qt::LeftButton);
            });
            QTest::mouseClick(Import.BtnSave, Qt::LeftButton);
            QTRY_VERIFY(!Saved.isEmpty());
            QTest::mouseClick(Import.BtnExit, Qt::LeftButton);
        });
        QCOMPARE(Saved, QString("Saved."));
        const std::vector<TLibraryEntry> Listed = ListJackets(JacketRoot() / "Blazers");
        QCOMPARE(Listed.size(), size_t(2));
        const ImageBuffer Picture = LoadPicture(JacketRoot() / "Blazers" / "Evening.qvt");
        QCOMPARE(int(Picture.alphaRow(10)[10]), 128);
    }

    // A background folder run: a ".tif" no reader knows is skipped, a layered file cut
    // short ends the run with the reader's message after its progress step, what was
    // written before stays, and the window is free again.
    void ABackgroundFolderRunStopsAtABrokenFile() {
        const fs::path Source = FreshFolder("bg-folder");
        WriteBytes(Source / "a.jpg", JpegWithExif(64, 48));
        WriteBytes(Source / "b.jpg", JpegWithExif(48, 64));
        WriteBytes(Source / "fake.tif", {'n', 'o', 't', ' ', 'T', 'I', 'F', 'F'});
        std::vector<uint8_t> Cut = LayeredFile({Filled(40, 30, 1, 2, 3)});
        Cut.resize(Cut.size() - 200);
        WriteBytes(Source / "cut.psd", Cut);
        std::vector<std::string> Order;
        for (const auto& Entry : fs::directory_iterator(Source))
            Order.push_back(Entry.path().stem().string());

        TFormImportBgLayer Import;
        QString Failure;
        RunModal(Import, [&] {
            WhenShown<QFileDialog>([&](QFileDialog* Folder) {
                QCOMPARE(Folder->objectName(), QString("SelectFolderDlg"));
                ChooseFolder(Folder, Source);
                WhenShown<TfrmNamedBgs>([&](TfrmNamedBgs* Naming) {
                    QVERIFY(!Naming->EditName->isVisible());
                    QCOMPARE(Naming->windowTitle(), QString("Choose a type"));
                    ChooseType(Naming->CBFolder, "Canvas");
                    WhenShown<QMessageBox>([&](QMessageBox* Box) {
                        Failure = Box->text();
                        QVERIFY(Import.Busy() == false);
                        QCOMPARE(QApplication::overrideCursor(), nullptr);
                        Box->button(QMessageBox::Ok)->click();
                    });
                    QTest::mouseClick(Naming->BtnOk, Qt::LeftButton);
                });
                static_cast<QDialog*>(Folder)->accept(); // what "Choose" does
            });
            QTest::mouseClick(Import.btnImportFolder, Qt::LeftButton);
            QTRY_VERIFY(!Failure.isEmpty());
            QVERIFY(!Import.Busy());
            QVERIFY(!Import.findChild<QProgressBar*>("ImageLoadProgressBar"));
            QTest::mouseClick(Import.BtnExit, Qt::LeftButton);
        });
        QVERIFY2(Failure.startsWith("Cannot load image"), qPrintable(Failure));
        std::set<std::string> Expected;
        for (const std::string& Name : Order) {
            if (Name == "cut") break;
            if (Name != "fake") Expected.insert(Name);
        }
        std::set<std::string> Listed;
        for (const TLibraryEntry& E : ListBackgrounds(BackgroundRoot() / "Canvas"))
            Listed.insert(E.Name);
        QCOMPARE(Listed, Expected);
    }

    // A folder run over an eleven-layer file asks for the layer; the thumbnail clicked is
    // the layer imported.
    void AFolderRunAsksForTheLayerOfALayeredFile() {
        const fs::path Source = FreshFolder("eleven");
        std::vector<ImageBuffer> Layers;
        for (int I = 0; I < 11; ++I)
            Layers.push_back(Filled(30, 40, uint8_t(20 * I), 0, 0));
        WriteBytes(Source / "many.psd", LayeredFile(Layers));
        TFormImportLayer Import;
        QString Done;
        RunModal(Import, [&] {
            WhenShown<QFileDialog>([&](QFileDialog* Folder) {
                ChooseFolder(Folder, Source);
                WhenShown<TfrmNamedJackets>([&](TfrmNamedJackets* Naming) {
                    ChooseType(Naming->CBFolder, "Suits");
                    WhenShown<TfrmDefaultLayers>([&](TfrmDefaultLayers* Choose) {
                        QCOMPARE(Choose->ListViewThumb->Model()->Count(), 11);
                        QVERIFY(Choose->Label1->text().contains("There are 11 image layers"));
                        QVERIFY(Choose->CheckDefault->isChecked());
                        Click(Choose->ListViewThumb, "Layer 8");
                        QCOMPARE(Choose->edtSelectLayer->value(), 8);
                        Answer(QMessageBox::Ok, &Done);
                        QTest::mouseClick(Choose->btnOk, Qt::LeftButton);
                    });
                    QTest::mouseClick(Naming->BtnOk, Qt::LeftButton);
                });
                static_cast<QDialog*>(Folder)->accept(); // what "Choose" does
            });
            QTest::mouseClick(Import.btnImportFolder, Qt::LeftButton);
            QTRY_VERIFY(!Done.isEmpty());
            QTest::mouseClick(Import.BtnExit, Qt::LeftButton);
        });
        QCOMPARE(Done, QString("Saved."));
        QCOMPARE(int(LoadPicture(JacketRoot() / "Suits" / "many.qvt").row(5)[0]), 140);
    }

    // The naming dialog refuses what cannot name an entry and a name in use, and creates
    // types as typed.
    void TheNamingDialogChecksNamesAndTypes() {
        TfrmNamedJackets Naming;
        Naming.EntryName = "x";
        QStringList Said;
        RunModal(Naming, [&] {
            ChooseType(Naming.CBFolder, "Suits");
            for (const char* Name : {"", "..", "a/b", "Dark"}) {
                Naming.EditName->setText(Name);
                QString Text;
                Answer(QMessageBox::Ok, &Text);
                QTest::mouseClick(Naming.BtnOk, Qt::LeftButton);
                QTRY_VERIFY(!Text.isEmpty());
                Said << Text;
            }
            WhenShown<TfrmNamedJacketTypes>([&](TfrmNamedJacketTypes* Create) {
                QTest::keyClicks(Create->EditName, " Coats ");
                QTest::keyClick(Create->EditName, Qt::Key_Return);
            });
            QTest::mouseClick(Naming.BtnNewFolder, Qt::LeftButton);
            QCOMPARE(Naming.CBFolder->currentText(), QString(" Coats "));
            Naming.EditName->setText("Dark");
            QTest::mouseClick(Naming.BtnOk, Qt::LeftButton);
        });
        QCOMPARE(Said, (QStringList{"Please enter a name.", Said[1], Said[1],
                                    "This type already holds an entry of that name."}));
        QVERIFY(Said[1].startsWith("This name cannot be used"));
        QCOMPARE(Naming.result(), int(QDialog::Accepted));
        QCOMPARE(Naming.TypeName, std::string(" Coats "));
        QVERIFY(fs::is_directory(JacketRoot() / " Coats "));
        QVERIFY(NamingMemory(TLibraryKind::Jackets).TypesChanged);
    }

    // On a fresh data folder the choosers show the starter library, and the background
    // chooser tries its backgrounds on a person; the jacket import window shows a layered
    // file. With TESSEL_SCREENSHOTS set the windows are saved there as pictures.
    void TheStarterLibraryInTheWindows() {
        fs::remove_all(userDataFolder() / "StoredImages");
        ImageBuffer Astronaut = readImageFile(TESSEL_ASTRONAUT_FIXTURE);
        Astronaut.allocateAlpha(0);
        for (int Y = 0; Y < Astronaut.height(); ++Y)
            for (int X = 0; X < Astronaut.width(); ++X) {
                // Head and shoulders: an ellipse over a wide rounded base.
                const double HX = (X - 256) / 105.0, HY = (Y - 190) / 140.0;
                const double SX = (X - 256) / 250.0, SY = (Y - 560) / 200.0;
                if (HX * HX + HY * HY < 1 || SX * SX + SY * SY < 1) Astronaut.alphaRow(Y)[X] = 255;
            }
        TFormImportBg Chooser;
        Chooser.SetPersonPreview(Astronaut);
        RunModal(Chooser, [&] {
            QVERIFY(Chooser.CBFolder->count() >= 3);
            ChooseType(Chooser.CBFolder, "Studio");
            QVERIFY(Captions(Chooser.ListViewThumb).size() >= 2);
            Click(Chooser.ListViewThumb, "Blue studio");
            QVERIFY(Chooser.ImageEnPrev->isVisible());
            testing::SaveScreenshot(Chooser, "background-chooser.png");
            Chooser.reject();
        });

        const fs::path Source = FreshFolder("screenshot");
        ImageBuffer Suit =
            LoadPicture(programFolder() / "StoredImages" / "Jackets" / "Suits" / "Dark suit.qvt");
        WriteBytes(Source / "dark suit.psd",
                   LayeredFile({Filled(Suit.width(), Suit.height(), 200, 200, 200, 255), Suit},
                               {"Background", "Jacket"}, 300));
        TFormImportLayer Import;
        RunModal(Import, [&] {
            // The folder chosen in the tree, the file clicked in the list beside it.
            const auto* Folders = static_cast<const QFileSystemModel*>(Import.ShellTreeView->model());
            Import.ShellTreeView->setCurrentIndex(Folders->index(QString::fromStdString(Source.string())));
            QListView* Files = Import.RzFileListBox;
            const auto FileRow = [&] {
                const QModelIndex Shown = Files->rootIndex();
                for (int Row = 0; Row < Files->model()->rowCount(Shown); ++Row)
                    if (Files->model()->index(Row, 0, Shown).data().toString() == "dark suit.psd")
                        return Files->model()->index(Row, 0, Shown);
                return QModelIndex();
            };
            QTRY_VERIFY(FileRow().isValid());
            QTest::mouseClick(Files->viewport(), Qt::LeftButton, {}, Files->visualRect(FileRow()).center());
            QTRY_COMPARE(Captions(Import.ListViewThumb), (QStringList{"Background", "Jacket"}));
            Click(Import.ListViewThumb, "Jacket");
            QCOMPARE(Import.CurrentLayer(), 1);
            testing::SaveScreenshot(Import, "jacket-import.png");
            QTest::mouseClick(Import.BtnExit, Qt::LeftButton);
        });
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestLibraryWindows)
#include "test_windows.moc"
