// The uniform and gown workspace: a full-window modal editor that dresses the portrait in a
// civil-service uniform or an academic gown on the print canvas picked in the garment
// picker. The portrait is fitted under the garment by free transform and touched up with
// its stamp, colour balance and levels; the garment is moved, scaled, warped, cut, erased
// and restored, stamped, blurred and adjusted. OK gives the composition on the canvas
// back; the caller resizes the document to it as one step.
#pragma once

#include "catalogue/CatalogueFolder.h"
#include "workspaces/GarmentWindowParts.h"
#include "workspaces/UniformSession.h"

#include <string>

class QGroupBox;
class QPushButton;
class QTimer;

namespace tessel {

class TBackgroundGroup;
class TFrmGaussianBlur;
class TfrmAdjustColor;

// The uniform workspace's tool ids.
enum TUniformToolId : int {
    utErase = 7,
    utRestore = 8,
    utPortraitStamp = 11,
    utPortraitSource = 12,
    utGarmentTransform = 14,
    utPortraitTransform = 15,
    utGarmentStamp = 17,
    utGarmentSource = 18,
    utWarp = 19,
    utCut = 20,
};

class TFrmAddUniforms : public TGarmentWindow {
    Q_OBJECT
public:
    // Settings live under SettingsRoot's "AddUniform" sub-key; Text gives the captions; the
    // catalogues are read from Folders.
    TFrmAddUniforms(QWidget* Parent, const std::string& SettingsRoot, TTextLookup Text,
                    TCatalogueFolders Folders = TCatalogueFolders::Program());
    ~TFrmAddUniforms() override;

    TUniformSession& Session() override { return FSession; }
    const TUniformSession& Session() const override { return FSession; }

    // ---- the caller's side ----
    void SetDocumentLayers(TDABLayer* Source, TDABLayer* Target, int GarmentSource);
    int64_t& MemoryBudget() { return FSession.MemoryBudget; }
    int32_t OutputWidth() const { return FSession.OutputWidth(); }
    int32_t OutputHeight() const { return FSession.OutputHeight(); }
    int32_t OutputDpi() const { return FSession.OutputDpi(); }
    void ApplyResult() { FSession.ApplyResult(); }
    void ReleaseWorkData();

    // ---- commands ----
    // The picker over the output canvas (kept when Reopen), the garment composed and placed
    // on it; false when the picker was cancelled or the garment could not be composed (the
    // fixed message shown then, the workspace as it was).
    bool PickAndComposeGarment(bool Reopen);
    void btnOpenJacketClick();
    void BtnResetClick();
    // Levels and hue/saturation of the garment, its blur; colour balance and levels of the
    // portrait.
    void btnGarmentLevelClick();
    void BtnGarmentHueSatClick();
    void btnBlurClick();
    void btnColorAdjustClick();
    void btnManLevelClick();
    // The face-colour pick of the colour dialog answered from the preview's untouched copy:
    // a screen point on the preview, or the request dropped when it lies off it.
    void AnswerFacePick();

    TBackgroundGroup* GrpJacket = nullptr; // another garment, levels, hue/saturation, blur
    QGroupBox* GrpMan = nullptr;           // the portrait
    QPushButton *btnColorAdjust = nullptr, *btnManLevel = nullptr;
    QToolButton *btnDeleteAlpha = nullptr, *btnJStamp = nullptr, *btnJacketStamp = nullptr,
                *btnPFreetransform = nullptr;
    TFrmGaussianBlur* frmGaussianBlur = nullptr;
    TfrmAdjustColor* frmAdjustColor = nullptr;
    QTimer* tmrColorPicker = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;
    void ApplyWindowLanguage() override;
    bool PreviewWindowDialog(TPreviewCopies& Preview) override;

private:
    void OneShotStart();
    // After a garment was taken or composed again: its controls, the history and the view.
    void GarmentTaken();
    // Runs Command with the transform target set to Kind, a pending transform applied
    // (asking) first.
    void OnLayer(int Kind, const std::function<void()>& Command);

    TUniformSession FSession;
    TCatalogueFolders FFolders;
};

} // namespace tessel
