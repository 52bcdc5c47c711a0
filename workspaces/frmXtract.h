// The change-background workspace: a full-window modal editor over the document's displayed
// layer. In the cut-out step the user marks background, person and uncertain edges with a
// label map (magic wand, brushes, fill, border lines) and cuts the person out; in the
// background step a new background goes behind the person, where it can be moved, scaled,
// turned and adjusted with live previews, the person's alpha touched up and a colour made
// translucent. OK gives the composed picture back; the caller records it as one step.
#pragma once

#include "workspaces/ExtractSession.h"
#include "workspaces/ExtractTools.h"
#include "workspaces/WorkspaceToolWindow.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace tessel {

class TSelectionBorder;
class TMagicWandGroup;
class TCutOutGroup;
class TBackgroundGroup;
class TTranslucentPanel;
class TfrmHueSats;
class TFrmGaussianBlur;
class Tfrmbglevels;

class TFrmExtract : public TWorkspaceToolWindow {
    Q_OBJECT
public:
    // Settings live under SettingsRoot's "Extract" sub-key; Text gives the captions.
    TFrmExtract(QWidget* Parent, std::string SettingsRoot, TTextLookup Text);
    ~TFrmExtract() override;

    // ---- the caller's side ----
    void SetDocumentLayers(TDABLayer* Source, TDABLayer* Target, TDABSelect* Selection);
    void SetDocumentLayersWithGarment(TDABLayer* Source, TDABLayer* Target, TDABSelect* Selection,
                                      const TDABLayer* Garment);
    void SetFixedCanvasSize(int Width, int Height) { FSession.SetFixedCanvasSize(Width, Height); }
    int64_t& MemoryBudget() { return FSession.MemoryBudget; }
    void ApplyResult() { FSession.ApplyResult(); }
    void ApplyOriginalWithGarment() { FSession.ApplyOriginalWithGarment(); }
    void ReleaseWorkData();
    // The procedure the background step's Save As calls with the file name (its extension
    // given), the kind (0 JPEG, 1 TIFF) and the composed picture; it reports failures itself
    // and returns 0 on success.
    using TSaveHandler = std::function<int(const std::string& FileName, int Kind, const TDABLayer& Picture)>;
    void RegisterSaveHandler(TSaveHandler Handler) { FSaveHandler = std::move(Handler); }
    // The background chooser: given the picture of the person, the path of the chosen
    // background file, empty when the user chose none.
    std::function<std::string(const ImageBuffer& Person)> ChooseBackgroundFile;
    // The folder Save As starts in.
    std::function<std::string()> SaveStartFolder;
    // The document's file (its name and type are proposed in the background step).
    std::string DocumentFileName;

    TExtractSession& Session() { return FSession; }

    // ---- steps, modes and tools ----
    void SetStep(int Step);
    int EditMode() const { return FEditMode; }
    // Leaves the present mode (applying as Apply and Ask say) and enters Mode.
    void ChangeEditMode(int Mode, bool Apply, bool Ask);
    // The same, leaving the free transform with the question and the others applied.
    void SetEditMode(int Mode);
    void ApplyBrushSettings() override;

    // ---- the tools' operations ----
    void ZoomAt(bool In, QPoint Doc);
    void LabelStroke(uint8_t Label, QPoint Doc, bool Start);
    void EndLabelStroke(bool Eraser);
    void FillAt(QPoint Doc);
    void MagicWandAt(QPoint Doc);
    void LinePointAt(QPoint Doc, bool Last);
    void EndLine();
    void PersonStroke(int Tool, QPoint Doc, bool Start);
    void EndPersonStroke(int Tool);
    void PressFrame(QPoint Doc, QPoint View);
    void PolygonPointAt(QPoint Doc, QPoint View);
    void SetLabelOverlay(bool On);
    void SetMagicWandMode(bool On);
    void SetFreeTransform(bool On);
    void FinishFreeTransform(bool Apply, bool Ask);
    void SetPolygonCut(bool On);
    void FinishPolygonCut(bool Apply);
    void EnterTranslucentMode();
    void FinishTranslucent(bool Apply);
    void PreviewTranslucent();

    // ---- commands ----
    void Button1Click();     // the cut-out
    void ChooseBackground(); // the background step begins with a chosen background
    void BtnHueSatClick();
    void btnLevelClick();
    void btnBlurClick();
    void BtnResetClick();
    void actDeselect();
    // Save As: the person with alpha as PNG in the cut-out step, the composite as JPEG or
    // TIFF in the background step.
    void FileSaveAs1Execute();
    // The names the saves write: ".png" added unless the name ends in it; ".jpg" or ".tif"
    // added unless the extension is that one (".jpeg" gets ".jpg").
    static std::string PngSaveName(const std::string& Name);
    static std::string CompositeSaveName(const std::string& Name, int Kind);
    void SavePerson(const std::string& FileName);
    void SaveComposite(const std::string& FileName, int Kind);

