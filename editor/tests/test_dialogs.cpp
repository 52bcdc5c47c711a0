// The adjustment commands that run through a dialog, on the portrait in the main window:
// values typed into the dialog and OK make one history step that undo takes back byte for
// byte; Cancel, also after live previews, leaves photo and history as they were; a levels
// pick from the view sets the black and white points; a failing operation gives the
// window back.
#include "HostPlanesFixture.h"
#include "ToolWindow.h"
#include "adjust/ViewColorPick.h"
#include "adjust/frmHighkey.h"
#include "adjust/frmHueSat.h"
#include "adjust/frmLevel.h"
#include "adjust/frmSepia.h"
#include "adjust/frmShadowHighlight.h"
#include "adjust/frmSoftBlur.h"
#include "adjust/frmUnsharp.h"
#include "adjust/tests/DialogDriver.h"
#include "adjust/untAdjustColor.h"
#include "editor/tools/ToolRegistry.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <stdexcept>

namespace tessel {

using test::TypeAndLeave;
using test::TypeInto;

namespace {

constexpr int kPageColour = 1;

QImage ViewPicture(const TForm1& Window) {
    return Window.Image1->Bitmap().copy();
}

// Act runs on Dialog once it is shown and active; the dialog is closed afterwards whatever
// Act did, so a failing check cannot leave the test waiting on it.
void WhenShown(QDialog* Dialog, const std::function<void()>& Act) {
    auto* Poll = new QTimer(Dialog);
    Poll->setInterval(10);
    QObject::connect(Poll, &QTimer::timeout, Dialog, [Dialog, Poll, Act] {
        if (!Dialog->isVisible()) return;
        Poll->stop();
        Poll->deleteLater();
        QTest::qWait(50); // activations still on their way settle first
        Dialog->activateWindow();
        if (QTest::qWaitForWindowActive(Dialog)) Act();
        if (Dialog->isVisible()) Dialog->reject();
    });
    Poll->start();
}

// With TESSEL_SCREENSHOTS naming a folder, the widget as it looks is kept there as Name.png.
void KeepScreenshot(QWidget& Widget, const char* Name) {
    const QString Folder = qEnvironmentVariable("TESSEL_SCREENSHOTS");
    if (!Folder.isEmpty()) Widget.grab().save(Folder + "/" + Name + ".png");
}

QPushButton* DialogButton(QDialog* Dialog, const char* Name) {
    return Dialog->findChild<QPushButton*>(Name);
}

// How a dialog previews while it is open: not at all, on the view only, or on the photo
// itself (put back when the dialog closes).
enum class TPreview { None, View, Photo };

// One row per command: how the user starts it, its dialog, what is typed into the dialog,
// how it previews, and the key of its history step.
struct TDialogCase {
    const char* Name;
    std::function<void(TForm1&)> Start;
    std::function<QDialog*(TForm1&)> Dialog;
    std::function<void(TForm1&)> Change;
    TPreview Preview;
    const char* StepKey;
};

std::function<void(TForm1&)> Trigger(QAction* TForm1::*Action) {
    return [Action](TForm1& W) { (W.*Action)->trigger(); };
}

std::vector<TDialogCase> DialogCases() {
    return {
        {"levels of the whole photo", Trigger(&TForm1::actLevel), [](TForm1& W) { return W.frmLevels; },
         [](TForm1& W) { TypeAndLeave(W.frmLevels->edtInputLow, "60"); }, TPreview::Photo, "act_Level"},
        {"levels", Trigger(&TForm1::actOrigLevel), [](TForm1& W) { return W.frmLevels; },
         [](TForm1& W) { TypeAndLeave(W.frmLevels->edtInputHigh, "180"); }, TPreview::View, "act_Level"},
        {"colour balance", Trigger(&TForm1::actAdjustColor), [](TForm1& W) { return W.frmAdjustColor; },
         [](TForm1& W) {
             TypeAndLeave(W.frmAdjustColor->edtRed, "60");
             TypeInto(W.frmAdjustColor->edtBrightness, "30");
         },
         TPreview::View, "act_ColorBalance"},
        {"hue/saturation", Trigger(&TForm1::actHueSat), [](TForm1& W) { return W.frmHueSats; },
         [](TForm1& W) {
             TypeInto(W.frmHueSats->edtHue, "40");
             TypeInto(W.frmHueSats->edtSat, "-30");
         },
         TPreview::None, "Act_HueSat"},
        {"soft blur", Trigger(&TForm1::actSoftBlur), [](TForm1& W) { return W.frmSoftBlurs; },
         [](TForm1& W) { TypeInto(W.frmSoftBlurs->edtOpacity, "80"); }, TPreview::None, "act_SoftBlur"},
        {"unsharp mask", Trigger(&TForm1::actUnsharp), [](TForm1& W) { return W.frmUnsharps; },
         [](TForm1& W) { TypeInto(W.frmUnsharps->edtAmount, "300"); }, TPreview::None, "act_Unsharp"},
        {"shadow/highlight", Trigger(&TForm1::actShadowHighlight),
         [](TForm1& W) { return W.frmShadowHighlights; },
         [](TForm1& W) { TypeInto(W.frmShadowHighlights->edtAmount, "70"); }, TPreview::None,
         "act_ShadowHighlight"},
        {"sepia", Trigger(&TForm1::actSepia), [](TForm1& W) { return W.frmSepias; },
         [](TForm1& W) { TypeInto(W.frmSepias->edtSat, "60"); }, TPreview::None, "act_Sepia"},
        {"high key", Trigger(&TForm1::actHighkey), [](TForm1& W) { return W.frmHighkeys; },
         [](TForm1& W) { TypeInto(W.frmHighkeys->edtAmount, "80"); }, TPreview::None, "act_Highkey"},
    };
}

// Fails the run on purpose: an operation that runs out of memory.
class TThrowingTool : public TTool {
public:
    using TTool::TTool;
    void Apply(TToolContext&, QPoint) override { throw std::runtime_error("out of memory"); }
};

} // namespace

class TestDialogCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    TCapturingReporter Messages;

