// Tools and panels of the main window driven through their widgets: the pimple strength of
// the brush options window, the dust command leaving the other modes, strokes with nothing
// to act on, the pencil's hard edge, eyebrow lines dragged across the brows and the
// template names in the running language, typing into the effect panels' edits, the soft
// blur's contrast and brightness, and quarter turns while faces are warped.
#include "HostPlanesFixture.h"
#include "ToolWindow.h"
#include "WindowDriving.h"

#include "adjust/MedianDialog.h"
#include "editor/BrushOptions.h"
#include "editor/FormTable.h"
#include "editor/LanguageTexts.h"
#include "editor/panels/ToolsPanel.h"
#include "engine/slider_maps.h"
#include "platform/SettingsValues.h"
#include "widgets/myshape.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>

namespace tessel {

namespace {

constexpr int kToolsPage = 3, kEffectPage = 2;
using namespace drive;

QToolButton* Button(const TForm1& Window, const char* Name) {
    return Window.findChild<QToolButton*>(Name);
}

// A click of the current tool at photo point Doc.
void Click(TForm1& Window, QPoint Doc) {
    PressOnView(Window, Doc);
    ReleaseOnView(Window, Doc);
}

// The preview region's planes, one after another.
std::vector<uint8_t> RegionBytes(const TMyFilter& Doc) {
    const TDABLayer& Region = *Doc.FRegion;
    const size_t N = size_t(Region.W) * size_t(Region.H);
    std::vector<uint8_t> Bytes(3 * N);
    Region.R.CopyToBuffer(Bytes.data(), Region.W, Region.H);
    Region.G.CopyToBuffer(Bytes.data() + N, Region.W, Region.H);
    Region.B.CopyToBuffer(Bytes.data() + 2 * N, Region.W, Region.H);
    return Bytes;
}

// The photo's red plane at (X, Y).
int RedAt(const TForm1& Window, int X, int Y) {
    return Window.Document()->FTarget->R.GetPixel(X, Y);
}

} // namespace

class TestToolParts : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    TForm1* Window = nullptr;
    TfrmBrushOptions* Options = nullptr;
    TCapturingReporter Reporter;

    // The editor's long-lived forms over a W × H host photo of Edition, shown and active.
    void Open(const TEditionTraits& Edition, int W = 200, int H = 150, std::function<void(THostPlanesFixture&)> Paint = {}) {
        Close();
        Host = std::make_unique<THostPlanesFixture>(W, H);
        if (Paint) Paint(*Host);
        TFormContext Context{Edition, THostPlanes::Open(Host->Params()), nullptr};
        CreateLongLivedForms(Context);
        Window = FindLongLivedForm<TForm1>();
        Options = FindLongLivedForm<TfrmBrushOptions>();
        QVERIFY(Window && Options);
        Window->resize(1200, 800);
        Window->show();
        QVERIFY(QTest::qWaitForWindowActive(Window));
        QVERIFY(QTest::qWaitFor([&] { return Window->Document() != nullptr; }));
        QTest::qWait(20);
        if (!Window->FWarpLayer) Window->SetZoom(100, W / 2, H / 2);
    }
    void OpenRetouching() { Open(WithStartPage(kRetouchingEdition, 0)); }
    void Close() {
        FreeLongLivedForms();
        Window = nullptr;
        Options = nullptr;
        Host.reset();
    }

private slots:
    void initTestCase() { LanguageIndex = kEnglishIndex; }
    void init() {
        std::filesystem::remove(SettingsStore::user().file());
        Reporter.Messages.clear();
        setReporter(&Reporter);
        ExitCode = kExitNothing;
    }
    void cleanup() {
        Close();
        setReporter(nullptr);
    }

    // The brush options window shows the pimple strength and takes a typed one; the pimple
    // tool heals with it, and it is stored for the next start.
    void pimpleStrengthIsShownTakenUsedAndStored() {
        OpenRetouching();
        ClickPage(*Window, kToolsPage);
        QTest::mouseClick(Button(*Window, "btnPimple"), Qt::LeftButton);
        RightClickView(*Window);
        QVERIFY(QTest::qWaitForWindowActive(Options));
        QVERIFY(Options->edtSigmaValue->isVisible());
        QCOMPARE(Options->edtSigmaValue->text(), QString("2.9"));
        QCOMPARE(Options->trbSigmaValue->value(), kPimplePositionDefault);
        Window->activateWindow();
        QTRY_VERIFY(!Options->isVisible());

        // The same spot healed at the strength shown and at another differs.
        Click(*Window, QPoint(100, 75));
        const std::vector<uint8_t> AtDefault = TargetPixels(*Window);
        QTest::mouseClick(Window->grpHistory->btnUndo2, Qt::LeftButton);
        RightClickView(*Window);
        QVERIFY(QTest::qWaitForWindowActive(Options));
        Type(Options->edtSigmaValue, "4.5");
        QTRY_COMPARE(Window->FPimplePosition, 45);
        Window->activateWindow();
        QTRY_VERIFY(!Options->isVisible());
        Click(*Window, QPoint(100, 75));
        QVERIFY2(TargetPixels(*Window) != AtDefault, "the strength reaches the healing");

        Window->close();
        QCOMPARE(readIntegerWithin(SettingsStore::user(), kRetouchingRoot, "Pimple", 10, 50), std::optional<int32_t>(45));
        OpenRetouching();
        QCOMPARE(Window->FPimplePosition, 45);
    }

