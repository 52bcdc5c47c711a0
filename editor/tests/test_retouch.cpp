// The Retouch page driven through the window on a real portrait: Auto Select and the values
// it derives, the live preview of the visible area, Apply as one history step inside the
// feathered selection, Cancel, the hand-back to the host with a preview pending, the typed
// values, the face-width line and the page's stored values.
#include "TestEditions.h"
#include "HostPlanesFixture.h"
#include "ToolWindow.h"

#include "editor/BrushOptions.h"
#include "editor/panels/ToolsPanel.h"
#include "platform/Random.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

namespace tessel {

namespace {

// Every selected pixel of the mask lies inside Box (right and bottom exclusive).
TRect MaskBounds(const TDABSelect& Selection) {
    // The box starts inside out, so the first selected pixel sets all four sides: a lone pixel at
    // (5, 7) gives 5, 7, 6, 8. An empty mask returns it unchanged, with Left at W and Right at 0,
    // and no pixel then counts as inside.
    TRect Box{Selection.W, Selection.H, 0, 0};
    for (int x = 0; x < Selection.W; ++x)
        for (int y = 0; y < Selection.H; ++y)
            if (Selection.Mask.Column(x)[y] != 0) {
                Box.Left = std::min(Box.Left, x), Box.Top = std::min(Box.Top, y);
                Box.Right = std::max(Box.Right, x + 1), Box.Bottom = std::max(Box.Bottom, y + 1);
            }
    return Box;
}

// The largest change of any plane at (X, Y) between two exports of a W × H photo.
int ChangeAt(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B, int W, int H, int X, int Y) {
    // An export holds three planes of N bytes one after another, each row by row, so blue at (X,
    // Y) sits at 2 * N + Y * W + X. The selection masks are addressed by column instead, x first.
    const size_t N = size_t(W) * size_t(H), I = size_t(Y) * size_t(W) + size_t(X);
    int Change = 0;
    for (size_t Plane = 0; Plane < 3; ++Plane)
        Change = std::max(Change, std::abs(int(A[Plane * N + I]) - int(B[Plane * N + I])));
    return Change;
}

// Copies the mask column by column into one vector, so that two selections can be compared with ==
// and the first one survives a later change of the document's selection. The order is by column,
// unlike the rows of TargetPixels.
std::vector<uint8_t> MaskOf(const TDABSelect& Selection) {
    std::vector<uint8_t> Mask;
    for (int x = 0; x < Selection.W; ++x)
        Mask.insert(Mask.end(), Selection.Mask.Column(x), Selection.Mask.Column(x) + Selection.H);
    return Mask;
}

// Selecting all first makes the typed keys replace the old value instead of joining it. Return
// then commits the edit, which is what moves the slider the callers check.
void TypeAndEnter(QLineEdit* Edit, const char* Text) {
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
    QTest::keyClick(Edit, Qt::Key_Return);
}

} // namespace

// Qt Test runs init before each test slot and cleanup after it, so each test begins with a newly
// opened window, fresh settings and an empty message list.
class TestRetouch : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    // Declared after Host, so that it is destroyed before the planes it was opened on.
    std::unique_ptr<TForm1> Window;
    // Lives as long as the test object; init installs it as the reporter and cleanup takes it out
    // again.
    TCapturingReporter Reporter;

