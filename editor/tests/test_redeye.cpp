// The red-eye panel driven through the window: the eyes clicked on the view, the live
// correction, OK as one history step, Cancel, and the marks that cannot be corrected.
#include "ToolWindow.h"

#include "editor/panels/HistoryPanel.h"
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace tessel {

namespace {

constexpr int kW = 120, kH = 90;
constexpr int kPupilRadius = 4;
// Two pupils to mark, one red disc left alone, and a red strip along the left edge.
const QPoint kLeftEye{30, 30}, kRightEye{60, 30}, kUnmarked{90, 30};
constexpr int kStripWidth = 3, kStripTop = 60, kStripBottom = 75;

bool InDisc(QPoint P, QPoint Centre, int Radius) {
    const QPoint D = P - Centre;
    return D.x() * D.x() + D.y() * D.y() <= Radius * Radius;
}

// A blue-grey photo with red pupils, written into the host's planes.
void PaintRedEyes(THostPlanesFixture& Host) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const QPoint P(x, y);
            const bool Red = InDisc(P, kLeftEye, kPupilRadius) || InDisc(P, kRightEye, kPupilRadius) ||
                             InDisc(P, kUnmarked, kPupilRadius) ||
                             (x < kStripWidth && y >= kStripTop && y < kStripBottom);
            const size_t I = size_t(x) + size_t(kW) * size_t(y);
            Host.Red.data()[I] = Red ? 210 : 110;
            Host.Green.data()[I] = Red ? 30 : 125;
            Host.Blue.data()[I] = Red ? 40 : 140;
        }
}

int RedAt(const std::vector<uint8_t>& Planes, QPoint P) {
    return Planes[size_t(P.x()) + size_t(kW) * size_t(P.y())];
}

} // namespace

class TestRedEye : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    std::unique_ptr<TForm1> Window;

    // The effect page with the red-eye panel opened from the effect list.
    void OpenRedEyePanel() {
        Window->PageControl1->setCurrentIndex(2);
        QTest::mouseClick(Window->PanelEffect->btnRedEye, Qt::LeftButton);
        QVERIFY(Window->PanelRedeye->isVisible());
        QCOMPARE(Window->FCurrentTool, 50);
    }
    void ClickEye(QPoint Doc) {
        QTest::mouseClick(Window->Image1, Qt::LeftButton, {}, ViewPoint(*Window, Doc));
    }

