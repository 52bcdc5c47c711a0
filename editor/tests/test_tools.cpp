// Which tool is current: the tool buttons, the held keys, strokes in progress, and the
// brush size steps.
#include "ToolWindow.h"
#include "editor/panels/ToolsPanel.h"
#include "editor/tools/ToolRegistry.h"

namespace tessel {

namespace {

// A tool known to the registry alone: it paints brush dabs and counts what reaches it.
class TCountingBrush : public TTool {
public:
    using TTool::TTool;
    // The 2 is the slot that FCurrentSlot is expected to show once this tool is chosen.
    TToolSetup Setup() const override { return {0, 2, Qt::BlankCursor, 0}; }
    TBrushKind Brush() const override { return TBrushKind::Paint; }
    TToolButtonSpec Button() const override {
        return {"btnCountingBrush", "brush", nullptr, TButtonPlace::ToolsPage};
    }
    // The spacing stays at 3 whatever brush size is passed in, so the dabs a stroke leaves can be
    // worked out by hand.
    double DabSpacing(int) const override { return 3; }
    std::string HistoryCaption(const TToolContext&) const override { return "Counting brush"; }
    // The press is counted even when BeginStroke refuses; only an accepted stroke gets its first
    // dab here.
    void Press(TToolContext& Context, const TToolPoint& P) override {
        ++Presses;
        if (Context.BeginStroke(Context.Document().FTargetKind)) Context.ApplyAt(P.Doc);
    }
    // The press calls this through ApplyAt and moves reach it through DragBrush, so Dabs lists the
    // points of both in order.
    void Apply(TToolContext& Context, QPoint P) override {
        Dabs.push_back(P);
        Context.Document().PaintBrushDab(P.x(), P.y());
        Context.Redraw(true);
    }
    void Drag(TToolContext& Context, const TToolPoint& P, bool, bool Painting) override {
        DragBrush(Context, P.Doc, Painting);
    }
    // RecordStroke turns the finished stroke into one history step, captioned by HistoryCaption.
    void Release(TToolContext& Context) override {
        ++Releases;
        Context.Document().ClearStrokeMask();
        Context.RecordStroke();
    }
    int Presses = 0, Releases = 0;
    std::vector<QPoint> Dabs;
};

} // namespace

// Each window test opens its own editor window over a small host photo. Host is declared before
// Window there, so the window is destroyed first and its planes outlive it.
class TestTools : public QObject {
    Q_OBJECT

private slots:
    void init() { setReporter(nullptr); }

    void theToolFollowsTheButtonAndTheHeldKeys() {
        THostPlanesFixture Host(64, 48);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        QCOMPARE(Window->FCurrentTool, 7); // a new document starts with the hand
        // One row: the button clicked, the keys held afterwards and the tool number that must
        // result.
        struct Case {
            const char* Button;
            bool Alt, Space, Ctrl;
            int Tool;
        };
        // Held keys override the chosen button for a while. With btnDodge, no override gives 24,
        // Space gives 7, Space with Ctrl gives 5 and Space with Alt gives 6, while Ctrl alone
        // keeps 24. The plain btnBrushx row is repeated after its Alt row to show that the
        // override to 4 leaves nothing behind.
        const Case Cases[] = {
            {"btnBrushx", false, false, false, 2},      {"btnBrushx", true, false, false, 4},
            {"btnBrushx", false, false, false, 2},      {"btnSelect", true, false, false, 0},
            {"btnESelect", true, false, false, 1},      {"btnZoom", false, false, false, 5},
            {"btnZoom", true, false, false, 6},         {"btnStampx", false, false, false, 15},
            {"btnStampx", true, false, false, 16},      {"btnHealx", true, false, false, 36},
            {"btnPreviewPick", true, false, false, 12}, {"btnDodge", false, true, false, 7},
            {"btnDodge", false, true, true, 5},         {"btnDodge", true, true, false, 6},
            {"btnDodge", false, false, true, 24},       {"btnBurn", false, false, false, 25},
            {"btnSatDesat", false, false, false, 27},   {"btnColorBrush", false, false, false, 20},
            {"btnHBrush", false, false, false, 3},      {"btnBrush2", false, false, false, 40},
            {"btnFillSelect", false, false, false, 8},  {"btnLine", false, false, false, 13},
            {"btnPimple", false, false, false, 52},     {"btnHand", false, false, false, 7},
            {"btnEyedrop", false, false, false, 4},     {"btnSetFaceWidth", false, false, false, 51},
        };
        for (const Case& C : Cases) {
            // Keys left from the previous row must not affect the click. The flags are set
            // directly instead of by key events, so UpdateCurrentTool has to be called by hand.
            Window->FAltDown = Window->FSpaceDown = Window->FCtrlDown = false;
            ClickTool(*Window, C.Button);
            Window->FAltDown = C.Alt;
            Window->FSpaceDown = C.Space;
            Window->FCtrlDown = C.Ctrl;
            QCOMPARE(Window->UpdateCurrentTool(), C.Tool);
            QCOMPARE(Window->FCurrentTool, C.Tool);
            // At most one tool button is down.
            int Down = 0;
            // Each checked button adds 1. A sum of zero passes too, since only the buttons inside
            // PnOfButton are counted.
            for (auto* Button : Window->ToolsPanel()->PnOfButton->findChildren<QAbstractButton*>())
                Down += Button->isChecked();
            QVERIFY(Down <= 1);
        }
    }