    void ApplyLanguage() override;

    // ---- the brush options window ----
    TWorkspaceBrush BrushOptionValues() const override;
    void TakeBrushOptionValues(const TWorkspaceBrush& Values) override;

    // ---- controls ----
    QToolButton *btnMagicwand = nullptr, *btnSelect = nullptr, *btnHairSelect = nullptr,
                *btnMaskSelect = nullptr, *BtnMDeselect = nullptr, *btnFillMask = nullptr, *btnLine = nullptr,
                *btnDeleteAlpha = nullptr, *btnRecoverAlpha = nullptr, *btnMultiply = nullptr,
                *btnPFreetransForm = nullptr, *btnCut = nullptr;
    QToolButton* btnDeselect = nullptr;
    QComboBox* cmbZoom = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    TMagicWandGroup* GrpMagicwand = nullptr;
    TCutOutGroup* CutOut = nullptr;
    TBackgroundGroup* GrpBackground = nullptr;
    TTranslucentPanel* pnMakeTranslucent = nullptr;
    QPushButton *btnNextstep = nullptr, *btnBackStep = nullptr, *btnMakeTranslucent = nullptr,
                *SaveToFileBtn = nullptr;
    TfrmHueSats* frmHueSats = nullptr;
    TFrmGaussianBlur* frmGaussianBlur = nullptr;
    Tfrmbglevels* frmbglevels = nullptr;
    QTimer* tmrUpdateSelection = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // ---- the frame's owner ----
    QSize CanvasSize() const override { return FSession.Active() ? FSession.Canvas() : QSize(); }
    void PaintViewRect(const QRect& R) override;
    void ViewZoomed() override;
    void ViewScrolled() override;
    bool WorkspaceKeyDown(int Key, Qt::KeyboardModifiers Modifiers) override;
    void EnterPressed() override;

    // ---- the tool window's hooks ----
    const TWorkspaceTool* ToolOf(int Id) const override { return FTools.Find(Id); }
    bool WorkspaceActive() const override { return FSession.Active(); }
    THistoryRecorder& WorkspaceHistory() override { return FSession.History(); }
    const TDABLayer* TransformLayer() const override { return FSession.TransformTarget(); }
    int DerivedTool() const override;
    void ToolChosen(int Id) override;
    void PressTool(QPoint Doc, QPoint View) override;
    void RightPressTool(QPoint Doc) override;
    void ApplyToolAt(QPoint Doc, QPoint View) override;
    void ReleaseTool() override;
    double DabRadius() const override;
    void ShowToolLine(QPoint View) override;
    void Image1DblClick() override;
    void HistoryCommand(const std::function<void()>& Move) override;
    void TmrPreviewTimer() override;
    void LoadWindowSettings() override;
    void SaveWindowSettings() override;

    void EnableStepTools();
    void RepaintChanged(bool Overlay);
    void DrawOutline();
    void RebuildOutline();
    void AfterHistoryMove();
    // ---- the adjustment previews ----
    TPreviewRequest PreviewRequest(TPreviewVariant Variant) const;
    void CreatePreviewLayers(TPreviewVariant Variant);
    // Runs an adjustment dialog over the preview copies Prepare makes; on OK, Apply records
    // the step before Reset clears the dialog and the copies are freed.
    void RunPreviewDialog(QDialog& Dialog, const std::function<void()>& Prepare,
                          const std::function<void()>& Apply, const std::function<void()>& Reset);
    void PrepareLevelsPreview();
    void PaintPreview(bool Composite);
    void FreePreviewLayers();
    // ---- make translucent ----
    void CreateAlphaPreviewLayer();
    void BuildHueBar();
    void RefreshHueBar();
    void SetHueFromKeyColor();
    void ReadTranslucentControls();
    void PickKeyColour(QPoint At);

    TExtractSession FSession;
    TExtractTools FTools;
    TSaveHandler FSaveHandler;
    std::unique_ptr<TSelectionBorder> FBorder;
    int FEditMode = 0;
    bool FBusyClick = false;
    // The border line in progress: its anchor.
    std::optional<QPoint> FLineAnchor;
    // The adjustment previews and make translucent.
    bool FPreviewComposite = true;
    std::unique_ptr<TDABLayer> FAlphaPreview; // the visible person, small
    QImage FHueBar;
    std::unique_ptr<TDABLayer> FHueStrip, FHueStripDesaturated;
};

} // namespace tessel
