// The working-state folder: "param.par" with the document's parameters, the layers as
// ".qvl" and the selections as ".qvs" marker files. Loading checks every file whole before
// it reads a pixel, reads the pixels into the document's own planes where they have the
// size read, and gives the document its new objects only when the whole folder was read.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

#include "engine/core.h"
#include "engine/core_state.h"
#include "imageio/ImageBuffer.h"

namespace tessel {

namespace {

void requireFile(const std::filesystem::path& File) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(File, error)) throw TDocumentError("Cannot open " + File.string());
}

std::ifstream openFile(const std::filesystem::path& File) {
    requireFile(File);
    std::ifstream in(File, std::ios::binary);
    if (!in) throw TDocumentError("Cannot open " + File.string());
    return in;
}

template <class T>
std::unique_ptr<T> loadMarkerFile(const std::filesystem::path& File, std::unique_ptr<T> Object) {
    std::ifstream in = openFile(File);
    Object->LoadFromStream(in);
    return Object;
}

template <class T> void saveMarkerFile(const std::filesystem::path& File, const T& Object) {
    std::ofstream out(File, std::ios::binary | std::ios::trunc);
    Object.SaveToStream(out);
    out.flush();
    if (!out) throw TDocumentError("Cannot write " + File.string());
}

// A layer or selection file of the folder, opened and checked whole; its pixels are read
// later, once every file has passed.
struct TCheckedFile {
    TCheckedFile(const std::filesystem::path& File, TMarkerFile::TContent Content)
        : Stream(openFile(File)), Marker(Stream, Content, 1, 1) {}
    std::ifstream Stream;
    TMarkerFile Marker;
};

// The array a plane of Width × Height is read into: the document's own plane when it has
// that size, so no fresh memory has to be faulted in, else Fresh made to the size.
TPixelArray* readTarget(TPixelArray* Own, int Width, int Height, TPixelArray& Fresh) {
    if (Own && Own->width() == Width && Own->height() == Height) return Own;
    Fresh.reset(Width, Height);
    return &Fresh;
}

// A layer file's pixels, read into the planes of the document's layer that have the
// file's size, else into new ones; the new layer takes them only once the whole folder
// has been read.
class TLayerLoad {
public:
    explicit TLayerLoad(const std::filesystem::path& File) : Checked(File, TMarkerFile::TContent::Layer) {}

    void Read(TDABLayer& Own) {
        TMarkerFile& file = Checked.Marker;
        if (file.Width() == 0) return;
        TPixelArray* own[4] = {&Own.R.Pixels(), &Own.G.Pixels(), &Own.B.Pixels(),
                               Own.Alpha ? &Own.Alpha->Pixels() : nullptr};
        for (int k = 0; k < (file.HasAlpha() ? 4 : 3); ++k)
            Into[k] = readTarget(own[k], file.Width(), file.Height(), Fresh[k]);
        file.ReadColour(*Into[0], *Into[1], *Into[2], Into[3]);
    }

