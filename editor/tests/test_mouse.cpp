// Strokes on the working view: one history step per stroke with its caption, undo back to
// the same bytes, dab spacing, and releases or presses that must record nothing.
#include "ToolWindow.h"
#include "editor/panels/ToolsPanel.h"
#include "editor/tools/SourceTools.h"
#include "editor/tools/ToolRegistry.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QTabBar>
#include <QTimer>

#include <functional>

namespace tessel {

namespace {

// The clone stamp's source and offset.
const TSourceState& StampSource(const TForm1& Window) {
    return static_cast<const TSourceBrush&>(*Window.Tools().Find(15)).State();
}

// Shows each message in a modal box, as the program does, and closes it with OK after
// running WhileShown.
class TBoxReporter : public TReporter {
public:
    void showMessage(const std::string& Text) override {
        ++Shown;
        QTimer::singleShot(0, [this] {
            auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(Box);
            if (WhileShown) WhileShown();
            Box->button(QMessageBox::Ok)->click();
        });
        QMessageBox::information(QApplication::activeWindow(), QString(), QString::fromStdString(Text));
    }
    std::function<void()> WhileShown;
    int Shown = 0;
};

} // namespace

class TestMouse : public QObject {
    Q_OBJECT

private slots:
    void init() { setReporter(nullptr); }

    void aStrokeIsOneNamedStepThatUndoesToTheSameBytes() {
        THostPlanesFixture Host(96, 64);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        QVERIFY(Window->FZoom >= 100);
        struct Case {
            const char* Button;
            const char* Key;
            bool Pixels; // the stroke changes the photo, not the selection
        };
        const Case Cases[] = {
            {"btnBrushx", "act_Brush", true},
            {"btnBrush2", "act_pencil", true},
            {"btnDodge", "act_Dodge", true},
            {"btnBurn", "act_Burn", true},
            {"btnSatDesat", "act_Sponge", true},
            {"btnColorBrush", "act_Color_Brush", true},
            // Each of these changes the selection the one before left.
            {"btnFillSelect", "act_Fill_Select", false},
            {"btnESelect", "act_Erase_Select", false},
            {"btnSelect", "act_Select", false},
        };
        for (const Case& C : Cases) {
            ClickTool(*Window, C.Button);
            Window->ToolsPanel()->trbBrushSize->setValue(40);
            const auto Before = TargetPixels(*Window);
            const int Current = History(*Window).Selected;
            Stroke(*Window, {{20, 20}, {30, 22}, {40, 30}, {50, 30}});
            const auto After = History(*Window);
            // One step after the current one, and nothing left to redo.
            QVERIFY2(After.Selected == Current + 1, C.Button);
            QCOMPARE(After.Lines.size(), size_t(After.Selected) + 1);
            QCOMPARE(After.Lines.back(), Window->GetLanguageText(C.Key));
            QVERIFY(!Window->Document()->IsHistoryPrepared());
            if (!C.Pixels) continue;
            QVERIFY2(TargetPixels(*Window) != Before, C.Button);
            Window->Document()->Undo(1);
            QVERIFY2(TargetPixels(*Window) == Before, C.Button);
        }
    }

    void dodgeWithoutAToneZonePaintsNothing() {
        THostPlanesFixture Host(64, 48);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        ClickTool(*Window, "btnDodge");
        Window->ToolsPanel()->CmbLightZone->setCurrentIndex(-1);
        const auto Before = TargetPixels(*Window);
        Stroke(*Window, {{20, 20}, {30, 20}});
        QVERIFY(TargetPixels(*Window) == Before);
        QVERIFY(!Window->Document()->IsHistoryPrepared());
    }

