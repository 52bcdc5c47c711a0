// The jacket workspace: a full-window modal editor in which the user puts a jacket from the
// library on the open portrait. It opens with the jacket chooser, places the jacket at the
// portrait's bottom fitted to its width, and offers the garment tools to fit and clean it
// (free transform, warp, flip, levels and hue/saturation, erase and restore, polygon cut,
// a stamp on the jacket) and a stamp on the portrait. OK merges the jacket into the
// portrait; the change-background button hands jacket and portrait on; the caller records
// the result as one step.
#pragma once

#include "workspaces/GarmentWindowParts.h"
#include "workspaces/JacketSession.h"

#include <filesystem>
#include <functional>
#include <string>

class QGroupBox;
class QPushButton;
class QTimer;

namespace tessel {

// The jacket workspace's tool ids.
enum TJacketToolId : int {
    jtErase = 7,
    jtRestore = 8,
    jtImageStamp = 11,
    jtImageSource = 12,
    jtFreeTransform = 14,
    jtJacketStamp = 16,
    jtJacketSource = 17,
    jtWarp = 18,
    jtCut = 19,
};

class TFrmAddJackets : public TGarmentWindow {
    Q_OBJECT
public:
    // Settings live under SettingsRoot's "AddJacket" sub-key; Text gives the captions.
    TFrmAddJackets(QWidget* Parent, const std::string& SettingsRoot, TTextLookup Text);
    ~TFrmAddJackets() override;

    TJacketSession& Session() override { return FSession; }
    const TJacketSession& Session() const override { return FSession; }

    // ---- the caller's side ----
    void SetDocumentLayers(TDABLayer* Source, TDABLayer* Target, TDABSelect* Selection);
    int64_t& MemoryBudget() { return FSession.MemoryBudget; }
    void ApplyResult() { FSession.ApplyResult(); }
    TDABLayer* SourceLayer() const { return FSession.Source(); }
    TDABLayer* TargetLayer() const { return FSession.Portrait(); }
    TDABLayer* JacketLayer() const { return FSession.Garment(); }
    void ReleaseWorkData();
    // The jacket chooser: the chosen template, empty when the user chose none.
    std::function<std::filesystem::path()> ChooseJacketFile;

    // ---- commands ----
    // The chooser, and the chosen jacket in place of the present one; false when the user
    // chose none.
    bool ChooseJacket();
    void btnOpenJacketClick();
    void btnflipClick();
    void BtnResetClick();

    QGroupBox* GrpJacket = nullptr;
    QPushButton *btnOpenJacket = nullptr, *btnflip = nullptr, *btnLevel = nullptr, *BtnHueSat = nullptr;
    QTimer* oneShotTimer = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;
    void ApplyWindowLanguage() override;

private:
    void oneShotTimerTimer();
    void EnableJacketCommands();

    TJacketSession FSession;
};

} // namespace tessel