    std::unique_ptr<TDABLayer> Take() {
        std::array<TPixelArray, 4> planes;
        for (int k = 0; k < 4; ++k)
            if (Into[k]) planes[size_t(k)] = std::move(*Into[k]);
        std::optional<TPixelArray> alpha;
        if (Into[3]) alpha = std::move(planes[3]);
        auto layer = std::make_unique<TDABLayer>(1, 1);
        layer->AdoptFile(Checked.Marker, std::move(planes[0]), std::move(planes[1]), std::move(planes[2]),
                         std::move(alpha));
        return layer;
    }

private:
    TCheckedFile Checked;
    std::array<TPixelArray, 4> Fresh;
    TPixelArray* Into[4] = {};
};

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
    // ---- check everything: no pixel is read and nothing changes until every file passed ----
    const TStateParams p = ReadStateParams(Folder / "param.par");
    if (!imageSizeAllowed(p.Width, p.Height) || p.Width <= 0 || p.Height <= 0)
        throw TDocumentError("param.par: the photo's size is missing or not supported");
    if (p.Step < 0 || p.Step > 4) throw TDocumentError("param.par: unknown workflow step");
    TLayerLoad original(Folder / "ori.qvl");
    TCheckedFile selection(Folder / "SL.qvs", TMarkerFile::TContent::Selection);
    {
        // The selection the file gives a new 1 × 1 selection with a hard mask.
        const TMarkerFile& file = selection.Marker;
        const int w = file.Width() > 0 ? file.Width() : 1, h = file.Width() > 0 ? file.Height() : 1;
        const bool hard = file.HasHardMask() || (w == 1 && h == 1);
        if (w != p.Width || h != p.Height || file.Left() != 0 || file.Top() != 0 || !hard)
            throw TDocumentError("SL.qvs: the selection does not fit the photo");
    }
    std::optional<TLayerLoad> lm, hp;
    if (p.Step == 2 || p.Step == 3) {
        lm.emplace(Folder / "LM.qvl");
        hp.emplace(Folder / "HP.qvl");
    }
    TLayerLoad output(Folder / "out.qvl");
    TBoolArray step1Mask;
    TRect step1Rect;
    double step1Feather = 0;
    if (p.Step == 3 && std::filesystem::exists(Folder / "BS.qvs")) {
        auto kept = loadMarkerFile(Folder / "BS.qvs", std::make_unique<TDABSelect>(1, 1, true));
        step1Rect = {kept->Left, kept->Top, kept->Left + kept->W, kept->Top + kept->H};
        step1Feather = kept->FeatherWidth;
        if (kept->HasHardMask()) step1Mask = kept->HardMask;
    }

    // ---- read the pixels ----
    // Straight into the document's own planes where they have the file's size. Only a
    // failing disk stops a read now; the document's pixels are then partly the folder's.
    KeepUneditedCopy(); // the photo as opened is no part of the state
    original.Read(*FOriginal);
    if (lm) lm->Read(*FLM);
    if (hp) hp->Read(*FHP);
    output.Read(*FOutput);
    TPixelArray freshMask;
    TPixelArray* mask = nullptr;
    if (selection.Marker.Width() > 0) {
        mask = readTarget(&FSelection->Mask.Pixels(), p.Width, p.Height, freshMask);
        selection.Marker.ReadMask(*mask);
    }
    TBoolArray freshHardMask;
    TBoolArray* hardMask = nullptr;
    if (selection.Marker.HasHardMask()) {
        hardMask = &FSelection->HardMask;
        if (hardMask->width() != p.Width || hardMask->height() != p.Height) {
            freshHardMask.reset(p.Width, p.Height);
            hardMask = &freshHardMask;
        }
        selection.Marker.ReadHardMask(*hardMask);
    }

    // ---- new objects take the pixels read ----
    auto newOriginal = original.Take();
    auto newOutput = output.Take();
    auto newLM = lm ? lm->Take() : std::make_unique<TDABLayer>(1, 1);
    auto newHP = hp ? hp->Take() : std::make_unique<TDABLayer>(1, 1);
    auto newSelection = std::make_unique<TDABSelect>(1, 1, true);
    std::optional<TBoolArray> takenHardMask;
    if (hardMask) takenHardMask = std::move(*hardMask);
    newSelection->AdoptFile(selection.Marker, mask ? std::move(*mask) : TPixelArray(),
                            std::move(takenHardMask));
    for (auto [layer, c] :
         {std::pair{newOriginal.get(), p.OriginalCorners}, std::pair{newOutput.get(), p.OutputCorners}})
        layer->SetCorners(c[kTopLeft], c[kBottomLeft], c[kTopRight], c[kBottomRight]);
    auto strokeMask = std::make_unique<TChannel>(p.Width, p.Height);
    auto retouchMask = std::make_unique<TDABSelect>(p.Width, p.Height, false);

    // ---- commit ----
    FWidth = p.Width;
    FHeight = p.Height;
    // The file does not keep the active flag: a selection with any selected pixel is active.
    const TPixelArray& maskRead = newSelection->Mask.Pixels();
    newSelection->HasSelection =
        std::any_of(maskRead.data(), maskRead.data() + maskRead.size(), [](uint8_t v) { return v != 0; });
    FOriginal = std::move(newOriginal);
    FSelection = std::move(newSelection);
    FRetouchMask = std::move(retouchMask);
    FLM = std::move(newLM);
    FHP = std::move(newHP);
    FOutput = std::move(newOutput);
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