    // Filter > Dust & Scratches leaves selection mode and the free transform first.
    void dustCommandEndsTheOtherModes() {
        OpenRetouching();
        ClickPage(*Window, kToolsPage);
        QTest::mouseClick(Button(*Window, "btnSelect"), Qt::LeftButton);
        QVERIFY(Window->FSelectMode);
        WhenModal<QDialog>([](QDialog* Dialog) { Dialog->reject(); });
        Window->actMedian->trigger();
        QVERIFY(!Window->FSelectMode);

        QTest::mouseClick(Button(*Window, "btnMove"), Qt::LeftButton);
        QVERIFY(Window->FFreeTransform);
        WhenModal<QDialog>([](QDialog* Dialog) { Dialog->reject(); });
        Window->actMedian->trigger();
        QVERIFY(!Window->FFreeTransform);

        Window->actAddEB->trigger();
        QVERIFY(Window->FEyebrowAdding);
        WhenModal<QDialog>([](QDialog* Dialog) { Dialog->reject(); });
        Window->actMedian->trigger();
        QVERIFY(!Window->FEyebrowAdding);
    }

    // The automatic corrections and the quarter turns end the free transform first, the
    // user asked whether to apply it.
    void correctionsAndTurnsEndTheFreeTransform_data() {
        QTest::addColumn<QString>("Command");
        for (const char* Command : {"actAutoLevel", "actAutoColor", "actAutoBalance", "ActRotateCW", "ActRotate180"})
            QTest::newRow(Command) << QString(Command);
    }
    void correctionsAndTurnsEndTheFreeTransform() {
        QFETCH(QString, Command);
        OpenRetouching();
        ClickPage(*Window, kToolsPage);
        QTest::mouseClick(Button(*Window, "btnMove"), Qt::LeftButton);
        QVERIFY(Window->FFreeTransform);
        Window->findChild<QAction*>(Command)->trigger();
        QVERIFY(!Window->FFreeTransform);
        QVERIFY(Window->QvShape1->isHidden());
    }

    // Strokes over nothing to act on add no step; strokes that change something add one.
    void strokesOverNothingAddNoStep_data() {
        QTest::addColumn<QString>("Tool");
        QTest::addColumn<bool>("SelectFirst");
        QTest::addColumn<bool>("Changes");
        QTest::newRow("erase selection, nothing selected") << "btnESelect" << false << false;
        QTest::newRow("erase selection") << "btnESelect" << true << true;
        QTest::newRow("history brush, nothing done") << "btnHBrush" << false << false;
        QTest::newRow("brush") << "btnBrushx" << false << true;
        QTest::newRow("fill inside the selection") << "btnFillSelect" << true << false;
    }
    void strokesOverNothingAddNoStep() {
        QFETCH(QString, Tool);
        QFETCH(bool, SelectFirst);
        QFETCH(bool, Changes);
        OpenRetouching();
        ClickPage(*Window, kToolsPage);
        if (SelectFirst) {
            QTest::keyClick(Window, Qt::Key_A, Qt::ControlModifier);
            QTest::qWait(150);
        }
        const size_t Steps = HistorySteps(*Window).size();
        QTest::mouseClick(Button(*Window, qPrintable(Tool)), Qt::LeftButton);
        Stroke(*Window, {QPoint(60, 60), QPoint(90, 70), QPoint(120, 80)});
        QCOMPARE(HistorySteps(*Window).size(), Steps + (Changes ? 1 : 0));
        if (Tool == "btnESelect" && !SelectFirst) QVERIFY(!Window->Document()->GetSelection()->HasSelection);
    }

