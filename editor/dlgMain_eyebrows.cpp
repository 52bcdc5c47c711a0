// Eyebrow templates: the line drawn across both brows, the curves placed along it with the
// chosen template's live preview, the handles dragged on the overlay, and the end of the
// mode that paints the pictures as one history step or throws them away.
#include "editor/CanvasOverlays.h"
#include "editor/WindowToolContext.h"
#include "editor/dlgMain.h"
#include "editor/panels/SidePanel.h"
#include "editor/panels/ToolsPanel.h"
#include "editor/tools/ToolRegistry.h"
#include "engine/core.h"
#include "engine/core_eyebrows.h"
#include "imaging/common.h"
#include "platform/Folders.h"
#include "widgets/myshape.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <cmath>
#include <exception>
#include <utility>

namespace tessel {

namespace {

constexpr int kPageTools = 3;
constexpr int kFaceWidthTool = 51;
// The first eyebrow item of the template list; the items before it are eyelashes.
constexpr int kFirstEyebrowItem = 8;
// The opacity slider positions the brows start with.
constexpr int kEyelashOpacity = 70;
// Positions on a scale of 255, not percentages: PlaceEyebrowCurves shows 60 as 60 * 100 / 255 = 23
// and the eyelashes' 70 as 27, both cut down by integer division.
constexpr int kEyebrowOpacity = 60;

// Start, middle, end and second middle of a brow by index.
TPoint& BrowPoint(TBrowHandles& Brow, int Index) {
    switch (Index) {
    case 0:
        return Brow.S;
    case 1:
        return Brow.C;
    case 2:
        return Brow.E;
    default:
        return Brow.LowerC;
    }
}

// What a press at handle Code grabs: the left (1, 3, 5, 7, 9) or right (2, 4, 6, 8, 10) brow.
bool IsBrowHandle(int Code) {
    return Code >= 1 && Code <= 10;
}
// The range test comes first, so an odd code such as 11 is not taken for a left handle.
bool IsLeftBrowHandle(int Code) {
    return IsBrowHandle(Code) && Code % 2 == 1;
}

// The pointer over handle Code: a whole brow moves, a middle bends, an end point moves.
Qt::CursorShape HandleCursor(int Code, bool PicksColour) {
    switch (Code) {
    case 1:
    case 2:
        return Qt::SizeAllCursor;
    case 5:
    case 6:
    case 9:
    case 10:
        return Qt::PointingHandCursor;
    case 3:
    case 4:
    case 7:
    case 8:
        return Qt::CrossCursor;
    default:
        return PicksColour ? Qt::CrossCursor : Qt::ArrowCursor;
    }
}

} // namespace

void TForm1::BuildEyebrows() {
    actAddEB = mnuAdjustments->addAction(QString());
    actAddEB->setObjectName("actAddEB");
    actAddEB->setEnabled(false);
    connect(actAddEB, &QAction::triggered, this, &TForm1::actAddEBExecute);

    TEyebrowAddingPanel* P = grpEBAdding;
    connect(P->cmbEBselect, &QComboBox::currentIndexChanged, this, &TForm1::cmbEBselectChange);
    // With a single opacity chosen, moving one slider marks both brows for redrawing; otherwise
    // just the brow on that side.
    OnSliderSettled(P->trbLeftEB, this,
                    [this] { RenderBrows(true, grpEBAdding->chkSingleOpa->isChecked()); });
    OnSliderSettled(P->trbRightEB, this,
                    [this] { RenderBrows(grpEBAdding->chkSingleOpa->isChecked(), true); });
    connect(P->chkSingleOpa, &QCheckBox::toggled, this, [this](bool Single) {
        if (Single) RenderBrows(true, true);
    });
    // False for both brows still renders the whole preview. The flags only choose which earlier
    // brow areas are redrawn before the new preview is drawn.
    for (QSlider* Slider : {P->trbEBHue, P->trbEBSat, P->trbEBGamma})
        OnSliderSettled(Slider, this, [this] { RenderBrows(false, false); });
    connect(P->chkEBChangeColor, &QCheckBox::toggled, this, [this](bool Change) {
        grpEBAdding->ShowColourControls(Change);
        grpEBAdding->ShowEyebrowColour();
        RenderBrows(false, false);
        ArrangeOptionGroups();
    });
    connect(P->btnApplyEBAdding, &QPushButton::clicked, this, [this] { EndEyebrowAdding(true, false); });
    connect(P->btnCancelEBAdding, &QPushButton::clicked, this, [this] { EndEyebrowAdding(false, false); });
}

void TForm1::ApplyEyebrowsLanguage() {
    actAddEB->setText(QString::fromStdString(GetLanguageText("act_AddEB")));
    grpEBAdding->ApplyLanguage();
}

void TForm1::actAddEBExecute() {
    if (FEyebrowAdding) return;
    SetFreeTransform(false);
    ReleaseToolButtons();
    if (FDocument && !FDocument->IsHistoryPrepared()) {
        PageControl1->setCurrentIndex(kPageTools);
        // The index is read back because the page change may not have taken effect; the tool is
        // selected only when its page is really in front.
        if (PageControl1->currentIndex() == kPageTools) SelectTool(FTools->Eyebrows().Id());
    }
    UpdateBrushCursor();
}

// Starts the brows afresh from the drawn line, so handle positions dragged earlier are lost. It
// draws nothing itself: both brows are marked dirty and the caller renders once a template is
// loaded. The line is kept in FEyebrowLine so that a change between eyelashes and eyebrows can
// place the curves again.
void TForm1::PlaceEyebrowCurves(QPoint LineStart, QPoint LineEnd) {
    FEyebrowCurvesShown = true;
    FEyebrowLine = {LineStart, LineEnd};
    const bool Eyelashes = grpEBAdding->cmbEBselect->currentIndex() < kFirstEyebrowItem;
    auto [Left, Right] =
        tessel::PlaceEyebrowCurves({LineStart.x(), LineStart.y()}, {LineEnd.x(), LineEnd.y()},
                                   Eyelashes ? TEyebrowKind::Eyelashes : TEyebrowKind::MaleEyebrows);
    FLeftBrow = Left;
    FRightBrow = Right;
    {
        // The new opacities render with the template, once it is loaded.
        const QSignalBlocker QuietLeft(grpEBAdding->trbLeftEB), QuietRight(grpEBAdding->trbRightEB);
        for (QSlider* Track : {grpEBAdding->trbLeftEB, grpEBAdding->trbRightEB})
            Track->setValue(Eyelashes ? kEyelashOpacity : kEyebrowOpacity);
    }
    // The sliders' signals are blocked above, so the number fields are filled by hand.
    for (auto [Track, Edit] : {std::pair{grpEBAdding->trbLeftEB, grpEBAdding->EdtLeftEB},
                               std::pair{grpEBAdding->trbRightEB, grpEBAdding->edtRightEB}})
        Edit->setValue(Track->value() * 100 / 255);
    FLeftBrowDirty = FRightBrowDirty = true;
    FLeftBrowSelected = FRightBrowSelected = false;
    QvShape1->show();
    QvShape1->raise();
    RzLine1->hide();
    grpEBAdding->EnableBrowControls(true);
    grpEBAdding->setEnabled(true);
    FDragHandle = 0;
}

// Loads the chosen template and previews it. A choice made before the curves are placed does
// nothing here; PlaceCurves calls this method again afterwards. A template that is missing or
// fails to load ends the mode without painting.
void TForm1::cmbEBselectChange() {
    if (!FEyebrowAdding || !FEyebrowCurvesShown || !FDocument) return;
    const int Item = grpEBAdding->cmbEBselect->currentIndex();
    if (Item < 0) return;
    // Remembered before the new template replaces it. Switching between two templates of the same
    // form keeps the handles where the user dragged them; only a change of form places the curves
    // again.
    const bool WasFourPoint = FEyebrowFourPoint;
    const std::filesystem::path Folder = dataPath(EyebrowTemplateFolder);
    if (const auto Missing = MissingEyebrowTemplatesMessage(Item, Folder)) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(*Missing));
        EndEyebrowAdding(false, false);
        return;
    }
    const TEyebrowTemplateSet& Set = EyebrowTemplateSets()[size_t(Item)];
    const auto Files = Set.Pictures();
    try {
        if (Set.FourPart())
            FDocument->LoadEyebrowPictures4(Folder / Files[0], Folder / Files[1], Folder / Files[2],
                                            Folder / Files[3]);
        else
            FDocument->LoadEyebrowPictures2(Folder / Files[0], Folder / Files[1]);
    } catch (const std::exception& Error) {
        // A damaged template ends the mode as a missing one does.
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(Error.what()));
        EndEyebrowAdding(false, false);
        return;
    }
    // Set only after the pictures have loaded, because it decides which overlay shape and which
    // preview and paint calls are used, and these must agree with the loaded pictures.
    FEyebrowFourPoint = Set.FourPart();
    QvShape1->SetShape(FEyebrowFourPoint ? stEyeShape : stEyebrowcurve);
    // Eyelashes and eyebrows sit differently along the line: a change of kind places again.
    if (WasFourPoint != FEyebrowFourPoint) PlaceEyebrowCurves(FEyebrowLine.first, FEyebrowLine.second);
    RenderBrows(true, true);
}

