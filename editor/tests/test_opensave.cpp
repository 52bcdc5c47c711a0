// Opening pictures through the File command and by dropping them, the selection commands
// with the outline that follows them, and Save As checked by another JPEG reader.
#include "TestEditions.h"
#include "ToolWindow.h"
#include "WindowDriving.h"

#include "HostPlanesFixture.h"
#include "editor/HostHandoff.h"
#include "editor/panels/ColourPanels.h"
#include "editor/panels/HistoryPanel.h"
#include "editor/panels/ToolsPanel.h"
#include "editor/tools/ToolRegistry.h"
#include "engine/DocumentFile.h"
#include "imageio/ImageFile.h"
#include "imageio/tests/CodecTestImages.h"
#include "platform/PhysicalMemory.h"
#include "imageio/tests/TestProfiles.h"
#include "platform/PhysicalMemory.h"
#include "services/PreferenceStore.h"
#include "widgets/SelectionBorder.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <functional>

namespace tessel {

namespace fs = std::filesystem;
using namespace codectest;
using namespace drive;

namespace {

// Types Base into the dialog's name field and clicks its accept button until the dialog
// closes. The dialog lists its folder on a thread of its own and leaves a focused name field
// alone when a file is selected, so the name is typed as a user would, again whenever a late
// listing has cleared it.
void AcceptWhileShown(QFileDialog* Dialog, const QString& Base) {
    auto* Box = Dialog->findChild<QDialogButtonBox*>("buttonBox");
    auto* NameEdit = Dialog->findChild<QLineEdit*>("fileNameEdit");
    QPointer<QFileDialog> Guarded(Dialog);
    auto* Retry = new QTimer;
    Retry->setInterval(50);
    QObject::connect(Retry, &QTimer::timeout, [Retry, Guarded, Box, NameEdit, Base] {
        if (!Guarded || !Guarded->isVisible()) {
            Retry->stop();
            Retry->deleteLater();
            return;
        }
        if (NameEdit->text() != Base) {
            NameEdit->clear();
            QTest::keyClicks(NameEdit, Base);
            return;
        }
        for (QAbstractButton* Button : Box->buttons())
            if (Box->buttonRole(Button) == QDialogButtonBox::AcceptRole && Button->isEnabled())
                QTest::mouseClick(Button, Qt::LeftButton);
    });
    Retry->start();
}

// Picks Name (and the filter, when given) in the next file dialog; an empty name cancels.
// With Previewed, whether the dialog showed a preview of the chosen file is stored there.
void ChooseFile(const QString& Name, const QString& Filter = {}, bool* Previewed = nullptr) {
    WhenModal<QFileDialog>([=](QFileDialog* Dialog) {
        if (Name.isEmpty()) {
            Dialog->reject();
            return;
        }
        if (!Filter.isEmpty()) Dialog->selectNameFilter(Filter);
        const QFileInfo Chosen(Name);
        Dialog->setDirectory(Chosen.absolutePath());
        Dialog->selectFile(Chosen.fileName());
        if (Previewed) {
            // The user clicks the file in the list.
            auto* List = Dialog->findChild<QListView*>("listView");
            const QString Base = QFileInfo(Name).fileName();
            QModelIndex Item;
            (void)QTest::qWaitFor([&] {
                const QModelIndexList Found =
                    List->model()->match(List->model()->index(0, 0, List->rootIndex()), Qt::DisplayRole, Base,
                                         1, Qt::MatchExactly);
                if (!Found.isEmpty()) Item = Found.first();
                return Item.isValid();
            });
            if (Item.isValid())
                QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualRect(Item).center());
            const auto* Preview = Dialog->findChild<QLabel*>("OpenDialogPreview");
            *Previewed = Preview && !Preview->pixmap().isNull();
        }
        AcceptWhileShown(Dialog, Chosen.fileName());
    });
}

// Upright: a red left half and a blue right half, 64 × 32, in 16-pixel blocks.
ImageBuffer TwoHalves() {
    ImageBuffer Picture(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* P = Picture.row(y) + 3 * x;
            P[0] = x < 32 ? 30 : 220, P[1] = 40, P[2] = x < 32 ? 220 : 30;
        }
    return Picture;
}

void Drop(TForm1& Window, const QStringList& Files) {
    auto* Data = new QMimeData;
    QList<QUrl> Urls;
    for (const QString& F : Files)
        Urls << QUrl::fromLocalFile(F);
    Data->setUrls(Urls);
    const QPoint At = Window.rect().center();
    QDragEnterEvent Enter(At, Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Window, &Enter);
    QDropEvent DropEvent(QPointF(At), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Window, &DropEvent);
    delete Data;
}

bool PixelNear(const ImageBuffer& Picture, int X, int Y, int B, int G, int R) {
    const uint8_t* P = Picture.row(Y) + 3 * X;
    return std::abs(P[0] - B) <= 12 && std::abs(P[1] - G) <= 12 && std::abs(P[2] - R) <= 12;
}

// Clicks Command in Menu as the user does: the menu opened, the item clicked.
void ClickMenuItem(QMenu* Menu, QAction* Command) {
    Menu->popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(Menu));
    QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Command).center());
}

