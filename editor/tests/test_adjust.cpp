// The adjustments of the main window on the portrait: every panel previews on the view
// and not on the photo, Cancel leaves photo and history as they were, OK adds one step that
// undo takes back byte for byte; the colours picked from the view, the histograms after
// Auto, the edits beside the effect sliders, the panels' presets; desaturation, the
// automatic corrections, the quarter turns, and a command whose operation throws.
#include "HostPlanesFixture.h"
#include "ToolWindow.h"
#include "adjust/AdditionalUI.h"
#include "adjust/PresetCombo.h"
#include "editor/RenamePreset.h"
#include "editor/panels/ColourPanels.h"
#include "editor/tools/ToolRegistry.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <numeric>
#include <stdexcept>

namespace tessel {

namespace {

// Indexes into PageControl1. The Tools page, index 3, is written out where it is needed.
constexpr int kPageColour = 1, kPageEffects = 2;

// With TESSEL_SCREENSHOTS naming a folder, the window as it looks is kept there as Name.png.
void KeepScreenshot(TForm1& Window, const char* Name) {
    const QString Folder = qEnvironmentVariable("TESSEL_SCREENSHOTS");
    if (!Folder.isEmpty()) Window.grab().save(Folder + "/" + Name + ".png");
}

QImage ViewPicture(const TForm1& Window) {
    // The deep copy keeps the picture as it was; a later repaint of the bitmap cannot reach it, so
    // a before and after comparison holds.
    return Window.Image1->Bitmap().copy();
}

// A keyboard step of Slider: the panel takes it as settled.
void StepSlider(QSlider* Slider, int Steps) {
    // Steps counts page steps, not slider units: 4 sends four Page Up keys, −2 two Page Down keys
    // and 0 none. How far the value moves depends on the slider's own page step.
    Slider->setFocus();
    for (int i = 0; i < std::abs(Steps); ++i)
        QTest::keyClick(Slider, Steps > 0 ? Qt::Key_PageUp : Qt::Key_PageDown);
}

// One row per panel: the page, the list button that opens it, what changes its values,
// its OK and Cancel buttons and the key of its history step.
struct TPanelCase {
    // Name goes into the failure messages, so a failed check inside the shared loops tells which
    // panel it was about.
    const char* Name;
    // Null for a panel that keeps no screenshot.
    const char* Screenshot;
    int Page;
    // The buttons are found through functions of the window, not stored as pointers, because each
    // case opens a window of its own and the table is built before that window exists.
    std::function<QPushButton*(TForm1&)> Opener;
    // Has to move the values far enough to alter both the view and the applied photo, since the
    // tests demand a difference in each.
    std::function<void(TForm1&)> Change;
    std::function<QPushButton*(TForm1&)> Ok, Cancel;
    // A key of the language file, not a caption: the test looks it up through the window and
    // compares the result with the last line of the history.
    const char* StepKey;
};

// Two tests walk this table, one ending in Cancel and one in OK, so a row added here is checked
// both ways. The table is a function because its entries hold std::function objects, built anew
// for each test.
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
    // The page is remembered and restored, so a test can undo in the middle of its work on another
    // page. Selection mode, once switched on here, is left on.
    const int Page = Window.PageControl1->currentIndex();
    Window.PageControl1->setCurrentIndex(3);
    if (!Window.FSelectMode) ClickTool(Window, "btnSelect");
    QTest::mouseClick(Undo ? Window.grpHistory->btnUndo2 : Window.grpHistory->btnRedo2, Qt::LeftButton);
    Window.PageControl1->setCurrentIndex(Page);
}

// The colour the document gives for its point P (red in the low byte).
QColor DocumentColour(const TForm1& Window, QPoint P) {
    // For example 0x32281E gives red 0x1E = 30, green 0x28 = 40 and blue 0x32 = 50.
    const uint32_t C = Window.Document()->GetColorAt(P.x(), P.y());
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

// The darkest and the brightest of a grid of the photo's points.
std::pair<QPoint, QPoint> DarkestAndBrightest(const TForm1& Window) {
    const TMyFilter& Doc = *Window.Document();
    QPoint Dark, Bright;
    // The channel sums run from 0 to 765, so 1000 and −1 lie outside them and the first point
    // looked at sets both results. The grid starts 2 pixels in and takes each sixth pixel; a photo
    // with a side of 4 pixels or fewer has no grid point and gives (0, 0) twice.
    int Low = 1000, High = -1;
    for (int Y = 2; Y < Doc.GetHeight() - 2; Y += 6)
        for (int X = 2; X < Doc.GetWidth() - 2; X += 6) {
            const QColor C = DocumentColour(Window, {X, Y});
            const int Sum = C.red() + C.green() + C.blue();
            // The comma joins both assignments under the one condition, so sum and point change
            // together. The comparison is strict: among equal sums the first point found stays.
            if (Sum < Low) Low = Sum, Dark = {X, Y};
            if (Sum > High) High = Sum, Bright = {X, Y};
        }
    return {Dark, Bright};
}

// A click with the pick tool of Button at document point P.
void PickAt(TForm1& Window, QToolButton* Button, QPoint P) {
    // A failed check in this helper ends the helper and marks the test as failed, but the calling
    // test runs on to its own next check.
    QVERIFY(Button->isVisible());
    QTest::mouseClick(Button, Qt::LeftButton);
    QVERIFY(Button->isChecked());
    // The pick is made by an ordinary press and release on the view, sent in document pixels, so
    // it passes through the same zoom and offset as a stroke.
    PressOnView(Window, P);
    ReleaseOnView(Window, P);
}

// Both ends are included: Sum(H, 0, 255) adds 256 counts and leaves out entry 256, which holds a
// maximum and not a count. The 64-bit start value makes the addition run in 64 bits.
int64_t Sum(const THistogram& H, int From, int To) {
    return std::accumulate(H.begin() + From, H.begin() + To + 1, int64_t(0));
}

// Each channel as shown gathers the photo's counts up to its black point at 0 and from its
// white point on at 255, and loses none.
void CheckShownHistograms(TForm1& Window, const TLevelsParams& P) {
    // The photo's own counts are taken from the document, which a preview leaves alone, so they
    // serve as the reference at whatever stage the panel is.
    std::array<THistogram, 3> Photo{};
    Window.Document()->GetHistograms(Photo[0], Photo[1], Photo[2], Window.Document()->FTargetKind);
    const TLevelsParams::TPoints Points[] = {P.Red, P.Green, P.Blue};
    for (size_t C = 0; C < 3; ++C) {
        const THistogram& Shown = Window.PanelLevels->ShownHistograms()[C];
        const int Black = Points[C].InLow, White = Points[C].InHigh;
        // Comparing the totals first shows that no count got lost between the ends, since the
        // counts from 1 to 254 are not compared one by one.
        QCOMPARE(Sum(Shown, 0, 255), Sum(Photo[C], 0, 255));
        // With the white point at or under the black one there is no range left to spread, and the
        // black point alone divides the counts. With black 200 and white 50, the photo's counts 0
        // to 200 gather at 0, those from 201 to 255 gather at 255, and 1 to 254 are empty.
        if (White <= Black) {
            QCOMPARE(int64_t(Shown[0]), Sum(Photo[C], 0, Black));
            QCOMPARE(int64_t(Shown[255]), Sum(Photo[C], Black + 1, 255));
            QCOMPARE(Sum(Shown, 1, 254), int64_t(0));
            continue;
        }
        // With black 20 and white 230, entry 0 holds the counts of 0 to 20 and entry 255 those of
        // 230 to 255.
        QCOMPARE(int64_t(Shown[0]), Sum(Photo[C], 0, Black));
        QCOMPARE(int64_t(Shown[255]), Sum(Photo[C], White, 255));
        // Entry 256, past the counts, carries the largest of the 256 counts.
        QCOMPARE(int64_t(Shown[256]), int64_t(*std::max_element(Shown.begin(), Shown.begin() + 256)));
    }
}

// Answers the next name prompt with Name, or cancels it when Name is empty.
void AnswerNextPrompt(const QString& Name) {
    // Has to be called before the action that opens the prompt: that action does not return until
    // the prompt closes, and the timer fires inside the prompt's own event loop. The single shot
    // comes after 50 ms and fails the test when no prompt is open by then. Name is captured by
    // value because this function has returned long before.
    QTimer::singleShot(50, [Name] {
        auto* Prompt = qobject_cast<TfrmRenamePreset*>(QApplication::activeModalWidget());
        QVERIFY(Prompt);
        if (Name.isEmpty()) return Prompt->reject();
        Prompt->LabeledEdit1->setText(Name);
        QTest::mouseClick(Prompt->RzBitBtn1, Qt::LeftButton);
    });
}

// Chooses the preset at Index in Combo with the keyboard.
void ChoosePreset(QComboBox* Combo, int Index) {
    // Real keys are used because QComboBox emits activated for a user's choice and not for
    // setCurrentIndex. Home goes to entry 0, and each Down moves one further, so index 2 takes
    // Home and two Downs. A key that leaves the index where it was activates nothing.
    Combo->setFocus();
    QTest::keyClick(Combo, Qt::Key_Home);
    for (int i = 0; i < Index; ++i)
        QTest::keyClick(Combo, Qt::Key_Down);
    QCOMPARE(Combo->currentIndex(), Index);
}

void TypeInto(QAbstractSpinBox* Edit, const char* Text) {
    // With the old text selected, the first typed character replaces it. Return then finishes the
    // edit, on which QAbstractSpinBox emits editingFinished.
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
    QTest::keyClick(Edit, Qt::Key_Return);
}

// The user's copies of the preset files go, and the shared lists are read afresh.
void FreshPresets() {
    // A file that is not there is no error for remove. The files go before the lists are cleared,
    // so a list filled afterwards cannot take in a user's copy from an earlier test.
    for (const char* File : {TSepiaPresetList::FileName, TColorandLevelPresetList::FileName})
        std::filesystem::remove(PresetFileToWrite(File));
    SepiaPresets().Clear();
    ColorandLevelPresets().Clear();
}

// Fails the run on purpose: an operation that runs out of memory.
class TThrowingTool : public TTool {
public:
    using TTool::TTool;
    // The inherited constructor takes the tool id, so a test can register this tool under the id
    // of a real command and have that command fail.
    void Apply(TToolContext&, QPoint) override { throw std::runtime_error("out of memory"); }
};

// Answers the next colour dialog: Colour chosen, or cancelled when Colour is invalid.
void AnswerColourDialog(const QColor& Colour) {
    // Has to be called before the click that opens the dialog, as that click returns only after
    // the dialog has closed. Unlike the single shot for the name prompt, this timer looks again
    // every 5 ms until a colour dialog is the active modal window, then answers it and deletes
    // itself.
    auto* Poll = new QTimer;
    QObject::connect(Poll, &QTimer::timeout, Poll, [Poll, Colour] {
        auto* Dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!Dialog) return;
        Poll->deleteLater();
        // An invalid QColor, as QColor() makes, stands for Cancel.
        if (!Colour.isValid()) return Dialog->reject();
        Dialog->setCurrentColor(Colour);
        Dialog->accept();
    });
    Poll->start(5);
}

} // namespace