    // A pencil dot is hard: full inside its edge, nothing a little outside.
    void pencilDrawsHardEdgedDots() {
        constexpr int kGrey = 128;
        Open(WithStartPage(kRetouchingEdition, 0), 300, 200, [](THostPlanesFixture& Photo) {
            for (SharedMemory* Plane : {&Photo.Red, &Photo.Green, &Photo.Blue})
                std::fill_n(Plane->data(), Plane->size(), uint8_t(kGrey));
        });
        ClickPage(*Window, kToolsPage);
        QTest::mouseClick(Button(*Window, "btnBrush2"), Qt::LeftButton);
        Window->FToolsPanel->trbBrushSize->setValue(100);
        Window->FToolsPanel->trbBrushOpacity->setValue(255);
        const int Ink = Window->FBrushColor.red();
        QVERIFY(std::abs(Ink - kGrey) > 60);
        Click(*Window, QPoint(150, 100));
        // The dot's edge lies at 0.6 of the radius, 30 pixels, blurred by about a pixel; the
        // dot's centre wanders by up to 4 pixels.
        for (const int Inside : {0, 10, 20, 24})
            QVERIFY2(std::abs(RedAt(*Window, 150 + Inside, 100) - Ink) <= 14,
                     qPrintable(QString("%1 from the centre: %2").arg(Inside).arg(RedAt(*Window, 150 + Inside, 100))));
        for (const int Outside : {38, 42, 48})
            QVERIFY2(RedAt(*Window, 150 + Outside, 100) == kGrey,
                     qPrintable(QString("%1 from the centre: %2").arg(Outside).arg(RedAt(*Window, 150 + Outside, 100))));
    }

    // A line dragged across the brows places the curves as two clicks do.
    void draggedEyebrowLinePlacesTheCurves() {
        OpenRetouching();
        Window->actAddEB->trigger();
        QVERIFY(Window->FEyebrowAdding);
        Stroke(*Window, {QPoint(50, 60), QPoint(80, 62), QPoint(110, 64), QPoint(150, 60)});
        QVERIFY(Window->FEyebrowCurvesShown);
        QVERIFY(!Window->RzLine1->isVisible());
        QCOMPARE(Window->FEyebrowLine.first, QPoint(50, 60));
        QCOMPARE(Window->FEyebrowLine.second, QPoint(150, 60));
        Window->EndEyebrowAdding(false, false);

        // Click, move, click still works; a click alone waits for the second.
        Window->actAddEB->trigger();
        Click(*Window, QPoint(40, 50));
        QVERIFY(!Window->FEyebrowCurvesShown);
        QVERIFY(Window->RzLine1->isVisible());
        Click(*Window, QPoint(160, 50));
        QVERIFY(Window->FEyebrowCurvesShown);
    }

    // The template list speaks the running language.
    void eyebrowTemplateNamesFollowTheLanguage() {
        OpenRetouching();
        QComboBox* List = Window->grpEBAdding->cmbEBselect;
        QCOMPARE(List->count(), 33);
        QCOMPARE(List->itemText(0), QString("Eyelashes 1"));
        QCOMPARE(List->itemText(7), QString("Eyelashes 8"));
        QCOMPARE(List->itemText(8), QString("Male eyebrows 1"));
        QCOMPARE(List->itemText(20), QString("Male eyebrows 13"));
        QCOMPARE(List->itemText(21), QString("Female eyebrows 1"));
        QCOMPARE(List->itemText(32), QString("Female eyebrows 12"));
        List->setCurrentIndex(12);
        Window->mnuSpanish->trigger();
        QCOMPARE(List->itemText(8), QString::fromUtf8("Cejas de hombre 1"));
        QCOMPARE(List->currentIndex(), 12);
        Window->mnuEnglish->trigger();
    }

    // Typing into an effect panel's edit goes on until Enter: the value typed is the one taken.
    void effectPanelEditsTakeWhatIsTyped_data() {
        QTest::addColumn<QString>("Panel");
        QTest::addColumn<QString>("Edit");
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<double>("Value");
        QTest::newRow("unsharp amount") << "btnUnsharp" << "edtAmountUnsharp" << "150" << 150.0;
        QTest::newRow("unsharp radius") << "btnUnsharp" << "edtRadiusUnsharp" << "12.5" << 12.5;
        QTest::newRow("shadow amount") << "btnShadowH" << "edtAmount" << "75" << 75.0;
        QTest::newRow("sepia hue") << "btnSepia" << "edtHue" << "123" << 123.0;
        QTest::newRow("soft blur contrast") << "btnSoftBlur" << "edtContrastSoft" << "-45" << -45.0;
    }
    void effectPanelEditsTakeWhatIsTyped() {
        QFETCH(QString, Panel);
        QFETCH(QString, Edit);
        QFETCH(QString, Typed);
        QFETCH(double, Value);
        OpenRetouching();
        ClickPage(*Window, kEffectPage);
        QTest::mouseClick(Window->findChild<QPushButton*>(Panel), Qt::LeftButton);
        auto* Box = Window->findChild<QAbstractSpinBox*>(Edit);
        QVERIFY(Box && Box->isVisible());
        Box->setFocus();
        Box->selectAll();
        for (const QChar Key : Typed) {
            QTest::keyClicks(Box, QString(Key));
            QVERIFY2(Box->hasFocus(), "the edit keeps the focus while the user types");
        }
        QTest::keyClick(Box, Qt::Key_Return);
        const QString Shown = Box->text().remove('%').trimmed();
        QCOMPARE(QLocale().toDouble(Shown), Value);
        QVERIFY(Window->FPreviewActive);
    }