std::string LastStep(const TForm1& Window) {
    const QListWidget* List = Window.grpHistory->lstHistory;
    return List->count() ? List->item(List->count() - 1)->text().toStdString() : std::string();
}

} // namespace

class TestOpenSave : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> Window;
    std::unique_ptr<THostPlanesFixture> Host;
    TCapturingReporter Messages;
    fs::path Folder;

    // A window started without the host's photo.
    void OpenEmptyWindow() {
        fs::remove(SettingsStore::user().file());
        Window = std::make_unique<TForm1>(WithStartPage(kRetouchingEdition, 3), std::nullopt);
        Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
        QTest::qWait(30);
    }

    fs::path WriteCameraJpeg(const char* Name, int Orientation) {
        const fs::path File = Folder / Name;
        ImageBuffer Stored = storedForOrientation(TwoHalves(), Orientation);
        Stored.metadata().icc = saveAndCloseProfile(cmsCreate_sRGBProfile());
        const std::vector<uint8_t> Jpeg =
            insertAfterSoi(encodeImage(Stored, ImageFormat::Jpeg, {.jpegQuality = 95}),
                           {{0xE1, exifBlock(Orientation, false, 300)}});
        writeFileAtomically(File, Jpeg);
        return File;
    }

private slots:
    void init() {
        setReporter(&Messages);
        Messages.Messages.clear();
        Folder = tempFolder() / QTest::currentTestFunction();
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void cleanup() {
        Window.reset();
        Host.reset();
        setReporter(nullptr);
    }

    // File > Open (the toolbar button) of a camera JPEG turned by its EXIF tag 6 and carrying
    // a profile gives an upright document; the dialog previews the picture.
    void OpenGivesAnUprightDocument() {
        OpenEmptyWindow();
        QVERIFY(Window->ToolOpen->isVisible() && Window->ToolOpen->isEnabled());
        QVERIFY(!Window->FileSaveAs1->isEnabled());
        const fs::path File = WriteCameraJpeg("camera.jpg", 6);
        bool Previewed = false;
        ChooseFile(QString::fromStdString(File.string()), {}, &Previewed);
        QTest::mouseClick(Window->ToolOpen, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return Window->Document() != nullptr; }));
        QVERIFY(Previewed);
        QCOMPARE(Window->Document()->GetWidth(), 64);
        QCOMPARE(Window->Document()->GetHeight(), 32);
        const ImageBuffer Shown = DocumentPicture(*Window->Document());
        QVERIFY(PixelNear(Shown, 8, 16, 30, 40, 220));  // red on the left
        QVERIFY(PixelNear(Shown, 56, 16, 220, 40, 30)); // blue on the right
        // This window is the retouching edition's: its caption never names the file.
        QCOMPARE(Window->windowTitle(), QString("Orvane Lustrix PlugIn"));
        QCOMPARE(Window->StatusPanel0->text(), QString("64x32 px"));
        // The undo budget of an opened photo is the one the host's photo gets.
        QCOMPARE(Window->Document()->FHistoryBudget, HistoryBudgetKB(PhysicalMemoryBytes()));
        QVERIFY(Window->FileSaveAs1->isEnabled() && Window->ToolSave->isEnabled());

        // Closing leaves the window as it started.
        Window->actClose->trigger();
        QVERIFY(!Window->Document());
        QVERIFY(!Window->SelectionBorder());
        QVERIFY(!Window->FileSaveAs1->isEnabled());
    }

    // A double click on the empty window runs the open command; a file that is no picture
    // leaves no document and says so with error 12.
    void DoubleClickOpensAndUnreadableFilesFail() {
        OpenEmptyWindow();
        const fs::path Text = Folder / "notes.jpg";
        writeFileAtomically(Text, "not a picture");
        ChooseFile(QString::fromStdString(Text.string()));
        QTest::mouseDClick(Window->Image1, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(QTest::qWaitFor([&] { return !Messages.Messages.empty(); }));
        QVERIFY(!Window->Document());
        QVERIFY(QString::fromStdString(Messages.Messages.back()).endsWith("notes.jpg : error 12"));
    }

    // Dropping files: only the first counts; an unknown extension is error 30.
    void DroppedFilesOpenTheFirstOne() {
        OpenEmptyWindow();
        const fs::path First = WriteCameraJpeg("first.jpg", 1);
        const fs::path Second = WriteCameraJpeg("second.jpg", 8);
        Drop(*Window, {QString::fromStdString(First.string()), QString::fromStdString(Second.string())});
        QVERIFY(Window->Document());
        QCOMPARE(Window->CurrentFileName, First);
        QCOMPARE(Window->Document()->GetWidth(), 64);

        Drop(*Window, {QString::fromStdString((Folder / "a.GIF").string())});
        QCOMPARE(Messages.Messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(Messages.Messages.back()),
                 QString::fromStdString(Window->GetLanguageText("Msg_CannotSupport_text")) +
                     " \".gif\" : error 30");
        QCOMPARE(Window->CurrentFileName, First);
    }

    // Select all and deselect through their keys: a second command within 100 ms is ignored;
    // the outline is drawn around the selection and goes with it.
    void SelectAllAndDeselectKeepTheirGuard() {
        Host = std::make_unique<THostPlanesFixture>(80, 60);
        Window = OpenToolWindow(*Host);
        QVERIFY(Window);
        QVERIFY(!Window->Document()->GetSelection()->HasSelection);
        QTest::keyClick(Window.get(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(Window->Document()->GetSelection()->HasSelection);
        QCOMPARE(QString::fromStdString(LastStep(*Window)),
                 QString::fromStdString(Window->GetLanguageText("act_Select_All")));
        QVERIFY(!Window->SelectionBorder()->Pixels().empty());
        QVERIFY(DrawnOutlinePoints(*Window) > 0);

        QTest::keyClick(Window.get(), Qt::Key_D, Qt::ControlModifier);
        QVERIFY2(Window->Document()->GetSelection()->HasSelection, "a deselect within 100 ms is ignored");
        QTest::qWait(150);
        QTest::keyClick(Window.get(), Qt::Key_D, Qt::ControlModifier);
        QVERIFY(!Window->Document()->GetSelection()->HasSelection);
        QCOMPARE(LastStep(*Window), Window->GetLanguageText("act_DeSelect"));
        QVERIFY(Window->SelectionBorder()->Pixels().empty());
        QCOMPARE(DrawnOutlinePoints(*Window), 0);
    }

    // The selection brush, its eraser and the fill: after each the outline is the selection's.
    void BrushEraseAndFillMoveTheOutline() {
        Host = std::make_unique<THostPlanesFixture>(120, 90);
        Window = OpenToolWindow(*Host);
        QVERIFY(Window);
        Window->SetZoom(100, 60, 45);
        Window->FToolsPanel->edtSelBrushSize->setValue(10);
        ClickTool(*Window, "btnSelect");
        Stroke(*Window, {QPoint(30, 40), QPoint(50, 40), QPoint(70, 40)});
        QVERIFY(Window->Document()->GetSelection()->HasSelection);
        const TSelectionBorder* Border = Window->SelectionBorder();
        QVERIFY(Border && !Border->Pixels().empty());
        // Every outline pixel lies just outside the painted band.
        for (const TBorderPixel& P : Border->Pixels()) {
            QVERIFY(P.X >= 20 && P.X <= 80 && P.Y >= 30 && P.Y <= 50);
            QVERIFY(Window->Document()->GetSelection()->Mask.Column(P.X)[P.Y] < 128);
        }
        const size_t Painted = Border->Pixels().size();
        QVERIFY(DrawnOutlinePoints(*Window) > 0);

        // Marching: a tick of the update timer moves the dashes.
        const QImage Before = Window->Image1->Bitmap().copy();
        QTest::qWait(450);
        QVERIFY(Window->Image1->Bitmap() != Before);

        ClickTool(*Window, "btnESelect");
        Stroke(*Window, {QPoint(25, 40), QPoint(75, 40)});
        QVERIFY(Window->SelectionBorder()->Pixels().size() < Painted);

        ClickTool(*Window, "btnFillSelect");
        QTest::mouseClick(Window->Image1, Qt::LeftButton, {}, ViewPoint(*Window, QPoint(5, 5)));
        QCOMPARE(LastStep(*Window), Window->GetLanguageText("act_Fill_Select"));
        for (const TBorderPixel& P : Window->SelectionBorder()->Pixels())
            QVERIFY(Window->Document()->GetSelection()->Mask.Column(P.X)[P.Y] < 128 || P.X == 0 || P.Y == 0 ||
                    P.X == 119 || P.Y == 89);
    }

    // Save As through the toolbar: "portrait.JPG" writes portrait.jpg, which libjpeg-turbo's
    // djpeg decodes to the document's pixels within JPEG's tolerance.
    void SaveAsWritesAJpegAnotherReaderDecodes() {
        Host = std::make_unique<THostPlanesFixture>(96, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                const size_t I = size_t(x) + 96 * size_t(y);
                Host->Red.data()[I] = uint8_t(x * 2 + 20), Host->Green.data()[I] = uint8_t(y * 3 + 10);
                Host->Blue.data()[I] = uint8_t(150 - x);
            }
        Window = OpenToolWindow(*Host);
        QVERIFY(Window);
        const fs::path Typed = Folder / "portrait.JPG";
        ChooseFile(QString::fromStdString(Typed.string()), "JPEG Image (*.jpg)");
        QTest::mouseClick(Window->ToolSave, Qt::LeftButton);
        const fs::path Written = Folder / "portrait.jpg";
        QVERIFY(QTest::qWaitFor([&] { return fs::exists(Written); }));
        QVERIFY(!fs::exists(Typed));
        QVERIFY(!Window->Document()->FModified);

        QProcess Djpeg;
        Djpeg.start("djpeg", {"-ppm", QString::fromStdString(Written.string())});
        QVERIFY(Djpeg.waitForFinished(10000));
        const QImage Decoded = QImage::fromData(Djpeg.readAllStandardOutput(), "PPM");
        QCOMPARE(Decoded.size(), QSize(96, 64));
        const ImageBuffer Document = DocumentPicture(*Window->Document());
        int Worst = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                const QRgb C = Decoded.pixel(x, y);
                const uint8_t* P = Document.row(y) + 3 * x;
                Worst = std::max(
                    {Worst, std::abs(qRed(C) - P[2]), std::abs(qGreen(C) - P[1]), std::abs(qBlue(C) - P[0])});
            }
        QVERIFY2(Worst <= 8, qPrintable(QString("largest difference %1").arg(Worst)));

        // Saving again over it asks about the file really written; No brings the dialog back.
        QString Question;
        Answer(QMessageBox::No, &Question, [] { ChooseFile({}); });
        ChooseFile(QString::fromStdString((Folder / "portrait.jpeg").string()), "JPEG Image (*.jpg)");
        QTest::mouseClick(Window->ToolSave, Qt::LeftButton);
        QVERIFY(Question.startsWith(QString::fromStdString(Written.string())));
    }

    // "Yes" to the save question goes on only when the save happened.
    void YesStopsWhenTheSaveIsCancelled() {
        OpenEmptyWindow();
        const fs::path First = WriteCameraJpeg("first.jpg", 1);
        const fs::path Second = WriteCameraJpeg("second.jpg", 1);
        Drop(*Window, {QString::fromStdString(First.string())});
        QVERIFY(Window->Document());
        QTest::keyClick(Window.get(), Qt::Key_A, Qt::ControlModifier);
        Window->Document()->FModified = true;

        Answer(QMessageBox::Yes, nullptr, [] { ChooseFile({}); });
        Drop(*Window, {QString::fromStdString(Second.string())});
        QCOMPARE(Window->CurrentFileName, First);

        Answer(QMessageBox::Yes, nullptr, [] { ChooseFile({}); });
        Window->actClose->trigger();
        QVERIFY2(Window->Document(), "a cancelled save keeps the document");

        Answer(QMessageBox::No);
        Drop(*Window, {QString::fromStdString(Second.string())});
        QCOMPARE(Window->CurrentFileName, Second);
    }
    // Reselect (Ctrl+Alt+R) switches the selection's masking off and on again without a
    // history step, the outline going and coming with it; Apply Selection from the menu
    // leaves selection mode for the hand, the feather applied.
    void ReselectAndApplySelection() {
        Host = std::make_unique<THostPlanesFixture>(120, 90);
        Window = OpenToolWindow(*Host);
        QVERIFY(Window);
        Window->SetZoom(100, 60, 45);
        QTest::keyClick(Window.get(), Qt::Key_A, Qt::ControlModifier);
        const std::vector<std::string> Steps = HistorySteps(*Window);
        const std::vector<uint8_t> Selected = MaskBytes(*Window);
        QVERIFY(DrawnOutlinePoints(*Window) > 0);

        QTest::keyClick(Window.get(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!Window->Document()->GetSelection()->HasSelection);
        QVERIFY(MaskBytes(*Window) == Selected);
        QVERIFY(Window->SelectionBorder()->Pixels().empty());
        QCOMPARE(DrawnOutlinePoints(*Window), 0);
        QVERIFY(HistorySteps(*Window) == Steps);
        QTest::keyClick(Window.get(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(Window->Document()->GetSelection()->HasSelection);
        QVERIFY(!Window->SelectionBorder()->Pixels().empty());
        QVERIFY(DrawnOutlinePoints(*Window) > 0);
        QVERIFY(HistorySteps(*Window) == Steps);

        // Out of selection mode Apply Selection does nothing.
        QTest::qWait(150);
        QTest::keyClick(Window.get(), Qt::Key_D, Qt::ControlModifier);
        QVERIFY(!Window->FSelectMode);
        Window->FToolsPanel->edtFeather->setValue(6);
        Window->FToolsPanel->edtSelBrushSize->setValue(20);
        ClickTool(*Window, "btnSelect");
        QVERIFY(Window->FSelectMode);
        Stroke(*Window, {QPoint(40, 45), QPoint(60, 45), QPoint(80, 45)});
        const std::vector<uint8_t> Hard = MaskBytes(*Window);
        ClickMenuItem(Window->mnuSelection, Window->actApplySelect);
        QVERIFY(!Window->FSelectMode);
        QCOMPARE(Window->FCurrentTool, Window->Tools().Hand().Id());
        const std::vector<uint8_t> Feathered = MaskBytes(*Window);
        QVERIFY2(Feathered != Hard, "leaving selection mode feathers the selection");
        // The feather softens the band's edge: values between 0 and 255 appear.
        QVERIFY(std::count_if(Feathered.begin(), Feathered.end(), [](uint8_t V) {
                    return V > 0 && V < 255;
                }) > std::count_if(Hard.begin(), Hard.end(), [](uint8_t V) { return V > 0 && V < 255; }));
        QVERIFY(!Window->SelectionBorder()->Pixels().empty());
    }

    // Saving while a panel's change is still on preview asks first: Yes applies it as a
    // step, No drops it; either way the panel is closed before the save dialog opens.
    void SaveAsksToApplyAPendingChange() {
        for (const bool Apply : {true, false}) {
            // The last window's planes go before the new ones are made.
            Window.reset();
            Host.reset();
            Host = std::make_unique<THostPlanesFixture>(96, 64);
            for (size_t I = 0; I < Host->Red.size(); ++I)
                Host->Red.data()[I] = uint8_t(I * 7), Host->Green.data()[I] = uint8_t(I * 3);
            Window = OpenToolWindow(*Host);
            QVERIFY(Window);
            Window->PageControl1->setCurrentIndex(1); // the colour page
            QTest::mouseClick(Window->PanelColorLevels->btnLevels, Qt::LeftButton);
            Window->PanelLevels->trbInputLow->setFocus();
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(Window->PanelLevels->trbInputLow, Qt::Key_PageUp);
            QVERIFY(Window->FPreviewActive && Window->lstTool->count() > 0);
            const std::vector<uint8_t> Pixels = TargetPixels(*Window);
            const size_t Steps = HistorySteps(*Window).size();
            Window->Document()->FModified = true;

            QString Question;
            Answer(QMessageBox::Yes, nullptr, [&Question, Apply] {
                Answer(Apply ? QMessageBox::Yes : QMessageBox::No, &Question, [] { ChooseFile({}); });
            });
            Window->actClose->trigger();
            QCOMPARE(Question, QString::fromStdString(Window->GetLanguageText("apply_change_yORn_dlg")));
            QVERIFY2(Window->Document(), "the cancelled save keeps the document");
            QCOMPARE(Window->lstTool->count(), 0);
            QVERIFY(!Window->FPreviewActive);
            QVERIFY(!Window->PanelLevels->btnOKLevels->isVisible());
            QCOMPARE(HistorySteps(*Window).size(), Steps + (Apply ? 1 : 0));
            QCOMPARE(TargetPixels(*Window) != Pixels, Apply);
        }
    }

    // Save As starts in the preferences' fixed folder when it is set and exists, otherwise
    // in the folder of the opened file.
    void SaveAsStartsInTheFixedFolder() {
        OpenEmptyWindow();
        const fs::path Photo = WriteCameraJpeg("photo.jpg", 1);
        Drop(*Window, {QString::fromStdString(Photo.string())});
        QVERIFY(Window->Document());
        const fs::path Fixed = Folder / "fixed";
        fs::create_directories(Fixed);
        const struct {
            TFixedSaveFolder Preference;
            fs::path Expected;
        } Cases[] = {{{true, Fixed}, Fixed}, {{false, Fixed}, Folder}, {{true, Folder / "gone"}, Folder}};
        for (const auto& Case : Cases) {
            Preferences().FixedSaveFolder = Case.Preference;
            QString Shown;
            WhenModal<QFileDialog>([&Shown](QFileDialog* Dialog) {
                Shown = Dialog->directory().absolutePath();
                Dialog->reject();
            });
            QTest::mouseClick(Window->ToolSave, Qt::LeftButton);
            QCOMPARE(fs::path(Shown.toStdString()), fs::canonical(Case.Expected));
        }
        Preferences().FixedSaveFolder = {};
    }

    // The working state saved and restored: the selection, the view's outline and the
    // retouch controls come back; a damaged state leaves the document as it was.
    void WorkingStateRoundTrips() {
        Host = std::make_unique<THostPlanesFixture>(80, 60);
        Window = OpenToolWindow(*Host);
        QVERIFY(Window);
        QTest::keyClick(Window.get(), Qt::Key_A, Qt::ControlModifier);
        TRetouchParams Params;
        Window->Document()->GetRetouchParams(Params);
        Params.prBWidth = 7;
        Window->Document()->SetRetouchParams(Params);
        Window->ActSaveStateExecute();
        const fs::path State = WorkingStateFolder();
        QVERIFY(fs::exists(State / "param.par"));

        QTest::qWait(150);
        QTest::keyClick(Window.get(), Qt::Key_D, Qt::ControlModifier);
        QVERIFY(!Window->Document()->GetSelection()->HasSelection);
        Window->FToolsPanel->edtFeather->setValue(2);
        Window->actLoadStateExecute();
        QVERIFY(Window->Document()->GetSelection()->HasSelection);
        QVERIFY(!Window->SelectionBorder()->Pixels().empty());
        QCOMPARE(Window->FToolsPanel->edtFeather->value(), 7.0);
        QVERIFY(Messages.Messages.empty());

        writeFileAtomically(State / "param.par", "not a state");
        const std::vector<uint8_t> Pixels = TargetPixels(*Window);
        Window->actLoadStateExecute();
        QCOMPARE(Messages.Messages.size(), size_t(1));
        QVERIFY(Window->Document()->GetSelection()->HasSelection);
        QVERIFY(TargetPixels(*Window) == Pixels);
        QVERIFY(Window->isEnabled());
        fs::remove_all(State);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestOpenSave)
#include "test_opensave.moc"
