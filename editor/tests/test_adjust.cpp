// The adjustments of the main window on the portrait: every panel previews on the view
// and not on the photo, Cancel leaves photo and history as they were, OK adds one step that
// undo takes back byte for byte; desaturation, the automatic corrections, the quarter
// turns, and a command whose operation throws.
#include "HostPlanesFixture.h"
#include "ToolWindow.h"
#include "adjust/AdditionalUI.h"
#include "editor/panels/ColourPanels.h"
#include "editor/tools/ToolRegistry.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <functional>
#include <stdexcept>

namespace tessel {

namespace {

constexpr int kPageColour = 1, kPageEffects = 2;

// With TESSEL_SCREENSHOTS naming a folder, the window as it looks is kept there as Name.png.
void KeepScreenshot(TForm1& Window, const char* Name) {
    const QString Folder = qEnvironmentVariable("TESSEL_SCREENSHOTS");
    if (!Folder.isEmpty()) Window.grab().save(Folder + "/" + Name + ".png");
}

QImage ViewPicture(const TForm1& Window) {
    return Window.Image1->Bitmap().copy();
}

// A keyboard step of Slider: the panel takes it as settled.
void StepSlider(QSlider* Slider, int Steps) {
    Slider->setFocus();
    for (int i = 0; i < std::abs(Steps); ++i)
        QTest::keyClick(Slider, Steps > 0 ? Qt::Key_PageUp : Qt::Key_PageDown);
}

// One row per panel: the page, the list button that opens it, what changes its values,
// its OK and Cancel buttons and the key of its history step.
struct TPanelCase {
    const char* Name;
    const char* Screenshot;
    int Page;
    std::function<QPushButton*(TForm1&)> Opener;
    std::function<void(TForm1&)> Change;
    std::function<QPushButton*(TForm1&)> Ok, Cancel;
    const char* StepKey;
};

std::vector<TPanelCase> PanelCases() {
    return {
        {"levels", "adjust-levels", kPageColour, [](TForm1& W) { return W.PanelColorLevels->btnLevels; },
         [](TForm1& W) { StepSlider(W.PanelLevels->trbInputLow, 4); },
         [](TForm1& W) { return W.PanelLevels->btnOKLevels; },
         [](TForm1& W) { return W.PanelLevels->btnCancelLevels; }, "act_Level"},
        {"colour balance", "adjust-colorbalance", kPageColour,
         [](TForm1& W) { return W.PanelColorLevels->btnAdjustColor; },
         [](TForm1& W) {
             StepSlider(W.PanelAdjustColor->trbShift[0], 6);
             StepSlider(W.PanelAdjustColor->trbBrightness, 3);
         },
         [](TForm1& W) { return W.PanelAdjustColor->btnOkAdjustColor; },
         [](TForm1& W) { return W.PanelAdjustColor->btnCancelAdjustColor; },
         "frmColorPaint_AdjustColor_text"},
        {"unsharp", nullptr, kPageEffects, [](TForm1& W) { return W.PanelEffect->btnUnsharp; },
         [](TForm1& W) { StepSlider(W.PanelUnsharp->trbRadiusUnsharp, 8); },
         [](TForm1& W) { return W.PanelUnsharp->btnOkUnsharp; },
         [](TForm1& W) { return W.PanelUnsharp->btnCancelEffect1; }, "act_Unsharp"},
        {"soft blur", nullptr, kPageEffects, [](TForm1& W) { return W.PanelEffect->btnSoftBlur; },
         [](TForm1& W) { StepSlider(W.PanelSoftBlur->trbOpacitySoft, 3); },
         [](TForm1& W) { return W.PanelSoftBlur->btnOkSoft; },
         [](TForm1& W) { return W.PanelSoftBlur->btnCancelEffect3; }, "act_SoftBlur"},
        {"shadow/highlight", nullptr, kPageEffects, [](TForm1& W) { return W.PanelEffect->btnShadowH; },
         [](TForm1& W) { StepSlider(W.PanelShadowH->trbAmount, 3); },
         [](TForm1& W) { return W.PanelShadowH->btnOK_ShadowH; },
         [](TForm1& W) { return W.PanelShadowH->btnCancel_ShadowH; }, "act_ShadowHighlight"},
        {"sepia", "adjust-sepia", kPageEffects, [](TForm1& W) { return W.PanelEffect->btnSepia; },
         [](TForm1& W) { QTest::mouseClick(W.PanelSepia->btnDefault, Qt::LeftButton); },
         [](TForm1& W) { return W.PanelSepia->btnOK_Sepia; },
         [](TForm1& W) { return W.PanelSepia->btnCancel_Sepia; }, "act_Sepia"},
    };
}

// The undo and redo buttons of the history panel, which the Tools page offers in
// selection mode.
void ClickHistoryButton(TForm1& Window, bool Undo) {
    const int Page = Window.PageControl1->currentIndex();
    Window.PageControl1->setCurrentIndex(3);
    if (!Window.FSelectMode) ClickTool(Window, "btnSelect");
    QTest::mouseClick(Undo ? Window.grpHistory->btnUndo2 : Window.grpHistory->btnRedo2, Qt::LeftButton);
    Window.PageControl1->setCurrentIndex(Page);
}

// Fails the run on purpose: an operation that runs out of memory.
class TThrowingTool : public TTool {
public:
    using TTool::TTool;
    void Apply(TToolContext&, QPoint) override { throw std::runtime_error("out of memory"); }
};

} // namespace

class TestAdjust : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    TCapturingReporter Messages;

