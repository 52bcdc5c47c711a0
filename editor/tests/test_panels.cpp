// The effect and colour panels of the main window and the commands they enable.
#include "TestEditions.h"
#include "ToolButtons.h"
#include "ToolWindow.h"
#include "editor/panels/ToolsPanel.h"
#include "engine/History.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace tessel {

// Drives a real TForm1 on a small host picture and checks which panels, commands and tools a call
// leaves shown or enabled. Every test starts with a fresh fixture and window from init(), which
// cleanup() takes down again. The helpers find panels by object name and collect the unhidden
// ones, so a test compares the whole set shown, not just the panel it expects. Many tests first
// move a control or flag away from the value they expect, so that the later check proves the
// window set it.
class TestPanels : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    // Declared after Host so that it is destroyed first, the same order cleanup() uses.
    std::unique_ptr<TForm1> Window;

    // Null when no child has that object name. Shown() dereferences its entries without a check,
    // so the names listed below must match the widgets' object names exactly.
    QWidget* Panel(const char* Name) const { return Window->findChild<QWidget*>(Name); }
    // A panel takes part in the shown-alone checks only if it is listed here. The test that
    // registers PanelAdded relies on that one being absent.
    std::vector<QWidget*> EffectPanels() const {
        return {Panel("PanelEffect"), Panel("PanelUnsharp"), Panel("PanelSoftBlur"), Panel("PanelDust"),
                Panel("PanelRedeye"), Panel("PanelSepia"),   Panel("PanelShadowH"),  Panel("PanelIwarp")};
    }
    std::vector<QWidget*> ColourPanels() const {
        return {Panel("PanelColorLevels"), Panel("PanelLevels"), Panel("PanelAdjustColor")};
    }
    // The panels of Panels that are not hidden.
    static std::vector<QWidget*> Shown(const std::vector<QWidget*>& Panels) {
        std::vector<QWidget*> Result;
        // isHidden() looks at the widget's own state, so a panel on a tab page that is not in
        // front still counts as shown; isVisible() would be false for it.
        for (QWidget* Panel : Panels)
            if (!Panel->isHidden()) Result.push_back(Panel);
        return Result;
    }
    // A command's own state; the history group around some of them may be disabled as a whole.
    static bool Enabled(const QWidget* Command) { return !Command->testAttribute(Qt::WA_ForceDisabled); }
    // True only if all six are enabled, so false means that at least one is off, not that all are.
    bool HistoryAndFileCommandsEnabled() const {
        return Enabled(Window->grpHistory->btnUndo2) && Enabled(Window->grpHistory->btnRedo2) &&
               Enabled(Window->ToolOpen) && Enabled(Window->ToolSave) && Enabled(Window->ToolRotateCW) &&
               Enabled(Window->grpHistory->btnResetHistory);
    }
    // Uses isEnabled(), so a disabled parent makes this false too, unlike Enabled() above.
    bool ZoomEnabled() const {
        return Window->ToolZoomIn->isEnabled() && Window->ToolZoomOut->isEnabled() &&
               Window->ToolZoomFit->isEnabled();
    }

