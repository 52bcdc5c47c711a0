// The document's creation, accessors, target choice, change rectangles, backup,
// histograms and the return of the photo as byte planes.
#include "engine/core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>

#include "engine/History.h"
#include "engine/PicturePlanes.h"
#include "imaging/Transpose.h"
#include "platform/IniFile.h"
#include "platform/Parallel.h"

namespace tessel {

namespace {

// Builds a document from a photo, then hands out, marks, backs up and exports its layers.
// InitLayers makes the original, fills it, copies it to the output and gives the layers one shared
// selection; FinishCreate then adds history, masks and step state, so it must run second.
// SetTarget chooses the layer that the accessors and ExportPlanes work on. Edits announce their
// area through MarkChanged before pixels change, which feeds the history snapshot and the pending,
// display and history rectangles. Layer planes are stored column by column while outside buffers
// run row by row, so imports and exports transpose.
bool isEmpty(const TRect& R) {
    return R.Right - R.Left <= 0 || R.Bottom - R.Top <= 0;
}

// An empty operand's coordinates still count: joining (0, 0, 0, 0) with (50, 60, 80, 90) gives (0,
// 0, 80, 90). MarkChanged therefore replaces an empty accumulated rectangle instead of joining to
// it.
TRect unionRect(const TRect& A, const TRect& B) {
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
            std::max(A.Bottom, B.Bottom)};
}

// Writes the document area (0, 0, W, H) of a plane into a row-major W × H buffer, 0
// where the plane does not reach.
void exportPlane(const TChannel& Plane, uint8_t* Buffer, int W, int H) {
    // The overlap of plane and document, right and bottom exclusive. A plane at Left -10 and 100
    // wide, in a document of W 80, gives x0 = 0 and x1 = 80, so reading starts at its column 10.
    const int x0 = std::max(Plane.Left(), 0), x1 = std::min(Plane.Left() + Plane.Width(), W);
    const int y0 = std::max(Plane.Top(), 0), y1 = std::min(Plane.Top() + Plane.Height(), H);
    // Clearing is skipped when the plane covers the whole document, as the transpose then writes
    // each byte. It must come before the early return, so that a plane wholly outside yields zeros
    // and not the buffer's old content.
    if (x0 != 0 || y0 != 0 || x1 != W || y1 != H) std::memset(Buffer, 0, size_t(W) * size_t(H));
    if (x1 <= x0 || y1 <= y0) return;
    // The plane's columns are the rows of the transpose.
    TransposeBytesOnAllCores(Plane.Column(x0 - Plane.Left()) + (y0 - Plane.Top()), size_t(Plane.Height()),
                             Buffer + size_t(y0) * size_t(W) + size_t(x0), size_t(W), x1 - x0, y1 - y0);
}

// Fills a plane of W × H at (0, 0) from a row-major W × H buffer.
void importPlane(const uint8_t* Buffer, TChannel& Plane, int W, int H) {
    // The pixel at (2, 1) moves from offset 1 * W + 2 to 2 * H + 1. The plane must already be W ×
    // H, since nothing is resized here.
    TransposeBytesOnAllCores(Buffer, size_t(W), Plane.Pixels().data(), size_t(H), H, W);
}

} // namespace

// ---- free routines ----

std::string ReadLangText(std::string_view Key) {
    // A key the language file lacks gives an empty string, not an error.
    return LoadLanguageFile()->read("Form1", Key).value_or(std::string());
}

// The bitmap has three bytes a pixel in the order B, G, R. Its rows are fetched one by one, so
// they need not be contiguous, while the planes are packed with exactly w bytes a row.
void SplitBitmapPlanes(const ImageBuffer& Bitmap, std::vector<uint8_t>& R, std::vector<uint8_t>& G,
                       std::vector<uint8_t>& B) {
    const size_t w = size_t(Bitmap.width()), h = size_t(Bitmap.height());
    R.resize(w * h);
    G.resize(w * h);
    B.resize(w * h);
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* from = Bitmap.row(int(y));
        uint8_t* r = R.data() + y * w;
        uint8_t* g = G.data() + y * w;
        uint8_t* b = B.data() + y * w;
        for (size_t x = 0; x < w; ++x, from += 3) {
            b[x] = from[0];
            g[x] = from[1];
            r[x] = from[2];
        }
    }
}