    // A Retouching window on the portrait, the whole photo at 100 % on the Retouch page.
    void OpenPortrait(bool FreshSettings = true) {
        Window.reset();
        Host.reset(); // planes are made exclusively: the last window's go first
        // Removing the file lets the window start from its default values, and a file that does
        // not exist is no error. theStoredValuesComeBack passes false to keep what the window
        // before it stored.
        if (FreshSettings) std::filesystem::remove(SettingsStore::user().file());
        Host = PhotoHost(TESSEL_ASTRONAUT_FIXTURE);
        QVERIFY(Host);
        Window = std::make_unique<TForm1>(WithStartPage(kRetouchingEdition, 0),
                                          THostPlanes::Open(Host->Params()));
        Window->resize(1500, 1000);
        Window->show();
        // The document is not there right after show(), so the event loop runs until it is. Page
        // and zoom are set after that, since the tests work on the loaded photo.
        QVERIFY(QTest::qWaitFor([&] { return Window->Document() != nullptr; }));
        QTest::qWait(20);
        Window->PageControl1->setCurrentIndex(0);
        Window->SetZoom(100, Host->Width / 2, Host->Height / 2);
        QCOMPARE(Window->FZoom, 100);
    }
    // One click does three things the tests build on: it sets the face width, records a selection
    // step in the history and leaves a retouch preview pending.
    void AutoSelect() { QTest::mouseClick(Window->PanelRetouch->RzBitBtn1, Qt::LeftButton); }
    std::string Text(const char* Key) const { return Window->GetLanguageText(Key); }
    void ChooseFaceWidthTool() {
        auto* Button = Window->findChild<QAbstractButton*>("btnSetFaceWidth");
        QVERIFY(Button);
        Button->click();
        QCOMPARE(Window->FCurrentTool, 51);
    }
    // The line is made of two separate clicks, one at each end, not of a drag. The tool is chosen
    // anew for each line.
    void DrawFaceWidthLine(QPoint From, QPoint To) {
        ChooseFaceWidthTool();
        for (QPoint P : {From, To}) {
            PressOnView(*Window, P);
            ReleaseOnView(*Window, P);
        }
    }

private slots:
    void init() {
        // ExitCode outlives a single test, so it is reset here; otherwise a value left by an
        // earlier hand-back could satisfy the check in
        // applyToPhotoshopCommitsThePendingPreviewFirst.
        ExitCode = kExitNothing;
        Reporter.Messages.clear();
        // Installed before the window opens, so messages from opening count too.
        // aLineWithoutWidthSelectsNothing expects exactly one message and so relies on opening the
        // portrait reporting none.
        setReporter(&Reporter);
        OpenPortrait();
    }
    void cleanup() {
        Window.reset();
        Host.reset();
        // Taken out after the window is gone, so that anything reported during its destruction
        // still finds a reporter.
        setReporter(nullptr);
    }

    void autoSelectDerivesTheControlsAndPreviewsOnlyTheVisibleArea() {
        const std::vector<uint8_t> Before = TargetPixels(*Window);
        AutoSelect();
        const TMyFilter& Doc = *Window->Document();
        QVERIFY2(Doc.FFWidth > 50, "a face is found on the portrait");
        QCOMPARE(Window->FRetouchFaceWidth, Doc.FFWidth);
        const TFaceWidthRule Rule = FaceWidthRule(Doc.FFWidth);
        QCOMPARE(Window->ToolsPanel()->edtFeather->value(), double(Rule.Feather));
        // The edit holds its number as text, so it is compared with a small tolerance.
        QVERIFY(std::abs(Window->PanelRetouch->edtSkinSize->text().toDouble() - ClampSkinSize(Rule.S)) <
                1e-4);
        QCOMPARE(Window->PanelRetouch->edtSmoothness->text(), QString("15"));
        QCOMPARE(HistorySteps(*Window).back(), Text("act_Autoselect"));

        // The preview waits; the photo itself is untouched.
        QCOMPARE(Window->PendingOperation(), 44);
        QVERIFY(Window->FPreviewActive);
        QVERIFY(Window->PanelRetouch->btnRetouchOK->isEnabled());
        QVERIFY(Window->PanelRetouch->btnCancel_Retouch->isEnabled());
        QVERIFY(!Window->grpHistory->btnUndo2->isEnabled());
        QVERIFY(TargetPixels(*Window) == Before);

        // The preview layer holds the visible area and changed only where it is selected.
        QVERIFY(Doc.FRegion && Doc.FBackup);
        // In each direction the region is the smaller of view and photo. This compares pixels with
        // pixels only because OpenPortrait sets the zoom to 100.
        QCOMPARE(Doc.FRegion->W, std::min(Window->Image1->width(), Doc.GetWidth()));
        QCOMPARE(Doc.FRegion->H, std::min(Window->Image1->height(), Doc.GetHeight()));
        int Changed = 0, Stray = 0;
        for (int x = 0; x < Doc.FRegion->W; ++x)
            for (int y = 0; y < Doc.FRegion->H; ++y) {
                // Region, backup and region selection share the region's own coordinates, so one
                // (x, y) serves all three.
                const bool Differs = Doc.FRegion->R.Column(x)[y] != Doc.FBackup->R.Column(x)[y] ||
                                     Doc.FRegion->G.Column(x)[y] != Doc.FBackup->G.Column(x)[y] ||
                                     Doc.FRegion->B.Column(x)[y] != Doc.FBackup->B.Column(x)[y];
                Changed += Differs;
                // A mask value of 1 is enough to count as selected, so changes on the feathered
                // edge are allowed; a stray is a change where the mask is exactly 0.
                Stray += Differs && Doc.FRegionSelection->Mask.Column(x)[y] == 0;
            }
        // Without this a preview that changed nothing would pass, as it has no strays either.
        QVERIFY(Changed > 100);
        QCOMPARE(Stray, 0);
    }

