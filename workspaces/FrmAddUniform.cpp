/*
 * Runs the dialog that puts a portrait into a uniform or an academic gown, with one button group
 * for the garment and one for the portrait. Shortly after the window shows, a picker chooses the
 * garment and output size, the session composes it, the portrait is placed and its transform
 * starts. Adjustments go through OnLayer, which points the session at one layer while a preview
 * dialog runs; PreviewWindowDialog redraws the preview from untouched copies. A timer answers
 * colour picks while the colour dialog is up.
 */
#include "workspaces/FrmAddUniform.h"

#include "adjust/DialogParts.h"
#include "adjust/ViewColorPick.h"
#include "adjust/frmGaussianRadius.h"
#include "adjust/frmLevel.h"
#include "adjust/untAdjustColor.h"
#include "catalogue/frmOpenAcadGrown.h"
#include "catalogue/frmOpenUniform.h"
#include "imaging/common.h"
#include "platform/Sinks.h"
#include "widgets/ViewCanvas.h"
#include "workspaces/ExtractPanels.h"
#include "workspaces/WorkspaceParts.h"

#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <utility>

namespace tessel {

namespace {

constexpr TGarmentToolIds kUniformTools{.Erase = utErase,
                                        .Restore = utRestore,
                                        .PortraitStamp = utPortraitStamp,
                                        .PortraitSource = utPortraitSource,
                                        .GarmentStamp = utGarmentStamp,
                                        .GarmentSource = utGarmentSource,
                                        .GarmentTransform = utGarmentTransform,
                                        .PortraitTransform = utPortraitTransform,
                                        .Warp = utWarp,
                                        .Cut = utCut};

// The garment pictures could not be opened: a message of the program itself, the same in
// every language.
constexpr const char* kGarmentNotOpened = "ไม่สามารถเปิดไฟล์เสื้อได้";

} // namespace

// Text is copied to the base because the body still needs it. Members initialise in declaration
// order, so FSession must be declared before FFolders: Folders is moved from for the latter, and
// FSession would otherwise receive an emptied value.
TFrmAddUniforms::TFrmAddUniforms(QWidget* Parent, const std::string& SettingsRoot, TTextLookup Text,
                                 TCatalogueFolders Folders)
    : TGarmentWindow(Parent, kUniformTools, SettingsRoot + "\\AddUniform", Text, TGarmentViewLook{127, 0}),
      FSession(Folders), FFolders(std::move(Folders)) {
    setObjectName("FrmAddUniforms");
    SetDefaultSlots({{4, 75, 0, 0},
                     {5, 50, 0, 0},
                     {6, 25, 0, 0},
                     {utErase, 200, 255, 200},
                     {utRestore, 200, 255, 200},
                     {10, 200, 200, 0},
                     {utPortraitStamp, 200, 255, 0},
                     {13, 0, 50, 0},
                     {16, 200, 0, 0},
                     {utGarmentStamp, 200, 255, 0}});
    btnDeleteAlpha = ToolButtonOf(utErase);
    btnJStamp = ToolButtonOf(utPortraitStamp);
    btnJacketStamp = ToolButtonOf(utGarmentStamp);
    btnPFreetransform = ToolButtonOf(utPortraitTransform);

    // The group class is shared with background work, so its BtnOpenBackground serves here as the
    // button that changes the garment.
    GrpJacket = new TBackgroundGroup(pnBrushOptions);
    GrpJacket->setObjectName("GrpJacket");
    GrpMan = new QGroupBox(pnBrushOptions);
    GrpMan->setObjectName("GrpMan");
    btnColorAdjust = NewButton(GrpMan, "btnColorAdjust");
    btnManLevel = NewButton(GrpMan, "btnManLevel");
    auto* ManColumn = new QVBoxLayout(GrpMan);
    ManColumn->addWidget(btnColorAdjust);
    ManColumn->addWidget(btnManLevel);
    for (QPushButton* B : {GrpJacket->BtnOpenBackground, GrpJacket->btnLevel, GrpJacket->BtnHueSat,
                           GrpJacket->btnBlur, btnColorAdjust, btnManLevel})
        B->setAutoDefault(false);
    AddOptionGroup(GrpJacket);
    AddOptionGroup(GrpMan);
    // The source view is not offered here.
    btnOrigView->hide();

    // Both dialogs are children of this window, so Qt deletes them with it; they are kept between
    // uses rather than built for each.
    frmGaussianBlur = new TFrmGaussianBlur(this);
    frmAdjustColor = new TfrmAdjustColor(this);
    frmGaussianBlur->Texts = frmAdjustColor->Texts = Text;
    tmrColorPicker = new QTimer(this);
    tmrColorPicker->setObjectName("tmrColorPicker");
    // Only the interval is set here. The timer repeats, and runs from btnColorAdjustClick until
    // that dialog's clean-up or done stops it.
    tmrColorPicker->setInterval(100);
    connect(tmrColorPicker, &QTimer::timeout, this, &TFrmAddUniforms::AnswerFacePick);

    connect(GrpJacket->BtnOpenBackground, &QPushButton::clicked, this, &TFrmAddUniforms::btnOpenJacketClick);
    connect(GrpJacket->btnLevel, &QPushButton::clicked, this, &TFrmAddUniforms::btnGarmentLevelClick);
    connect(GrpJacket->BtnHueSat, &QPushButton::clicked, this, &TFrmAddUniforms::BtnGarmentHueSatClick);
    connect(GrpJacket->btnBlur, &QPushButton::clicked, this, &TFrmAddUniforms::btnBlurClick);
    connect(btnColorAdjust, &QPushButton::clicked, this, &TFrmAddUniforms::btnColorAdjustClick);
    connect(btnManLevel, &QPushButton::clicked, this, &TFrmAddUniforms::btnManLevelClick);
    connect(BtnReset, &QPushButton::clicked, this, &TFrmAddUniforms::BtnResetClick);
}

TFrmAddUniforms::~TFrmAddUniforms() {
    ReleaseWorkData();
}

// ---- the caller's side ----

void TFrmAddUniforms::SetDocumentLayers(TDABLayer* Source, TDABLayer* Target, int GarmentSource) {
    FSession.SetDocumentLayers(Source, Target, GarmentSource);
    // The workspace fills the screen; laid out before it shows, so the first paint has its size.
    if (QScreen* Screen = screen()) setGeometry(Screen->availableGeometry());
}

void TFrmAddUniforms::ReleaseWorkData() {
    // A window whose session never started, for instance after a cancelled first pick, has no
    // settings of its own to save.
    if (FSession.Active()) SaveSettings();
    FSession.ReleaseWorkData();
}

// ---- showing and closing ----

void TFrmAddUniforms::showEvent(QShowEvent* Event) {
    ShowFrame(Event);
    // The picker opens once the window is up.
    QTimer::singleShot(10, this, &TFrmAddUniforms::OneShotStart);
}

void TFrmAddUniforms::OneShotStart() {
    // The window may have been closed within the 10 ms, and a later show event must not start a
    // session that is already running.
    if (!isVisible() || FSession.Active()) return;
    // A cancelled picker and a garment that could not be composed both give false, and on this
    // first pick either one closes the workspace.
    if (!PickAndComposeGarment(false)) return done(Rejected);
    {
        TBusy Busy;
        FSession.PlacePortrait();
    }
    BeginView();
    GarmentTaken();
    // The user first fits the portrait under the garment.
    btnPFreetransform->click();
}

void TFrmAddUniforms::done(int Result) {
    tmrColorPicker->stop();
    EndView(Result);
    QDialog::done(Result);
}

void TFrmAddUniforms::GarmentTaken() {
    EnableGarmentTools();
    // The portrait's buttons are not touched, since they do not depend on a garment. After a
    // failed reset HasGarment decides that these three go off.
    for (QPushButton* B : {GrpJacket->btnLevel, GrpJacket->BtnHueSat, GrpJacket->btnBlur})
        B->setEnabled(FSession.HasGarment());
    FillHistoryList();
    ApplyBrushSettings();
    RepaintAll();
}

// ---- the garment ----

bool TFrmAddUniforms::PickAndComposeGarment(bool Reopen) {
    std::unique_ptr<TGarmentPicker> Picker;
    TOpenUniformDlg* Uniform = nullptr;
    TOpenAcadGrownDlg* Gown = nullptr;
    // Picker owns the dialog, while Gown or Uniform points to the same object by its own type.
    // Just one of them is set, and the test of Gown further down relies on that.
    if (FSession.GarmentSource() == gsGown)
        Picker.reset(Gown = new TOpenAcadGrownDlg(this, FFolders));
    else
        Picker.reset(Uniform = new TOpenUniformDlg(this, FFolders));
    TSizeSection& Sizes = *Picker->Sizes;
    // On reopening, the canvas already exists, so its size is handed to the picker as fixed. A
    // session without a resolution falls back to 72 dpi.
    Sizes.FixedSize = Reopen;
    if (Reopen) {
        Sizes.OutputWidth = FSession.OutputWidth();
        Sizes.OutputHeight = FSession.OutputHeight();
        Sizes.OutputDpi = FSession.OutputDpi() > 0 ? FSession.OutputDpi() : 72;
    }
    // A cancel leaves here without the message, which is kept for garments that fail to compose.
    if (Picker->exec() != QDialog::Accepted) return false;
    TGarmentPick Pick;
    Pick.OutputWidth = Sizes.OutputWidth;
    Pick.OutputHeight = Sizes.OutputHeight;
    Pick.OutputDpi = Sizes.OutputDpi;
    Pick.GarmentWidth = Picker->GarmentWidth;
    Pick.GarmentLeft = Picker->GarmentLeft;
    Pick.GarmentTop = Picker->GarmentTop;
    if (Gown) {
        Pick.Male = Gown->Male;
        Pick.UniversityIndex = Gown->UniversityIndex;
        Pick.DegreeIndex = Gown->DegreeIndex;
        Pick.FacultyIndex = Gown->FacultyIndex;
    } else {
        Pick.Male = Uniform->Male;
        Pick.UniformTypeIndex = Uniform->UniformTypeIndex;
        Pick.UniformIndex = Uniform->UniformIndex;
        Pick.OrgIndex = Uniform->OrgIndex;
        Pick.LevelIndex = Uniform->LevelIndex;
        Pick.BandListIndex = Uniform->BandListIndex;
        Pick.BandIndex = Uniform->BandIndex;
        Pick.UseExtraSigns = Uniform->UseExtraSigns;
        Pick.ExtraSignIndex = Uniform->ExtraSignIndex;
    }
    // The choices are in Pick by now, so the dialog can go before the composing starts. Gown and
    // Uniform dangle from here on and must not be used.
    Picker.reset();
    bool Taken = false;
    {
        TBusy Busy;
        try {
            // An exception leaves Taken false, so it ends in the same message as a plain refusal.
            Taken = FSession.TakePick(Pick);
        } catch (const std::exception&) {
            // A catalogue that cannot be read composes no garment.
        }
    }
    // Not composed: the workspace keeps what it had.
    if (!Taken) reporter().showMessage(kGarmentNotOpened);
    return Taken;
}

void TFrmAddUniforms::btnOpenJacketClick() {
    if (!FSession.Active()) return;
    btnHand->click();
    // Pending work is ended before the picker opens, so a cancel there keeps the garment but not
    // an unfinished transform or polygon.
    FinishFreeTransform(false, false);
    FinishPolygonCut(false);
    // The canvas stays; the portrait keeps its pixels and place.
    if (PickAndComposeGarment(true)) GarmentTaken();
}

void TFrmAddUniforms::BtnResetClick() {
    if (!FSession.Active()) return;
    FinishFreeTransform(false, false);
    FinishPolygonCut(false);
    bool Composed = false;
    {
        TBusy Busy;
        try {
            Composed = FSession.Reset();
        } catch (const std::exception&) {
            // A catalogue that cannot be read composes no garment.
        }
    }
    // Without a garment its tools and OK are off until another is chosen.
    if (!Composed) reporter().showMessage(kGarmentNotOpened);
    // Runs even when nothing was composed, so that the buttons match the session's state; the
    // portrait's transform then starts again, as at the first opening.
    GarmentTaken();
    btnPFreetransform->click();
}

// ---- adjustments ----

void TFrmAddUniforms::OnLayer(int Kind, const std::function<void()>& Command) {
    if (!FSession.Active()) return;
    // A pending transform is offered for its own layer before the target changes.
    EndModes(true, true);
    // Read after EndModes, so a pending transform has been settled under its own kind before the
    // kind is switched.
    const int Kept = FSession.TransformKind;
    FSession.TransformKind = Kind;
    // The destructor puts the old kind back even if Command throws. It runs as soon as Command
    // returns, so Command has to stay until its dialog is finished: with the portrait selected, a
    // garment command sees gkGarment and leaves gkPortrait behind.
    struct TRestore {
        TUniformSession& S;
        int Kind;
        ~TRestore() { S.TransformKind = Kind; }
    } Restore{FSession, Kept};
    Command();
}

void TFrmAddUniforms::btnGarmentLevelClick() {
    OnLayer(gkGarment, [this] { btnLevelClick(); });
}

void TFrmAddUniforms::BtnGarmentHueSatClick() {
    OnLayer(gkGarment, [this] { BtnHueSatClick(); });
}

void TFrmAddUniforms::btnManLevelClick() {
    OnLayer(gkPortrait, [this] { btnLevelClick(); });
}

void TFrmAddUniforms::btnBlurClick() {
    OnLayer(gkGarment, [this] {
        RunPreviewDialog(
            *frmGaussianBlur,
            [this] { FSession.GarmentBlur(frmGaussianBlur->Radius, Text("frmxtract_BlurBackground_text")); },
            [this] {
                // A change still marked when the dialog ends would otherwise be taken up by
                // PreviewWindowDialog the next time this dialog is active.
                frmGaussianBlur->Changed = 0;
                frmLevels->ResetLevels();
            });
    });
}

void TFrmAddUniforms::btnColorAdjustClick() {
    OnLayer(gkPortrait, [this] {
        // The timer must run before the dialog opens, because AnswerFacePick is what serves its
        // colour requests. The last callback stops it again.
        tmrColorPicker->start();
        RunPreviewDialog(
            *frmAdjustColor, [this] { FSession.ColorBalance(frmAdjustColor->Params, Text("act_ColorBalance")); },
            [this] {
                tmrColorPicker->stop();
                frmAdjustColor->Changed = false;
            });
    });
}

// Returns true when it has redrawn the preview, and false when neither dialog is active with a
// change waiting.
bool TFrmAddUniforms::PreviewWindowDialog(TPreviewCopies& Preview) {
    if (frmGaussianBlur->Changed && frmGaussianBlur->isActiveWindow()) {
        // Cleared before the work, so a change made from here on marks the dialog again and is not
        // lost.
        frmGaussianBlur->Changed = 0;
        Preview.Restore();
        // The radius scaled by the zoom looks as the full-size blur will.
        const int Radius = int(std::nearbyint(Frame->Zoom() * frmGaussianBlur->Radius / 100));
        // At a zoom of 50 a radius of 12 becomes 6, while at 25 a radius of 1 rounds to 0. The
        // source is the untouched copy, so successive radii do not add up.
        Preview.Preview->FastBlur(*Preview.Untouched, true, Radius);
        // Whatever the blur did to the alpha, the preview ends up opaque.
        Preview.Preview->FillAlphaOpaque();
        return true;
    }
    if (frmAdjustColor->Changed && frmAdjustColor->isActiveWindow()) {
        frmAdjustColor->Changed = false;
        Preview.Restore();
        // Restore has just brought back the untouched pixels, so the parameters apply to those and
        // not on top of the previous preview.
        Apply(*Preview.Preview, frmAdjustColor->Params, true);
        return true;
    }
    return false;
}

void TFrmAddUniforms::AnswerFacePick() {
    TfrmAdjustColor& C = *frmAdjustColor;
    const TPreviewCopies& Preview = PreviewCopies();
    // Called on each tick of the timer, so this is the usual way out: there is nothing to do
    // without an active dialog, an open request and a preview to read.
    if (!C.isActiveWindow() || !C.PickRequested || Preview.Empty()) return;
    // The preview starts at the canvas's first view pixel when the canvas lies inside the view.
    const QPoint At = PickRegionPoint(Image1->mapFromGlobal(C.PickPoint), Frame->ViewOffset());
    if (PickOnRegion(At, QSize(Preview.Untouched->W, Preview.Untouched->H), false)) {
        // The colour comes from the untouched copy, so an adjustment already shown in the preview
        // does not alter what is picked. PickRequested is left set on this path.
        C.PickedColor = Preview.Untouched->GetColorAt(At.x(), At.y(), 1);
        C.PickedColorReady = true;
    } else {
        // A click outside the preview gives no colour and withdraws the request, so later ticks do
        // not test the same point again.
        C.PickedColorReady = false;
        C.PickRequested = false;
    }
}

// ---- language ----

void TFrmAddUniforms::ApplyWindowLanguage() {
    // The title depends on the garment source at the time of the call, which SetDocumentLayers
    // passes to the session.
    setWindowTitle(Caption(FSession.GarmentSource() == gsGown ? "act_addacadGrown" : "frmAddUniform_text"));
    GrpJacket->setTitle(Caption("frmAddUniform_GrpClothe_text"));
    GrpJacket->BtnOpenBackground->setText(Caption("frmAddUniform_ChangeClothe_text"));
    GrpJacket->btnLevel->setText(Caption("act_Level"));
    GrpJacket->BtnHueSat->setText(Caption("Act_HueSat"));
    GrpJacket->btnBlur->setText(Caption("frmxtract_BlurBackground_text"));
    // The garment tools are named for the garment, the two frames for their layers.
    const std::pair<int, const char*> Tools[] = {{utErase, "frmAddUniform_DeleteAlpha_text"},
                                                 {utRestore, "frmAddUniform_RecoverAlpha_text"},
                                                 {utGarmentStamp, "frmAddUniform_GarmentStamp_text"},
                                                 {utWarp, "frmAddUniform_Warp_text"},
                                                 {utGarmentTransform, "frmAddUniform_GarmentTransform_text"},
                                                 {utPortraitTransform, "frmAddUniform_PortraitTransform_text"}};
    // An id without a button is passed over. The tooltip repeats the caption, so both change
    // together with the language.
    for (const auto& [Id, Key] : Tools)
        if (QToolButton* B = ToolButtonOf(Id)) {
            B->setText(Caption(Key));
            B->setToolTip(B->text());
        }
    GrpMan->setTitle(Caption("frmAddUniform_GrpMan_text"));
    btnColorAdjust->setText(Caption("act_ColorBalance"));
    btnManLevel->setText(Caption("act_Level"));
}

} // namespace tessel
