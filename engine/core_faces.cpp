// Automatic skin selection of the faces in the photo: detection on a reduced copy, the
// skin of each face without its eyes and mouth, and the face width for the retouch.
#include <algorithm>
#include <cmath>

#include "engine/FaceSelect.h"
#include "engine/core.h"
#include "platform/Settings.h"

namespace tessel {

namespace {

int roundToInt(double Value) {
    return int(std::nearbyint(std::clamp(Value, -1e9, 1e9)));
}

// The reduced copy of the target and the faces found on it.
struct TReducedPhoto {
    int W = 0, H = 0;
    std::unique_ptr<TDABLayer> Copy;
    std::vector<TFaceBox> Faces;
};

TReducedPhoto detectOnReducedCopy(const TMyFilter& Doc) {
    TReducedPhoto photo;
    ReducedFaceSize(Doc.FWidth, Doc.FHeight, photo.W, photo.H);
    photo.Copy = std::make_unique<TDABLayer>(photo.W, photo.H);
    photo.Copy->ResampleFrom(*Doc.FTarget, {0, 0, Doc.FWidth, Doc.FHeight});
    std::vector<uint8_t> buffer;
    LayerRectToBGR(*photo.Copy, buffer, {0, 0, photo.W, photo.H});
    BatchProgressBar().step();
    if (!buffer.empty()) photo.Faces = DetectFaces(photo.W, photo.H, buffer.data());
    BatchProgressBar().step();
    return photo;
}

// The search boxes and feature sizes that follow from one face box.
struct TFaceGeometry {
    int L, R, T, B, FW, FH;
    TRect Grown, EyeSearch, MouthSearch;
    int EyeHalfW, EyeHalfH; // feature boxes left out of the row fill (the mouth's twice)
    int CutRX, CutRY;       // ellipses cut out around the eyes (the mouth's twice)

    explicit TFaceGeometry(const TFaceBox& F)
        : L(F[0]), R(F[1]), T(F[2]), B(F[3]), FW(R - L),
          FH(B - T), Grown{L, T - FH / 4, R, B + FH / 2}, EyeSearch{L + FW * 15 / 100, T + FH / 4,
                                                                    R - FW * 15 / 100, T + FH / 2},
          MouthSearch{L + FW * 15 / 100, T + FH * 6 / 10, R - FW * 15 / 100, B}, EyeHalfW(FW / 8 + 1),
          EyeHalfH(FW / 20 + 1), CutRX(FW / 12 + 1), CutRY(CutRX / 3 + 1) {}