// Returns the part of Rect that lies on the layer, in document coordinates; the caller needs it to
// know the buffer's shape. With a layer at Left 10, a Rect from 0 to 30 becomes 10 to 30: 20
// pixels, so 60 bytes a row without padding.
TRect LayerRectToBGR(const TDABLayer& Layer, std::vector<uint8_t>& Buffer, const TRect& Rect) {
    TRect clipped{std::max(Rect.Left, Layer.Left), std::max(Rect.Top, Layer.Top),
                  std::min(Rect.Right, Layer.Left + Layer.W), std::min(Rect.Bottom, Layer.Top + Layer.H)};
    if (isEmpty(clipped)) {
        Buffer.clear();
        // Right and bottom are set equal to left and top, so a miss reports zero size and not the
        // negative one the clipping may produce.
        return {clipped.Left, clipped.Top, clipped.Left, clipped.Top};
    }
    const int w = clipped.Right - clipped.Left, h = clipped.Bottom - clipped.Top;
    Buffer.assign(size_t(w) * size_t(h) * 3, 0);
    const TChannel* planes[3] = {&Layer.B, &Layer.G, &Layer.R};
    for (int c = 0; c < 3; ++c) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* column =
                planes[c]->Column(clipped.Left - Layer.Left + x) + (clipped.Top - Layer.Top);
            // One channel of one column is written at a time, so the destination moves on by a
            // whole row of w * 3 bytes for each y.
            uint8_t* to = Buffer.data() + size_t(x) * 3 + size_t(c);
            for (int y = 0; y < h; ++y)
                to[size_t(y) * size_t(w) * 3] = column[y];
        }
    }
    return clipped;
}

std::unique_ptr<TDABLayer> CopyLayer(const TDABLayer& Source) {
    auto copy = std::make_unique<TDABLayer>(Source.W, Source.H, Source.Left, Source.Top);
    copy->SetCorners(Source.R.Corners()[kTopLeft], Source.R.Corners()[kBottomLeft],
                     Source.R.Corners()[kTopRight], Source.R.Corners()[kBottomRight]);
    // The quick path below copies only R, G and B and counts on columns of exactly H bytes. A
    // layer with alpha, or with planes of another height, has to go through CopyOverlap.
    if (Source.Alpha || Source.R.Height() != Source.H) {
        copy->CopyOverlap(Source);
        return copy;
    }
    // Same size and place: whole runs of columns, spread over the cores.
    const size_t Column = size_t(Source.H);
    // Each strip is one block of adjacent columns, so a single memcpy a channel moves it. Strips
    // do not overlap, so the cores write to separate bytes.
    parallelStrips(size_t(Source.W), 64, [&](size_t First, size_t Last) {
        for (auto [To, From] :
             {std::pair{&copy->R, &Source.R}, std::pair{&copy->G, &Source.G}, std::pair{&copy->B, &Source.B}})
            std::memcpy(To->Column(int(First)), From->Column(int(First)), (Last - First) * Column);
    });
    return copy;
}

// ---- construction ----

TMyFilter::TMyFilter() = default;
TMyFilter::~TMyFilter() = default;

// Takes row-major planes of W bytes a row. InitLayers checks the size before it calls the lambda,
// so no plane is read for a size that is refused.
void TMyFilter::InitFromPlanes(const uint8_t* R, const uint8_t* G, const uint8_t* B, int W, int H) {
    if (!R || !G || !B) throw TDocumentError("The photo's colour planes are missing");
    InitLayers(W, H, [&](TDABLayer& Original) {
        importPlane(R, Original.R, W, H);
        importPlane(G, Original.G, W, H);
        importPlane(B, Original.B, W, H);
    });
}

// The size is checked before any member is set. Fill receives the original at full size and must
// write its pixels, because the output is copied from it straight afterwards.
void TMyFilter::InitLayers(int W, int H, const std::function<void(TDABLayer&)>& Fill) {
    if (!imageSizeAllowed(W, H))
        throw TDocumentError("The photo's size " + std::to_string(W) + " x " + std::to_string(H) +
                             " is not supported");
    FWidth = W;
    FHeight = H;
    FOriginal = std::make_unique<TDABLayer>(W, H);
    ProgressBar().step();
    FSelection = std::make_unique<TDABSelect>(W, H, true);
    ProgressBar().step();
    FLM = std::make_unique<TDABLayer>(1, 1);
    FHP = std::make_unique<TDABLayer>(1, 1);
    ProgressBar().step();
    Fill(*FOriginal);
    ProgressBar().step();
    // A copy with its own pixels, so edits to the output leave the original as it was.
    FOutput = CopyLayer(*FOriginal);
    ProgressBar().step();
    for (TDABLayer* layer : {FOutput.get(), FOriginal.get(), FHP.get(), FLM.get()})
        layer->AttachSelection(FSelection.get());
    FTarget = FOutput.get();
    FTargetKind = osOutput;
    FDisplayKind = osOutput;
    FRetouchMaskShown = false;
    FIsSelected = false;
    // Needs FWidth and FHeight, which were set above.
    SetCheckerZoom(100);
}