    void movesDabOnlyBeyondTheToolsSpacing() {
        THostPlanesFixture Host(96, 64);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        ClickTool(*Window, "btnBrushx");
        Window->ToolsPanel()->trbBrushSize->setValue(100);
        QCOMPARE(Window->Document()->GetBrushRadius(true), 50);
        // Radius 50 spacing 5: a dab at the press, then at every sixth pixel of travel.
        PressOnView(*Window, {10, 30});
        std::vector<int> Dabs{Window->FLastToolPoint.x()};
        for (int X = 11; X <= 40; ++X) {
            DragOnView(*Window, {X, 30});
            if (Window->FLastToolPoint.x() != Dabs.back()) Dabs.push_back(Window->FLastToolPoint.x());
        }
        ReleaseOnView(*Window, {40, 30});
        QCOMPARE(Dabs, (std::vector<int>{10, 16, 22, 28, 34, 40}));
        // Without the button held nothing is painted.
        const auto Before = TargetPixels(*Window);
        QTest::mouseMove(Window->Image1, ViewPoint(*Window, {60, 30}));
        QCOMPARE(Window->FLastToolPoint.x(), 40);
        QVERIFY(TargetPixels(*Window) == Before);
    }

    void spacingTable() {
        const TToolRegistry Tools;
        struct Case {
            int Tool, Radius;
            double Spacing;
        };
        const Case Cases[] = {
            {2, 50, 5},     {40, 50, 5},   {15, 30, 3},     {35, 30, 3},   {17, 30, 3},  {0, 50, 5},
            {1, 50, 5},     {50, 50, 5},   {3, 50, 10},     {24, 50, 10},  {25, 50, 10}, {29, 50, 10},
            {20, 59, 4.13}, {20, 60, 6},   {20, 149, 14.9}, {20, 150, 60}, {27, 50, 20}, {4, 300, 5},
            {32, 1, 50},    {152, 40, 20}, {153, 40, 4},    {160, 40, 4},  {163, 40, 4}, {164, 40, 0},
            {52, 40, 0},    {7, 40, 0},
        };
        for (const Case& C : Cases)
            QVERIFY2(std::abs(Tools.Find(C.Tool)->DabSpacing(C.Radius) - C.Spacing) < 1e-9,
                     qPrintable(QString::number(C.Tool)));
    }

    void aReleaseWithoutItsPressRecordsNothing() {
        THostPlanesFixture Host(64, 48);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        ClickTool(*Window, "btnBrushx");
        const auto Steps = HistorySteps(*Window);
        const auto Before = TargetPixels(*Window);
        ReleaseOnView(*Window, {20, 20});
        QCOMPARE(HistorySteps(*Window), Steps);
        QVERIFY(TargetPixels(*Window) == Before);
        // A press on another widget, moved in and released over the view, paints nothing either.
        DragOnView(*Window, {22, 20});
        ReleaseOnView(*Window, {24, 20});
        QCOMPARE(HistorySteps(*Window), Steps);
        QVERIFY(TargetPixels(*Window) == Before);
        QVERIFY(!Window->Document()->IsHistoryPrepared());
    }

    void theCloneStampWithoutASourceWarnsAndRecordsNothing() {
        TCapturingReporter Reporter;
        setReporter(&Reporter);
        THostPlanesFixture Host(64, 48);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        ClickTool(*Window, "btnStampx");
        const auto Steps = HistorySteps(*Window);
        Stroke(*Window, {{20, 20}, {30, 20}});
        setReporter(nullptr);
        QCOMPARE(Reporter.Messages,
                 std::vector<std::string>{Window->GetLanguageText("stamp_warning_message_text")});
        QCOMPARE(HistorySteps(*Window), Steps);
        // With a source set (Alt) the next stroke is a step.
        Window->FAltDown = true;
        QCOMPARE(Window->UpdateCurrentTool(), 16);
        PressOnView(*Window, {5, 5});
        ReleaseOnView(*Window, {5, 5});
        Window->FAltDown = false;
        QCOMPARE(Window->UpdateCurrentTool(), 15);
        Stroke(*Window, {{30, 30}, {40, 30}});
        QCOMPARE(HistorySteps(*Window).size(), Steps.size() + 1);
        QCOMPARE(HistorySteps(*Window).back(), Window->GetLanguageText("act_stamp"));
        QCOMPARE(StampSource(*Window).Offset, QPoint(25, 25));
    }