private slots:
    void init() {
        Host = std::make_unique<THostPlanesFixture>(40, 30);
        Window = OpenToolWindow(*Host);
        // A failed check in init() makes Qt Test skip the test function, so the tests can use
        // Window without checking it.
        QVERIFY(Window);
    }
    void cleanup() {
        // The window was opened on the host's planes, so it has to go before them.
        Window.reset();
        Host.reset();
    }

    // Each Id opens its own panel, or none; only the command list leaves history and files usable.
    void eachIdShowsItsPanelAlone() {
        struct Case {
            int Id;
            const char* Panel; // null: no panel
        };
        // 11 opens a colour panel through ShowColorPanel() but has no effect panel, and like 999
        // it leaves even PanelEffect hidden.
        const Case Cases[] = {
            {0, "PanelEffect"},   {26, "PanelDust"},  {34, "PanelSoftBlur"}, {37, "PanelUnsharp"},
            {38, "PanelShadowH"}, {39, "PanelSepia"}, {48, "PanelRedeye"},   {152, "PanelIwarp"},
            {11, nullptr},        {999, nullptr},
        };
        // All cases run in one window, so each also checks that the panel of the case before was
        // hidden.
        for (const Case& C : Cases) {
            // Raised before every call, so that finding it false afterwards shows that
            // ShowEffectPanel() cleared it.
            Window->FPreviewActive = true;
            Window->ShowEffectPanel(C.Id);
            const std::vector<QWidget*> Expected =
                C.Panel ? std::vector<QWidget*>{Panel(C.Panel)} : std::vector<QWidget*>{};
            QCOMPARE(Shown(EffectPanels()), Expected);
            QVERIFY(!Window->FPreviewActive);
            // An id without a panel locks these commands as well; only 0 leaves them on.
            QCOMPARE(HistoryAndFileCommandsEnabled(), C.Id == 0);
            QVERIFY(ZoomEnabled());
        }
    }

    // The window opens whatever panel is registered for an operation, a newly added one too.
    void showEffectPanelOpensThePanelRegisteredForAnId() {
        QCOMPARE(Window->FEffectPanels.at(37), static_cast<TSidePanel*>(Window->PanelUnsharp));
        auto* Added = new TSidePanel("PanelAdded", Window->PageControl1->widget(2));
        Window->FEffectPanels[77] = Added;
        // The spy has to be connected before the call, or the signal it counts would be missed.
        QSignalSpy Opened(Added, &TSidePanel::Opened);
        Window->ShowEffectPanel(77);
        QVERIFY(!Added->isHidden());
        QCOMPARE(Opened.count(), 1);
        // PanelAdded is not among EffectPanels(), so an empty result means the built-in panels,
        // PanelEffect included, are all hidden.
        QCOMPARE(Shown(EffectPanels()), std::vector<QWidget*>{});
        QVERIFY(!HistoryAndFileCommandsEnabled());
        // Going back to the command list must hide the added panel too, not just the built-in
        // ones.
        Window->ShowEffectPanel(0);
        QVERIFY(Added->isHidden());
        QCOMPARE(Shown(EffectPanels()), std::vector<QWidget*>{Panel("PanelEffect")});
        QVERIFY(HistoryAndFileCommandsEnabled());
    }

    // OK of the face-warping panel, clicked after a stroke, records the warp as one step.
    void faceWarpOkRecordsOneHistoryStep() {
        // The window from init() goes first, so that two windows are not open on the same host at
        // once.
        Window.reset();
        Window = std::make_unique<TForm1>(WithStartPage(kVuzazovEdition, 2),
                                          THostPlanes::Open(Host->Params()));
        Window->show();
        // The warp layer appears only once events have run, so the test waits for it before
        // drawing.
        QVERIFY(QTest::qWaitFor([&] { return Window->FWarpLayer != nullptr; }));
        QTest::qWait(20);
        QCOMPARE(Window->FCurrentTool, 152);
        QCOMPARE(Window->Document()->FHistory->ValidCount, 0);
        // Four points along y = 15, from x = 4 to x = 34, which keeps the stroke inside the 40 by
        // 30 picture.
        Stroke(*Window, {{4, 15}, {14, 15}, {24, 15}, {34, 15}});
        // Makes sure the stroke really moved the field, so that OK has a warp to record.
        QVERIFY(Window->WarpFieldMoves());
        QTest::mouseClick(Window->PanelIwarp->btnOK_iwarp, Qt::LeftButton);
        QCOMPARE(Window->Document()->FHistory->ValidCount, 1);
        QCOMPARE(HistorySteps(*Window).back(), Window->GetLanguageText("act_IWarp"));
        // ExitCode is shared by the whole process, so it is put back for the tests that follow.
        ExitCode = kExitNothing;
    }

    void colourIdsShowTheirPanels() {
        struct Case {
            int Id;
            const char* Panel;
        };
        // 0 comes last, so its case also checks that the commands locked by the ids before it are
        // released.
        const Case Cases[] = {
            {11, "PanelLevels"}, {18, "PanelAdjustColor"}, {5, nullptr}, {0, "PanelColorLevels"}};
        for (const Case& C : Cases) {
            Window->ShowColorPanel(C.Id);
            const std::vector<QWidget*> Expected =
                C.Panel ? std::vector<QWidget*>{Panel(C.Panel)} : std::vector<QWidget*>{};
            QCOMPARE(Shown(ColourPanels()), Expected);
            QCOMPARE(HistoryAndFileCommandsEnabled(), C.Id == 0);
            QVERIFY(ZoomEnabled());
        }
    }

    void redEyePanelOpensWithTheClickToolAndItsControlsWaitingForAnEye() {
        // The boxes and sliders are set away from what opening should give: both boxes ticked,
        // size 3 and darkness 90.
        Window->chkShowSelection->setChecked(true);
        Window->PanelRetouch->chkShowSelection2->setChecked(true);
        Window->PanelRedeye->trbSelectionSize->setValue(3);
        Window->PanelRedeye->trbDarkness->setValue(90);
        Window->ShowEffectPanel(48);
        QVERIFY(!Window->chkShowSelection->isChecked());
        QVERIFY(!Window->PanelRetouch->chkShowSelection2->isChecked());
        // The panel's id is 48, but the tool it selects is 50, the one whose button is checked
        // below.
        QCOMPARE(Window->FCurrentTool, 50);
        QVERIFY(ToolButton(*Window, "btnSelectEyex")->isChecked());
        QCOMPARE(Window->PanelRedeye->trbSelectionSize->value(), 20);
        // The edit shows the slider's position plus 30, so 20 reads as 50; darkness has no such
        // offset.
        QCOMPARE(Window->PanelRedeye->edtSelectionSize->value(), 50);
        QCOMPARE(Window->PanelRedeye->trbDarkness->value(), 25);
        QCOMPARE(Window->PanelRedeye->edtDarkness->value(), 25);
        for (QWidget* Control : std::initializer_list<QWidget*>{
                 Window->PanelRedeye->trbSelectionSize, Window->PanelRedeye->edtSelectionSize,
                 Window->PanelRedeye->trbExpand, Window->PanelRedeye->edtExpand,
                 Window->PanelRedeye->trbDarkness, Window->PanelRedeye->edtDarkness,
                 Window->PanelRedeye->chkShowSelection3})
            QVERIFY(!Control->isEnabled());
        // The first marked eye brings them to life.
        Window->FRedEyeMarks.push_back({QRect(5, 5, 10, 10), QPoint(10, 10), QPoint(10, 10)});
        // The mark was put straight into the list without a click, so the controls have to be
        // refreshed by hand.
        Window->UpdateRedEyeControls();
        QVERIFY(Window->PanelRedeye->trbDarkness->isEnabled());
        QVERIFY(Window->PanelRedeye->chkShowSelection3->isEnabled());
    }

    void softBlurAndUnsharpPanelsOpenAtTheirMinimum() {
        Window->PanelSoftBlur->trbRadiusSoft->setValue(500);
        Window->PanelSoftBlur->trbOpacitySoft->setValue(60);
        Window->ShowEffectPanel(34);
        QCOMPARE(Window->PanelSoftBlur->trbRadiusSoft->value(),
                 Window->PanelSoftBlur->trbRadiusSoft->minimum());
        QCOMPARE(Window->PanelSoftBlur->trbOpacitySoft->value(),
                 Window->PanelSoftBlur->trbOpacitySoft->minimum());
        // The slider counts tenths, so the edit shows its position divided by 10.
        QCOMPARE(Window->PanelSoftBlur->edtRadiusSoft->value(),
                 Window->PanelSoftBlur->trbRadiusSoft->minimum() / 10.0);
        Window->PanelUnsharp->trbAmountUnsharp->setValue(300);
        Window->ShowEffectPanel(37);
        QCOMPARE(Window->PanelUnsharp->trbRadiusUnsharp->value(),
                 Window->PanelUnsharp->trbRadiusUnsharp->minimum());
        QCOMPARE(Window->PanelUnsharp->trbAmountUnsharp->value(),
                 Window->PanelUnsharp->trbAmountUnsharp->minimum());
    }

    void documentToolbarKeepsOpenAndZoomFollowsTheDocument() {
        Window->EnableDocumentToolbar(false);
        QVERIFY(Window->ToolOpen->isEnabled());
        // Zoom goes off here together with save and rotate, whereas opening a panel leaves it on.
        for (QWidget* Button :
             std::initializer_list<QWidget*>{Window->ToolSave, Window->ToolRotateCW, Window->ToolRotateCCW,
                                             Window->ToolZoomIn, Window->ToolZoomOut, Window->ToolZoomFit})
            QVERIFY(!Button->isEnabled());
        Window->EnableDocumentToolbar(true);
        QVERIFY(Window->ToolSave->isEnabled());
        QVERIFY(ZoomEnabled());
    }

    void eyebrowModeTakesTheOptionPlaceAndLocksTheHistory() {
        // Hue 200 and a ticked colour box are left behind on purpose; entering the mode must
        // replace them with 15 and an unticked, locked box.
        Window->grpEBAdding->trbEBHue->setValue(200);
        Window->grpEBAdding->chkEBChangeColor->setChecked(true);
        Window->SetEyebrowAddingMode(true);
        QVERIFY(Window->FEyebrowAdding);
        QVERIFY(!Window->grpEBAdding->isHidden());
        QVERIFY(Window->ToolsPanel()->grpBrushOption->isHidden());
        QVERIFY(Window->ToolsPanel()->grpSelOption->isHidden());
        // The group is disabled as a whole, which leaves the buttons' own state alone; that state
        // is what Enabled() reads.
        QVERIFY(!Window->grpHistory->isEnabled());
        QVERIFY(!Window->grpEBAdding->chkEBChangeColor->isChecked());
        QVERIFY(!Window->grpEBAdding->chkEBChangeColor->isEnabled());
        QVERIFY(!Window->grpEBAdding->trbLeftEB->isEnabled());
        QCOMPARE(Window->grpEBAdding->trbEBHue->value(), 15);
        QCOMPARE(Window->grpEBAdding->trbEBSat->value(), 80);
        QCOMPARE(Window->grpEBAdding->trbEBGamma->value(), 0);
        Window->SetEyebrowAddingMode(false);
        QVERIFY(!Window->FEyebrowAdding);
        QVERIFY(Window->grpEBAdding->isHidden());
        QVERIFY(Window->grpHistory->isEnabled());
    }
};

} // namespace tessel

// Supplies a main() with a QApplication, which widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(tessel::TestPanels)
#include "test_panels.moc"
