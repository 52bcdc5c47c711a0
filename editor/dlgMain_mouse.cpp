// The working view's mouse: a press starts a stroke with its history step prepared, moves
// dab the current tool at its spacing, the release records the stroke as one step.
#include "editor/CanvasOverlays.h"
#include "editor/dlgMain.h"
#include "engine/core.h"
#include "platform/Sinks.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tessel {

double DabSpacing(int Tool, int Radius) {
    const double R = Radius;
    switch (Tool) {
    case 0:
    case 1:
    case 50:
    case 2:
    case 15:
    case 17:
    case 35:
    case 40:
        return 0.1 * R;
    case 3:
    case 24:
    case 25:
    case 29:
        return 0.2 * R;
    case 20:
        return R < 60 ? 0.07 * R : R < 150 ? 0.1 * R : 0.4 * R;
    case 27:
        return 0.4 * R;
    case 4:
        return 5;
    case 32:
    case 33:
        return 50;
    case 152:
        return 0.5 * R;
    case 153:
    case 154:
    case 155:
    case 156:
    case 157:
    case 160:
    case 163:
        return 0.1 * R;
    default:
        return 0;
    }
}

void TForm1::BuildMouse() {
    CirCursor = new TOutlineShape(Image1, false);
    CirCursor->setObjectName("CirCursor");
    StampOrigCursor = new TOutlineShape(Image1, true);
    StampOrigCursor->setObjectName("StampOrigCursor");
    RzLine1 = new TGuideLine(Image1);
    RzLine1->setObjectName("RzLine1");
    RzBorder1 = new QFrame(Image1);
    RzBorder1->setObjectName("RzBorder1");
    RzBorder1->setAttribute(Qt::WA_TransparentForMouseEvents);
    RzBorder1->setStyleSheet("QFrame#RzBorder1 { border: 1px solid red; background: transparent; }");
    RzBorder1->hide();
    connect(Image1, &TViewCanvas::MouseDown, this, &TForm1::Image1MouseDown);
    connect(Image1, &TViewCanvas::MouseMove, this, &TForm1::Image1MouseMove);
    connect(Image1, &TViewCanvas::MouseUp, this, &TForm1::Image1MouseUp);
    // The brush outline stands for the pointer: it shows only once the pointer has been seen
    // over the view, never at a place the pointer never was.
    connect(Image1, &TViewCanvas::MouseLeave, this, [this] {
        FPointerOverView = false;
        CirCursor->hide();
    });
    // A pan started by the press ends without a release of its own.
    connect(Image1, &TViewCanvas::EndDrag, this, [this] {
        FStrokeActive = false;
        if (FToolChangePending) UpdateCurrentTool();
    });
}

QPoint TForm1::ViewToDocument(int X, int Y) const {
    const int Zoom = std::max(FZoom, 1);
    return QPoint(static_cast<int>((int64_t(X) - FViewOffset.x()) * 100 / Zoom),
                  static_cast<int>((int64_t(Y) - FViewOffset.y()) * 100 / Zoom));
}

namespace {

// A key of the language file.
constexpr std::string_view Text(std::string_view Key) {
    return Key;
}

// The history step each stroke tool records.
struct TStrokeStep {
    int Tool;
    std::string_view Key;
};
constexpr TStrokeStep kStrokeSteps[] = {
    {0, Text("act_Select")},  {1, Text("act_Erase_Select")}, {8, Text("act_Fill_Select")},
    {2, Text("act_Brush")},   {3, Text("act_HBrush")},       {20, Text("act_Color_Brush")},
    {24, Text("act_Dodge")},  {25, Text("act_Burn")},        {27, Text("act_Sponge")},
    {40, Text("act_pencil")}, {15, Text("act_stamp")},       {35, Text("act_HealBrush")},
    {52, Text("act_HealZit")}};

// A press refused with a message: the message box takes the press's release, so the press
// ends here.
void RefusePress(TForm1& Form, std::string_view Key) {
    Form.FStrokeActive = false;
    reporter().showMessage(Form.GetLanguageText(Key));
}

// Modifier keys that went down while another window had the focus (a message box, say)
// never reached the key hook: the press that carries them tells.
void TakeHeldModifiers(TForm1& Form, Qt::KeyboardModifiers Shift) {
    bool Changed = false;
    for (auto [Modifier, Flag] :
         {std::pair{Qt::AltModifier, &TForm1::FAltDown}, std::pair{Qt::ControlModifier, &TForm1::FCtrlDown},
          std::pair{Qt::ShiftModifier, &TForm1::FShiftDown}}) {
        if (!Shift.testFlag(Modifier) || Form.*Flag) continue;
        Form.*Flag = true;
        Changed = true;
    }
    if (Changed) Form.UpdateCurrentTool();
}

// A stroke paints the photo's working layers; a view left on the original layer (as a page
// change leaves it, the two then alike) is turned to them, so the stroke shows as it goes.
void ShowWorkingLayers(TForm1& Form, TMyFilter& Doc) {
    if (Doc.FDisplayKind != osOrig) return;
    Doc.FDisplayKind = Form.FSelectMode ? osOutputMarked : osOutput;
    Form.RedrawView(false);
}

} // namespace

