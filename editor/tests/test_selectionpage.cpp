// The selection as the pages work with it, driven through the window's widgets and keys:
// the left toolbar's layouts with the selection buttons beside the view on the Retouch
// page, the selection commands that follow the selection, the Retouch page's selection
// kept apart from the other pages', the show-outline boxes, Reselect after Deselect, and
// the keys that end eyebrow adding and the face-width line or reset the history.
#include "HostPlanesFixture.h"
#include "ToolWindow.h"
#include "WindowDriving.h"

#include "editor/panels/ToolsPanel.h"
#include "widgets/SelectionBorder.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace tessel {

namespace {

constexpr int kRetouchPage = 0, kEffectPage = 2, kToolsPage = 3;
using namespace drive;

// The message boxes answered in a test.
int Questions = 0;
void AnswerCounted(QMessageBox::StandardButton Button) {
    Answer(Button, nullptr, [] { ++Questions; });
}

// The outline's pixels as a fresh outline of the document's selection has them.
bool OutlineFollowsSelection(const TForm1& Window) {
    const TMyFilter& Doc = *Window.Document();
    TSelectionBorder Fresh(Doc.GetWidth(), Doc.GetHeight());
    Fresh.BuildFromSelection(*Doc.GetSelection());
    const TSelectionBorder* Shown = Window.SelectionBorder();
    if (!Shown || Shown->Pixels().size() != Fresh.Pixels().size()) return false;
    for (size_t i = 0; i < Fresh.Pixels().size(); ++i)
        if (Shown->Pixels()[i].X != Fresh.Pixels()[i].X || Shown->Pixels()[i].Y != Fresh.Pixels()[i].Y)
            return false;
    return true;
}

QToolButton* Button(const TForm1& Window, const char* Name) {
    return Window.findChild<QToolButton*>(Name);
}

} // namespace

class TestSelectionPage : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    std::unique_ptr<TForm1> Window;
    TCapturingReporter Reporter;

    // A window of Edition on a 160 × 120 photo, shown and active, at 100 %.
    void Open(const TEditionTraits& Edition) {
        Window.reset();
        Host.reset();
        std::filesystem::remove(SettingsStore::user().file());
        Host = std::make_unique<THostPlanesFixture>(160, 120);
        ShowWindowOn(Window, Edition, *Host);
        if (QTest::currentTestFailed()) return;
        Window->SetZoom(100, 80, 60);
    }
    void OpenRetouching() { Open(WithStartPage(kRetouchingEdition, kRetouchPage)); }
    void Key(int KeyCode, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        // A message box that closed leaves no window active under the offscreen platform.
        Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Window.get()));
        QTest::keyClick(Window.get(), Qt::Key(KeyCode), Modifiers);
    }
    // Ctrl+A, and the pause the selection commands keep between them.
    void SelectAll() {
        Key(Qt::Key_A, Qt::ControlModifier);
        QTest::qWait(150);
    }
    std::string Text(const char* Key) const { return Window->GetLanguageText(Key); }