    // The soft blur's contrast and brightness reach the preview and the photo.
    void softBlurContrastAndBrightnessApply() {
        OpenRetouching();
        ClickPage(*Window, kEffectPage);
        QTest::mouseClick(Window->PanelEffect->btnSoftBlur, Qt::LeftButton);
        for (QWidget* Control : std::initializer_list<QWidget*>{
                 Window->PanelSoftBlur->trbContrastSoft, Window->PanelSoftBlur->edtContrastSoft,
                 Window->PanelSoftBlur->trbBrightnessSoft, Window->PanelSoftBlur->edtBrightnessSoft})
            QVERIFY(Control->isVisible());
        QVERIFY(Window->Document()->FRegion);
        const std::vector<uint8_t> Plain = RegionBytes(*Window->Document());
        for (auto [Edit, Typed] : {std::pair{Window->PanelSoftBlur->edtContrastSoft, "40"},
                                   std::pair{Window->PanelSoftBlur->edtBrightnessSoft, "-30"}}) {
            Edit->setFocus();
            Edit->selectAll();
            QTest::keyClicks(Edit, Typed);
            QTest::keyClick(Edit, Qt::Key_Return);
        }
        QCOMPARE(Window->PanelSoftBlur->trbContrastSoft->value(), SliderFromPercent(40));
        QCOMPARE(Window->PanelSoftBlur->trbBrightnessSoft->value(), SliderFromPercent(-30));
        const TSoftBlurParams Params = Window->PanelSoftBlur->Params();
        QCOMPARE(Params.Contrast, 40);
        QCOMPARE(Params.Brightness, -30);
        QVERIFY2(RegionBytes(*Window->Document()) != Plain, "the preview shows them");
        const std::vector<uint8_t> Before = TargetPixels(*Window);
        QTest::mouseClick(Window->PanelSoftBlur->btnOkSoft, Qt::LeftButton);
        QVERIFY(TargetPixels(*Window) != Before);
    }

    // A quarter turn from the menu while faces are warped turns the work layers, the mask and
    // the warp with the photo: warping, turning and applying gives what warping, applying
    // and turning gives.
    void turnWhileWarpingKeepsTheWarpOnThePhoto() {
        std::vector<uint8_t> Turned[2];
        for (const bool TurnWhileWarping : {true, false}) {
            Open(WithStartPage(kVuzazovEdition, kEffectPage), 160, 120, [](THostPlanesFixture& Photo) {
                for (int y = 0; y < 120; ++y)
                    for (int x = 0; x < 160; ++x) {
                        const size_t i = size_t(y) * 160 + size_t(x);
                        Photo.Red.data()[i] = uint8_t(x);
                        Photo.Green.data()[i] = uint8_t(2 * y);
                        Photo.Blue.data()[i] = uint8_t(x + y);
                    }
            });
            QVERIFY(QTest::qWaitFor([&] { return Window->FWarpLayer != nullptr; }));
            QCOMPARE(Window->FWarpScale, 100);
            Window->SetZoom(100, 80, 60);
            Stroke(*Window, {QPoint(60, 60), QPoint(70, 62), QPoint(80, 64), QPoint(90, 66)});
            if (TurnWhileWarping) {
                Window->ActRotateCW->trigger();
                QCOMPARE(Window->FWarpSize, QSize(120, 160));
                QCOMPARE(Window->FWarpLayer->W, 120);
                QCOMPARE(Window->FWarpField->Width, 120);
                QCOMPARE(Window->FWarpMask->W, 120);
                QCOMPARE(Window->Document()->GetWidth(), 120);
            }
            Window->ApplyWarpToDocument();
            if (!TurnWhileWarping) Window->Document()->Rotate90(false);
            Turned[TurnWhileWarping ? 0 : 1] = TargetPixels(*Window);
        }
        QCOMPARE(Turned[0].size(), Turned[1].size());
        int Worst = 0;
        for (size_t i = 0; i < Turned[0].size(); ++i)
            Worst = std::max(Worst, std::abs(int(Turned[0][i]) - int(Turned[1][i])));
        QVERIFY2(Worst <= 2, qPrintable(QString("largest difference %1").arg(Worst)));
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestToolParts)
#include "test_toolparts.moc"