    std::unique_ptr<TForm1> OpenPortrait() {
        Host.reset();
        Host = PhotoHost(TESSEL_PORTRAIT_FIXTURE);
        if (!Host) return nullptr;
        auto Window = OpenToolWindow(*Host);
        if (!Window) return nullptr;
        Window->PageControl1->setCurrentIndex(kPageColour);
        // Settled as the active window, so that it takes the activation from no dialog later.
        if (!QTest::qWaitForWindowActive(Window.get())) return nullptr;
        QTest::qWait(10);
        return Window;
    }

    // The window as a finished command leaves it.
    static void CheckWindowGivenBack(const TForm1& Window, const char* Name) {
        QVERIFY2(Window.isEnabled(), Name);
        QVERIFY2(QApplication::overrideCursor() == nullptr, Name);
        QVERIFY2(!Window.Document()->IsHistoryPrepared(), Name);
        QVERIFY2(Window.Document()->FRegion == nullptr, Name);
        QVERIFY2(Window.FDialogCommand == nullptr, Name);
        QVERIFY2(!Window.tmrOrigLevelPreview->isActive() && !Window.tmrLevelPreview->isActive(), Name);
        TRect Bounds;
        Window.Document()->GetSelectionBounds(Bounds);
        QVERIFY2(RectIsEmpty(Bounds), Name); // the selection made for the command went again
    }

private slots:
    void init() {
        setReporter(&Messages);
        Messages.Messages.clear();
    }
    void cleanup() {
        setReporter(nullptr);
        Host.reset();
    }

    void okIsOneStepThatUndoTakesBack() {
        for (const TDialogCase& Case : DialogCases()) {
            auto Window = OpenPortrait();
            QVERIFY2(Window, Case.Name);
            const auto Pixels = TargetPixels(*Window);
            const auto Steps = HistorySteps(*Window);
            QDialog* Dialog = Case.Dialog(*Window);
            bool Acted = false;
            WhenShown(Dialog, [&] {
                QVERIFY2(Window->isEnabled(), Case.Name);
                Case.Change(*Window);
                QTest::mouseClick(DialogButton(Dialog, "RzBitBtn1"), Qt::LeftButton);
                Acted = true;
            });
            Case.Start(*Window);
            QVERIFY2(Acted, Case.Name);
            const auto After = HistorySteps(*Window);
            QVERIFY2(After.size() == Steps.size() + 1, Case.Name);
            QCOMPARE(After.back(), Window->GetLanguageText(Case.StepKey));
            QVERIFY2(TargetPixels(*Window) != Pixels, Case.Name);
            CheckWindowGivenBack(*Window, Case.Name);
            Window->btnUndo2Click();
            QVERIFY2(TargetPixels(*Window) == Pixels, Case.Name);
        }
    }