void TForm1::RenderBrows(bool Left, bool Right) {
    if (!FEyebrowCurvesShown) return;
    // Flags are added, not assigned, so a brow marked earlier stays marked until a render reaches
    // its end. When no template is loaded, UpdateEyebrowCurves returns early and both marks wait
    // for the next call.
    FLeftBrowDirty |= Left;
    FRightBrowDirty |= Right;
    UpdateEyebrowCurves(true);
}

// Packs the colour with red in the lowest byte, the order PickEyebrowColour unpacks. Red 200,
// green 100 and blue 50 become 0x3264C8. The leading flag tells the engine whether the colour
// change is switched on.
TEyebrowColour TForm1::EyebrowColour() const {
    const QColor C = grpEBAdding->EyebrowColour();
    return {grpEBAdding->chkEBChangeColor->isChecked(),
            uint32_t(C.red()) | (uint32_t(C.green()) << 8) | (uint32_t(C.blue()) << 16),
            EyebrowGammaFactor(grpEBAdding->trbEBGamma->value())};
}

// Works on copies: FLeftBrow and FRightBrow hold the geometry, while the opacity is read from the
// sliders at each render, so the preview and the final painting take it from the same place.
std::array<TBrowHandles, 2> TForm1::BrowsWithOpacities() const {
    TBrowHandles Left = FLeftBrow, Right = FRightBrow;
    Left.Opacity = uint8_t(grpEBAdding->trbLeftEB->value() & 0xFF);
    Right.Opacity = uint8_t(grpEBAdding->trbRightEB->value() & 0xFF);
    return {Left, Right};
}