    // The face is about 78 pixels wide, so narrow that the face-width rule gives no feather:
    // the retouch keeps 2 pixels, and its outer ring changes no more than the skin inside.
    void applyRecordsOneStepInsideTheFeatheredSelection() {
        const std::vector<uint8_t> Before = TargetPixels(*Window);
        AutoSelect();
        // The premise of the test: the panel's own feather is below the minimum, so the minimum
        // found in the parameters further down must come from the retouch raising it.
        QVERIFY(Window->ToolsPanel()->edtFeather->value() < 2);
        // A press on a retouch slider puts the Natural skin type down; the commit releases it.
        QTest::mousePress(Window->PanelRetouch->trbSkinSize, Qt::LeftButton, {},
                          QPoint(Window->PanelRetouch->trbSkinSize->width() / 4, 5));
        QVERIFY(Window->PanelRetouch->btnNatural->isChecked());
        QTest::mouseRelease(Window->PanelRetouch->trbSkinSize, Qt::LeftButton, {},
                            QPoint(Window->PanelRetouch->trbSkinSize->width() / 4, 5));
        QCOMPARE(Window->PendingOperation(), 44);
        // Counted after Auto Select has added its own step, so the one step more belongs to Apply
        // alone.
        const size_t Steps = HistorySteps(*Window).size();

        QTest::mouseClick(Window->PanelRetouch->btnRetouchOK, Qt::LeftButton);
        QCOMPARE(HistorySteps(*Window).size(), Steps + 1);
        QCOMPARE(HistorySteps(*Window).back(), Text("act_Retouch"));
        QCOMPARE(Window->lstTool->count(), 0);
        QVERIFY(!Window->FPreviewActive);
        QVERIFY(!Window->PanelRetouch->btnRetouchOK->isEnabled());
        QVERIFY(!Window->PanelRetouch->btnNatural->isChecked());

        const TMyFilter& Doc = *Window->Document();
        TRetouchParams P;
        Doc.GetRetouchParams(P);
        QCOMPARE(P.prBWidth, MinRetouchFeather);
        const std::vector<uint8_t> After = TargetPixels(*Window);
        const int W = Doc.GetWidth(), H = Doc.GetHeight();
        const TDABSelect& Selection = *Doc.GetSelection();
        const TRect Box = MaskBounds(Selection);
        int Changed = 0, Outside = 0, Ring = 0, Inside = 0;
        for (int x = 0; x < W; ++x)
            for (int y = 0; y < H; ++y) {
                const int Change = ChangeAt(Before, After, W, H, x, y);
                const bool InBox = x >= Box.Left && x < Box.Right && y >= Box.Top && y < Box.Bottom;
                Changed += Change != 0;
                // Outside is judged by the box around the selection. An unselected pixel within
                // the box counts toward Changed and is then skipped.
                Outside += Change != 0 && !InBox;
                if (Selection.Mask.Column(x)[y] == 0) continue;
                // A selected pixel belongs to the ring if the 5 × 5 square around it holds an
                // unselected pixel or reaches over the photo's edge, which makes the ring 2 pixels
                // wide, like the least feather. At x = 0, for example, dx = -2 gives nx = -2 and
                // the pixel is in the ring.
                bool NearEdge = false;
                for (int dx = -2; dx <= 2 && !NearEdge; ++dx)
                    for (int dy = -2; dy <= 2 && !NearEdge; ++dy) {
                        const int nx = x + dx, ny = y + dy;
                        // The range checks must stand before the mask lookup: they end the
                        // expression early, so the mask is not read outside the photo.
                        NearEdge =
                            nx < 0 || ny < 0 || nx >= W || ny >= H || Selection.Mask.Column(nx)[ny] == 0;
                    }
                (NearEdge ? Ring : Inside) = std::max(NearEdge ? Ring : Inside, Change);
            }
        QVERIFY(Changed > 100);
        QCOMPARE(Outside, 0);
        // Each side is the largest change found in its group, so a feather that made the edge
        // stand out more than the skin within would fail here.
        QVERIFY2(Ring <= Inside, qPrintable(QString("ring %1, inside %2").arg(Ring).arg(Inside)));

        // Back to the line before the retouch in the history list.
        Window->grpHistory->lstHistory->setCurrentRow(Window->grpHistory->lstHistory->currentRow() - 1);
        QVERIFY(TargetPixels(*Window) == Before);
    }