std::string TForm1::StrokeCaption(int Tool) const {
    if (Tool == 29) return "test test"; // the test brush's step has no translation
    for (const TStrokeStep& Step : kStrokeSteps)
        if (Step.Tool == Tool) return GetLanguageText(Step.Key);
    return {};
}

bool TForm1::BeginStroke(int Kind) {
    // A dialog or an earlier stroke still holds a step open: this press changes nothing.
    if (FDocument->IsHistoryPrepared()) return false;
    FDocument->PrepareHistoryEvent(Kind);
    FStrokeKind = Kind;
    ShowWorkingLayers(*this, *FDocument);
    return true;
}

void TForm1::RecordStroke() {
    // Only a stroke whose press prepared the step is recorded.
    if (FStrokeKind < 0 || !FDocument->IsHistoryPrepared()) return;
    const int Kind = FStrokeKind;
    FStrokeKind = -1;
    RecordHistoryStep(Kind, StrokeCaption(FCurrentTool));
}

// Clone stamp and heal: the source set with Alt, the offset taken per stroke or kept
// from the first stroke after the source was set.
bool TForm1::BeginSourceStroke(QPoint P, QPoint Source, QPoint& Offset, bool& Aligned, bool& Stroke,
                               const QCheckBox* Align) {
    if (Source.x() == kNoToolPoint) {
        RefusePress(*this, Text("stamp_warning_message_text"));
        return false;
    }
    if (!BeginStroke(FDocument->FTargetKind)) return false;
    Stroke = true;
    if (!Align->isChecked() || !Aligned) Offset = P - Source;
    if (Align->isChecked()) Aligned = true;
    StampOrigCursor->show();
    UpdateBrushCursor();
    return true;
}

void TForm1::Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    if (Button == Qt::RightButton) {
        if (!(QApplication::mouseButtons() & Qt::LeftButton) && FCurrentTool == 12) UpdateCurrentTool();
        ToggleBrushOptions(X, Y);
        return;
    }
    if (Button != Qt::LeftButton || FStrokeActive || !FDocument) return;
    CloseBrushOptions();
    TakeHeldModifiers(*this, Shift);
    FStrokeActive = true;
    TMyFilter& Doc = *FDocument;
    const QPoint P = ViewToDocument(X, Y);
    const int Tool = FCurrentTool;
    switch (Tool) {
    case 0:
    case 1:
    case 8:
    case 2:
    case 3:
    case 20:
    case 24:
    case 25:
    case 27:
    case 29:
    case 40:
    case 17:
        if (!BeginStroke(Tool <= 1 || Tool == 8 ? osMarked : Tool == 17 ? osHP : Doc.FTargetKind)) {
            FStrokeActive = false;
            return;
        }
        ApplyToolAt(Tool, P.x(), P.y());
        break;
    case 15:
        if (BeginSourceStroke(P, FStampSource, FStampOffset, FStampAligned, FStampStroke, chkStampAlign))
            ApplyToolAt(Tool, P.x(), P.y());
        break;
    case 35:
        if (BeginSourceStroke(P, FHealSource, FHealOffset, FHealAligned, FHealStroke, chkHealAlign))
            ApplyToolAt(Tool, P.x(), P.y());
        break;
    case 13:
        ShowWorkingLayers(*this, Doc);
        ApplyToolAt(Tool, P.x(), P.y());
        break;
    case 49:
        FRedEyeBox.setCoords(X, Y, X + 10, Y + 10);
        RzBorder1->show();
        ApplyToolAt(Tool, P.x(), P.y());
        break;
    case 52:
        if (!BeginStroke(Doc.FTargetKind)) {
            FStrokeActive = false;
            return;
        }
        FPimpleStroke.clear();
        FPimpleMoved = false;
        FHealSource = P;
        FHealOffset = QPoint(0, 0);
        FHealStroke = true;
        StampOrigCursor->show();
        UpdateBrushCursor();
        FSelectMode = true;
        Doc.FDisplayKind = osOutputMarked;
        FFeatherChanged = false;
        Doc.AddSelectionDab(P.x(), P.y(), true);
        FPimpleStroke.push_back(P);
        break;
    case 152:
    case 153:
    case 154:
    case 155:
    case 156:
        ApplyToolAt(Tool, P.x(), P.y());
        tmrrepeatCommand->start(); // a held button keeps warping at the pointer
        break;
    case 160:
        if (FSlimGuideStarted) {
            // Alt was let go after the guide's first point: this click is its second.
            ApplyToolAt(165, P.x(), P.y());
            break;
        }
        if (!FSlimGuideSet) {
            RefusePress(*this, Text("frmIwarp_setvect_message"));
            break;
        }
        ApplyToolAt(Tool, P.x(), P.y());
        tmrrepeatCommand->start();
        break;
    default:
        ApplyToolAt(Tool, P.x(), P.y());
        break;
    }
}