// Moves the overlay to the handles and, with Render, draws the preview as well. Dragging passes
// false, so that only the curves follow the pointer and the costlier preview waits for the
// release.
void TForm1::UpdateEyebrowCurves(bool Render) {
    if (!FEyebrowCurvesShown || !FDocument) return;
    const auto View = [this](TPoint P) {
        // Handles are kept in document pixels and converted only for display. At zoom 50 with a
        // view offset of 10, document X 200 appears at 200 * 50 / 100 + 10 = 110.
        return QPoint(P.X * FZoom / 100 + FViewOffset.x(), P.Y * FZoom / 100 + FViewOffset.y());
    };
    QvShape1->SetCurveLinesVisible(FLeftBrowSelected, FRightBrowSelected);
    if (FEyebrowFourPoint)
        QvShape1->SetEyeShapePoints(
            {View(FLeftBrow.S), View(FLeftBrow.C), View(FLeftBrow.E), View(FLeftBrow.LowerC)},
            {View(FRightBrow.S), View(FRightBrow.C), View(FRightBrow.E), View(FRightBrow.LowerC)});
    else
        QvShape1->SetEyebrowCurvePoints(View(FLeftBrow.S), View(FLeftBrow.C), View(FLeftBrow.E),
                                        View(FRightBrow.S), View(FRightBrow.C), View(FRightBrow.E));
    // Before a template is loaded there is nothing to preview.
    if (!Render || !FDocument->FEyebrowLeft) return;
    // Each preview starts from the untouched target. Without the restore, brows would pile up on
    // those of the preview before.
    FDocument->RestoreBackup();
    // The restored pixels of the marked brows are shown first, using the rectangles held before
    // this render; the preview calls below are then given the same two fields.
    for (auto [Dirty, Rect] :
         {std::pair{FLeftBrowDirty, FLeftBrowRect}, std::pair{FRightBrowDirty, FRightBrowRect}})
        if (Dirty) {
            FDocument->SetDisplayRect(Rect);
            RedrawView(true);
        }
    const auto [Left, Right] = BrowsWithOpacities();
    try {
        if (FEyebrowFourPoint)
            FDocument->PreviewEyebrows4(Left, Right, EyebrowColour(), FLeftBrowRect, FRightBrowRect);
        else
            FDocument->PreviewEyebrows2(Left, Right, EyebrowColour(), FLeftBrowRect, FRightBrowRect);
    } catch (const std::exception& Error) {
        // A failed preview is written to the memo and the mode goes on, so the user can still
        // change the settings or cancel.
        Memo1->appendPlainText(QString::fromUtf8(Error.what()));
    }
    RedrawView(true);
    FLeftBrowDirty = FRightBrowDirty = false;
}