    // The panel's Apply is the engine's retouch at the values Auto Select derives: a
    // document of its own, given the same selection and record, retouches byte for byte
    // alike. How much the skin's fine detail changes is the values' own doing; it is
    // printed for the record.
    void applyIsTheEngineRetouchAtTheSameValues() {
        const std::vector<uint8_t> Before = TargetPixels(*Window);
        AutoSelect();
        const TMyFilter& Doc = *Window->Document();
        const int W = Doc.GetWidth(), H = Doc.GetHeight();
        // Selection and face width are copied before Apply, because Doc refers to the live
        // document. Both masks are W × H, so the overlap is the whole mask.
        TDABSelect Selected(W, H, false);
        Selected.CopyOverlap(*Doc.GetSelection());
        const int FaceWidth = Doc.FFWidth;
        // The retouch dithers: both draw the same numbers.
        randomGenerator().seed(5);
        QTest::mouseClick(Window->PanelRetouch->btnRetouchOK, Qt::LeftButton);
        TRetouchParams P;
        // Read after Apply, so that the record holds the values the commit worked with, the raised
        // feather included.
        Doc.GetRetouchParams(P);
        const std::vector<uint8_t> Panel = TargetPixels(*Window);

        const size_t N = size_t(W) * size_t(H);
        auto Engine =
            TMyFilter::CreateFromPlanes(Before.data(), Before.data() + N, Before.data() + 2 * N, W, H, nullptr);
        // Selection, face width and parameters all have to be in place before RebuildRetouch,
        // which takes no arguments and works from the document's state.
        Engine->GetSelection()->CopyOverlap(Selected);
        Engine->FFWidth = FaceWidth;
        Engine->SetRetouchParams(P);
        // Seeded again directly before the run. Drawing even one random number between here and
        // the retouch would shift the dither and break the byte comparison.
        randomGenerator().seed(5);
        Engine->RebuildRetouch();
        std::vector<uint8_t> Alone(3 * N);
        Engine->ExportPlanes(Alone.data(), Alone.data() + N, Alone.data() + 2 * N, W, H);
        QVERIFY(Alone == Panel);

        // Fine detail: the green plane's Laplacian summed over the fully selected skin.
        const auto Detail = [&](const std::vector<uint8_t>& Planes) {
            // Even areas and straight ramps add nothing. A single pixel 10 brighter than flat,
            // fully selected surroundings adds 40 at its own place and 10 at each of its four
            // neighbours, 80 in all. The loops leave out the photo's border, where a neighbour
            // would be missing.
            double Sum = 0;
            const uint8_t* G = Planes.data() + N;
            for (int y = 1; y < H - 1; ++y)
                for (int x = 1; x < W - 1; ++x) {
                    // Feathered pixels are left out, since there the retouch acts at partial
                    // strength.
                    if (Selected.Mask.Column(x)[y] < 255) continue;
                    const size_t i = size_t(y) * size_t(W) + size_t(x);
                    Sum += std::abs(4 * G[i] - G[i - 1] - G[i + 1] - G[i - size_t(W)] - G[i + size_t(W)]);
                }
            return Sum;
        };
        // A ratio below 1 means that fine detail was taken away. Nothing is asserted on it.
        qInfo("skin size %.3f, smoothness record %d/%d: fine detail after/before %.3f", P.prLR, int(P.prBR),
              int(P.prBThreshold), Detail(Panel) / Detail(Before));
    }