// If a step throws, the unique_ptr frees the half-built document and the caller gets the
// exception.
std::unique_ptr<TMyFilter> TMyFilter::CreateFromPlanes(const uint8_t* R, const uint8_t* G, const uint8_t* B,
                                                       int W, int H, const ImageMetadata* IOParams) {
    std::unique_ptr<TMyFilter> doc(new TMyFilter());
    doc->InitFromPlanes(R, G, B, W, H);
    doc->FinishCreate(IOParams);
    return doc;
}

std::unique_ptr<TMyFilter> TMyFilter::CreateFromPicture(const ImageBuffer& Picture,
                                                        const ImageMetadata* IOParams) {
    std::unique_ptr<TMyFilter> doc(new TMyFilter());
    doc->InitLayers(Picture.width(), Picture.height(),
                    [&](TDABLayer& Original) { ImportPicture(Picture, Original); });
    doc->FinishCreate(IOParams);
    return doc;
}

// Runs only after InitLayers, whose size and output layer it uses. The CreateWithoutHistory
// variants skip it and so have no FHistory, which is why MarkChanged and GetHistorySnapshot test
// for it.
void TMyFilter::FinishCreate(const ImageMetadata* IOParams) {
    TMyFilter* doc = this;
    const int W = FWidth, H = FHeight;
    doc->FRetouchMask = std::make_unique<TDABSelect>(W, H, false);
    // The original itself serves as the unedited photo until KeepUneditedCopy runs, which saves a
    // full-size copy for documents that never need one.
    doc->FUneditedIsOriginal = true;
    doc->FStrokeMask = std::make_unique<TChannel>(W, H);
    doc->FOutput->AttachStrokeMask(doc->FStrokeMask.get());
    ProgressBar().step();
    doc->FHistory = std::make_unique<THistory>(W, H);
    ProgressBar().step();
    doc->FDpi = 72;
    // The state a change to step 1 leaves on a fresh document: no history yet, the
    // output a copy of the original, no way back.
    doc->FPrevStep = 0;
    doc->FStep = 1;
    doc->FBackToStep1 = false;
    ProgressBar().step();
    doc->SetIOParams(IOParams);
    ProgressBar().step();
}

std::unique_ptr<TMyFilter> TMyFilter::CreateWithoutHistory(const uint8_t* R, const uint8_t* G,
                                                           const uint8_t* B, int W, int H) {
    std::unique_ptr<TMyFilter> doc(new TMyFilter());
    doc->InitFromPlanes(R, G, B, W, H);
    return doc;
}

std::unique_ptr<TMyFilter> TMyFilter::CreateWithoutHistory(const ImageBuffer& Picture) {
    std::unique_ptr<TMyFilter> doc(new TMyFilter());
    doc->InitLayers(Picture.width(), Picture.height(),
                    [&](TDABLayer& Original) { ImportPicture(Picture, Original); });
    return doc;
}

// ---- accessors ----

TDABLayer* TMyFilter::GetHistorySnapshot() const {
    // Between steps the snapshot's pixels are let go of: there is none to read.
    if (!FHistory || FHistory->SnapshotLayer->W == 0) return nullptr;
    // MarkChanged hands the history only the areas about to change, so the snapshot may cover just
    // part of the photo until it is completed here.
    FHistory->CompleteSnapshot();
    return FHistory->SnapshotLayer.get();
}

int TMyFilter::GetBrushRadius(bool OfTarget) const {
    return OfTarget ? FTarget->GetRadius() : FSelection->GetRadius();
}

// The halves are whole-number divisions: Left 10 and W 5 give 12.
void TMyFilter::GetTargetCenter(TPoint& P) const {
    P = {FTarget->Left + FTarget->W / 2, FTarget->Top + FTarget->H / 2};
}