// Qt Test runs the private slots one by one, with init before and cleanup after each. The tests
// share the host planes and the reporter, but each opens its own window. A window is a local
// variable of its test or loop round, so it is gone before the next call of OpenOn drops the
// planes it was working on.
class TestAdjust : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    // The reporter is installed by its address, so it is a member that outlives the tests; cleanup
    // takes it out again after each one.
    TCapturingReporter Messages;

    // Planes are made exclusively: the last window's go before the new ones are made.
    std::unique_ptr<TForm1> OpenOn(const std::function<std::unique_ptr<THostPlanesFixture>()>& MakePlanes,
                                   int Page) {
        // The old planes have to go before MakePlanes runs. This is why the caller passes a
        // function and not a finished fixture, which would have been made while the old planes
        // still existed.
        Host.reset();
        Host = MakePlanes();
        // Null here or from OpenToolWindow reaches the test as a null window, which each test
        // checks before going on.
        if (!Host) return nullptr;
        auto Window = OpenToolWindow(*Host);
        // OpenToolWindow leaves the Tools page open, so the wanted page is chosen afterwards, and
        // the short wait lets the event loop show it.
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
        // Cleared for each test, so that a test counting messages sees its own alone.
        Messages.Messages.clear();
    }
    void cleanup() { setReporter(nullptr); }

    void panelsPreviewOnTheViewAndCancelLeavesEverything() {
        for (const TPanelCase& Case : PanelCases()) {
            auto Window = OpenPortrait(Case.Page);
            QVERIFY2(Window, Case.Name);
            // Both are taken before the panel opens, so the comparisons after Cancel cover the
            // opening of the panel as well as the change of its values.
            const auto Pixels = TargetPixels(*Window);
            const auto Steps = HistorySteps(*Window);
            QTest::mouseClick(Case.Opener(*Window), Qt::LeftButton);
            QVERIFY2(Case.Ok(*Window)->isVisible(), Case.Name);
            // While a panel is open the quarter turn is off; it comes back once the panel is
            // cancelled, as the last check of the loop shows.
            QVERIFY2(!Window->ToolRotateCW->isEnabled(), Case.Name);
            // Taken after the panel has opened, so a difference found later comes from the changed
            // value and not from the opening.
            const QImage Before = ViewPicture(*Window);
            Case.Change(*Window);
            QVERIFY2(Window->FPreviewActive, Case.Name);
            QVERIFY2(ViewPicture(*Window) != Before, Case.Name);
            // The preview is drawn for the view; the document's own planes must still be the ones
            // from before the panel.
            QVERIFY2(TargetPixels(*Window) == Pixels, Case.Name);
            if (Case.Screenshot) KeepScreenshot(*Window, Case.Screenshot);
            QTest::mouseClick(Case.Cancel(*Window), Qt::LeftButton);
            QVERIFY2(TargetPixels(*Window) == Pixels, Case.Name);
            QVERIFY2(HistorySteps(*Window) == Steps, Case.Name);
            // Closing the panel must also let go of the document's working region and empty the
            // tool list, or the next command would start with leftovers of this one.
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
            // The sizes are compared before the last line is, so the caption looked at next
            // belongs to the step just added.
            QCOMPARE(After.size(), Steps.size() + 1);
            QCOMPARE(After.back(), Window->GetLanguageText(Case.StepKey));
            // Without this check, an OK that added a step but changed nothing would still pass the
            // undo comparison below.
            QVERIFY2(TargetPixels(*Window) != Pixels, Case.Name);
            // A step is first prepared and then recorded; after OK none may be left in between.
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
        // 300 does not fit into one byte, so a hue cut down to a byte anywhere between edit,
        // slider and values would show here.
        QTest::keyClicks(Sepia.edtHue, "300");
        QTest::keyClick(Sepia.edtHue, Qt::Key_Return);
        QCOMPARE(Sepia.edtHue->value(), 300);
        QCOMPARE(Sepia.trbHue->value(), 300);
        QCOMPARE(Sepia.Values().Hue, 300);

        QCOMPARE(Sepia.cmbPreset_Sepia->count(), SepiaPresets().Count());
        QVERIFY(SepiaPresets().Count() > 0);
        // A copy, so the expected values do not depend on what the panel does with the shared
        // list.
        const TSepiaPreset Preset = SepiaPresets().Items.back();
        Sepia.cmbPreset_Sepia->setFocus();
        // The start at 0 is set directly and the rest is done with keys: with five presets, four
        // Downs reach index 4, the last one, whose values are expected below.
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
        // Both offsets lie outside −128 to 127. Cut to a signed byte without a limit, −160 would
        // become 96 and 255 would become −1, so a wrapped value would even change its sign.
        Preset.FaceOffsetRed = -160;
        Preset.FaceOffsetGreen = 255;
        Preset.Brightness = 50;
        TAdjustColorPanel& Panel = *Window->PanelAdjustColor;
        // The preset goes straight into the panel, without the shared list or the combo, so the
        // user's preset files play no part.
        Panel.LoadFrom(Preset);
        const TColorBalanceParams P = Panel.Params();
        QCOMPARE(int(P.FaceOffset[0]), -128);
        QCOMPARE(int(P.FaceOffset[1]), 127);
        QCOMPARE(Panel.edtBrightness->value(), 50);
        QCOMPARE(int(P.Brightness), 50);
        // The target stored with a preset is the one the swatch shows.
        QTest::mouseClick(Panel.Palette.at(2), Qt::LeftButton);
        // Stored starts out empty of the panel's values, so the target compared next can only have
        // come from StoreInto.
        TColorandLevelPreset Stored;
        Panel.StoreInto(Stored);
        QCOMPARE(QColor(Stored.FaceTargetRed, Stored.FaceTargetGreen, Stored.FaceTargetBlue),
                 Panel.TargetColour());
        QTest::mouseClick(Panel.btnCancelAdjustColor, Qt::LeftButton);
    }

    // The black and white picks take the colour under the click into the swatches and the
    // channels' points; the histograms are spread by those points and the preview follows,
    // while the photo stays as it was until OK. A white point under the black point leaves
    // nothing between 0 and 255.
    void levelPicksSetTheChannelsAndThePreviewFollows() {
        auto Window = OpenPortrait(kPageColour);
        QVERIFY(Window);
        const auto Pixels = TargetPixels(*Window);
        QTest::mouseClick(Window->PanelColorLevels->btnLevels, Qt::LeftButton);
        TLevelsPanel& Levels = *Window->PanelLevels;
        // The points are found once, from the untouched photo, and the four cases reuse them.
        const auto [Dark, Bright] = DarkestAndBrightest(*Window);
        struct Case {
            const char* Name;
            QToolButton* Button;
            QPoint At;
            bool ViewChanges;
        };
        // The cases build on each other, as nothing is reset between them. The third puts black on
        // the same colour as white, and the fourth takes white down to the darkest point. In a
        // channel where white is already at or under black, the black point alone divides the
        // counts, so moving white further down need not alter the picture; the last row therefore
        // asks for no change of the view.
        const Case Cases[] = {{"black at the darkest", Levels.btnPickBlack, Dark, true},
                              {"white at the brightest", Levels.btnPickWhite, Bright, true},
                              {"black at the brightest", Levels.btnPickBlack, Bright, true},
                              {"white at the darkest", Levels.btnPickWhite, Dark, false}};
        for (const Case& C : Cases) {
            const QImage Before = ViewPicture(*Window);
            PickAt(*Window, C.Button, C.At);
            // Read from the photo and not from the view: from the second case on, the view shows a
            // preview whose colours differ from the photo's.
            const QColor Picked = DocumentColour(*Window, C.At);
            const bool Black = C.Button == Levels.btnPickBlack;
            QCOMPARE(Black ? Levels.PickedBlack() : Levels.PickedWhite(), Picked);
            QVERIFY2((Black ? Levels.Shape4 : Levels.Shape5)->styleSheet().contains(Picked.name()), C.Name);
            const TLevelsParams P = Levels.Params();
            // A pointer to member picks the low or the high input point once, and the three
            // channel checks below then read the same way for both buttons.
            const uint8_t TLevelsParams::TPoints::*Point =
                Black ? &TLevelsParams::TPoints::InLow : &TLevelsParams::TPoints::InHigh;
            QCOMPARE(int(P.Red.*Point), Picked.red());
            QCOMPARE(int(P.Green.*Point), Picked.green());
            QCOMPARE(int(P.Blue.*Point), Picked.blue());
            CheckShownHistograms(*Window, P);
            if (C.ViewChanges) QVERIFY2(ViewPicture(*Window) != Before, C.Name);
            QVERIFY2(TargetPixels(*Window) == Pixels, C.Name);
        }
        // Reset takes the points back to their ends; the black pick that follows gives OK
        // something to apply, without which the photo would not have to change.
        QTest::mouseClick(Levels.btnResetLevels, Qt::LeftButton);
        QCOMPARE(Levels.PickedBlack(), QColor(0, 0, 0));
        CheckShownHistograms(*Window, Levels.Params());
        PickAt(*Window, Levels.btnPickBlack, Dark);
        const auto Steps = HistorySteps(*Window);
        QTest::mouseClick(Levels.btnOKLevels, Qt::LeftButton);
        QCOMPARE(HistorySteps(*Window).size(), Steps.size() + 1);
        QVERIFY(TargetPixels(*Window) != Pixels);
        // Closing the panel puts the pick down: a click on the photo changes nothing.
        QVERIFY(!Levels.btnPickBlack->isChecked());
        // The pixels after OK are the new reference: a pick still active would be answered by the
        // click that follows.
        const auto Applied = TargetPixels(*Window);
        PressOnView(*Window, Bright);
        ReleaseOnView(*Window, Bright);
        QVERIFY(TargetPixels(*Window) == Applied);
    }

    // Auto spreads the histograms as its points do; Reset shows the photo's again.
    void autoLevelsRebinTheHistograms() {
        auto Window = OpenPortrait(kPageColour);
        QVERIFY(Window);
        QTest::mouseClick(Window->PanelColorLevels->btnLevels, Qt::LeftButton);
        TLevelsPanel& Levels = *Window->PanelLevels;
        // The histogram as drawn at the opening. Reset has to bring this exact picture back, so
        // the drawing is tested and not the counts alone.
        const QImage Drawn = Levels.imgLevel->pixmap().toImage();
        QTest::mouseClick(Levels.btnAutolevel, Qt::LeftButton);
        const TLevelsParams P = Levels.Params();
        // Auto has to move at least one end of red on this photo; with all of red's points at 0
        // and 255 the histogram checks below would say little.
        QVERIFY(P.Red.InLow > 0 || P.Red.InHigh < 255);
        CheckShownHistograms(*Window, P);
        QVERIFY(Levels.imgLevel->pixmap().toImage() != Drawn);
        QTest::mouseClick(Levels.btnResetLevels, Qt::LeftButton);
        CheckShownHistograms(*Window, Levels.Params());
        QVERIFY(Levels.imgLevel->pixmap().toImage() == Drawn);
        QTest::mouseClick(Levels.btnCancelLevels, Qt::LeftButton);
    }

    // The face colour picked from the view and the skin target chosen in the palette move
    // the face offsets only once both are there, in either order; the preview follows.
    // Pressing a swatch chooses its colour in the colour dialog: the levels' black and white
    // points follow the chosen colour, a cancelled dialog changes nothing, and the colour
    // balance's skin target takes the chosen one.
    void swatchesChooseTheirColours() {
        auto Window = OpenPortrait(kPageColour);
        QVERIFY(Window);
        QTest::mouseClick(Window->PanelColorLevels->btnLevels, Qt::LeftButton);
        TLevelsPanel& Levels = *Window->PanelLevels;
        // Taken with the panel already open, so the difference demanded after the dialog is the
        // work of the chosen black point.
        const QImage Opening = ViewPicture(*Window);
        // Three different values, so channels swapped on the way from the dialog to the points
        // would be noticed.
        const QColor Black(30, 40, 50);
        AnswerColourDialog(Black);
        QTest::mouseClick(Levels.Shape4, Qt::LeftButton);
        QCOMPARE(Levels.PickedBlack(), Black);
        const TLevelsParams P = Levels.Params();
        QCOMPARE(int(P.Red.InLow), 30);
        QCOMPARE(int(P.Green.InLow), 40);
        QCOMPARE(int(P.Blue.InLow), 50);
        QVERIFY(ViewPicture(*Window) != Opening);
        const QColor White = Levels.PickedWhite();
        // The invalid colour makes the helper cancel the dialog; the white swatch and the white
        // point of red, still 255, must not move.
        AnswerColourDialog(QColor());
        QTest::mouseClick(Levels.Shape5, Qt::LeftButton);
        QCOMPARE(Levels.PickedWhite(), White);
        QCOMPARE(int(Levels.Params().Red.InHigh), 255);
        QTest::mouseClick(Levels.btnCancelLevels, Qt::LeftButton);

        QTest::mouseClick(Window->PanelColorLevels->btnAdjustColor, Qt::LeftButton);
        TAdjustColorPanel& Balance = *Window->PanelAdjustColor;
        const QColor Target(210, 160, 140);
        AnswerColourDialog(Target);
        QTest::mouseClick(Balance.ShapeColor2, Qt::LeftButton);
        QCOMPARE(Balance.TargetColour(), Target);
        // The swatch shows its colour through its style sheet, where the colour stands by name:
        // (210, 160, 140) is #d2a08c.
        QVERIFY(Balance.ShapeColor2->styleSheet().contains(Target.name()));
        QTest::mouseClick(Balance.btnCancelAdjustColor, Qt::LeftButton);
    }

    void faceColourPickMatchesTheTarget() {
        // Both orders run through the same checks at the end, each in a fresh window, so the
        // result cannot depend on what was chosen first.
        for (const bool TargetFirst : {false, true}) {
            auto Window = OpenPortrait(kPageColour);
            QVERIFY(Window);
            QTest::mouseClick(Window->PanelColorLevels->btnAdjustColor, Qt::LeftButton);
            TAdjustColorPanel& Balance = *Window->PanelAdjustColor;
            const QPoint Cheek(40, 70);
            const QImage Opening = ViewPicture(*Window);
            if (TargetFirst) {
                QTest::mouseClick(Balance.Palette.back(), Qt::LeftButton);
                // With one of the two colours missing there is nothing to match, so the offsets
                // stay zero and the view stays as it opened.
                QCOMPARE(Balance.FFaceOffset, (std::array<int, 3>{}));
                QVERIFY(ViewPicture(*Window) == Opening);
                PickAt(*Window, Balance.btnPickOrig, Cheek);
            } else {
                PickAt(*Window, Balance.btnPickOrig, Cheek);
                QCOMPARE(Balance.FFaceOffset, (std::array<int, 3>{}));
                QVERIFY(ViewPicture(*Window) == Opening);
                QTest::mouseClick(Balance.Palette.back(), Qt::LeftButton);
            }
            const QColor Face = DocumentColour(*Window, Cheek);
            QCOMPARE(Balance.FaceColour(), Face);
            QVERIFY(Balance.ShapeColor1->styleSheet().contains(Face.name()));
            const QColor Target = Balance.TargetColour();
            // The expected offsets come from the same function of two colours, fed with the
            // photo's colour at the point and the panel's target. This checks that the panel
            // passes the right pair on, not how the offsets are calculated.
            const auto Expected =
                FaceMatchOffsets({uint8_t(Face.red()), uint8_t(Face.green()), uint8_t(Face.blue())},
                                 {uint8_t(Target.red()), uint8_t(Target.green()), uint8_t(Target.blue())});
            QCOMPARE(Balance.Params().FaceOffset, Expected);
            // Guards the check of the view: if face and target were alike, the offsets would be
            // zero and an unchanged view would be right.
            QVERIFY(Expected != (std::array<int8_t, 3>{}));
            QVERIFY(ViewPicture(*Window) != Opening);
            QTest::mouseClick(Balance.btnCancelAdjustColor, Qt::LeftButton);
        }
    }

    // The unsharp and shadow/highlight edits follow their sliders through the square and
    // cube laws; a typed value moves the slider and is what applies.
    void effectEditsKeepInStepWithTheirSliders() {
        auto Window = OpenPortrait(kPageEffects);
        QVERIFY(Window);
        TUnsharpPanel& Unsharp = *Window->PanelUnsharp;
        TShadowHighlightPanel& Shadow = *Window->PanelShadowH;
        // From slider to edit: the position set and the text the edit must show for it.
        struct Shown {
            QSlider* Slider;
            int Position;
            QAbstractSpinBox* Edit;
            const char* Text;
        };
        // From edit to slider: the text typed and the position the slider must take.
        struct Typed {
            QAbstractSpinBox* Edit;
            const char* Text;
            QSlider* Slider;
            int Position;
        };
        struct Case {
            QPushButton* Opener;
            QPushButton* Cancel;
            std::vector<Shown> Positions;
            std::vector<Typed> Values;
        };
        // Above position 200, the amount and the shadow radius rows fit 100 + 400 × ((P − 200) /
        // 300)²: 412 gives 299.8, shown as 300, and 306 gives 149.9, shown as 150. The unsharp
        // radius rows fit 40 × (P / 200)³: 100 gives 5.0, and 28 gives 0.11, shown as 0.1. At 200
        // the amount reads 101 and at 201 it reads 100, so the two rows pin down the place where
        // its two ranges meet. The shadow amounts and the colour correction go one to one.
        const Case Cases[] = {
            {Window->PanelEffect->btnUnsharp,
             Unsharp.btnCancelEffect1,
             {{Unsharp.trbAmountUnsharp, 200, Unsharp.edtAmountUnsharp, "101"},
              {Unsharp.trbAmountUnsharp, 201, Unsharp.edtAmountUnsharp, "100"},
              {Unsharp.trbAmountUnsharp, 500, Unsharp.edtAmountUnsharp, "500"},
              {Unsharp.trbRadiusUnsharp, 28, Unsharp.edtRadiusUnsharp, "0.1"},
              {Unsharp.trbRadiusUnsharp, 200, Unsharp.edtRadiusUnsharp, "40.0"}},
             {{Unsharp.edtAmountUnsharp, "300", Unsharp.trbAmountUnsharp, 412},
              {Unsharp.edtRadiusUnsharp, "5.0", Unsharp.trbRadiusUnsharp, 100}}},
            {Window->PanelEffect->btnShadowH,
             Shadow.btnCancel_ShadowH,
             {{Shadow.trbRadius, 120, Shadow.edtRadius, "60"},
              {Shadow.trbRadiusHL, 500, Shadow.edtRadiusHL, "500"},
              {Shadow.trbAmount, 35, Shadow.edtAmount, "35"},
              {Shadow.trbColorCorrect, 20, Shadow.edtColorCorrect, "20"}},
             {{Shadow.edtRadius, "150", Shadow.trbRadius, 306},
              {Shadow.edtAmountHL, "70", Shadow.trbAmountHL, 70}}},
        };
        for (const Case& C : Cases) {
            QTest::mouseClick(C.Opener, Qt::LeftButton);
            // The rows share one open panel and run in order, so the typed values come last and
            // are the ones the parameters are checked against.
            for (const Shown& S : C.Positions) {
                S.Slider->setValue(S.Position);
                QCOMPARE(S.Edit->text(), QString(S.Text));
            }
            for (const Typed& T : C.Values) {
                TypeInto(T.Edit, T.Text);
                // The slider takes the nearest whole position, but the edit has to keep the typed
                // text and must not be rewritten from the slider.
                QCOMPARE(T.Slider->value(), T.Position);
                QCOMPARE(T.Edit->text(), QString(T.Text));
            }
            if (C.Opener == Window->PanelEffect->btnUnsharp) {
                // 300 % is a factor of 3.0. Position 412 alone would give about 2.998, so the
                // parameter has to come from the edit and not from the slider.
                QCOMPARE(Unsharp.Params().Amount, 3.0);
                QCOMPARE(Unsharp.Params().Radius, 5.0);
            } else {
                QCOMPARE(Shadow.Params().Shadow.Radius, 150.0);
                // The edit holds a percentage and the parameter a fraction: 70 becomes 0.7.
                QCOMPARE(Shadow.Params().Highlight.Amount, 0.7);
            }
            QTest::mouseClick(C.Cancel, Qt::LeftButton);
        }
        // The unsharp panel opens on amount 49 % and the smallest radius.
        QTest::mouseClick(Window->PanelEffect->btnUnsharp, Qt::LeftButton);
        // The panel was cancelled with 300 and 5.0 typed in, so these checks also show that a new
        // opening does not bring the abandoned values back.
        QCOMPARE(Unsharp.edtAmountUnsharp->text(), QString("49"));
        QCOMPARE(Unsharp.Params().Amount, 0.49);
        QCOMPARE(Unsharp.edtRadiusUnsharp->text(), QString("0.1"));
        QTest::mouseClick(Unsharp.btnCancelEffect1, Qt::LeftButton);
    }

    // The sepia presets are renamed, updated and deleted from the combo's pop-up menu and
    // saved at once; deleting the last selects and applies the new last one.
    void sepiaPresetMenu() {
        // Run at the start as well as at the end: this call removes what an earlier test left
        // behind, even one that stopped at a failed check.
        FreshPresets();
        auto Window = OpenPortrait(kPageEffects);
        QVERIFY(Window);
        // Cleared again now that the window is open, so that the three presets added next are the
        // whole list whatever the start of the window read in.
        SepiaPresets().Clear();
        for (const TSepiaPreset& P : {TSepiaPreset{"warm", 20, 40, 10}, TSepiaPreset{"cold", 200, 40, 10},
                                      TSepiaPreset{"rose", 340, 40, 10}})
            SepiaPresets().Add() = P;
        QTest::mouseClick(Window->PanelEffect->btnSepia, Qt::LeftButton);
        TSepiaPanel& Sepia = *Window->PanelSepia;
        TPresetCombo& Presets = *Window->FSepiaPresets;
        QCOMPARE(Sepia.cmbPreset_Sepia->count(), 3);
        // Reads the user's file into a list of its own, so the checks on Saved() prove that the
        // file was written, which the shared list alone could not show.
        auto Saved = [] {
            TSepiaPresetList List;
            List.LoadFromFile(PresetFileToWrite(TSepiaPresetList::FileName));
            return List.Items;
        };
        ChoosePreset(Sepia.cmbPreset_Sepia, 1);
        QCOMPARE(Sepia.edtHue->value(), 200);
        QCOMPARE(Sepia.edtLightness->value(), 10);
        // The update writes the panel's present values into the chosen preset, index 1, and keeps
        // its name: cold goes from hue 200 to 90 and is still called cold.
        TypeInto(Sepia.edtHue, "90");
        Presets.NUpdate->trigger();
        QCOMPARE(SepiaPresets().Items[1].Hue, 90);
        QCOMPARE(SepiaPresets().Items[1].Name, std::string("cold"));
        QCOMPARE(Saved().at(1).Hue, 90);

        AnswerNextPrompt("ice");
        Presets.NRename->trigger();
        QCOMPARE(Sepia.cmbPreset_Sepia->currentText(), QString("ice"));
        QCOMPARE(Saved().at(1).Name, std::string("ice"));
        // An empty name makes the helper cancel the prompt, so the file must still say ice.
        AnswerNextPrompt({});
        Presets.NRename->trigger();
        QCOMPARE(Saved().at(1).Name, std::string("ice"));

        // Index 2 is the last of three. After the deletion, index 1 is the last, and the edit has
        // to show 90, the hue given to that preset above, which proves that the preset was applied
        // and not just selected.
        ChoosePreset(Sepia.cmbPreset_Sepia, 2);
        Presets.NDelete->trigger();
        QCOMPARE(Sepia.cmbPreset_Sepia->count(), 2);
        QCOMPARE(Sepia.cmbPreset_Sepia->currentIndex(), 1);
        QCOMPARE(Sepia.edtHue->value(), 90);
        QCOMPARE(Saved().size(), size_t(2));
        QTest::mouseClick(Sepia.btnCancel_Sepia, Qt::LeftButton);
        FreshPresets();
    }

    // A colour balance preset added, updated and deleted from the panel keeps the panel's
    // values, the target the swatch shows among them.
    void colourBalancePresetMenu() {
        FreshPresets();
        auto Window = OpenPortrait(kPageColour);
        QVERIFY(Window);
        // The list is emptied before the panel opens, so the added preset is entry 0 and the
        // counts below start from nothing.
        ColorandLevelPresets().Clear();
        QTest::mouseClick(Window->PanelColorLevels->btnAdjustColor, Qt::LeftButton);
        TAdjustColorPanel& Balance = *Window->PanelAdjustColor;
        TPresetCombo& Presets = *Window->FColorBalancePresets;
        TypeInto(Balance.edtBrightness, "50");
        QTest::mouseClick(Balance.Palette.at(1), Qt::LeftButton);
        // The answer is arranged before the click, because the Add button's prompt holds the test
        // up until it is closed.
        AnswerNextPrompt("studio");
        QTest::mouseClick(Balance.btnAddPresetAdjustColor, Qt::LeftButton);
        QCOMPARE(ColorandLevelPresets().Count(), 1);
        // A reference into the shared list, not a copy, so it must not be read once the preset has
        // been deleted.
        const TColorandLevelPreset& Added = ColorandLevelPresets().Items[0];
        QCOMPARE(Added.Name, std::string("studio"));
        QCOMPARE(Added.Brightness, 50);
        QCOMPARE(QColor(Added.FaceTargetRed, Added.FaceTargetGreen, Added.FaceTargetBlue),
                 Balance.TargetColour());
        // Contrast alone changes after the preset was added; the file must then hold the new −20
        // beside the brightness of 50 from before, as an update stores the panel's whole state.
        TypeInto(Balance.edtContrast, "-20");
        Presets.NUpdate->trigger();
        TColorandLevelPresetList File;
        File.LoadFromFile(PresetFileToWrite(TColorandLevelPresetList::FileName));
        QCOMPARE(File.Count(), 1);
        QCOMPARE(File.Items[0].Contrast, -20);
        QCOMPARE(File.Items[0].Brightness, 50);
        Presets.NDelete->trigger();
        QCOMPARE(Balance.cmbColorBalancePreset->count(), 0);
        // The same list is loaded a second time. It still holds one preset from the first load, so
        // a count of 0 also shows that loading replaces the contents and does not add to them.
        File.LoadFromFile(PresetFileToWrite(TColorandLevelPresetList::FileName));
        QCOMPARE(File.Count(), 0);
        QTest::mouseClick(Balance.btnCancelAdjustColor, Qt::LeftButton);
        FreshPresets();
    }

    void desaturateWithoutSelectionAppliesToAllThenDeselects() {
        auto Window = OpenPortrait(kPageEffects);
        QVERIFY(Window);
        const auto Steps = HistorySteps(*Window);
        QTest::mouseClick(Window->PanelEffect->btnBlackWhite, Qt::LeftButton);
        const auto Pixels = TargetPixels(*Window);
        // TargetPixels returns three planes one after another, so pixel i has its three channels
        // at i, N + i and 2N + i; a grey pixel has the same value in each.
        const size_t N = Pixels.size() / 3;
        for (size_t i = 0; i < N; ++i)
            QVERIFY(Pixels[i] == Pixels[N + i] && Pixels[i] == Pixels[2 * N + i]);
        QCOMPARE(HistorySteps(*Window).size(), Steps.size() + 1);
        QCOMPARE(HistorySteps(*Window).back(), Window->GetLanguageText("Act_Desaturate"));
        TRect Bounds;
        // No selection was made before the command, so an empty rectangle here means that none is
        // left behind by it.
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
            // Taken anew in each round: the photo already carries the earlier corrections, and
            // undo has to lead back to that state and not to the opened photo.
            const auto Pixels = TargetPixels(*Window);
            const auto Steps = HistorySteps(*Window);
            QTest::mouseClick(Button, Qt::LeftButton);
            QCOMPARE(HistorySteps(*Window).size(), Steps.size() + 1);
            QCOMPARE(HistorySteps(*Window).back(), Window->GetLanguageText(Key));
            ClickHistoryButton(*Window, true);
            QVERIFY2(TargetPixels(*Window) == Pixels, Key);
            // The redo puts the correction back, so the next command works on top of it and the
            // redo button is used as well.
            ClickHistoryButton(*Window, false);
        }
    }

    // A quarter turn swaps the sides and starts a fresh history, which the list shows.
    void rotationClockwiseSwapsTheSidesWithAFreshHistory() {
        // Two different sides, so a swap can be seen in the numbers: 3000 × 2000 must become 2000
        // × 3000.
        auto Window = OpenOn([] { return std::make_unique<THostPlanesFixture>(3000, 2000); }, kPageColour);
        QVERIFY(Window);
        QTest::mouseClick(Window->PanelColorLevels->btnAutoLevel2, Qt::LeftButton);
        // Two lines: the base state and the automatic levels. The extra step is there so that the
        // turn has a history to clear.
        QCOMPARE(Window->grpHistory->lstHistory->count(), 2);
        const int Zoom = Window->FZoom;
        QVERIFY(Window->ToolRotateCW->isVisible() && Window->ToolRotateCW->isEnabled());
        QTest::mouseClick(Window->ToolRotateCW, Qt::LeftButton);
        QCOMPARE(Window->Document()->GetWidth(), 2000);
        QCOMPARE(Window->Document()->GetHeight(), 3000);
        // The document's history and the list widget are checked one after the other, as the
        // widget has to be refreshed separately from the history it shows.
        QCOMPARE(HistorySteps(*Window).size(), size_t(1));
        QCOMPARE(Window->grpHistory->lstHistory->count(), 1);
        QCOMPARE(Window->FZoom, Zoom);
        // The view goes to the photo's origin, as far as the limits for the new sides allow.
        QCOMPARE(Window->FViewOffset, Window->ClampedOrigin(QPoint(0, 0)));
        QVERIFY(Window->isEnabled());
    }

    void halfTurnTwiceGivesThePixelsBack() {
        auto Window = OpenPortrait(kPageColour);
        QVERIFY(Window);
        const auto Pixels = TargetPixels(*Window);
        // The correction and its undo leave a history that is not empty while the pixels are those
        // of the opened photo, so the turn has both something to clear and a known picture to
        // turn.
        QTest::mouseClick(Window->PanelColorLevels->btnAutoLevel2, Qt::LeftButton);
        ClickHistoryButton(*Window, true);
        Window->ActRotate180->trigger();
        QCOMPARE(Window->grpHistory->lstHistory->count(), 1); // the list follows the cleared history
        QVERIFY(TargetPixels(*Window) != Pixels);
        Window->ActRotate180->trigger();
        // Two half turns make a full one, and the comparison is byte for byte: a turn must move
        // pixels without recalculating them.
        QVERIFY(TargetPixels(*Window) == Pixels);
        // Opposite quarter turns cancel out, and the sides, swapped by the first, are swapped back
        // by the second.
        Window->ActRotateCCW->trigger();
        Window->ActRotateCW->trigger();
        QVERIFY(TargetPixels(*Window) == Pixels);
    }

    // An operation that throws leaves the window usable: enabled, no hourglass, no history
    // step left prepared, and the next command works.
    void failingOperationGivesTheWindowBack() {
        auto Window = OpenPortrait(kPageEffects);
        QVERIFY(Window);
        // Registered under the id of the desaturation after the window has set up its own tools,
        // so the Black and White button now runs into the exception.
        Window->Tools().Register(std::make_unique<TThrowingTool>(kDesaturateOp));
        const auto Pixels = TargetPixels(*Window);
        const auto Steps = HistorySteps(*Window);
        QTest::mouseClick(Window->PanelEffect->btnBlackWhite, Qt::LeftButton);
        QVERIFY(Window->isEnabled());
        // A null override cursor means that each hourglass set during the command has been taken
        // off again.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(!Window->Document()->IsHistoryPrepared());
        QCOMPARE(HistorySteps(*Window), Steps);
        // The failure is reported once, not swallowed and not repeated; init emptied the list
        // before this test.
        QCOMPARE(Messages.Messages.size(), size_t(1));
        QVERIFY(TargetPixels(*Window) == Pixels);
        // A different command, run through its panel to OK, shows that the failed one left no busy
        // state that would block the next step.
        QTest::mouseClick(Window->PanelEffect->btnSepia, Qt::LeftButton);
        QTest::mouseClick(Window->PanelSepia->btnDefault, Qt::LeftButton);
        QTest::mouseClick(Window->PanelSepia->btnOK_Sepia, Qt::LeftButton);
        QCOMPARE(HistorySteps(*Window).size(), Steps.size() + 1);
    }
};

} // namespace tessel

// Makes the main function with a QApplication and runs the class's slots. The moc include after it
// is needed because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(tessel::TestAdjust)
#include "test_adjust.moc"