    // Planes are made exclusively: the last window's go before the new ones are made.
    std::unique_ptr<TForm1> OpenOn(const std::function<std::unique_ptr<THostPlanesFixture>()>& MakePlanes,
                                   int Page) {
        Host.reset();
        Host = MakePlanes();
        if (!Host) return nullptr;
        auto Window = OpenToolWindow(*Host);
        if (Window) Window->PageControl1->setCurrentIndex(Page);
        QTest::qWait(10);
        return Window;
    }
    std::unique_ptr<TForm1> OpenPortrait(int Page) {
        return OpenOn([] { return PhotoHost(TESSEL_PORTRAIT_FIXTURE); }, Page);
    }

private slots:
    void init() {
        Host.reset();
        setReporter(&Messages);
        Messages.Messages.clear();
    }
    void cleanup() { setReporter(nullptr); }

    void panelsPreviewOnTheViewAndCancelLeavesEverything() {
        for (const TPanelCase& Case : PanelCases()) {
            auto Window = OpenPortrait(Case.Page);
            QVERIFY2(Window, Case.Name);
            const auto Pixels = TargetPixels(*Window);
            const auto Steps = HistorySteps(*Window);
            QTest::mouseClick(Case.Opener(*Window), Qt::LeftButton);
            QVERIFY2(Case.Ok(*Window)->isVisible(), Case.Name);
            QVERIFY2(!Window->ToolRotateCW->isEnabled(), Case.Name);
            const QImage Before = ViewPicture(*Window);
            Case.Change(*Window);
            QVERIFY2(Window->FPreviewActive, Case.Name);
            QVERIFY2(ViewPicture(*Window) != Before, Case.Name);
            QVERIFY2(TargetPixels(*Window) == Pixels, Case.Name);
            if (Case.Screenshot) KeepScreenshot(*Window, Case.Screenshot);
            QTest::mouseClick(Case.Cancel(*Window), Qt::LeftButton);
            QVERIFY2(TargetPixels(*Window) == Pixels, Case.Name);
            QVERIFY2(HistorySteps(*Window) == Steps, Case.Name);
            QVERIFY2(Window->Document()->FRegion == nullptr, Case.Name);
            QVERIFY2(Window->lstTool->count() == 0, Case.Name);
            QVERIFY2(Window->ToolRotateCW->isEnabled(), Case.Name);
        }
    }

    void panelOkIsOneStepThatUndoTakesBack() {
        for (const TPanelCase& Case : PanelCases()) {
            auto Window = OpenPortrait(Case.Page);
            QVERIFY2(Window, Case.Name);
            const auto Pixels = TargetPixels(*Window);
            const auto Steps = HistorySteps(*Window);
            QTest::mouseClick(Case.Opener(*Window), Qt::LeftButton);
            Case.Change(*Window);
            QTest::mouseClick(Case.Ok(*Window), Qt::LeftButton);
            const auto After = HistorySteps(*Window);
            QCOMPARE(After.size(), Steps.size() + 1);
            QCOMPARE(After.back(), Window->GetLanguageText(Case.StepKey));
            QVERIFY2(TargetPixels(*Window) != Pixels, Case.Name);
            QVERIFY2(!Window->Document()->IsHistoryPrepared(), Case.Name);
            QVERIFY2(Window->Document()->FRegion == nullptr, Case.Name);
            ClickHistoryButton(*Window, true);
            QVERIFY2(TargetPixels(*Window) == Pixels, Case.Name);
        }
    }