// Corners are stored relative to the layer and shifted into the document here. They come out as
// top left, bottom left, top right, bottom right, which is not an order around the outline.
void TMyFilter::GetTargetCorners(TPoint& P0, TPoint& P1, TPoint& P2, TPoint& P3) const {
    const auto& c = FTarget->R.Corners();
    const auto shifted = [&](TPoint p) { return TPoint{p.X + FTarget->Left, p.Y + FTarget->Top}; };
    P0 = shifted(c[kTopLeft]);
    P1 = shifted(c[kBottomLeft]);
    P2 = shifted(c[kTopRight]);
    P3 = shifted(c[kBottomRight]);
}

// Starts inside out, so the first marked pixel sets all four sides. Without a selection, a hard
// mask or a marked pixel it stays (FWidth, FHeight, 0, 0), which isEmpty counts as empty.
void TMyFilter::GetSelectionBounds(TRect& R) const {
    R = {FWidth, FHeight, 0, 0};
    const TDABSelect& s = *FSelection;
    if (!s.HasSelection || !s.HasHardMask()) return;
    for (int x = 0; x < s.HardMask.width(); ++x) {
        const bool* column = s.HardMask[x];
        const bool* end = column + s.HardMask.height();
        const bool* first = std::find(column, end, true);
        if (first == end) continue;
        // The reverse search's base() points one past the last marked pixel. Marks in rows 3 to 7
        // give first 3 and last 8, so Bottom is already exclusive, whereas Right needs its + 1.
        const bool* last =
            std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(first), true).base();
        R.Left = std::min(R.Left, x + s.Left);
        R.Right = std::max(R.Right, x + s.Left + 1);
        R.Top = std::min(R.Top, int(first - column) + s.Top);
        R.Bottom = std::max(R.Bottom, int(last - column) + s.Top);
    }
}

// ---- target ----

void TMyFilter::SetTarget(int Kind) {
    TDABLayer* layer = nullptr;
    // Which kinds are accepted depends on the step: a kind from another step leaves layer null and
    // ends at the output below.
    if (FStep == 4) {
        if (Kind == osBackground) layer = FBackground.get();
        if (Kind == osJacket) layer = FJacket.get();
    } else if (FStep == 2) {
        if (Kind == osHP) layer = FHP.get();
        if (Kind == osLM) layer = FLM.get();
    } else {
        // Either may be painted on as the target: the second copy is made first.
        if (Kind == osOrig || Kind == osTmpOrig) KeepUneditedCopy();
        if (Kind == osOrig) layer = FOriginal.get();
        if (Kind == osTmpOutput) layer = FTmpOutput.get();
        if (Kind == osTmpOrig) layer = FTmpOriginal.get();
    }
    // Kind is rewritten along with the layer, so FTargetKind always names the layer FTarget points
    // to, even when the requested one does not exist.
    if (!layer) {
        layer = FOutput.get();
        Kind = osOutput;
    }
    FTarget = layer;
    FTargetKind = Kind;
}

// ---- the photo as opened ----

const TDABLayer* TMyFilter::UneditedPhoto() const {
    // The separate copy wins once it exists, since the original may have been painted on by then.
    // Null means that neither holds the unedited photo.
    if (FTmpOriginal) return FTmpOriginal.get();
    return FUneditedIsOriginal ? FOriginal.get() : nullptr;
}

// Has to run before the original's pixels change. Later calls do nothing, so the first copy is not
// overwritten with edited pixels.
void TMyFilter::KeepUneditedCopy() {
    if (!FUneditedIsOriginal) return;
    FTmpOriginal = CopyLayer(*FOriginal);
    FUneditedIsOriginal = false;
}

// ---- change rectangles ----

void TMyFilter::MarkChanged(int L, int T, int R, int B) {
    const TRect marked{L, T, R, B};
    // What is marked is about to change: a stroke's snapshot takes it first.
    if (FHistory) FHistory->TakeSnapshot(marked);
    // The pending rectangle grows over successive calls and is clipped to the canvas; the history
    // rectangle below grows from the unclipped area.
    FPendingRect = isEmpty(FPendingRect) ? marked : unionRect(FPendingRect, marked);
    FPendingRect.Left = std::max(FPendingRect.Left, 0);
    FPendingRect.Top = std::max(FPendingRect.Top, 0);
    FPendingRect.Right = std::min(FPendingRect.Right, FWidth);
    FPendingRect.Bottom = std::min(FPendingRect.Bottom, FHeight);
    // A copy of its own, so the display area survives when callers clear FPendingRect.
    FDisplayRect = FPendingRect;
    FHistoryRect = isEmpty(FHistoryRect) ? marked : unionRect(FHistoryRect, marked);
}