    void toolsChooseTheirSlotAndSelectionMode() {
        THostPlanesFixture Host(64, 48);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        ClickTool(*Window, "btnSelect");
        QVERIFY(Window->FSelectMode);
        QCOMPARE(Window->FCurrentSlot, 0);
        // isHidden looks at the control's own state, whereas isVisible would also be false
        // whenever a parent is not shown.
        QVERIFY(!Window->ToolsPanel()->grpSelOption->isHidden());
        QVERIFY(Window->ToolsPanel()->grpBrushOption->isHidden());
        ClickTool(*Window, "btnStampx");
        QVERIFY(!Window->FSelectMode);
        QCOMPARE(Window->FCurrentSlot, 6);
        QVERIFY(!Window->ToolsPanel()->trbStampBrushOpacity->isHidden());
        QVERIFY(!Window->ToolsPanel()->grpBrushOption->isHidden());
        ClickTool(*Window, "btnHand");
        // The hand has no brush slot, which is why the size slider must be disabled.
        QCOMPARE(Window->FCurrentSlot, -1);
        QVERIFY(Window->Image1->DragAutomatic());
        QVERIFY(!Window->ToolsPanel()->trbBrushSize->isEnabled());
    }

    void aToolChosenDuringAStrokeTakesOverAtTheRelease() {
        THostPlanesFixture Host(64, 48);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        ClickTool(*Window, "btnBrushx");
        PressOnView(*Window, {10, 10});
        ClickTool(*Window, "btnDodge");
        // The stroke begun by the press keeps tool 2; the click on btnDodge only takes effect at
        // the release.
        QCOMPARE(Window->FCurrentTool, 2);
        ReleaseOnView(*Window, {12, 10});
        QCOMPARE(Window->FCurrentTool, 24);
        // The step bears the caption of the tool that painted, although btnDodge's tool is current
        // by now.
        QCOMPARE(HistorySteps(*Window).back(), Window->GetLanguageText("act_Brush"));
    }