    // The sepia hue edit takes the whole circle; a preset chosen in the combo shows and
    // previews its values.
    void sepiaHueAndPresets() {
        auto Window = OpenPortrait(kPageEffects);
        QVERIFY(Window);
        QTest::mouseClick(Window->PanelEffect->btnSepia, Qt::LeftButton);
        TSepiaPanel& Sepia = *Window->PanelSepia;
        Sepia.edtHue->setFocus();
        Sepia.edtHue->selectAll();
        QTest::keyClicks(Sepia.edtHue, "300");
        QTest::keyClick(Sepia.edtHue, Qt::Key_Return);
        QCOMPARE(Sepia.edtHue->value(), 300);
        QCOMPARE(Sepia.trbHue->value(), 300);
        QCOMPARE(Sepia.Values().Hue, 300);

        QCOMPARE(Sepia.cmbPreset_Sepia->count(), SepiaPresets().Count());
        QVERIFY(SepiaPresets().Count() > 0);
        const TSepiaPreset Preset = SepiaPresets().Items.back();
        Sepia.cmbPreset_Sepia->setFocus();
        Sepia.cmbPreset_Sepia->setCurrentIndex(0);
        for (int i = 1; i < SepiaPresets().Count(); ++i)
            QTest::keyClick(Sepia.cmbPreset_Sepia, Qt::Key_Down);
        QCOMPARE(Sepia.Values().Hue, Preset.Hue);
        QCOMPARE(Sepia.Values().Saturation, Preset.Saturation);
        QCOMPARE(Sepia.Values().Lightness, Preset.Lightness);
        QTest::mouseClick(Sepia.btnCancel_Sepia, Qt::LeftButton);
    }

    // Face offsets from a preset beyond a signed byte stop at its ends instead of wrapping
    // round; a preset's brightness shows in the edit.
    void colourBalancePresetOffsetsStopAtTheByteEnds() {
        auto Window = OpenPortrait(kPageColour);
        QVERIFY(Window);
        QTest::mouseClick(Window->PanelColorLevels->btnAdjustColor, Qt::LeftButton);
        TColorandLevelPreset Preset;
        Preset.FaceOffsetRed = -160;
        Preset.FaceOffsetGreen = 255;
        Preset.Brightness = 50;
        TAdjustColorPanel& Panel = *Window->PanelAdjustColor;
        Panel.LoadFrom(Preset);
        const TColorBalanceParams P = Panel.Params();
        QCOMPARE(int(P.FaceOffset[0]), -128);
        QCOMPARE(int(P.FaceOffset[1]), 127);
        QCOMPARE(Panel.edtBrightness->value(), 50);
        QCOMPARE(int(P.Brightness), 50);
        // The target stored with a preset is the one the swatch shows.
        QTest::mouseClick(Panel.Palette.at(2), Qt::LeftButton);
        TColorandLevelPreset Stored;
        Panel.StoreInto(Stored);
        QCOMPARE(QColor(Stored.FaceTargetRed, Stored.FaceTargetGreen, Stored.FaceTargetBlue),
                 Panel.TargetColour());
        QTest::mouseClick(Panel.btnCancelAdjustColor, Qt::LeftButton);
    }

    void desaturateWithoutSelectionAppliesToAllThenDeselects() {
        auto Window = OpenPortrait(kPageEffects);
        QVERIFY(Window);
        const auto Steps = HistorySteps(*Window);
        QTest::mouseClick(Window->PanelEffect->btnBlackWhite, Qt::LeftButton);
        const auto Pixels = TargetPixels(*Window);
        const size_t N = Pixels.size() / 3;
        for (size_t i = 0; i < N; ++i)
            QVERIFY(Pixels[i] == Pixels[N + i] && Pixels[i] == Pixels[2 * N + i]);
        QCOMPARE(HistorySteps(*Window).size(), Steps.size() + 1);
        QCOMPARE(HistorySteps(*Window).back(), Window->GetLanguageText("Act_Desaturate"));
        TRect Bounds;
        Window->Document()->GetSelectionBounds(Bounds);
        QVERIFY(RectIsEmpty(Bounds));
    }