void TForm1::Image1MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers, int X, int Y) {
    FPointerPos = QPoint(X, Y);
    FPointerOverView = true;
    if (!FDocument) return;
    TMyFilter& Doc = *FDocument;
    const int Tool = FCurrentTool;
    if (!(Buttons & Qt::LeftButton)) tmrrepeatCommand->stop();
    // Dabs only belong to a stroke this view started.
    const bool Painting = (Buttons & Qt::LeftButton) && FStrokeActive;
    const QPoint P = ViewToDocument(X, Y);
    const bool WarpTool = Tool >= 152 && Tool <= 165;
    const auto Far = [&] {
        const bool Selection = Tool == 0 || Tool == 1 || Tool == 50;
        const int Radius =
            WarpTool ? (FWarpLayer ? FWarpLayer->GetRadius() : 0) : Doc.GetBrushRadius(!Selection);
        const double S = DabSpacing(Tool, Radius);
        const double DX = double(P.x()) - FLastToolPoint.x(), DY = double(P.y()) - FLastToolPoint.y();
        return DX * DX + DY * DY > S * S;
    };
    const auto DabIfFar = [&] {
        if (Far()) ApplyToolAt(Tool, P.x(), P.y());
    };
    switch (Tool) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 16:
    case 17:
    case 20:
    case 24:
    case 25:
    case 27:
    case 29:
    case 40:
    case 50:
        UpdateBrushCursor();
        if (Painting && Tool != 50) DabIfFar();
        break;
    case 4:
        if (Painting) DabIfFar();
        break;
    case 12:
        if (Painting) ApplyToolAt(Tool, P.x(), P.y());
        break;
    case 13:
        UpdateBrushCursor();
        break;
    case 15:
    case 35:
        UpdateBrushCursor();
        if (Painting && (Tool == 15 ? FStampStroke : FHealStroke)) DabIfFar();
        break;
    case 49:
        if (RzBorder1->isVisible()) {
            FRedEyeBox.setRight(X);
            FRedEyeBox.setBottom(Y);
            RzBorder1->resize(std::abs(X - FRedEyeBox.left()), std::abs(Y - FRedEyeBox.top()));
        }
        break;
    case 51:
        if (!(Buttons & Qt::LeftButton)) updateLine();
        break;
    case 52:
        UpdateBrushCursor();
        if (Painting && FHealStroke) {
            Doc.AddSelectionDab(P.x(), P.y(), true);
            RedrawView(true);
            FPimpleStroke.push_back(P);
            FPimpleMoved = true;
        }
        break;
    case 152:
        UpdateWarpBrushCursor();
        Image1->setCursor(Qt::ArrowCursor);
        // A push drags the field from the last dab to the pointer.
        if (Painting && FWarpLayer && FWarpField && Far()) {
            const int R = FWarpLayer->GetRadius();
            AddWarpStrokeRect(P.x() - R, P.y() - R, P.x() + R, P.y() + R);
            FWarpField->WarpDab(FLastToolPoint.x(), FLastToolPoint.y(), P.x(), P.y(), 0);
            ApplyToolAt(Tool, P.x(), P.y());
        }
        break;
    case 153:
    case 154:
    case 155:
    case 156:
    case 157:
    case 160:
    case 163:
    case 164:
        UpdateWarpBrushCursor();
        Image1->setCursor(Tool == 160 ? Qt::ArrowCursor : Qt::BlankCursor);
        if (Painting) DabIfFar();
        break;
    case 165:
        UpdateWarpBrushCursor();
        Image1->setCursor(Qt::CrossCursor);
        break;
    default:
        break;
    }
}

void TForm1::Image1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int, int) {
    tmrrepeatCommand->stop();
    if (Button == Qt::LeftButton && FStrokeActive && FDocument) FinishStroke();
    if (Button == Qt::LeftButton) FStrokeActive = false;
    if (FToolChangePending) UpdateCurrentTool();
}