bool TForm1::FaceWidthLineChosen() const {
    const QAbstractButton* FaceWidth = FTools->ButtonOf(kFaceWidthTool);
    return FaceWidth && FaceWidth->isChecked();
}

// Returns false only when the user answers Cancel, and then the mode stays as it was. With Ask,
// the passed Apply is dropped and the answer decides; if no curves are shown, there is no question
// and nothing is painted.
bool TForm1::EndEyebrowAdding(bool Apply, bool Ask) {
    // Comes before the test of FEyebrowAdding, so a face width line is dropped even when the
    // eyebrow mode is off.
    if (QAbstractButton* FaceWidth = FTools->ButtonOf(kFaceWidthTool); FaceWidth && FaceWidth->isChecked()) {
        FTools->DropLineInProgress();
        Image1->setCursor(Qt::ArrowCursor);
        pnImage->setCursor(Qt::ArrowCursor);
        RzLine1->hide();
        FaceWidth->setChecked(false);
        if (FDocument) FDocument->FUserFaceWidth = 0;
        FCurrentTool = -1;
    }
    if (!FEyebrowAdding) return true;
    if (Ask) {
        Apply = false;
        if (FEyebrowCurvesShown) {
            const auto Answer = QMessageBox::question(
                this, windowTitle(), QString::fromStdString(GetLanguageText("Exit_EBAdding_text")),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
            if (Answer == QMessageBox::Cancel) return false;
            Apply = Answer == QMessageBox::Yes;
        }
    }
    if (FDocument) {
        if (FEyebrowCurvesShown) {
            // The preview goes: the target is as it was before the curves were placed.
            FDocument->RestoreBackup();
            FDocument->FreeBackup();
            // Painting follows the restore so that the brows are not laid over their own preview.
            // With a history event already prepared nothing is painted, since PaintEyebrowsAsStep
            // prepares one of its own.
            if (Apply && !FDocument->IsHistoryPrepared()) PaintEyebrowsAsStep();
        }
        // Freed after the painting, which still needs the loaded pictures.
        FDocument->FreeEyebrowLayers();
        RedrawView(false);
    }
    QvShape1->hide();
    RzLine1->hide();
    FEyebrowCurvesShown = false;
    FDragHandle = 0;
    SetEyebrowAddingMode(false);
    FToolsPanel->grpSelOption->hide();
    FToolsPanel->grpBrushOption->hide();
    ReleaseToolButtons();
    FTools->ButtonOf(FTools->Hand().Id())->setChecked(true);
    QApplication::processEvents();
    UpdateCurrentTool();
    ArrangeOptionGroups();
    return true;
}

// Needs an open document whose target has been restored. The event is prepared before painting,
// recorded on success and cancelled on an exception, so a failed painting leaves no event open.
void TForm1::PaintEyebrowsAsStep() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int Kind = FDocument->FTargetKind;
    FDocument->PrepareHistoryEvent(Kind);
    try {
        const auto [Left, Right] = BrowsWithOpacities();
        if (FEyebrowFourPoint)
            FDocument->PaintEyebrows4(Left, Right, EyebrowColour(), 1.0);
        else
            FDocument->PaintEyebrows2(Left, Right, EyebrowColour(), 1.0);
        RecordHistoryStep(Kind, GetLanguageText("act_EBAdding"));
        FDocument->FModified = true;
        ProgressBar1->setValue(ProgressBar1->maximum());
    } catch (const std::exception& Error) {
        FDocument->CancelHistoryEvent(Kind);
        // Restored before the message box, which would otherwise appear under the wait cursor.
        QApplication::restoreOverrideCursor();
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(Error.what()));
        return;
    }
    QApplication::restoreOverrideCursor();
}