private slots:
    void init() {
        Questions = 0;
        Reporter.Messages.clear();
        setReporter(&Reporter);
    }
    void cleanup() {
        Window.reset();
        Host.reset();
        setReporter(nullptr);
    }

    // On the Retouch page the face-width line and both selection brushes stand beside the
    // view; the brushes, their keys and Preview work exactly when something is selected.
    // The other pages keep the plain layout, and the Tools page has its brushes back.
    void retouchLayoutShowsTheSelectionButtons() {
        OpenRetouching();
        QWidget* Toolbar = Window->findChild<QWidget*>("PanelToolbar1");
        QVERIFY(Toolbar);
        QVERIFY(Toolbar->isVisible());
        for (const char* Name : {"btnSetFaceWidth", "btnSelect", "btnESelect"}) {
            QVERIFY2(Button(*Window, Name)->isVisible(), Name);
            QCOMPARE(Button(*Window, Name)->parentWidget(), Toolbar);
        }
        QVERIFY(Button(*Window, "btnSetFaceWidth")->isEnabled());
        auto* SelectKey = Window->findChild<QAction*>("actSelect");
        auto* EraseKey = Window->findChild<QAction*>("actESelect");
        QVERIFY(SelectKey && EraseKey);
        QCOMPARE(SelectKey->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(EraseKey->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        for (QObject* Command : std::initializer_list<QObject*>{
                 Button(*Window, "btnSelect"), Button(*Window, "btnESelect"), SelectKey, EraseKey,
                 Window->PanelRetouch->btnPreviewRetouch})
            QVERIFY2(!Command->property("enabled").toBool(), qPrintable(Command->objectName()));
        Key(Qt::Key_E, Qt::ControlModifier);
        QVERIFY2(Window->FCurrentTool != 1, "no eraser without a selection");

        SelectAll();
        for (QObject* Command : std::initializer_list<QObject*>{
                 Button(*Window, "btnSelect"), Button(*Window, "btnESelect"), SelectKey, EraseKey,
                 Window->PanelRetouch->btnPreviewRetouch})
            QVERIFY2(Command->property("enabled").toBool(), qPrintable(Command->objectName()));
        // The eraser takes a stroke out of the selection, the brush puts it back.
        Key(Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(Window->FCurrentTool, 1);
        Window->FToolsPanel->edtSelBrushSize->setValue(20);
        Window->FToolsPanel->trbSelBrushSize->setValue(20);
        Stroke(*Window, {QPoint(60, 60), QPoint(80, 60), QPoint(100, 60)});
        QVERIFY(Window->Document()->GetSelection()->Mask.GetPixel(80, 60) < 128);
        QTest::mouseClick(Button(*Window, "btnSelect"), Qt::LeftButton);
        QCOMPARE(Window->FCurrentTool, 0);
        Stroke(*Window, {QPoint(60, 60), QPoint(80, 60), QPoint(100, 60)});
        QVERIFY(Window->Document()->GetSelection()->Mask.GetPixel(80, 60) > 128);

        ClickPage(*Window, kToolsPage);
        QVERIFY(Toolbar->findChildren<QToolButton*>().isEmpty());
        QCOMPARE(Button(*Window, "btnSelect")->parentWidget(), Window->FToolsPanel->PnOfButton);
        QVERIFY(Button(*Window, "btnSelect")->isVisible());
        QVERIFY(Button(*Window, "btnSelect")->isEnabled());
        QVERIFY(Button(*Window, "btnESelect")->isVisible());
        QVERIFY2(!Button(*Window, "btnSetFaceWidth")->isVisible(), "the Tools page has no face-width line");
        QVERIFY(Window->ToolRotateCW->isEnabled());
        const int ViewWidth = Window->Image1->width();
        ClickPage(*Window, kEffectPage);
        QVERIFY(Toolbar->findChildren<QToolButton*>().isEmpty());
        ClickPage(*Window, kRetouchPage);
        QCOMPARE(Button(*Window, "btnSelect")->parentWidget(), Toolbar);
        QVERIFY(Button(*Window, "btnSelect")->isVisible());
        QCOMPARE(Window->Image1->width(), ViewWidth); // the view keeps its width
    }

    // Face warping: the warp buttons, no turns from the toolbar, no selection buttons.
    void faceWarpLayoutShowsTheWarpButtons() {
        Open(WithStartPage(kVuzazovEdition, kEffectPage));
        QVERIFY(QTest::qWaitFor([&] { return Window->FWarpLayer != nullptr; }));
        QCOMPARE(Window->FToolbarLayout, kFaceWarpToolbar);
        QVERIFY(Window->findChild<QWidget*>("PanelToolbar1")->findChildren<QToolButton*>().isEmpty());
        QVERIFY(Button(*Window, "btnMove_iWarp")->isVisible());
        QVERIFY(!Window->ToolRotateCW->isEnabled());
        QVERIFY(!Window->ToolRotateCCW->isEnabled());
        QVERIFY(!Window->findChild<QAction*>("actSelect")->isEnabled());
    }

    // The Retouch page keeps its selection while the other pages work without one; the
    // outline always shows the selection of the page in sight.
    void retouchSelectionIsKeptApart() {
        OpenRetouching();
        SelectAll();
        const std::vector<uint8_t> Retouch = MaskBytes(*Window);
        ClickPage(*Window, kToolsPage);
        QVERIFY(!Window->SelectionActive());
        QVERIFY(OutlineFollowsSelection(*Window));
        QTest::mouseClick(Button(*Window, "btnSelect"), Qt::LeftButton);
        Window->FToolsPanel->trbSelBrushSize->setValue(10);
        Stroke(*Window, {QPoint(20, 20), QPoint(40, 20)});
        QVERIFY(Window->SelectionActive());
        ClickPage(*Window, kRetouchPage);
        QVERIFY(MaskBytes(*Window) == Retouch);
        QVERIFY2(OutlineFollowsSelection(*Window), "the outline is rebuilt for the restored selection");
        QVERIFY(DrawnOutlinePoints(*Window) > 0);
    }

    // A quarter turn rebuilds the outline for the turned photo.
    void aTurnRebuildsTheOutline() {
        OpenRetouching();
        SelectAll();
        QTest::mouseClick(Window->ToolRotateCW, Qt::LeftButton);
        QCOMPARE(Window->Document()->GetWidth(), 120);
        QCOMPARE(Window->SelectionBorder()->GetWidth(), 120);
        QVERIFY(OutlineFollowsSelection(*Window));
        QVERIFY(DrawnOutlinePoints(*Window) > 0);
    }

    // The Retouch page's box shows and hides the outline there; the red-eye panel's box
    // does so on its page.
    void showSelectionBoxesDecideTheOutline() {
        OpenRetouching();
        SelectAll();
        QCheckBox* Box = Window->PanelRetouch->chkShowSelection2;
        QVERIFY(Box->isVisible());
        QVERIFY(DrawnOutlinePoints(*Window) > 0);
        QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(8, Box->height() / 2));
        QVERIFY(!Window->FShowSelectionBorder);
        QCOMPARE(DrawnOutlinePoints(*Window), 0);
        QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(8, Box->height() / 2));
        QVERIFY(Window->FShowSelectionBorder);
        QVERIFY(DrawnOutlinePoints(*Window) > 0);

        ClickPage(*Window, kEffectPage);
        QTest::mouseClick(Window->PanelEffect->btnRedEye, Qt::LeftButton);
        QVERIFY(Window->PanelRedeye->isVisible());
        QTest::mouseClick(Window->Image1, Qt::LeftButton, {}, ViewPoint(*Window, QPoint(80, 60)));
        QCheckBox* RedEyeBox = Window->PanelRedeye->chkShowSelection3;
        QVERIFY(RedEyeBox->isEnabled());
        QVERIFY(!RedEyeBox->isChecked());
        QTest::mouseClick(RedEyeBox, Qt::LeftButton, {}, QPoint(8, RedEyeBox->height() / 2));
        QVERIFY(Window->FShowSelectionBorder);
        QVERIFY(Window->chkShowSelection->isChecked());
        QTest::mouseClick(RedEyeBox, Qt::LeftButton, {}, QPoint(8, RedEyeBox->height() / 2));
        QVERIFY(!Window->FShowSelectionBorder);
        QCOMPARE(DrawnOutlinePoints(*Window), 0);
    }

    // Ctrl+Alt+R after Deselect brings the dropped selection back as a step of its own;
    // undo takes it away again.
    void reselectBringsBackWhatDeselectDropped() {
        OpenRetouching();
        ClickPage(*Window, kToolsPage);
        QTest::mouseClick(Button(*Window, "btnSelect"), Qt::LeftButton);
        Window->FToolsPanel->trbSelBrushSize->setValue(30);
        Stroke(*Window, {QPoint(40, 40), QPoint(90, 70)});
        QTest::mouseClick(Button(*Window, "btnHand"), Qt::LeftButton);
        const std::vector<uint8_t> Selected = MaskBytes(*Window);
        QTest::qWait(150);
        Key(Qt::Key_D, Qt::ControlModifier);
        QVERIFY(!Window->SelectionActive());
        const size_t Steps = HistorySteps(*Window).size();
        QTest::qWait(150);
        Key(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(Window->SelectionActive());
        QVERIFY(MaskBytes(*Window) == Selected);
        QCOMPARE(HistorySteps(*Window).size(), Steps + 1);
        QCOMPARE(HistorySteps(*Window).back(), Text("act_Reselect"));
        QVERIFY(OutlineFollowsSelection(*Window));
        // Undo, in selection mode where the history panel works, takes it away again.
        QTest::mouseClick(Button(*Window, "btnSelect"), Qt::LeftButton);
        QTest::mouseClick(Window->grpHistory->btnUndo2, Qt::LeftButton);
        QVERIFY(!Window->SelectionActive());
    }

    // Enter ends eyebrow adding with its question, Escape without one; Escape also ends the
    // face-width line half drawn.
    void enterAndEscapeEndEyebrowsAndTheFaceWidthLine() {
        OpenRetouching();
        Window->actAddEB->trigger();
        QVERIFY(Window->FEyebrowAdding);
        for (QPoint P : {QPoint(40, 50), QPoint(120, 50)}) {
            PressOnView(*Window, P);
            ReleaseOnView(*Window, P);
        }
        QVERIFY(Window->FEyebrowCurvesShown);
        AnswerCounted(QMessageBox::No);
        Key(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !Window->FEyebrowAdding; }));
        QCOMPARE(Questions, 1);

        Window->actAddEB->trigger();
        QVERIFY(Window->FEyebrowAdding);
        Key(Qt::Key_Escape);
        QVERIFY(!Window->FEyebrowAdding);
        QCOMPARE(Questions, 1);

        ClickPage(*Window, kRetouchPage);
        QTest::mouseClick(Button(*Window, "btnSetFaceWidth"), Qt::LeftButton);
        QCOMPARE(Window->FCurrentTool, 51);
        PressOnView(*Window, QPoint(30, 60));
        ReleaseOnView(*Window, QPoint(30, 60));
        QVERIFY(Window->RzLine1->isVisible());
        Key(Qt::Key_Escape);
        QVERIFY(!Button(*Window, "btnSetFaceWidth")->isChecked());
        QVERIFY(!Window->RzLine1->isVisible());
        QVERIFY(Window->FCurrentTool != 51);
    }

    // Ctrl+R asks to reset the history on the Tools page only.
    void ctrlRResetsTheHistoryOnTheToolsPage() {
        OpenRetouching();
        SelectAll();
        QVERIFY(HistorySteps(*Window).size() > 1);
        Key(Qt::Key_R, Qt::ControlModifier);
        QTest::qWait(50);
        QCOMPARE(Questions, 0);
        QVERIFY(HistorySteps(*Window).size() > 1);
        ClickPage(*Window, kToolsPage);
        AnswerCounted(QMessageBox::Yes);
        Key(Qt::Key_R, Qt::ControlModifier);
        QVERIFY(QTest::qWaitFor([&] { return Questions == 1; }));
        QVERIFY(QTest::qWaitFor([&] { return Window->Document() && HistorySteps(*Window).size() == 1; }));
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestSelectionPage)
#include "test_selectionpage.moc"