    int64_t GrownArea() const { return int64_t(Grown.Right - Grown.Left) * (Grown.Bottom - Grown.Top); }
};

bool inBox(TPoint P, int HalfW, int HalfH, int X, int Y) {
    return P.X - HalfW < X && X < P.X + HalfW && P.Y - HalfH < Y && Y < P.Y + HalfH;
}

// Closes each row of the face between its outermost selected pixels, except inside the
// eye and mouth boxes.
void fillFaceRows(TChannel& Mask, const TFaceGeometry& G, TPoint E1, TPoint E2, TPoint M) {
    const int left = std::max(G.L, 0), right = std::min(G.R, Mask.Width());
    const int top = std::max(G.T, 0), bottom = std::min(G.B, Mask.Height());
    for (int y = top; y < bottom; ++y) {
        int xl = right, xr = left;
        for (int x = left; x < right; ++x)
            if (Mask.Column(x)[y] != 0) {
                xl = x;
                break;
            }
        for (int x = right - 1; x > left; --x)
            if (Mask.Column(x)[y] != 0) {
                xr = x;
                break;
            }
        for (int x = xl; x <= xr && xl < xr; ++x)
            if (!inBox(E1, G.EyeHalfW, G.EyeHalfH, x, y) && !inBox(E2, G.EyeHalfW, G.EyeHalfH, x, y) &&
                !inBox(M, 2 * G.EyeHalfW, 2 * G.EyeHalfH, x, y))
                Mask.Column(x)[y] = 255;
    }
}

// The ellipses cut out of a face's skin: the eyes at their radii, the mouth at twice its.
struct TFaceFeatures {
    TMyFilter::TFeatureEllipse Eye1, Eye2, Mouth;
    void Cut(TChannel& Mask) const {
        Mask.FillEllipse(Eye1.CX, Eye1.CY, Eye1.RX, Eye1.RY, 0);
        Mask.FillEllipse(Eye2.CX, Eye2.CY, Eye2.RX, Eye2.RY, 0);
        Mask.FillEllipse(Mouth.CX, Mouth.CY, 2 * Mouth.RX, 2 * Mouth.RY, 0);
    }
};

// Finds the eyes and the mouth of one face and closes its skin rows around them.
TFaceFeatures closeFaceSkin(const TDABLayer& Copy, TChannel& Mask, const TFaceGeometry& G) {
    TPoint e1, e2, m;
    Copy.FindEyes(G.EyeSearch, e1, e2);
    Copy.FindMouth(G.MouthSearch, e1, e2, m);
    fillFaceRows(Mask, G, e1, e2, m);
    return {{e1.X, e1.Y, G.CutRX, G.CutRY}, {e2.X, e2.Y, G.CutRX, G.CutRY}, {m.X, m.Y, G.CutRX, G.CutRY}};
}

// The widest face handled so far and its centre.
struct TWidestFace {
    int Width = 0;
    TPoint Centre;
    bool Found = false;
    void Offer(const TFaceGeometry& G) {
        if (G.FW <= Width) return;
        Width = G.FW;
        Centre = {(G.L + G.R) / 2, (G.T + G.B) / 2};
        Found = true;
    }
};

// The end of every face operation: the work mask (Width × Height) smoothed and scaled into
// the main selection, the face width and position set, the whole image marked.
void finishSkinSelection(TMyFilter& Doc, TDABSelect& Work, int Width, int Height, int FaceWidth,
                         const TPoint* FacePos) {
    Work.SmoothMajority(2);
    TDABSelect& main = *Doc.FSelection;
    main.Mask.ResampleFrom(Work.Mask, {0, 0, Width, Height});
    main.SetHasSelection(true);
    main.ThresholdFrom(main.Mask, 127);
    Doc.FFWidth = FaceWidth;
    if (FacePos) {
        const double ratio = double(Doc.FWidth) / Width; // both by the width ratio
        Doc.FFacePos = {roundToInt(FacePos->X * ratio), roundToInt(FacePos->Y * ratio)};
    }
    Doc.FRetouchParams.prFwidth = Doc.FFWidth;
    Doc.MarkChanged(0, 0, Doc.FWidth, Doc.FHeight);
    TMyFilter::ClearRect(Doc.FPendingRect);
    BatchProgressBar().step();
}

// A selection of the main selection's size holding a copy of it, no hard mask of its own.
std::unique_ptr<TDABSelect> copyOfSelection(const TDABSelect& Main) {
    auto copy = std::make_unique<TDABSelect>(Main.W, Main.H, false);
    copy->CopyOverlap(Main);
    copy->HasSelection = Main.HasSelection;
    return copy;
}

int reducedFaceWidth(const TMyFilter& Doc, int Widest, int ReducedW) {
    return roundToInt(double(Doc.FWidth) * Widest * 0.8 / ReducedW);
}

} // namespace

void TMyFilter::AutoSelectFaces() {
    TReducedPhoto photo = detectOnReducedCopy(*this);
    TDABSelect work(photo.W, photo.H, false);
    photo.Copy->AttachSelection(&work);
    work.Deselect();
    TWidestFace widest;
    for (const TFaceBox& face : photo.Faces) {
        const TFaceGeometry g(face);
        int cb = 0, cr = 0;
        const int count = photo.Copy->SelectSkinInRect(g.Grown, true, cb, cr);
        if (g.GrownArea() / 4 >= count) continue; // not mostly skin
        widest.Offer(g);
        closeFaceSkin(*photo.Copy, work.Mask, g).Cut(work.Mask);
    }
    BatchProgressBar().step();
    photo.Copy.reset();
    finishSkinSelection(*this, work, photo.W, photo.H, reducedFaceWidth(*this, widest.Width, photo.W),
                        widest.Found ? &widest.Centre : nullptr);
}

void TMyFilter::AutoSelectFacesInSelection(int AutoFaceThreshold) {
    TReducedPhoto photo = detectOnReducedCopy(*this);
    if (photo.Faces.empty() && FUserFaceWidth > 0) photo.Faces.push_back({0, 0, 0, 0});
    const size_t n = photo.Faces.size();
    std::unique_ptr<TDABSelect> work = copyOfSelection(*FSelection);
    work->Resize(photo.W, photo.H);
    photo.Copy->AttachSelection(work.get());
    std::vector<TFaceFeatures> features(n);
    std::vector<int> cbs(n, 0), crs(n, 0);
    TWidestFace widest;
    for (size_t i = 0; i < n; ++i) {
        const TFaceGeometry g(photo.Faces[i]);
        photo.Copy->SelectSkinInRect(g.Grown, true, cbs[i], crs[i]);
        widest.Offer(g);
        features[i] = closeFaceSkin(*photo.Copy, work->Mask, g);
    }
    FEyeEllipses1.clear(), FEyeEllipses2.clear(), FMouthEllipses.clear();
    for (const TFaceFeatures& f : features) {
        FEyeEllipses1.push_back(f.Eye1);
        FEyeEllipses2.push_back(f.Eye2);
        FMouthEllipses.push_back(f.Mouth);
    }
    if (n > size_t(std::max(AutoFaceThreshold, 0))) WriteAutoFaceFlag();
    BatchProgressBar().step();

    if (n > 0) {
        // Two faces of nearly the same skin give the photo's skin colour; otherwise the
        // photo's own dominant skin colour is looked for.
        size_t chosen = 0;
        bool useHistogram = n >= 2;
        for (size_t i = 0; i + 1 < n && useHistogram; ++i)
            for (size_t j = i + 1; j < n; ++j)
                if (std::abs(cbs[i] - cbs[j]) < 3 && std::abs(crs[i] - crs[j]) < 3) {
                    chosen = i;
                    useHistogram = false;
                    break;
                }
        photo.Copy->SelectSkinInRect({0, 0, photo.W, photo.H}, useHistogram, cbs[chosen], crs[chosen]);
    }
    for (const TFaceFeatures& f : features)
        f.Cut(work->Mask);
    photo.Copy.reset();
    const int faceWidth = FUserFaceWidth > 0 ? roundToInt(0.8 * FUserFaceWidth)
                                             : reducedFaceWidth(*this, widest.Width, photo.W);
    finishSkinSelection(*this, *work, photo.W, photo.H, faceWidth, widest.Found ? &widest.Centre : nullptr);
}

void TMyFilter::SelectSkinByRect(const TRect& Rect) {
    TDABLayer copy(FWidth, FHeight);
    copy.ResampleFrom(*FTarget, {0, 0, FWidth, FHeight});
    BatchProgressBar().step();
    std::unique_ptr<TDABSelect> work = copyOfSelection(*FSelection);
    copy.AttachSelection(work.get());
    int cb = 0, cr = 0;
    copy.SelectSkinInRect(Rect, true, cb, cr);
    work->Deselect();
    // An empty or skinless sample gives no centre, and selects nothing.
    if (!RectIsEmpty(Rect) && (cb != 0 || cr != 0))
        copy.SelectSkinNear({0, 0, FWidth, FHeight}, false, cb, cr);
    BatchProgressBar().step();
    finishSkinSelection(*this, *work, FWidth, FHeight,
                        FUserFaceWidth > 0 ? roundToInt(0.8 * FUserFaceWidth) : 0, nullptr);
}

void TMyFilter::WriteAutoFaceFlag() {
    SettingsStore& store = SettingsStore::user();
    const std::string root = editionRoot();
    if (store.keyExists(root)) store.writeInteger(root, "cAutoFace", 1);
}

} // namespace tessel