// ---- the handles ----

void TForm1::GrabEyebrowHandle(const TToolPoint& P) {
    FDragLast = P.Doc;
    FDragStartLeft = FLeftBrow;
    FDragStartRight = FRightBrow;
    const int Code = QvShape1->HitTestCurves(P.View.x(), P.View.y());
    FDragHandle = IsBrowHandle(Code) ? Code : 0;
    if (!FDragHandle) {
        FLeftBrowSelected = FRightBrowSelected = false;
        if (grpEBAdding->chkEBChangeColor->isChecked()) PickEyebrowColour(P.Doc);
    } else if (IsLeftBrowHandle(FDragHandle)) {
        FLeftBrowSelected = true;
        // With Ctrl down the other brow keeps its curve lines visible; otherwise only the grabbed
        // brow shows them. ReleaseEyebrowHandle clears both.
        if (!FCtrlDown) FRightBrowSelected = false;
    } else {
        FRightBrowSelected = true;
        if (!FCtrlDown) FLeftBrowSelected = false;
    }
    UpdateEyebrowCurves(false);
}

void TForm1::DragEyebrowHandle(const TToolPoint& P) {
    if (!FDragHandle) return;
    // The offset is measured from the press, and FDragLast does not move during the drag. It is
    // added to the copies from the press, so repeated moves do not add up: pressed at X 100 and
    // now at 130, a point that began at 200 lies at 230.
    const TPoint Delta{P.Doc.x() - FDragLast.x(), P.Doc.y() - FDragLast.y()};
    const auto Moved = [&](TPoint From) { return TPoint{From.X + Delta.X, From.Y + Delta.Y}; };
    const bool Left = IsLeftBrowHandle(FDragHandle);
    TBrowHandles& Brow = Left ? FLeftBrow : FRightBrow;
    TBrowHandles& Start = Left ? FDragStartLeft : FDragStartRight;
    // Codes 1 and 2 carry the whole brow, so all four points shift together, the second middle
    // included even when the template does not show it.
    if (FDragHandle <= 2) {
        for (int i = 0; i < 4; ++i)
            BrowPoint(Brow, i) = Moved(BrowPoint(Start, i));
    } else {
        // Handle 8 gives (8 - 3) / 2 = 2, the end point, and being even it belongs to the right
        // brow.
        const int Index = (FDragHandle - 3) / 2;
        BrowPoint(Brow, Index) = Moved(BrowPoint(Start, Index));
    }
    UpdateEyebrowCurves(false);
}