// Areas still pending from earlier calls are joined in by MarkChanged before the output is
// recomputed, and are cleared together with this one.
void TMyFilter::RefreshRect(const TRect& R) {
    MarkChanged(R);
    RecomputeOutput(true);
    ClearRect(FPendingRect);
}

// Without a selection the whole canvas counts as changed. Pending is cleared without recomputing
// the output, so only the display and history rectangles keep the area.
void TMyFilter::InvalidateSelection() {
    TRect bounds{0, 0, FWidth, FHeight};
    if (FSelection->HasSelection) {
        FSelection->GetBounds(bounds);
        FSelection->HasSelection = true; // reading the bounds must not switch the selection off
    }
    MarkChanged(bounds);
    ClearRect(FPendingRect);
}

void TMyFilter::InvalidateTarget() {
    MarkChanged(FTarget->Left, FTarget->Top, FTarget->Left + FTarget->W, FTarget->Top + FTarget->H);
    ClearRect(FPendingRect);
}

// ---- backup ----

TDABLayer* TMyFilter::BackupLayer(int Kind) const {
    switch (Kind) {
    case osOutput:
        return FOutput.get();
    case osOrig:
        return FOriginal.get();
    case osPreview:
        return FRegion.get();
    case osHP:
        return FHP.get();
    case osLM:
        return FLM.get();
    default:
        return nullptr;
    }
}

void TMyFilter::BeginBackup(int Kind) {
    FBackup.reset();
    TDABLayer* layer = BackupLayer(Kind);
    // A preview that does not exist yet keeps its kind although nothing is copied; RestoreBackup
    // then finds no backup and does nothing. Other kinds without a layer are stored as -1.
    FBackupKind = layer || Kind == osPreview ? Kind : -1;
    if (!layer) return;
    if (Kind == osOutput || Kind == osOrig) {
        // Kept at (0, 0) in the document's frame: the overlap of the layer with it.
        const int w = Kind == osOutput ? layer->W : FWidth, h = Kind == osOutput ? layer->H : FHeight;
        FBackup = std::make_unique<TDABLayer>(w, h);
        FBackup->CopyOverlap(*layer);
    } else {
        FBackup = CopyLayer(*layer);
    }
}

// The layer is looked up again by kind, so one replaced since BeginBackup receives the pixels. The
// backup is kept and can be restored repeatedly until FreeBackup or the next BeginBackup.
void TMyFilter::RestoreBackup() {
    TDABLayer* layer = BackupLayer(FBackupKind);
    if (FBackup && layer) layer->CopyOverlap(*FBackup);
}

void TMyFilter::FreeBackup() {
    FBackup.reset();
}

// ---- histograms ----

void TMyFilter::GetHistograms(THistogram& HistR, THistogram& HistG, THistogram& HistB, int Kind) const {
    const TDABLayer* layer = nullptr;
    switch (Kind) {
    case osOutput:
        // osOutput reads the current target, which need not be the output layer; the other kinds
        // read the layer they name. With no layer the histograms are left as they were passed in.
        layer = FTarget;
        break;
    case osOrig:
        layer = FOriginal.get();
        break;
    case osBackground:
        layer = FBackground.get();
        break;
    case osJacket:
        layer = FJacket.get();
        break;
    case osLM:
        layer = FLM.get();
        break;
    default:
        break;
    }
    if (layer) layer->GetHistograms(HistR, HistG, HistB, true);
}

// ---- return of the photo ----

void TMyFilter::ExportPlanes(uint8_t* R, uint8_t* G, uint8_t* B, int W, int H) const {
    // The destinations are bare pointers, so the stated size is the only check that exactly W * H
    // bytes a plane will fit.
    if (W != FWidth || H != FHeight)
        throw TDocumentError("The photo is " + std::to_string(FWidth) + " x " + std::to_string(FHeight) +
                             " pixels but its destination holds " + std::to_string(W) + " x " +
                             std::to_string(H));
    if (!R || !G || !B) throw TDocumentError("The photo's destination planes are missing");
    // Exports the current target, not necessarily the output. Where a moved or smaller target does
    // not reach, the photo gets 0.
    exportPlane(FTarget->R, R, W, H);
    exportPlane(FTarget->G, G, W, H);
    exportPlane(FTarget->B, B, W, H);
}

// ---- checkerboard ----

void TMyFilter::SetCheckerZoom(int Zoom) {
    FChecker.Build(FWidth, FHeight, Zoom);
}

} // namespace tessel