void TForm1::FinishStroke() {
    TMyFilter& Doc = *FDocument;
    switch (FCurrentTool) {
    case 0:
    case 1:
    case 8:
        RecordStroke();
        break;
    case 2:
    case 3:
    case 20:
    case 24:
    case 25:
    case 27:
    case 29:
    case 40:
        Doc.ClearStrokeMask();
        RecordStroke();
        break;
    case 15:
        Doc.ClearStrokeMask();
        if (FStampStroke) {
            RecordStroke();
            StampOrigCursor->hide();
            FStampStroke = false;
        }
        break;
    case 17: {
        // Re-retouching asks for its radius; until that dialog exists the area is let go.
        if (FStrokeKind >= 0) Doc.CancelHistoryEvent(FStrokeKind);
        FStrokeKind = -1;
        Doc.ClearRetouchMask();
        RedrawView(false);
        break;
    }
    case 35:
        Doc.ClearStrokeMask();
        if (FHealStroke) {
            Doc.HealAt(0, 0, FHealOffset.x(), FHealOffset.y(), trbStampBrushOpacity->value(), -1, true);
            RedrawView(true);
            Doc.FModified = true;
            RecordStroke();
            StampOrigCursor->hide();
            FHealStroke = false;
        }
        break;
    case 49:
        RzBorder1->hide();
        break;
    case 52:
        FinishPimpleStroke();
        break;
    default:
        break;
    }
}

void TForm1::FinishPimpleStroke() {
    if (!FHealStroke) return;
    TMyFilter& Doc = *FDocument;
    Doc.ClearStrokeMask();
    // The document's own default strength applies: the window has no strength slider.
    const double Strength = -1.0;
    const int Opacity = trbStampBrushOpacity->value();
    if (FPimpleMoved && FPimpleStroke.size() > 1) {
        std::vector<TPoint> Points;
        Points.reserve(FPimpleStroke.size());
        for (const QPoint& P : FPimpleStroke)
            Points.push_back(TPoint{P.x(), P.y()});
        std::stable_sort(Points.begin(), Points.end(),
                         [](const TPoint& A, const TPoint& B) { return A.X < B.X; });
        Doc.HealPoints(Points.data(), int(Points.size()), Opacity, Strength, false);
        RedrawView(true);
        Doc.CommitOutputToOriginal();
        RedrawView(false);
        Doc.HealPoints(Points.data(), int(Points.size()), Opacity, Strength, true);
    } else {
        const QPoint P = FPimpleStroke.empty() ? FHealSource : FPimpleStroke.front();
        Doc.HealAt(P.x(), P.y(), 0, 0, Opacity, Strength, false);
        Doc.HealAt(P.x(), P.y(), 0, 0, Opacity, Strength, true);
        RedrawView(true);
        RedrawView(false);
    }
    RedrawView(true);
    Doc.FModified = true;
    RecordStroke();
    StampOrigCursor->hide();
    FHealStroke = false;
    ApplyToolAt(10, 0, 0);
    FSelectMode = false;
    ProgressBar1->setValue(ProgressBar1->maximum());
    QCoreApplication::processEvents();
}

void TForm1::UpdateBrushCursor() {
    const int Tool = FCurrentTool;
    const int BrushSize = edtBrushSize->value();
    double Diameter = -1;
    switch (Tool) {
    case 0:
    case 1:
        Diameter = edtSelBrushSize->value();
        break;
    case 17:
        Diameter = BrushSize;
        break;
    case 50:
        Diameter = 1;
        break;
    case 2:
    case 3:
    case 13:
    case 15:
    case 20:
    case 24:
    case 25:
    case 27:
    case 29:
    case 35:
    case 40:
    case 52:
        Diameter = std::nearbyint(0.6 * BrushSize);
        break;
    default:
        CirCursor->hide();
        updateLine();
        return;
    }
    const int Width = std::max(1, static_cast<int>(std::nearbyint(Diameter * FZoom / 100.0)));
    Image1->setCursor(Width > 8 ? Qt::BlankCursor : Qt::CrossCursor);
    updateLine();
    CirCursor->setGeometry(FPointerPos.x() - Width / 2, FPointerPos.y() - Width / 2, Width, Width);
    CirCursor->setVisible(FPointerOverView);
    if (Tool == 15 || Tool == 35 || Tool == 52) {
        const QPoint Offset = Tool == 15 ? FStampOffset : FHealOffset;
        StampOrigCursor->setGeometry(
            CirCursor->x() - static_cast<int>(std::nearbyint(Offset.x() * FZoom / 100.0)),
            CirCursor->y() - static_cast<int>(std::nearbyint(Offset.y() * FZoom / 100.0)), Width, Width);
    }
}

void TForm1::updateLine() {
    const bool Shown = FCurrentTool == 13 || (FCurrentTool == 51 && btnSetFaceWidth->isChecked());
    if (!Shown) {
        RzLine1->hide();
        return;
    }
    const QPoint A(static_cast<int>(std::trunc(FLineStart.x() * FZoom / 100.0 + FViewOffset.x())),
                   static_cast<int>(std::trunc(FLineStart.y() * FZoom / 100.0 + FViewOffset.y())));
    RzLine1->SetEnds(A, FPointerPos, 10);
}

} // namespace tessel