    void cancelDropsThePreviewAndTakesBackOneStep() {
        const std::vector<uint8_t> Before = TargetPixels(*Window);
        AutoSelect();
        // Row 0 is the photo as opened and row 1 the Auto Select step, so Cancel has one step to
        // take back.
        QCOMPARE(Window->grpHistory->lstHistory->currentRow(), 1);
        QTest::mouseClick(Window->PanelRetouch->btnCancel_Retouch, Qt::LeftButton);
        QCOMPARE(Window->lstTool->count(), 0);
        QVERIFY(!Window->FPreviewActive);
        QVERIFY(!Window->PanelRetouch->btnRetouchOK->isEnabled());
        QVERIFY(!Window->PanelRetouch->btnCancel_Retouch->isEnabled());
        QVERIFY(!Window->Document()->FRegion);
        // The selection step is taken back; nothing was retouched.
        QCOMPARE(Window->grpHistory->lstHistory->currentRow(), 0);
        const auto Steps = HistorySteps(*Window);
        // The whole list is searched, because the current row alone would not show a retouch that
        // was recorded and then undone.
        QVERIFY(std::find(Steps.begin(), Steps.end(), Text("act_Retouch")) == Steps.end());
        QVERIFY(TargetPixels(*Window) == Before);
    }

    void applyToPhotoshopCommitsThePendingPreviewFirst() {
        const std::vector<uint8_t> Before = TargetPixels(*Window);
        AutoSelect();
        QCOMPARE(Window->PendingOperation(), 44);
        QTest::mouseClick(Window->PanelRetouch->backtophotoshop, Qt::LeftButton);
        QCOMPARE(ExitCode, kExitApplied);
        QCOMPARE(HistorySteps(*Window).back(), Text("act_Retouch"));
        const std::vector<uint8_t> Retouched = TargetPixels(*Window);
        // Without this, host planes that match an unretouched photo would pass the comparisons
        // below.
        QVERIFY(Retouched != Before);
        const size_t N = size_t(Host->Width) * size_t(Host->Height);
        // The export holds red, green and blue in one vector, N bytes each, while the host keeps
        // three separate planes; each third is compared with its own plane.
        QVERIFY(std::equal(Retouched.begin(), Retouched.begin() + N, Host->Red.data()));
        QVERIFY(std::equal(Retouched.begin() + N, Retouched.begin() + 2 * N, Host->Green.data()));
        QVERIFY(std::equal(Retouched.begin() + 2 * N, Retouched.end(), Host->Blue.data()));
    }

    void typedValuesAreKeptWithinTheSliders() {
        TRetouchPanel& Panel = *Window->PanelRetouch;
        struct Case {
            const char* Typed;
            int Position;
            double LR;
        };
        // The slider counts tenths and cuts off the rest, while the parameter keeps the typed
        // precision: 2.57 puts the slider at 25 and stays 2.57. Values beyond the ends are
        // clamped, 50 to 8.0 and 0.1 to 0.5.
        for (const Case& C : {Case{"2.57", 25, 2.57}, Case{"50", 80, 8.0}, Case{"0.1", 5, 0.5}}) {
            TypeAndEnter(Panel.edtSkinSize, C.Typed);
            QCOMPARE(Panel.trbSkinSize->value(), C.Position);
            QCOMPARE(Window->ReadRetouchControls().prLR, C.LR);
        }
        TypeAndEnter(Panel.edtSmoothness, "400");
        QCOMPARE(Panel.trbSmoothness->value(), SmoothnessMax);
        QCOMPARE(Panel.edtSmoothness->text(), QString("30"));
        // The edit shows percent and the slider runs on a scale of 255: 30 percent is 76.5, cut to
        // 76.
        TypeAndEnter(Panel.edtSkinSharp, "30");
        QCOMPARE(Panel.trbSkinSharp->value(), 76);
        // Too large a value is refused here, not clamped: the slider stays at 76 and the edit is
        // filled again from it. 76 of 255 is 29.8 percent, cut to 29, which is why the text is not
        // 30.
        TypeAndEnter(Panel.edtSkinSharp, "150");
        QCOMPARE(Panel.trbSkinSharp->value(), 76);
        QCOMPARE(Panel.edtSkinSharp->text(), QString("29"));
        // No selection yet: nothing to preview.
        QCOMPARE(Window->lstTool->count(), 0);

        // With a selection, Enter in an edit previews again even without a change.
        AutoSelect();
        // Applying first clears the pending preview, so the one found after Enter can only come
        // from that key press.
        QTest::mouseClick(Panel.btnRetouchOK, Qt::LeftButton);
        QCOMPARE(Window->lstTool->count(), 0);
        Panel.edtSmoothness->setFocus();
        QTest::keyClick(Panel.edtSmoothness, Qt::Key_Return);
        QCOMPARE(Window->PendingOperation(), 44);
    }

