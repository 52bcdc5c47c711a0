// Spot repair on a grey photo with one dark speck: the clone stamp, the heal brush, the
// pimple tool, the dust panel and the dust dialog each clean it in one history step; a
// source brush without a source and a cancelled dust removal leave photo and history as
// they were.
#include "ToolWindow.h"
#include "adjust/MedianDialog.h"
#include "editor/panels/ToolsPanel.h"
#include "editor/tools/SourceTools.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tessel {

namespace {

constexpr int kW = 96, kH = 64;
constexpr QPoint kSpeck(40, 30); // top left of a 2 × 2 speck
constexpr uint8_t kGrey = 150, kDark = 10;
constexpr QPoint kPimple(70, 32); // centre of a soft dark blob

// Grey planes with the speck, as the host hands them over.
void PaintSpeck(THostPlanesFixture& Host) {
    for (SharedMemory* Plane : {&Host.Red, &Host.Green, &Host.Blue}) {
        std::fill(Plane->data(), Plane->data() + size_t(kW) * kH, kGrey);
        for (int y = kSpeck.y(); y < kSpeck.y() + 2; ++y)
            for (int x = kSpeck.x(); x < kSpeck.x() + 2; ++x)
                Plane->data()[size_t(y) * kW + x] = kDark;
        for (int y = kPimple.y() - 8; y <= kPimple.y() + 8; ++y)
            for (int x = kPimple.x() - 8; x <= kPimple.x() + 8; ++x) {
                const double D2 =
                    (x - kPimple.x()) * (x - kPimple.x()) + (y - kPimple.y()) * (y - kPimple.y());
                Plane->data()[size_t(y) * kW + x] = uint8_t(std::lround(kGrey - 60 * std::exp(-D2 / 32)));
            }
    }
}

// The target's level at the pimple's centre.
int PimpleLevel(const TForm1& Window) {
    return TargetPixels(Window)[size_t(kPimple.y()) * kW + kPimple.x()];
}

// The darkest of the speck's pixels in any plane of the target.
int SpeckLevel(const TForm1& Window) {
    const std::vector<uint8_t> Pixels = TargetPixels(Window);
    int Level = 255;
    for (int Plane = 0; Plane < 3; ++Plane)
        for (int y = kSpeck.y(); y < kSpeck.y() + 2; ++y)
            for (int x = kSpeck.x(); x < kSpeck.x() + 2; ++x)
                Level = std::min<int>(Level, Pixels[size_t(Plane) * kW * kH + size_t(y) * kW + x]);
    return Level;
}

void TypeInto(QSpinBox* Edit, const char* Keys) {
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClicks(Edit, Keys);
}

// Alt-clicks the source of the current source brush at Doc.
void SetSource(TForm1& Window, QPoint Doc) {
    Window.FAltDown = true;
    Window.UpdateCurrentTool();
    PressOnView(Window, Doc);
    ReleaseOnView(Window, Doc);
    Window.FAltDown = false;
    Window.UpdateCurrentTool();
}

} // namespace

class TestRepair : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> FHost;

    std::unique_ptr<TForm1> OpenSpeckWindow() {
        FHost.reset(); // the planes of a window before are named as the new ones
        FHost = std::make_unique<THostPlanesFixture>(kW, kH);
        PaintSpeck(*FHost);
        auto Window = OpenToolWindow(*FHost);
        if (Window && SpeckLevel(*Window) != kDark) return nullptr;
        return Window;
    }

    // Opens the dust panel on the Effect page and types the two values into its edits.
    static void OpenDustPanel(TForm1& Window) {
        Window.PageControl1->setCurrentIndex(2);
        QTest::mouseClick(Window.PanelEffect->btnDust, Qt::LeftButton);
        QVERIFY(Window.PanelDust->isVisible());
        TypeInto(Window.PanelDust->edtRadiusDust, "3");
        TypeInto(Window.PanelDust->edtThresholdDust, "10");
    }

    // Runs the dust command; Act works on the shown dialog.
    static void RunDustCommand(TForm1& Window, const std::function<void(TfrmMedian&)>& Act) {
        bool Acted = false;
        QTimer::singleShot(0, &Window, [&] {
            auto* Dialog = qobject_cast<TfrmMedian*>(QApplication::activeModalWidget());
            QVERIFY(Dialog);
            Act(*Dialog);
            Acted = true;
        });
        Window.actMedian->trigger();
        QVERIFY(Acted);
    }

