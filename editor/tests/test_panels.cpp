// The effect and colour panels of the main window and the commands they enable.
#include "ToolButtons.h"
#include "ToolWindow.h"
#include "editor/panels/ToolsPanel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace tessel {

class TestPanels : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    std::unique_ptr<TForm1> Window;

    std::vector<QWidget*> EffectPanels() const {
        return {Window->PanelEffect, Window->PanelUnsharp, Window->PanelSoftBlur, Window->PanelDust,
                Window->PanelRedeye, Window->PanelSepia,   Window->PanelShadowH,  Window->PanelIwarp};
    }
    std::vector<QWidget*> ColourPanels() const {
        return {Window->PanelColorLevels, Window->PanelLevels, Window->PanelAdjustColor};
    }
    // The panels of Panels that are not hidden.
    static std::vector<QWidget*> Shown(const std::vector<QWidget*>& Panels) {
        std::vector<QWidget*> Result;
        for (QWidget* Panel : Panels)
            if (!Panel->isHidden()) Result.push_back(Panel);
        return Result;
    }
    // A command's own state; the history group around some of them may be disabled as a whole.
    static bool Enabled(const QWidget* Command) { return !Command->testAttribute(Qt::WA_ForceDisabled); }
    bool HistoryAndFileCommandsEnabled() const {
        return Enabled(Window->btnUndo2) && Enabled(Window->btnRedo2) && Enabled(Window->ToolOpen) &&
               Enabled(Window->ToolSave) && Enabled(Window->ToolRotateCW) && Enabled(Window->btnResetHistory);
    }
    bool ZoomEnabled() const {
        return Window->ToolZoomIn->isEnabled() && Window->ToolZoomOut->isEnabled() &&
               Window->ToolZoomFit->isEnabled();
    }