    void faceWidthLineSamplesTheSkinEitherWay() {
        // The line is 63 pixels long, far below the least user width, so the minimum decides the
        // face width.
        DrawFaceWidthLine({195, 124}, {258, 124});
        QCOMPARE(HistorySteps(*Window).back(), Text("act_FaceWidthSelect"));
        QCOMPARE(Window->Document()->FFWidth, 160); // 0.8 × the least user width of 200
        const std::vector<uint8_t> LeftToRight = MaskOf(*Window->Document()->GetSelection());
        // Makes sure there is a real selection; two empty masks would pass the comparison below as
        // well.
        QVERIFY(std::count_if(LeftToRight.begin(), LeftToRight.end(), [](uint8_t V) { return V > 127; }) >
                500);
        QVERIFY(Reporter.Messages.empty());

        // The same line from right to left must give the same mask byte for byte, which also shows
        // that nothing of the first selection is left in the second.
        DrawFaceWidthLine({258, 124}, {195, 124});
        QVERIFY(MaskOf(*Window->Document()->GetSelection()) == LeftToRight);
    }

    void aLineWithoutWidthSelectsNothing() {
        // Both ends have x = 226: the line is 50 pixels long but has no horizontal extent, and
        // that is what counts as its width.
        DrawFaceWidthLine({226, 100}, {226, 150});
        // The step is recorded even though the line selects nothing.
        QCOMPARE(HistorySteps(*Window).back(), Text("act_FaceWidthSelect"));
        QCOMPARE(Reporter.Messages.size(), size_t(1));
        QCOMPARE(Reporter.Messages[0], Text("cannot_detect_face_msg"));
        TRect Bounds;
        Window->Document()->GetSelectionBounds(Bounds);
        QVERIFY(RectIsEmpty(Bounds));
        QCOMPARE(Window->lstTool->count(), 0);
        QVERIFY(!Window->PanelRetouch->btnPreviewRetouch->isEnabled());
    }

    void theStoredValuesComeBack() {
        TRetouchPanel& Panel = *Window->PanelRetouch;
        // On the button's mark, where a click takes it.
        QTest::mouseClick(Panel.rbtnSoftLight2, Qt::LeftButton, {},
                          QPoint(8, Panel.rbtnSoftLight2->height() / 2));
        QVERIFY(Panel.rbtnSoftLight2->isChecked());
        TypeAndEnter(Panel.edtSkinSize, "3.5");
        TypeAndEnter(Panel.edtSmoothness, "12");
        TypeAndEnter(Panel.edtSkinSharp, "40");
        Panel.chkHighlightClip->setChecked(true);
        Window->close();
        // This destroys the window that Panel refers to, so the new panel needs a reference of its
        // own.
        OpenPortrait(false);
        TRetouchPanel& Again = *Window->PanelRetouch;
        QVERIFY(Again.rbtnSoftLight2->isChecked());
        QCOMPARE(Again.trbSkinSize->value(), 35);
        QCOMPARE(Window->ReadRetouchControls().prLR, 3.5);
        QCOMPARE(Again.trbSmoothness->value(), 12);
        QCOMPARE(Again.edtSkinSharp->text(), QString("40"));
        // 40 percent of 255 is exactly 102, so the value survives the way to the slider and back
        // without the loss that turns 30 into 29.
        QCOMPARE(Again.trbSkinSharp->value(), 102);
        QVERIFY(Again.chkHighlightClip->isChecked());
    }
};

} // namespace tessel

// Supplies main() with an application object and runs the private slots. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tessel::TestRetouch)
#include "test_retouch.moc"
