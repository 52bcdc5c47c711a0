// The face-rotate workspace driven through the main window's menu on a synthetic portrait:
// the eyes, a rotate drag about the chin, the workspace's one-level undo, OK as one step
// that changes only the marked area, Cancel and an unchanged OK leaving the photo as it
// was, and the brush slots it shares with face warping kept on a fresh store.
// With TESSEL_SCREENSHOTS set the test saves the workspace before and after the rotation;
// the portrait's size can be raised with TESSEL_PORTRAIT_WIDTH.
#include "PortraitHost.h"
#include "WorkspaceDriver.h"

#include "adjust/tests/Screenshot.h"
#include "engine/op_warp.h"
#include "widgets/WorkspaceFrame.h"
#include "widgets/myfaceshape.h"
#include "workspaces/ExtractPanels.h"
#include "workspaces/frmFrotate.h"
#include "workspaces/tests/PortraitFixture.h"

#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <functional>

namespace tessel {

class TestFaceRotate : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    std::unique_ptr<TForm1> Window;
    int W = 0, H = 0;

    // Runs Script inside the workspace the menu command opens; Cancel when it stays open.
    void InWorkspace(const std::function<void(TFrmFaceRotate&)>& Script) {
        bool Ran = false;
        QTimer Poll;
        Poll.setInterval(10);
        QObject::connect(&Poll, &QTimer::timeout, [&] {
            auto* F = qobject_cast<TFrmFaceRotate*>(QApplication::activeModalWidget());
            if (!F) return;
            Poll.stop();
            Script(*F);
            Ran = true;
            if (F->isVisible()) F->RzBitBtn2->click();
        });
        Poll.start();
        QVERIFY(Window->ActFRotate->isEnabled());
        QVERIFY(QTest::qWaitFor([this] { return !Window->FCommandBusy; }));
        Window->ActFRotate->trigger();
        QVERIFY(Ran);
    }

    QPoint LeftEye() const { return {W * 43 / 100, H * 38 / 100}; }
    QPoint RightEye() const { return {W * 57 / 100, H * 38 / 100}; }

    static void ClickAt(TFrmFaceRotate& F, QPoint Doc) {
        QTest::mouseClick(F.Image1, Qt::LeftButton, {}, F.Frame->ViewPoint(Doc));
    }

    // The eyes clicked (right one first), then the rotation handle dragged By view pixels right.
    void EyesAndRotate(TFrmFaceRotate& F, int By) {
        QCOMPARE(F.CurrentTool(), int(ftEyes));
        ClickAt(F, RightEye());
        ClickAt(F, LeftEye());
        QCOMPARE(F.Step(), 2);
        QCOMPARE(F.CurrentTool(), int(ftShape));
        QVERIFY(F.QvFaceShape1->isVisible());
        QVERIFY(F.btnOrigView->isVisible());
        QCOMPARE(F.Session().Face().Angle, 0.0);
        testing::SaveScreenshot(F, "face-rotate-before.png");
        if (By == 0) return;
        QTest::mouseClick(F.btnRotateandTurn, Qt::LeftButton);
        QCOMPARE(F.CurrentTool(), int(ftPose));
        QVERIFY(F.GrpRotateAndTurn->isVisible());
        const QPoint Handle = F.QvFaceShape1->Outline().RotationHandle;
        std::vector<QPoint> Path;
        for (int i = 0; i <= 8; ++i)
            Path.push_back(Handle + QPoint(By * i / 8, 0));
        ViewStroke(F.Image1, Path);
        QVERIFY(F.Session().Face().Angle > 0.05);
        QVERIFY(F.Session().WarpRect().Set);
    }

private slots:
    void init() {
        W = PortraitWidth();
        H = W * 3 / 4;
        Host = PortraitHost(W, H);
        Window = OpenToolWindow(*Host);
        QVERIFY(Window);
    }
    void cleanup() {
        Window.reset();
        Host.reset();
    }

    void menuShowsTheCommand() {
        QVERIFY(Window->mnuAdjustments->actions().contains(Window->ActFRotate));
        QCOMPARE(Window->ActFRotate->text().toStdString(), Window->GetLanguageText("frm_FaceRotation_caption"));
    }