    void automaticCorrectionsAreOneStepEach() {
        auto Window = OpenPortrait(kPageColour);
        QVERIFY(Window);
        const std::pair<QPushButton*, const char*> Commands[] = {
            {Window->PanelColorLevels->btnAutoLevel2, "act_AutoLevel"},
            {Window->PanelColorLevels->btnAutoColor, "act_AutoColor"},
            {Window->PanelColorLevels->btnAutoBright, "act_Autobalance"}};
        for (const auto& [Button, Key] : Commands) {
            const auto Pixels = TargetPixels(*Window);
            const auto Steps = HistorySteps(*Window);
            QTest::mouseClick(Button, Qt::LeftButton);
            QCOMPARE(HistorySteps(*Window).size(), Steps.size() + 1);
            QCOMPARE(HistorySteps(*Window).back(), Window->GetLanguageText(Key));
            ClickHistoryButton(*Window, true);
            QVERIFY2(TargetPixels(*Window) == Pixels, Key);
            ClickHistoryButton(*Window, false);
        }
    }

    // A quarter turn swaps the sides and starts a fresh history, which the list shows.
    void rotationClockwiseSwapsTheSidesWithAFreshHistory() {
        auto Window = OpenOn([] { return std::make_unique<THostPlanesFixture>(3000, 2000); }, kPageColour);
        QVERIFY(Window);
        QTest::mouseClick(Window->PanelColorLevels->btnAutoLevel2, Qt::LeftButton);
        QCOMPARE(Window->grpHistory->lstHistory->count(), 2);
        const int Zoom = Window->FZoom;
        QVERIFY(Window->ToolRotateCW->isVisible() && Window->ToolRotateCW->isEnabled());
        QTest::mouseClick(Window->ToolRotateCW, Qt::LeftButton);
        QCOMPARE(Window->Document()->GetWidth(), 2000);
        QCOMPARE(Window->Document()->GetHeight(), 3000);
        QCOMPARE(HistorySteps(*Window).size(), size_t(1));
        QCOMPARE(Window->grpHistory->lstHistory->count(), 1);
        QCOMPARE(Window->FZoom, Zoom);
        QCOMPARE(Window->FViewOffset, Window->ClampedOrigin(QPoint(0, 0)));
        QVERIFY(Window->isEnabled());
    }

    void halfTurnTwiceGivesThePixelsBack() {
        auto Window = OpenPortrait(kPageColour);
        QVERIFY(Window);
        const auto Pixels = TargetPixels(*Window);
        QTest::mouseClick(Window->PanelColorLevels->btnAutoLevel2, Qt::LeftButton);
        ClickHistoryButton(*Window, true);
        Window->ActRotate180->trigger();
        QCOMPARE(Window->grpHistory->lstHistory->count(), 1); // the list follows the cleared history
        QVERIFY(TargetPixels(*Window) != Pixels);
        Window->ActRotate180->trigger();
        QVERIFY(TargetPixels(*Window) == Pixels);
        Window->ActRotateCCW->trigger();
        Window->ActRotateCW->trigger();
        QVERIFY(TargetPixels(*Window) == Pixels);
    }

    // An operation that throws leaves the window usable: enabled, no hourglass, no history
    // step left prepared, and the next command works.
    void failingOperationGivesTheWindowBack() {
        auto Window = OpenPortrait(kPageEffects);
        QVERIFY(Window);
        Window->Tools().Register(std::make_unique<TThrowingTool>(kDesaturateOp));
        const auto Pixels = TargetPixels(*Window);
        const auto Steps = HistorySteps(*Window);
        QTest::mouseClick(Window->PanelEffect->btnBlackWhite, Qt::LeftButton);
        QVERIFY(Window->isEnabled());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(!Window->Document()->IsHistoryPrepared());
        QCOMPARE(HistorySteps(*Window), Steps);
        QCOMPARE(Messages.Messages.size(), size_t(1));
        QVERIFY(TargetPixels(*Window) == Pixels);
        QTest::mouseClick(Window->PanelEffect->btnSepia, Qt::LeftButton);
        QTest::mouseClick(Window->PanelSepia->btnDefault, Qt::LeftButton);
        QTest::mouseClick(Window->PanelSepia->btnOK_Sepia, Qt::LeftButton);
        QCOMPARE(HistorySteps(*Window).size(), Steps.size() + 1);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestAdjust)
#include "test_adjust.moc"