    // The levels of the whole photo have no menu item; the window's Ctrl+L runs them.
    void wholePhotoLevelsRunFromCtrlL() {
        auto Window = OpenPortrait();
        QVERIFY(Window);
        QCOMPARE(Window->actLevel->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        QVERIFY(Window->actions().contains(Window->actLevel));
        QVERIFY(Window->actLevel->isEnabled());
    }

    void cancelLeavesPhotoAndHistoryAsTheyWere() {
        for (const TDialogCase& Case : DialogCases()) {
            auto Window = OpenPortrait();
            QVERIFY2(Window, Case.Name);
            const auto Pixels = TargetPixels(*Window);
            const auto Steps = HistorySteps(*Window);
            const QImage Before = ViewPicture(*Window);
            QDialog* Dialog = Case.Dialog(*Window);
            bool Acted = false;
            WhenShown(Dialog, [&] {
                Case.Change(*Window);
                // The live previews show on the view; those of the visible part leave the photo alone.
                if (Case.Preview != TPreview::None) QTRY_VERIFY2(ViewPicture(*Window) != Before, Case.Name);
                if (Case.Preview != TPreview::Photo) QVERIFY2(TargetPixels(*Window) == Pixels, Case.Name);
                QTest::mouseClick(DialogButton(Dialog, "RzBitBtn2"), Qt::LeftButton);
                Acted = true;
            });
            Case.Start(*Window);
            QVERIFY2(Acted, Case.Name);
            QVERIFY2(TargetPixels(*Window) == Pixels, Case.Name);
            QVERIFY2(HistorySteps(*Window) == Steps, Case.Name);
            QVERIFY2(ViewPicture(*Window) == Before, Case.Name);
            CheckWindowGivenBack(*Window, Case.Name);
        }
    }

    // Clicks on the view while a pick button is down set the channels' black and white
    // points from the 3 × 3 mean under the click; a white pick on the view's left edge is
    // refused.
    void levelsPickFromTheViewSetsTheBlackAndWhitePoints() {
        auto Window = OpenPortrait();
        QVERIFY(Window);
        TfrmLevels& Levels = *Window->frmLevels;
        const QImage Before = ViewPicture(*Window);
        const auto Pixels = TargetPixels(*Window);
        const QPoint Origin(std::max(Window->FViewOffset.x(), 0), std::max(Window->FViewOffset.y(), 0));
        // A press on the view reaches the dialog, which holds the mouse while picking.
        const auto ClickOnView = [&](QPoint RegionPoint) {
            const QPoint Global = Window->Image1->mapToGlobal(Origin + RegionPoint);
            QTest::mousePress(&Levels, Qt::LeftButton, {}, Levels.mapFromGlobal(Global));
            QTest::mouseRelease(&Levels, Qt::LeftButton, {}, Levels.mapFromGlobal(Global));
        };
        const QPoint BlackAt(40, 60), WhiteAt(90, 30);
        bool Acted = false;
        WhenShown(&Levels, [&] {
            // Out of the way of the points clicked.
            Levels.move(Window->Image1->mapToGlobal(Origin + QPoint(150, 100)));
            const TMyFilter& Document = *Window->Document();
            const uint32_t Dark = Document.GetRegionColorAt(BlackAt.x(), BlackAt.y());
            const uint32_t Light = Document.GetRegionColorAt(WhiteAt.x(), WhiteAt.y());
            KeepScreenshot(Levels, "dialog-levels"); // with the portrait's histogram
            QTest::mouseClick(Levels.btnPickBlack, Qt::LeftButton);
            ClickOnView(BlackAt);
            QTRY_COMPARE(Levels.Params.Red.InLow, uint8_t(Dark & 0xFF));
            QCOMPARE(Levels.Params.Green.InLow, uint8_t(Dark >> 8 & 0xFF));
            QCOMPARE(Levels.Params.Blue.InLow, uint8_t(Dark >> 16 & 0xFF));
            QTest::mouseClick(Levels.btnPickWhite, Qt::LeftButton);
            ClickOnView(QPoint(0, 20)); // the strict white pick: not on the edge
            QTRY_VERIFY(!Levels.PickWhiteRequested);
            QCOMPARE(Levels.Params.Red.InHigh, uint8_t(255));
            ClickOnView(WhiteAt);
            QTRY_COMPARE(Levels.Params.Red.InHigh, uint8_t(Light & 0xFF));
            QCOMPARE(Levels.Params.Green.InHigh, uint8_t(Light >> 8 & 0xFF));
            QCOMPARE(Levels.Params.Blue.InHigh, uint8_t(Light >> 16 & 0xFF));
            // The points show on the view at once, the photo stays as it was until OK.
            QTRY_VERIFY(ViewPicture(*Window) != Before);
            QVERIFY(TargetPixels(*Window) == Pixels);
            QTest::mouseClick(Levels.RzBitBtn1, Qt::LeftButton);
            Acted = true;
        });
        Window->actOrigLevel->trigger();
        QVERIFY(Acted);
        QVERIFY(TargetPixels(*Window) != Pixels);
        QCOMPARE(HistorySteps(*Window).back(), Window->GetLanguageText("act_Level"));
        CheckWindowGivenBack(*Window, "levels pick");
    }

    // An operation that throws at OK leaves the window usable and the photo as it was, and
    // the next command works.
    void failingOperationGivesTheWindowBack() {
        auto Window = OpenPortrait();
        QVERIFY(Window);
        Window->Tools().Register(std::make_unique<TThrowingTool>(kSepiaOp));
        const auto Pixels = TargetPixels(*Window);
        const auto Steps = HistorySteps(*Window);
        WhenShown(Window->frmSepias,
                  [&] { QTest::mouseClick(Window->frmSepias->RzBitBtn1, Qt::LeftButton); });
        Window->actSepia->trigger();
        QCOMPARE(Messages.Messages.size(), size_t(1));
        QVERIFY(TargetPixels(*Window) == Pixels);
        QCOMPARE(HistorySteps(*Window), Steps);
        CheckWindowGivenBack(*Window, "failed sepia");
        WhenShown(Window->frmHueSats, [&] {
            TypeInto(Window->frmHueSats->edtLightness, "20");
            QTest::mouseClick(Window->frmHueSats->RzBitBtn1, Qt::LeftButton);
        });
        Window->actHueSat->trigger();
        QCOMPARE(HistorySteps(*Window).size(), Steps.size() + 1);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestDialogCommands)
#include "test_dialogs.moc"