    // The warning is a modal box: it takes the press's release and, while it is up, the
    // Alt key. The Alt-click made after it closes sets the source all the same.
    void theStampSourceCanBeSetRightAfterTheWarning() {
        TBoxReporter Reporter;
        setReporter(&Reporter);
        THostPlanesFixture Host(64, 48);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        QVERIFY(QTest::qWaitForWindowActive(Window.get()));
        ClickTool(*Window, "btnStampx");
        const auto Steps = HistorySteps(*Window);
        // Alt goes down while the box has the focus, then OK; the release never reaches the view.
        Reporter.WhileShown = [] {
            QTest::keyPress(QApplication::activeModalWidget(), Qt::Key_Alt, Qt::AltModifier);
        };
        PressOnView(*Window, {20, 20});
        QCOMPARE(Reporter.Shown, 1);
        // Whether the main window is active again by now is the window system's affair.
        QTest::mouseClick(Window->Image1, Qt::LeftButton, Qt::AltModifier, ViewPoint(*Window, {5, 5}));
        QTest::keyRelease(Window.get(), Qt::Key_Alt);
        QCOMPARE(Reporter.Shown, 1);
        QCOMPARE(StampSource(*Window).Source, QPoint(5, 5));
        QCOMPARE(Window->FCurrentTool, 15);
        Stroke(*Window, {{30, 30}, {40, 30}});
        setReporter(nullptr);
        QCOMPARE(Reporter.Shown, 1);
        QCOMPARE(HistorySteps(*Window).size(), Steps.size() + 1);
        QCOMPARE(StampSource(*Window).Offset, QPoint(25, 25));
    }

    // The tools page taken with its tab, as a user does, shows the photo's original layer;
    // the first stroke there, before any selection was made, still shows at once.
    void theFirstStrokeShowsOnTheView() {
        THostPlanesFixture Host(96, 64);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        Window->PageControl1->setCurrentIndex(0);
        QTabBar* Tabs = Window->PageControl1->tabBar();
        QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(3).center());
        QCOMPARE(Window->PageControl1->currentIndex(), 3);
        ClickTool(*Window, "btnBrush2");
        Window->ToolsPanel()->trbBrushSize->setValue(20);
        const QImage Before = Window->Image1->Bitmap().copy();
        Stroke(*Window, {{20, 20}, {40, 22}, {60, 30}});
        QCOMPARE(HistorySteps(*Window).back(), Window->GetLanguageText("act_pencil"));
        const QImage& View = Window->Image1->Bitmap();
        QVERIFY(View.pixel(ViewPoint(*Window, {40, 22})) != Before.pixel(ViewPoint(*Window, {40, 22})));
        // What the view shows is the edited photo, everywhere.
        QImage Edited(View.size(), QImage::Format_RGB32);
        Window->Document()->PaintView(Edited, nullptr, Window->FZoom,
                                      TPoint{Window->FViewOffset.x(), Window->FViewOffset.y()},
                                      TRect{0, 0, Edited.width(), Edited.height()}, false,
                                      Window->chkNoiseFix->isChecked(), osOutput, true);
        QCOMPARE(View, Edited);
    }

    void theOutlineFollowsBrushSizeAndZoom() {
        THostPlanesFixture Host(64, 48);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        ClickTool(*Window, "btnBrushx");
        Window->ToolsPanel()->trbBrushSize->setValue(10);
        for (auto [Zoom, Width, Cursor] :
             {std::tuple{50, 3, Qt::CrossCursor}, std::tuple{200, 12, Qt::BlankCursor}}) {
            Window->FZoom = Zoom;
            QTest::mouseMove(Window->Image1, QPoint(Zoom, 100));
            QCOMPARE(Window->CirCursor->width(), Width);
            QCOMPARE(Window->Image1->cursor().shape(), Cursor);
        }
    }

    // The outline stands for the pointer: none before the pointer has been over the view,
    // and none once it has left.
    void theOutlineShowsOnlyWhileThePointerIsOverTheView() {
        THostPlanesFixture Host(64, 48);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        ClickTool(*Window, "btnBrushx");
        QVERIFY(!Window->CirCursor->isVisible());
        QTest::mouseMove(Window->Image1, QPoint(80, 90));
        QVERIFY(Window->CirCursor->isVisible());
        QEvent Leave(QEvent::Leave);
        QApplication::sendEvent(Window->Image1, &Leave);
        QVERIFY(!Window->CirCursor->isVisible());
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestMouse)
#include "test_mouse.moc"
