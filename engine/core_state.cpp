// The working-state folder: "param.par" with the document's parameters, the layers as
// ".qvl" and the selections as ".qvs" marker files. Loading reads everything into new
// objects first and changes the document only when the whole folder was read.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/core.h"
#include "engine/core_state.h"
#include "imageio/ImageBuffer.h"

namespace tessel {

namespace {

void requireFile(const std::filesystem::path& File) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(File, error)) throw TDocumentError("Cannot open " + File.string());
}

template <class T>
std::unique_ptr<T> loadMarkerFile(const std::filesystem::path& File, std::unique_ptr<T> Object) {
    requireFile(File);
    std::ifstream in(File, std::ios::binary);
    if (!in) throw TDocumentError("Cannot open " + File.string());
    Object->LoadFromStream(in);
    return Object;
}

template <class T> void saveMarkerFile(const std::filesystem::path& File, const T& Object) {
    std::ofstream out(File, std::ios::binary | std::ios::trunc);
    Object.SaveToStream(out);
    out.flush();
    if (!out) throw TDocumentError("Cannot write " + File.string());
}

} // namespace

void TMyFilter::SaveState(const std::filesystem::path& Folder) {
    TStateParams p;
    p.Width = FWidth, p.Height = FHeight, p.Dpi = FDpi, p.Step = FStep, p.PrevStep = FPrevStep;
    p.FaceWidth = FFWidth, p.FacePos = FFacePos, p.RWidth = FRWidth, p.IsSelected = FIsSelected;
    p.Retouch = FRetouchParams;
    p.OriginalCorners = FOriginal->R.Corners();
    p.OutputCorners = FOutput->R.Corners();
    {
        std::ofstream out(Folder / "param.par", std::ios::binary | std::ios::trunc);
        out << FormatStateParams(p);
        out.flush();
        if (!out) throw TDocumentError("Cannot write " + (Folder / "param.par").string());
    }
    saveMarkerFile(Folder / "ori.qvl", *FOriginal);
    saveMarkerFile(Folder / "out.qvl", *FOutput);
    saveMarkerFile(Folder / "LM.qvl", *FLM);
    saveMarkerFile(Folder / "HP.qvl", *FHP);
    saveMarkerFile(Folder / "SL.qvs", *FSelection);
    const int kw = FStep1MaskRect.Right - FStep1MaskRect.Left,
              kh = FStep1MaskRect.Bottom - FStep1MaskRect.Top;
    if (FStep == 3 && kw > 0 && kh > 0) {
        TDABSelect kept(kw, kh, FStep1MaskRect.Left, FStep1MaskRect.Top, true);
        for (int x = 0; x < std::min(kw, FStep1Mask.width()); ++x)
            for (int y = 0; y < std::min(kh, FStep1Mask.height()); ++y)
                kept.HardMask[x][y] = FStep1Mask[x][y];
        kept.FeatherWidth = FStep1Feather;
        saveMarkerFile(Folder / "BS.qvs", kept);
    }
}

void TMyFilter::LoadState(const std::filesystem::path& Folder) {
    // ---- read everything into new objects ----
    const TStateParams p = ReadStateParams(Folder / "param.par");
    if (!imageSizeAllowed(p.Width, p.Height) || p.Width <= 0 || p.Height <= 0)
        throw TDocumentError("param.par: the photo's size is missing or not supported");
    if (p.Step < 0 || p.Step > 4) throw TDocumentError("param.par: unknown workflow step");
    auto original = loadMarkerFile(Folder / "ori.qvl", std::make_unique<TDABLayer>(1, 1));
    auto selection = loadMarkerFile(Folder / "SL.qvs", std::make_unique<TDABSelect>(1, 1, true));
    if (selection->W != p.Width || selection->H != p.Height || selection->Left != 0 || selection->Top != 0 ||
        !selection->HasHardMask())
        throw TDocumentError("SL.qvs: the selection does not fit the photo");
    auto lm = std::make_unique<TDABLayer>(1, 1);
    auto hp = std::make_unique<TDABLayer>(1, 1);
    if (p.Step == 2 || p.Step == 3) {
        lm = loadMarkerFile(Folder / "LM.qvl", std::move(lm));
        hp = loadMarkerFile(Folder / "HP.qvl", std::move(hp));
    }
    auto output = loadMarkerFile(Folder / "out.qvl", std::make_unique<TDABLayer>(1, 1));
    TBoolArray step1Mask;
    TRect step1Rect;
    double step1Feather = 0;
    if (p.Step == 3 && std::filesystem::exists(Folder / "BS.qvs")) {
        auto kept = loadMarkerFile(Folder / "BS.qvs", std::make_unique<TDABSelect>(1, 1, true));
        step1Rect = {kept->Left, kept->Top, kept->Left + kept->W, kept->Top + kept->H};
        step1Feather = kept->FeatherWidth;
        if (kept->HasHardMask()) step1Mask = kept->HardMask;
    }
    for (auto [layer, c] :
         {std::pair{original.get(), p.OriginalCorners}, std::pair{output.get(), p.OutputCorners}})
        layer->SetCorners(c[kTopLeft], c[kBottomLeft], c[kTopRight], c[kBottomRight]);
    auto strokeMask = std::make_unique<TChannel>(p.Width, p.Height);
    auto retouchMask = std::make_unique<TDABSelect>(p.Width, p.Height, false);

    // ---- commit ----
    FWidth = p.Width;
    FHeight = p.Height;
    // The file does not keep the active flag: a selection with any selected pixel is active.
    const TPixelArray& mask = selection->Mask.Pixels();
    selection->HasSelection =
        std::any_of(mask.data(), mask.data() + mask.size(), [](uint8_t v) { return v != 0; });
    FOriginal = std::move(original);
    FSelection = std::move(selection);
    FRetouchMask = std::move(retouchMask);
    FLM = std::move(lm);
    FHP = std::move(hp);
    FOutput = std::move(output);
    if (p.Step == 3) {
        FStep1MaskRect = step1Rect;
        FStep1Feather = step1Feather;
        FStep1Mask = std::move(step1Mask);
    }
    FStrokeMask = std::move(strokeMask);
    ReattachSharedPlanes();
    ClearRect(FPendingRect);
    ClearRect(FDisplayRect);
    ClearRect(FHistoryRect);
    SetCheckerZoom(100);
    FFWidth = p.FaceWidth;
    FFacePos = p.FacePos;
    FDpi = p.Dpi;
    FRetouchParams = p.Retouch;
    FStep = p.Step;
    FPrevStep = p.PrevStep;
    FRWidth = p.RWidth;
    FIsSelected = p.IsSelected;
    FDisplayKind = osOutput;
    FRetouchMaskShown = FStep == 2;
    SetTarget(FStep == 2 ? osLM : osOutput);
    if (FStep == 2) RecomputeOutput(false);
}

} // namespace tessel