void TForm1::ReleaseEyebrowHandle() {
    FLeftBrowSelected = FRightBrowSelected = false;
    // The handle is cleared before rendering and before events are processed, so a move delivered
    // in between no longer drags it.
    const int Handle = std::exchange(FDragHandle, 0);
    if (!Handle) {
        UpdateEyebrowCurves(false);
        return;
    }
    // Only the brow that was dragged is marked, but the preview draws both, because the restore
    // has removed both.
    RenderBrows(IsLeftBrowHandle(Handle), !IsLeftBrowHandle(Handle));
    QApplication::processEvents();
}

void TForm1::ShowEyebrowHandleCursor(QPoint View) {
    const int Code = QvShape1->HitTestCurves(View.x(), View.y());
    Image1->setCursor(HandleCursor(Code, grpEBAdding->chkEBChangeColor->isChecked()));
    pnImage->setCursor(Image1->cursor());
}

// Needs an open document. A press on the margin around the photo lies outside its pixels and
// leaves the colour unchanged.
void TForm1::PickEyebrowColour(QPoint Doc) {
    if (Doc.x() < 0 || Doc.y() < 0 || Doc.x() >= FDocument->GetWidth() || Doc.y() >= FDocument->GetHeight())
        return;
    const uint32_t C = FDocument->GetColorAt(Doc.x(), Doc.y());
    TakeEyebrowColour(QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF)));
}

// The hue and saturation of Colour become the brows' colour and the brows are rendered again.
void TForm1::TakeEyebrowColour(const QColor& Colour) {
    double H = 0, S = 0, L = 0;
    ByteRGBToHSL(uint8_t(Colour.red()), uint8_t(Colour.green()), uint8_t(Colour.blue()), H, S, L);
    {
        // Blocked so that two setValue calls do not each start a render; a single one follows
        // below. Hue and saturation are scaled to the slider's range, so a hue of 0.5 on a maximum
        // of 240 would give 120. The lightness is not used.
        const QSignalBlocker QuietHue(grpEBAdding->trbEBHue), QuietSat(grpEBAdding->trbEBSat);
        grpEBAdding->trbEBHue->setValue(int(std::lround(grpEBAdding->trbEBHue->maximum() * H)));
        grpEBAdding->trbEBSat->setValue(int(std::lround(grpEBAdding->trbEBSat->maximum() * S)));
    }
    grpEBAdding->ShowEyebrowColour();
    RenderBrows(false, false);
}

// ---- the window as the eyebrow tool sees it ----

void TWindowToolContext::EnterEyebrowMode() {
    F.SetEyebrowAddingMode(true);
}

bool TWindowToolContext::CurvesShown() const {
    return F.FEyebrowCurvesShown;
}

// The order matters: placing sets FEyebrowCurvesShown, without which cmbEBselectChange returns at
// once, and the backup must exist before that call renders, since each render begins by restoring
// it.
void TWindowToolContext::PlaceCurves(QPoint Start, QPoint End) {
    F.PlaceEyebrowCurves(Start, End);
    // The preview draws over the target as it is now.
    F.Document()->BeginBackup(F.Document()->FTargetKind);
    F.cmbEBselectChange();
}

void TWindowToolContext::GrabHandle(const TToolPoint& P) {
    F.GrabEyebrowHandle(P);
}

void TWindowToolContext::DragHandle(const TToolPoint& P) {
    F.DragEyebrowHandle(P);
}

void TWindowToolContext::ReleaseHandle() {
    F.ReleaseEyebrowHandle();
}

void TWindowToolContext::HoverHandle(QPoint View) {
    F.ShowEyebrowHandleCursor(View);
}

} // namespace tessel