private slots:
    void init() {
        Host = std::make_unique<THostPlanesFixture>(kW, kH);
        PaintRedEyes(*Host);
        Window = OpenToolWindow(*Host);
        QVERIFY(Window);
        // The whole photo lies in the view at full size, with a margin around it.
        Window->SetZoom(100, kW / 2, kH / 2);
        QVERIFY(Window->FViewOffset.x() > 5 && Window->FViewOffset.y() > 5);
        OpenRedEyePanel();
    }
    void cleanup() {
        Window.reset();
        Host.reset();
    }

    // The clicked pupils turn dark in the view at once; the photo waits for OK.
    void marksShowTheCorrectionInTheViewOnly() {
        const auto Before = TargetPixels(*Window);
        const QRgb ShownBefore = Window->Image1->Bitmap().pixel(ViewPoint(*Window, kLeftEye));
        ClickEye(kLeftEye);
        QCOMPARE(Window->FRedEyeMarks.size(), size_t(1));
        QVERIFY(Window->PanelRedeye->trbDarkness->isEnabled());
        const QRgb Shown = Window->Image1->Bitmap().pixel(ViewPoint(*Window, kLeftEye));
        QVERIFY2(qRed(Shown) < qRed(ShownBefore) - 60, qPrintable(QString::number(qRed(Shown))));
        QVERIFY(TargetPixels(*Window) == Before);
        QCOMPARE(HistorySteps(*Window).size(), size_t(1));
    }

    // A darkness step on the slider shows the pupil darker at once.
    void aSliderStepShowsTheCorrectionAgain() {
        ClickEye(kLeftEye);
        const QPoint Pupil = ViewPoint(*Window, kLeftEye);
        const int Shown = qRed(Window->Image1->Bitmap().pixel(Pupil));
        QSlider* Darkness = Window->PanelRedeye->trbDarkness;
        Darkness->setFocus();
        QTest::keyClick(Darkness, Qt::Key_PageUp);
        QVERIFY(Darkness->value() > 25);
        QCOMPARE(Window->PanelRedeye->edtDarkness->value(), Darkness->value());
        QVERIFY(qRed(Window->Image1->Bitmap().pixel(Pupil)) < Shown);
        QCOMPARE(HistorySteps(*Window).size(), size_t(1));
    }

    // OK lowers the red of the marked pupils and of nothing else, as one step that undo
    // takes back to the very same pixels.
    void okCorrectsTheMarkedPupilsAsOneStepThatUndoes() {
        const auto Before = TargetPixels(*Window);
        const size_t Steps = HistorySteps(*Window).size();
        ClickEye(kLeftEye);
        ClickEye(kRightEye);
        QTest::mouseClick(Window->PanelRedeye->btnRedeyeOK, Qt::LeftButton);

        const auto After = TargetPixels(*Window);
        const std::vector<std::string> Lines = HistorySteps(*Window);
        QCOMPARE(Lines.size(), Steps + 1);
        QCOMPARE(Lines.back(), Window->GetLanguageText("act_RedEye"));
        // Room for the border's grow step and the feather around each pupil.
        const int Reach = kPupilRadius + 4;
        int Lowered = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const QPoint P(x, y);
                const bool Marked = InDisc(P, kLeftEye, Reach) || InDisc(P, kRightEye, Reach);
                if (!Marked) {
                    QVERIFY2(RedAt(After, P) == RedAt(Before, P), qPrintable(QString("%1,%2").arg(x).arg(y)));
                    continue;
                }
                if (InDisc(P, kLeftEye, kPupilRadius - 1) || InDisc(P, kRightEye, kPupilRadius - 1)) {
                    QVERIFY2(RedAt(After, P) < 100, qPrintable(QString("%1,%2").arg(x).arg(y)));
                    ++Lowered;
                }
            }
        QVERIFY(Lowered > 40);
        // The panel is done with: no marks, no selection, the effect list back.
        QVERIFY(Window->FRedEyeMarks.empty());
        QVERIFY(!Window->Document()->GetSelection()->HasSelection);
        QVERIFY(Window->PanelEffect->isVisible());

        // The history answers in selection mode, on the tools page.
        Window->PageControl1->setCurrentIndex(3);
        ClickTool(*Window, "btnSelect");
        QVERIFY(Window->grpHistory->isEnabled());
        QTest::mouseClick(Window->grpHistory->btnUndo2, Qt::LeftButton);
        QVERIFY(TargetPixels(*Window) == Before);
    }

    // Cancel leaves the photo as it was and forgets the marks.
    void cancelRestoresThePhotoAndDropsTheMarks() {
        const auto Before = TargetPixels(*Window);
        const QImage ShownBefore = Window->Image1->Bitmap().copy();
        const size_t Steps = HistorySteps(*Window).size();
        ClickEye(kLeftEye);
        QTest::mouseClick(Window->PanelRedeye->btnRedEyeClose, Qt::LeftButton);
        QVERIFY(TargetPixels(*Window) == Before);
        QCOMPARE(HistorySteps(*Window).size(), Steps);
        QVERIFY(Window->FRedEyeMarks.empty());
        QVERIFY(!Window->Document()->GetSelection()->HasSelection);
        QVERIFY(Window->PanelEffect->isVisible());
        QVERIFY(Window->Image1->Bitmap() == ShownBefore);
    }

    // Nothing to correct: OK without a mark or a selection, and OK with only a mark beside the
    // photo (a seed there would be moved onto the red at the photo's edge), record nothing.
    void okWithNothingToCorrectRecordsNothing() {
        struct Case {
            const char* Name;
            std::vector<QPoint> Marks;
        };
        const Case Cases[] = {
            {"no mark", {}},
            {"mark left of the photo", {{-3, (kStripTop + kStripBottom) / 2}}},
            {"mark above the photo", {{kLeftEye.x(), -3}}},
        };
        for (const Case& C : Cases) {
            OpenRedEyePanel();
            const auto Before = TargetPixels(*Window);
            const size_t Steps = HistorySteps(*Window).size();
            for (const QPoint& Mark : C.Marks)
                ClickEye(Mark);
            QCOMPARE(Window->FRedEyeMarks.size(), C.Marks.size());
            QTest::mouseClick(Window->PanelRedeye->btnRedeyeOK, Qt::LeftButton);
            QVERIFY2(TargetPixels(*Window) == Before, C.Name);
            QVERIFY2(HistorySteps(*Window).size() == Steps, C.Name);
            QVERIFY2(Window->PanelEffect->isVisible(), C.Name);
        }
    }

    // A pan keeps each mark on its eye: the marks follow the photo in the view.
    void marksFollowThePhotoWhenTheViewMoves() {
        ClickEye(kLeftEye);
        const QPoint Mark = Window->FRedEyeMarks.front().ViewPos;
        Window->FViewOffset += QPoint(7, -4);
        Window->MapRedEyeMarksToView(Window->FZoom / 100.0);
        QCOMPARE(Window->FRedEyeMarks.front().ViewPos, Mark + QPoint(7, -4));
        QCOMPARE(Window->RedEyeMarkPoints().front(), (TPoint{kLeftEye.x(), kLeftEye.y()}));
        // A zoom step keeps the mark on its eye too.
        QTest::mouseClick(Window->ToolZoomIn, Qt::LeftButton);
        QTRY_VERIFY(!Window->tmrZoomKey->isActive());
        QVERIFY(Window->FZoom > 100);
        QCOMPARE(Window->RedEyeMarkPoints().front(), (TPoint{kLeftEye.x(), kLeftEye.y()}));
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestRedEye)
#include "test_redeye.moc"