private slots:
    void init() { setReporter(nullptr); }
    void cleanup() { FHost.reset(); }

    void eachToolCleansTheSpeckInOneStep() {
        struct Case {
            const char* Button;
            const char* Key;
            bool Source;
        };
        const Case Cases[] = {{"btnStampx", "act_stamp", true},
                              {"btnHealx", "act_HealBrush", true},
                              {"btnPimple", "act_HealZit", false}};
        for (const Case& C : Cases) {
            auto Window = OpenSpeckWindow();
            QVERIFY2(Window, C.Button);
            // The stamp at full opacity; the heal and pimple dabs keep the design's softness.
            if (C.Button == std::string_view("btnStampx"))
                Window->ToolsPanel()->trbStampBrushOpacity->setValue(255);
            ClickTool(*Window, C.Button);
            // A brush a little larger than the speck.
            TypeInto(Window->ToolsPanel()->edtBrushSize, "30");
            QTest::keyClick(Window->ToolsPanel()->edtBrushSize, Qt::Key_Return);
            if (C.Source) SetSource(*Window, {10, 10});
            const auto Steps = HistorySteps(*Window);
            if (C.Source) {
                Stroke(*Window, {{kSpeck.x() - 3, kSpeck.y() + 1},
                                 {kSpeck.x() + 1, kSpeck.y() + 1},
                                 {kSpeck.x() + 5, kSpeck.y() + 1}});
                QVERIFY2(SpeckLevel(*Window) > kGrey - 20, C.Button);
            } else {
                // The pimple tool heals from the spot's own surroundings and keeps their fine
                // texture: it takes the soft blob away.
                Stroke(*Window, {kPimple});
                QVERIFY(PimpleLevel(*Window) > kGrey - 30); // more than half the depth gone
            }
            QCOMPARE(HistorySteps(*Window).size(), Steps.size() + 1);
            QCOMPARE(HistorySteps(*Window).back(), Window->GetLanguageText(C.Key));
        }
    }

    void aSourceBrushWithoutASourceRecordsNothing() {
        for (const char* Button : {"btnStampx", "btnHealx"}) {
            TCapturingReporter Reporter;
            setReporter(&Reporter);
            auto Window = OpenSpeckWindow();
            QVERIFY2(Window, Button);
            ClickTool(*Window, Button);
            const auto Steps = HistorySteps(*Window);
            const auto Before = TargetPixels(*Window);
            Stroke(*Window, {{kSpeck.x() - 3, kSpeck.y()}, {kSpeck.x() + 5, kSpeck.y()}});
            setReporter(nullptr);
            QCOMPARE(Reporter.Messages.size(), size_t(1));
            QCOMPARE(HistorySteps(*Window), Steps);
            QVERIFY2(TargetPixels(*Window) == Before, Button);
            QVERIFY(!Window->Document()->IsHistoryPrepared());
        }
    }

    void thePimpleStrokeGrowsByForty() {
        TPimpleStroke Stroke;
        QCOMPARE(Stroke.Capacity(), 40);
        QCOMPARE(Stroke.GrowthStep(), 2);
        const struct {
            int Points, Capacity, Step;
        } Steps[] = {{40, 40, 2}, {41, 80, 3}, {80, 80, 3}, {81, 120, 4}, {121, 160, 5}};
        int Added = 0;
        for (const auto& S : Steps) {
            for (; Added < S.Points; ++Added)
                Stroke.Add(QPoint(Added, -Added));
            QCOMPARE(Stroke.Capacity(), S.Capacity);
            QCOMPARE(Stroke.GrowthStep(), S.Step);
        }
        QCOMPARE(int(Stroke.Points().size()), 121);
        QCOMPARE(Stroke.Points()[100], QPoint(100, -100));
        Stroke.Clear();
        QVERIFY(Stroke.Points().empty());
        QCOMPARE(Stroke.Capacity(), 40);
        QCOMPARE(Stroke.GrowthStep(), 2);
    }

    void theDustPanelPreviewsAndItsOkCleansInOneStep() {
        auto Window = OpenSpeckWindow();
        QVERIFY(Window);
        const auto Steps = HistorySteps(*Window);
        OpenDustPanel(*Window);
        // The preview shows on the region; the photo waits for OK.
        QCOMPARE(Window->Document()->FDisplayKind, osPreview);
        QCOMPARE(SpeckLevel(*Window), int(kDark));
        QCOMPARE(HistorySteps(*Window), Steps);
        QTest::mouseClick(Window->PanelDust->btnOkDust, Qt::LeftButton);
        QVERIFY(SpeckLevel(*Window) > kGrey - 5);
        QCOMPARE(HistorySteps(*Window).size(), Steps.size() + 1);
        QCOMPARE(HistorySteps(*Window).back(), Window->GetLanguageText("act_Dust"));
        QVERIFY(!Window->Document()->FRegion);
        QVERIFY(Window->PanelEffect->isVisible());
    }

    void theDustPanelsCancelLeavesPhotoAndHistory() {
        auto Window = OpenSpeckWindow();
        QVERIFY(Window);
        const auto Steps = HistorySteps(*Window);
        const auto Before = TargetPixels(*Window);
        OpenDustPanel(*Window);
        QTest::mouseClick(Window->PanelDust->btnCancelEffect2, Qt::LeftButton);
        QVERIFY(TargetPixels(*Window) == Before);
        QCOMPARE(HistorySteps(*Window), Steps);
        QVERIFY(!Window->Document()->FRegion);
        QCOMPARE(Window->Document()->FDisplayKind, osOutput);
        QVERIFY(Window->PanelEffect->isVisible());
    }

    // Leaving the Effect page with a pending dust preview asks; Yes applies it, No drops it.
    void leavingThePageWithAPendingPreviewAsks() {
        for (const bool Apply : {true, false}) {
            auto Window = OpenSpeckWindow();
            QVERIFY(Window);
            const auto Steps = HistorySteps(*Window);
            QTabBar* Tabs = Window->PageControl1->tabBar();
            QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(2).center());
            QCOMPARE(Window->PageControl1->currentIndex(), 2);
            OpenDustPanel(*Window);
            bool Asked = false;
            QTimer::singleShot(0, Window.get(), [&] {
                auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(Box);
                Asked = true;
                Box->button(Apply ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(3).center());
            QVERIFY(Asked);
            QCOMPARE(Window->PageControl1->currentIndex(), 3);
            QCOMPARE(HistorySteps(*Window).size(), Steps.size() + (Apply ? 1 : 0));
            QCOMPARE(SpeckLevel(*Window) > kGrey - 5, Apply);
            QVERIFY(!Window->Document()->FRegion);
        }
    }

    void theDustDialogsOkCleansInOneStepAndCancelChangesNothing() {
        auto Window = OpenSpeckWindow();
        QVERIFY(Window);
        const auto Steps = HistorySteps(*Window);
        const auto Before = TargetPixels(*Window);
        RunDustCommand(*Window, [](TfrmMedian& Dialog) {
            TypeInto(Dialog.edtradius, "3");
            TypeInto(Dialog.edtthreshold, "10");
            QTest::mouseClick(Dialog.btnCancel, Qt::LeftButton);
        });
        QVERIFY(TargetPixels(*Window) == Before);
        QCOMPARE(HistorySteps(*Window), Steps);
        RunDustCommand(*Window, [](TfrmMedian& Dialog) { QTest::mouseClick(Dialog.btnOK, Qt::LeftButton); });
        QVERIFY(SpeckLevel(*Window) > kGrey - 5);
        QCOMPARE(HistorySteps(*Window).size(), Steps.size() + 1);
        QCOMPARE(HistorySteps(*Window).back(), Window->GetLanguageText("Act_Dust"));
        QVERIFY(Window->isEnabled());
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestRepair)
#include "test_repair.moc"