private slots:
    void init() {
        Host = std::make_unique<THostPlanesFixture>(40, 30);
        Window = OpenToolWindow(*Host);
        QVERIFY(Window);
    }
    void cleanup() {
        Window.reset();
        Host.reset();
    }

    // Each Id opens its own panel, or none; only the command list leaves history and files usable.
    void eachIdShowsItsPanelAlone() {
        struct Case {
            int Id;
            QWidget* TForm1::*Panel; // null: no panel
        };
        const Case Cases[] = {
            {0, &TForm1::PanelEffect},
            {26, &TForm1::PanelDust},
            {34, &TForm1::PanelSoftBlur},
            {37, &TForm1::PanelUnsharp},
            {38, &TForm1::PanelShadowH},
            {39, &TForm1::PanelSepia},
            {48, &TForm1::PanelRedeye},
            {152, &TForm1::PanelIwarp},
            {11, nullptr},
            {999, nullptr},
        };
        for (const Case& C : Cases) {
            Window->FPreviewActive = true;
            Window->ShowEffectPanel(C.Id);
            const std::vector<QWidget*> Expected =
                C.Panel ? std::vector<QWidget*>{Window.get()->*C.Panel} : std::vector<QWidget*>{};
            QCOMPARE(Shown(EffectPanels()), Expected);
            QVERIFY(!Window->FPreviewActive);
            QCOMPARE(HistoryAndFileCommandsEnabled(), C.Id == 0);
            QVERIFY(ZoomEnabled());
        }
    }

    void colourIdsShowTheirPanels() {
        struct Case {
            int Id;
            QWidget* TForm1::*Panel;
        };
        const Case Cases[] = {{11, &TForm1::PanelLevels},
                              {18, &TForm1::PanelAdjustColor},
                              {5, nullptr},
                              {0, &TForm1::PanelColorLevels}};
        for (const Case& C : Cases) {
            Window->ShowColorPanel(C.Id);
            const std::vector<QWidget*> Expected =
                C.Panel ? std::vector<QWidget*>{Window.get()->*C.Panel} : std::vector<QWidget*>{};
            QCOMPARE(Shown(ColourPanels()), Expected);
            QCOMPARE(HistoryAndFileCommandsEnabled(), C.Id == 0);
            QVERIFY(ZoomEnabled());
        }
    }

    void redEyePanelOpensWithTheClickToolAndItsControlsWaitingForAnEye() {
        Window->chkShowSelection->setChecked(true);
        Window->chkShowSelection2->setChecked(true);
        Window->trbSelectionSize->setValue(3);
        Window->trbDarkness->setValue(90);
        Window->ShowEffectPanel(48);
        QVERIFY(!Window->chkShowSelection->isChecked());
        QVERIFY(!Window->chkShowSelection2->isChecked());
        QCOMPARE(Window->FCurrentTool, 50);
        QVERIFY(ToolButton(*Window, "btnSelectEyex")->isChecked());
        QCOMPARE(Window->trbSelectionSize->value(), 20);
        QCOMPARE(Window->edtSelectionSize->value(), 50);
        QCOMPARE(Window->trbDarkness->value(), 25);
        QCOMPARE(Window->edtDarkness->value(), 25);
        for (QWidget* Control : std::initializer_list<QWidget*>{
                 Window->trbSelectionSize, Window->edtSelectionSize, Window->trbExpand, Window->edtExpand,
                 Window->trbDarkness, Window->edtDarkness, Window->chkShowSelection3})
            QVERIFY(!Control->isEnabled());
        // The first marked eye brings them to life.
        Window->FRedEyeMarks.push_back({QRect(5, 5, 10, 10), QPoint(10, 10), QPoint(10, 10)});
        Window->UpdateRedEyeControls();
        QVERIFY(Window->trbDarkness->isEnabled());
        QVERIFY(Window->chkShowSelection3->isEnabled());
    }

    void softBlurAndUnsharpPanelsOpenAtTheirMinimum() {
        Window->trbRadiusSoft->setValue(500);
        Window->trbOpacitySoft->setValue(60);
        Window->ShowEffectPanel(34);
        QCOMPARE(Window->trbRadiusSoft->value(), Window->trbRadiusSoft->minimum());
        QCOMPARE(Window->trbOpacitySoft->value(), Window->trbOpacitySoft->minimum());
        QCOMPARE(Window->edtRadiusSoft->value(), Window->trbRadiusSoft->minimum() / 10.0);
        Window->trbAmountUnsharp->setValue(300);
        Window->ShowEffectPanel(37);
        QCOMPARE(Window->trbRadiusUnsharp->value(), Window->trbRadiusUnsharp->minimum());
        QCOMPARE(Window->trbAmountUnsharp->value(), Window->trbAmountUnsharp->minimum());
    }

    void documentToolbarKeepsOpenAndZoomFollowsTheDocument() {
        Window->EnableDocumentToolbar(false);
        QVERIFY(Window->ToolOpen->isEnabled());
        for (QWidget* Button :
             std::initializer_list<QWidget*>{Window->ToolSave, Window->ToolRotateCW, Window->ToolRotateCCW,
                                             Window->ToolZoomIn, Window->ToolZoomOut, Window->ToolZoomFit})
            QVERIFY(!Button->isEnabled());
        Window->EnableDocumentToolbar(true);
        QVERIFY(Window->ToolSave->isEnabled());
        QVERIFY(ZoomEnabled());
    }

    void eyebrowModeTakesTheOptionPlaceAndLocksTheHistory() {
        Window->trbEBHue->setValue(200);
        Window->chkEBChangeColor->setChecked(true);
        Window->SetEyebrowAddingMode(true);
        QVERIFY(Window->FEyebrowAdding);
        QVERIFY(!Window->grpEBAdding->isHidden());
        QVERIFY(Window->ToolsPanel()->grpBrushOption->isHidden());
        QVERIFY(Window->ToolsPanel()->grpSelOption->isHidden());
        QVERIFY(!Window->grpHistory->isEnabled());
        QVERIFY(!Window->chkEBChangeColor->isChecked());
        QVERIFY(!Window->chkEBChangeColor->isEnabled());
        QVERIFY(!Window->trbLeftEB->isEnabled());
        QCOMPARE(Window->trbEBHue->value(), 15);
        QCOMPARE(Window->trbEBSat->value(), 80);
        QCOMPARE(Window->trbEBGamma->value(), 0);
        Window->SetEyebrowAddingMode(false);
        QVERIFY(!Window->FEyebrowAdding);
        QVERIFY(Window->grpEBAdding->isHidden());
        QVERIFY(Window->grpHistory->isEnabled());
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestPanels)
#include "test_panels.moc"
