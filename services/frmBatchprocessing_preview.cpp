// TfrmBatch: the preview of the file shown, its analyses, the controls read into the
// working values and stored into the selected files, the skin pick and the viewer.
#include "services/frmBatchprocessing.h"

#include "adjust/ClickSlider.h"
#include "adjust/DialogParts.h"
#include "adjust/LevelsControls.h"
#include "engine/levels_maps.h"
#include "imageio/ImageFile.h"
#include "platform/FileIO.h"
#include "services/BatchPreviewPicture.h"
#include "services/BatchRetouchControls.h"
#include "services/SaveOptionDLG.h"
#include "services/frmImageViewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

namespace tessel {

namespace {

// Turns the pending file into a preview and moves settings between three places: the controls, the
// working values in FWorking and the parameters of the selected files in FList. LoadPreview
// decodes and fits the file into FBackup, and RefreshPreview derives FShown from it, so
// adjustments do not build up on one another. ReadControls takes the controls into FWorking and
// the Store methods copy one group of them on to the selected files. ShowFileParams goes the
// opposite way, and finishes with ReadControls so that controls and working values agree.
QImage imageOf(const ImageBuffer& Picture) {
    if (Picture.empty()) return {};
    // The QImage constructor only wraps the buffer's memory; the copy lets the result outlive
    // Picture or a later change to it.
    return QImage(Picture.data(), Picture.width(), Picture.height(), int(Picture.stride()), QImage::Format_BGR888)
        .copy();
}

ImageBuffer pictureOf(const QImage& Image) {
    const QImage Bgr = Image.convertToFormat(QImage::Format_BGR888);
    ImageBuffer Picture(Bgr.width(), Bgr.height());
    // Copied row by row because the two line lengths can differ: QImage pads each line to a
    // multiple of 4 bytes, so 5 pixels of 3 bytes take 16 bytes there, not 15.
    for (int y = 0; y < Bgr.height(); ++y)
        std::copy_n(Bgr.constScanLine(y), Picture.stride(), Picture.row(y));
    return Picture;
}

// The picture resampled so that its longer side is Side.
ImageBuffer fitted(const ImageBuffer& Picture, int Side) {
    // Picture must not be empty, or this divides by zero. For 4000 x 3000 and Side 500, D is 0.125
    // and the result 500 x 375; smaller pictures are enlarged. The lower limit of 1 keeps very
    // narrow pictures from losing a dimension.
    const double D = double(Side) / std::max(Picture.width(), Picture.height());
    const int W = std::max(1, int(std::nearbyint(Picture.width() * D)));
    const int H = std::max(1, int(std::nearbyint(Picture.height() * D)));
    return pictureOf(imageOf(Picture).scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

TPackedColor packed(const std::array<uint8_t, 3>& C) {
    // The first component goes into the lowest byte: {243, 193, 171} gives 0xABC1F3.
    return C[0] | C[1] << 8 | C[2] << 16;
}

// Restores the cursor however the scope is left. Qt stacks override cursors, so LoadPreview can
// hold one while the ReadControls it reaches sets another.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The target a reset chooses: Shape12, the third of the top row.
constexpr std::array<uint8_t, 3> kResetTarget{243, 193, 171};

} // namespace

// ---- loading the preview ----

void TfrmBatch::LoadPreview() {
    tmrLoadImage->stop();
    if (FileCount() <= 0 || PendingIndex < 0 || PendingIndex >= FileCount()) return;
    // The file is already shown. ForceReload overrides this when the list has changed under the
    // same row number.
    if (PendingIndex == ShownIndex && !ForceReload) return;
    ListView1->setEnabled(false);
    const TBusyCursor Busy;
    // 95% of the shorter side of the preview area, so the picture fits in either orientation: 600
    // x 400 gives 380.
    const int Hint = int(std::nearbyint(0.95 * std::min(Image2->width(), Image2->height())));
    const TGeneralParam& P = FList.FileParams(PendingIndex);
    std::optional<ImageBuffer> Picture;
    try {
        const LargeBytes Bytes = readFileBytes<LargeBytes>(P.FileName);
        ImageBuffer Decoded = decodeImageReduced(Bytes.data(), Bytes.size(), P.FileName, Hint);
        Decoded.dropAlpha();
        // An empty result is treated like an exception: Picture stays unset and the failure notice
        // is drawn.
        if (!Decoded.empty()) Picture = std::move(Decoded);
    } catch (const std::exception&) {
    }
    if (Picture) {
        ShownIndex = PendingIndex;
        FBackup = fitted(*Picture, std::max(Hint, 1));
        TurnBatchPicture(FBackup, P.Angle);
        // The order matters from here on. ShowFileParams fills FWorking, which tells RunAnalyses
        // what to do; the automatic levels need the histograms of the new FBackup; and the reset
        // drops the previous file's results, which RunAnalyses leaves in place when no automatic
        // adjustment is on.
        ShowFileParams();
        FBackupHistograms = PictureHistograms(FBackup);
        ResetAnalyses();
        RunAnalyses();
        RefreshPreview();
    } else {
        // The file stays in the list with its parameters; the preview says it cannot show it.
        QImage Failed(std::max(Hint, 1), std::max(Hint * 3 / 4, 1), QImage::Format_RGB32);
        Failed.fill(Qt::white);
        QPainter Painter(&Failed);
        // An outline drawn with the default pen reaches one pixel beyond the rectangle's size, so
        // it is shrunk to stay inside the image.
        Painter.drawRect(Failed.rect().adjusted(0, 0, -1, -1));
        Painter.drawText(Failed.rect(), Qt::AlignCenter, QString::fromStdString(Texts("frmBatch_LoadingError")));
        Painter.end();
        FBackup = pictureOf(Failed);
        // Both buffers hold the notice, so ShowAdjusted shows it whichever one it is asked for.
        FShown = FBackup;
        Image2->SetPicture(Failed);
    }
    ListView1->setEnabled(true);
    if (ListView1->isVisible()) ListView1->setFocus();
    ForceReload = false;
}

void TfrmBatch::ResetAnalyses() {
    FAdjust.Tone = {};
    for (auto& Points : FAdjust.Channels)
        Points = {0, 255, 0, 255};
}

void TfrmBatch::RunAnalyses() {
    if (FBackup.empty()) return;
    // Automatic colour takes precedence over automatic levels. Its points depend on the tone, so
    // that is found first, and they are computed on a copy whose longer side is 500. With neither
    // option on, FAdjust is left as it is.
    if (FWorking.AutoColor) {
        FAdjust.Tone = AutoTone(FBackup);
        FAdjust.Channels = AutoColorPoints(fitted(FBackup, 500), FAdjust.Tone, chklimitAutoColor->isChecked());
    } else if (FWorking.AutoLevel) {
        FAdjust.Channels = AutoLevelPoints(FBackupHistograms);
    }
}

void TfrmBatch::RefreshPreview() {
    if (FBackup.empty()) return;
    FAdjust.Levels = FWorking.Levels;
    FAdjust.ColorBalance = FWorking.ColorBalance;
    FAdjust.AutoColor = FWorking.AutoColor;
    if (PreviewNeutral(FAdjust))
        FShown = FBackup;
    else
        ApplyPreviewAdjustments(FBackup, FShown, FAdjust);
    FShownHistograms = PictureHistograms(FShown);
    Image1->update();
    // If the button for the original is held down during a refresh, the unadjusted picture stays
    // in view.
    ShowAdjusted(!btnOrig->isDown());
}

void TfrmBatch::ShowAdjusted(bool Adjusted) {
    Image2->SetPicture(imageOf(Adjusted ? FShown : FBackup));
}

void TfrmBatch::ClearPreview() {
    // An empty FBackup also marks that there is no preview: RunAnalyses, RefreshPreview and the
    // turn in RotateSelected then do nothing.
    FBackup = ImageBuffer();
    FShown = ImageBuffer();
    FShownHistograms = {};
    Image1->update();
    Image2->SetPicture({});
}

// ---- controls to working values, and into the selected files ----

void TfrmBatch::ReadControls(bool Refresh) {
    const TBusyCursor Busy;
    pnParams->Read(FWorking);
    FWorking.Retouch = chkretouch->isChecked();
    FWorking.Levels.Master.InLow = uint8_t(trbLevelLow->value());
    FWorking.Levels.Master.InHigh = uint8_t(trbLevelHigh->value());
    // The stored gamma is the reciprocal of the one on the slider: 2.0 there is kept as 0.5.
    // ShowFileParams inverts it again.
    FWorking.Levels.Gamma = 1 / GammaFromSlider(trbGamma->value());
    TColorBalanceParams& B = FWorking.ColorBalance;
    // The three sliders show one zone at a time, so only that zone is written and the others keep
    // their values. Without a current entry the index is -1 and zone 0 is used.
    const size_t Zone = size_t(std::max(0, RzComboBox1->currentIndex()));
    B.CyanRed[Zone] = int8_t(trbred->value());
    B.MagentaGreen[Zone] = int8_t(trbgre->value());
    B.YellowBlue[Zone] = int8_t(trbBlu->value());
    // Applied after the sliders are read, since both write to the same colour balance.
    if (FSkinPicked) SetSkinCorrection(B, FPicked, FTarget);
    B.PreserveLuminosity = chkpreserveL->isChecked();
    const TBatchOutputChoice Choice = FSaveOptions->Choice();
    if (Choice.SaveMode == kSaveToFolder) FTakenFolder = Choice.Folder.string();
    // The save options go to the list's default parameters, not to FWorking. The folder is
    // replaced only in folder mode, so a spell in another mode does not lose it.
    TGeneralParam& Out = FList.DefaultParams;
    Out.SaveMode = Choice.SaveMode;
    Out.SaveFolder = Choice.SaveMode == kSaveToFolder ? FTakenFolder : Out.SaveFolder;
    Out.SavePrefix = Choice.Prefix;
    Out.SaveSuffix = Choice.Suffix;
    FWorking.AutoLevel = rbtnAutoLevel->isChecked();
    FWorking.AutoColor = rbtnAutoColor->isChecked();
    // RunAnalyses does not clear old results, so they are dropped here when both automatic
    // adjustments are off.
    if (!FWorking.AutoLevel && !FWorking.AutoColor) ResetAnalyses();
    if (Refresh && FileCount() > 0) {
        if (FWorking.AutoColor) FAdjust.Tone = {};
        RunAnalyses();
        RefreshPreview();
    }
}

void TfrmBatch::StoreRetouchParams(bool Refresh) {
    // Reading first brings FWorking up to date; only then is the retouch group copied to the
    // selected files. The other Store methods follow the same order with their own group.
    ReadControls(Refresh);
    FList.StoreRetouch(SelectedIndices(), FWorking);
}

void TfrmBatch::StoreLevels(bool Refresh) {
    ReadControls(Refresh);
    FList.StoreLevels(SelectedIndices(), FWorking);
}

void TfrmBatch::StoreColorBalance(bool Refresh) {
    ReadControls(Refresh);
    FList.StoreColorBalance(SelectedIndices(), FWorking);
}

void TfrmBatch::StoreSaveOptions(bool Refresh) {
    // Nothing is copied to the selected files here, because ReadControls has already put the save
    // options into FList.DefaultParams.
    ReadControls(Refresh);
}

void TfrmBatch::StoreAutoAdjust(bool Refresh) {
    ReadControls(Refresh);
    FList.StoreAutoAdjust(SelectedIndices(), FWorking);
}

// ---- a file's parameters into the controls ----

void TfrmBatch::ShowFileParams() {
    if (PendingIndex < 0 || PendingIndex >= FileCount()) return;
    const TGeneralParam& P = FList.FileParams(PendingIndex);
    // Copied before the controls are set: ShowZone takes its slider values from FWorking, and the
    // closing ReadControls picks up just the visible zone, so the remaining zones come from here.
    FWorking.Levels = P.Levels;
    FWorking.ColorBalance = P.ColorBalance;
    chkretouch->setChecked(P.Retouch);
    chkretouchClick();
    // Cleared so that ReadControls does not apply the skin correction picked on another file to
    // this one.
    FSkinPicked = false;
    FLevelPair->Set(P.Levels.Master.InLow, P.Levels.Master.InHigh);
    // The display value is the reciprocal, 0.5 giving 2.0; a stored gamma of 0 or less cannot be
    // inverted and shows as 1.0.
    const double Shown = P.Levels.Gamma > 0 ? 1 / P.Levels.Gamma : 1.0;
    {
        const QSignalBlocker Quiet(trbGamma);
        trbGamma->setValue(SliderFromGamma(Shown));
    }
    SetEditQuietly(edtGamma, Shown);
    ShowZone(std::max(0, RzComboBox1->currentIndex()));
    chkpreserveL->setChecked(P.ColorBalance.PreserveLuminosity);
    pnParams->Show(P);
    (P.AutoLevel ? rbtnAutoLevel : P.AutoColor ? rbtnAutoColor : rbtnNoadjust)->setChecked(true);
    chklimitAutoColor->setChecked(P.LimitAutoColor);
    // Brings the remaining fields of FWorking, such as the retouch settings and automatic flags,
    // in line with the controls. No refresh is asked for, as LoadPreview does its own afterwards.
    ReadControls(false);
}

// Zone indexes the buttons, the combo box entries and the colour balance arrays alike, so it must
// be from 0 to 3.
void TfrmBatch::ShowZone(int Zone) {
    ZoneButtons[size_t(Zone)]->setChecked(true);
    RzComboBox1->setCurrentIndex(Zone);
    const TColorBalanceParams& B = FWorking.ColorBalance;
    trbred->setValue(B.CyanRed[size_t(Zone)]);
    trbgre->setValue(B.MagentaGreen[size_t(Zone)]);
    trbBlu->setValue(B.YellowBlue[size_t(Zone)]);
}

void TfrmBatch::rbtnSHighlightClick() {
    for (int Zone = 0; Zone < 4; ++Zone)
        if (ZoneButtons[size_t(Zone)]->isChecked()) ShowZone(Zone);
}

void TfrmBatch::chkretouchClick() {
    const bool On = chkretouch->isChecked();
    pnParams->setEnabled(On);
    btnPreview->setEnabled(On);
    // Only a signal from the box itself stores. When ShowFileParams calls this directly, it merely
    // enables or disables the controls for the file.
    if (sender() == chkretouch) StoreRetouchParams(true);
}

// ---- reset ----

void TfrmBatch::ResetWorkingValues() {
    FWorking.AutoColor = FWorking.AutoLevel = false;
    FWorking.Levels = {};
    FWorking.ColorBalance = {};
    FSkinPicked = false;
    ResetAnalyses();
    FLevelPair->Set(0, 255);
    FGammaPair->Reset();
    rbtnNoadjust->setChecked(true);
    chkpreserveL->setChecked(false);
    // Comes after the colour balance is cleared, because ShowZone loads the sliders from it.
    ShowZone(1);
    FPicked = {255, 255, 255};
    PaintSwatch(Shape7, packed(FPicked));
    ChooseTarget(kResetTarget);
}

void TfrmBatch::btnResetClick() {
    // The controls have to be reset first, since each Store call reads them again. The calls pass
    // false so that the preview is redrawn once, at the end.
    ResetWorkingValues();
    StoreRetouchParams(false);
    StoreLevels(false);
    StoreColorBalance(false);
    StoreSaveOptions(false);
    StoreAutoAdjust(false);
    RefreshPreview();
}

// ---- the skin colour ----

void TfrmBatch::btnColorpickClick() {
    Image2->SetPicking(btnColorpick->isChecked());
}

void TfrmBatch::PickSkinAt(QPoint Pixel) {
    // The colour is taken from the unadjusted picture, so current adjustments do not influence it.
    // If there is no result, the earlier pick stays.
    const auto Picked = PickSkinColour(FBackup, Pixel.x(), Pixel.y());
    if (!Picked) return;
    FPicked = *Picked;
    PaintSwatch(Shape7, packed(FPicked));
    // Must be set before the store, because ReadControls applies the correction only when a colour
    // has been picked.
    FSkinPicked = true;
    StoreColorBalance(true);
}

void TfrmBatch::ChooseTarget(const std::array<uint8_t, 3>& Colour) {
    // Choosing a target changes no file by itself; it takes effect at the next ReadControls with a
    // skin colour picked.
    FTarget = Colour;
    PaintSwatch(Shape8, packed(Colour));
}

// ---- the other buttons ----

void TfrmBatch::btnSetasDefaultClick() {
    pnParams->Read(FList.RetouchDefaults);
    SaveSettings();
    // Only the slots after the present files are set up anew, so files already listed keep their
    // own parameters: with 3 files, it starts at slot 3.
    FList.InitFileParams(size_t(FileCount()), FList.Capacity() - 1);
}

void TfrmBatch::btnSaveOptionClick() {
    if (FSaveOptions->exec() == QDialog::Accepted) StoreSaveOptions(true);
}

void TfrmBatch::btnPreviewClick() {
    if (FileCount() <= 0) return;
    const int Shown = ShownIndex >= 0 ? ShownIndex : std::clamp(PendingIndex, 0, FileCount() - 1);
    TImageViewDlg Viewer(this);
    Viewer.Texts = Texts;
    Viewer.AutoColor = AutoColor;
    // The shown file comes first, then the selected ones after it, then those before it. With file
    // 3 shown and 1, 3 and 5 selected, the viewer gets 3, 5, 1; the strict comparisons keep file 3
    // from being added twice.
    Viewer.AddParams(FList.FileParams(Shown));
    const std::vector<int> Selected = SelectedIndices();
    for (int i : Selected)
        if (i > Shown) Viewer.AddParams(FList.FileParams(i));
    for (int i : Selected)
        if (i < Shown) Viewer.AddParams(FList.FileParams(i));
    if (Viewer.exec() != QDialog::Accepted) return;
    // Only the retouch settings the viewer edits come back.
    CopyRetouchSettings(Viewer.CurrentParams(), FList.FileParams(Shown));
    // ShowFileParams reads the file at PendingIndex. The store after it then spreads the new
    // retouch settings to the whole selection, without a refresh since the preview does not apply
    // retouching.
    PendingIndex = Shown;
    ShowFileParams();
    StoreRetouchParams(false);
}

} // namespace tessel