    void theZoomToolStepsAtTheClickedPoint() {
        THostPlanesFixture Host(96, 64);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        ClickTool(*Window, "btnZoom");
        // The expected zoom is worked out from the value just before each click, so the test
        // doesn't depend on the zoom the window opens with.
        const int Before = Window->FZoom;
        QTest::mouseClick(Window->Image1, Qt::LeftButton, {}, ViewPoint(*Window, {40, 30}));
        QCOMPARE(Window->FZoom, StepZoomPercent(Before, true));
        Window->FAltDown = true;
        QCOMPARE(Window->UpdateCurrentTool(), 6);
        const int In = Window->FZoom;
        QTest::mouseClick(Window->Image1, Qt::LeftButton, {}, ViewPoint(*Window, {40, 30}));
        QCOMPARE(Window->FZoom, StepZoomPercent(In, false));
        // A click outside the photo leaves the zoom as it is.
        const int Out = Window->FZoom;
        QTest::mouseClick(Window->Image1, Qt::LeftButton, {}, ViewPoint(*Window, {-20, 30}));
        QCOMPARE(Window->FZoom, Out);
    }

    // Adding a tool is a class and a registry line: its button comes to the tools page, and
    // a stroke on the view reaches it and records one step.
    void aToolRegisteredOnlyInTheRegistryWorksOnTheView() {
        THostPlanesFixture Host(96, 64);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        // The registry takes ownership, so the test keeps only a reference, valid while the window
        // lives. The cast holds because the object registered is a TCountingBrush. Its number,
        // 900, is clear of the tool numbers expected above, which end at 52.
        auto& Tool =
            static_cast<TCountingBrush&>(Window->Tools().Register(std::make_unique<TCountingBrush>(900)));
        Window->ToolsPanel()->AddToolButton(Tool);
        ClickTool(*Window, "btnCountingBrush");
        QCOMPARE(Window->FCurrentTool, 900);
        QCOMPARE(Window->FCurrentSlot, 2);
        const auto Before = TargetPixels(*Window);
        const auto StepsBefore = HistorySteps(*Window);
        Stroke(*Window, {{20, 20}, {21, 20}, {30, 20}, {40, 22}});
        QCOMPARE(Tool.Presses, 1);
        QCOMPARE(Tool.Releases, 1);
        // The press dabs; moves dab once they are farther than the spacing from the last dab.
        const std::vector<QPoint> Dabs{{20, 20}, {30, 20}, {40, 22}};
        // From (20, 20) the move to (21, 20) covers 1 pixel, under the spacing of 3, and is
        // skipped. (30, 20) is 10 pixels from the last dab and (40, 22) about 10.2, so both paint.
        // The release adds no dab of its own.
        QCOMPARE(Tool.Dabs, Dabs);
        QCOMPARE(HistorySteps(*Window).size(), StepsBefore.size() + 1);
        QCOMPARE(HistorySteps(*Window).back(), std::string("Counting brush"));
        // A history step still prepared here would mean that the stroke was not fully closed.
        QVERIFY(!Window->Document()->IsHistoryPrepared());
        QVERIFY(TargetPixels(*Window) != Before);
        // Undoing the single step must restore every pixel, which shows that the whole stroke was
        // recorded.
        Window->Document()->Undo(1);
        QVERIFY(TargetPixels(*Window) == Before);
    }

    void brushSizesStepThroughTheTable() {
        struct Case {
            int Size;
            bool Up;
            int Brush, Warp;
        };
        // A size between two entries goes to the nearest one in the asked direction: 12 gives 15
        // or 10. A size on an entry moves past it, 15 to 20. The ends hold: 1000 stays for the
        // brush and 400 for the warp brush. A size above the table steps down from its top entry,
        // so 2000 gives 800 and 350, and zero or negative sizes give 1.
        const Case Cases[] = {
            {12, true, 15, 15},      {12, false, 10, 10}, {1000, true, 1000, 400}, {1, false, 1, 1},
            {2000, false, 800, 350}, {15, true, 20, 20},  {15, false, 10, 10},     {400, true, 500, 400},
            {0, true, 1, 1},         {-5, false, 1, 1},
        };
        for (const Case& C : Cases) {
            QCOMPARE(StepBrushSize(C.Size, C.Up), C.Brush);
            QCOMPARE(StepWarpBrushSize(C.Size, C.Up), C.Warp);
        }
    }
};

} // namespace tessel

// The tests create widgets, so this main sets up a full QApplication.
QTEST_MAIN(tessel::TestTools)
#include "test_tools.moc"