    void rotateIsOneStepInsideItsArea() {
        const auto Before = TargetPixels(*Window);
        const size_t Steps = HistorySteps(*Window).size();
        TRect Marked{};
        InWorkspace([&](TFrmFaceRotate& F) {
            EyesAndRotate(F, W / 8);
            const std::vector<uint8_t> Warped = LayerPixels(*F.Session().WorkLayer());
            QVERIFY(Warped != LayerPixels(*F.Session().UnwarpedLayer()));
            testing::SaveScreenshot(F, "face-rotate-after.png");
            // Undo twice: back to the unwarped copy, then the rotation again.
            QVERIFY(F.btnUndo->isEnabled());
            QTest::mouseClick(F.btnUndo, Qt::LeftButton);
            QCOMPARE(F.Session().UndoState(), 2);
            QCOMPARE(F.btnUndo->text().toStdString(), Window->GetLanguageText("History_redo2_text"));
            QVERIFY(LayerPixels(*F.Session().WorkLayer()) == LayerPixels(*F.Session().UnwarpedLayer()));
            QCOMPARE(F.Session().Face().Angle, 0.0);
            QTest::mouseClick(F.btnUndo, Qt::LeftButton);
            QCOMPARE(F.Session().UndoState(), 1);
            QVERIFY(LayerPixels(*F.Session().WorkLayer()) == Warped);
            Marked = F.Session().WarpRect().Rect;
            QTest::mouseClick(F.RzBitBtn1, Qt::LeftButton);
        });
        const std::vector<std::string> Lines = HistorySteps(*Window);
        QCOMPARE(Lines.size(), Steps + 1);
        QCOMPARE(Lines.back(), Window->GetLanguageText("act_FaceRotate"));
        // Only the marked area (the work copy is the photo at full size here) changed.
        const auto After = TargetPixels(*Window);
        QVERIFY(After != Before);
        const size_t N = size_t(W) * H;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool Inside = x >= Marked.Left && x <= Marked.Right && y >= Marked.Top && y <= Marked.Bottom;
                if (Inside) continue;
                const size_t i = size_t(y) * W + x;
                for (size_t Plane = 0; Plane < 3; ++Plane)
                    QVERIFY2(After[Plane * N + i] == Before[Plane * N + i], qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
        Window->Document()->Undo(1);
        QVERIFY(TargetPixels(*Window) == Before);
    }

    void cancelAndUnchangedOkLeaveThePhoto() {
        const auto Before = TargetPixels(*Window);
        const size_t Steps = HistorySteps(*Window).size();
        InWorkspace([&](TFrmFaceRotate& F) {
            EyesAndRotate(F, W / 8);
            QTest::mouseClick(F.RzBitBtn2, Qt::LeftButton);
        });
        QVERIFY(TargetPixels(*Window) == Before);
        QCOMPARE(HistorySteps(*Window).size(), Steps);
        InWorkspace([&](TFrmFaceRotate& F) {
            EyesAndRotate(F, 0);
            QVERIFY(!F.Session().WarpRect().Set);
            QTest::mouseClick(F.RzBitBtn1, Qt::LeftButton);
        });
        QVERIFY(TargetPixels(*Window) == Before);
    }

    void sharedBrushSlotsKeepTheirDefaults() {
        const std::string Key = std::string(kRetouchingRoot) + "\\Vuzazov";
        InWorkspace([&](TFrmFaceRotate& F) {
            EyesAndRotate(F, 0);
            QTest::mouseClick(F.btnmove, Qt::LeftButton);
            QCOMPARE(F.CurrentTool(), int(ftWarp));
            QCOMPARE(F.GroupBox1->edtBrushSize->value(), 100);
            QCOMPARE(F.GroupBox1->trbBrushOpacity->value(), 127);
            QVERIFY(F.GroupBox1->isVisible());
            QVERIFY(!F.GrpRotateAndTurn->isVisible());
            // The bracket keys step the warp brushes' table.
            QTest::keyClick(F.Image1, Qt::Key_BracketRight);
            QCOMPARE(F.GroupBox1->edtBrushSize->value(), 125);
            QTest::keyClick(F.Image1, Qt::Key_BracketLeft);
            QCOMPARE(F.GroupBox1->edtBrushSize->value(), 100);
        });
        // What the workspace wrote leaves every slot it did not use as face warping has it.
        TWarpBrushSlots Stored;
        Stored.Sizes.fill(-1);
        Stored.Opacities.fill(-1);
        Stored.Load(Key);
        QCOMPARE(Stored, TWarpBrushSlots{});
        QVERIFY(Window->FWarpBrushSizes == TWarpBrushSlots{}.Sizes);
        QVERIFY(Window->FWarpBrushOpacities == TWarpBrushSlots{}.Opacities);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestFaceRotate)
#include "test_facerotate.moc"
