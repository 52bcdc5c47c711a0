// A small synthetic document for the editing and history tests, and one checksum over
// everything a history step or a state folder must restore.
#pragma once

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core.h"

namespace tessel::test {

// A 64 × 48 document with smooth gradients and a little texture, in step 1.
inline std::unique_ptr<TMyFilter> EditDocument(int W = 64, int H = 48) {
    std::vector<uint8_t> r(size_t(W * H)), g(r.size()), b(r.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t i = size_t(y * W + x);
            // At the default size the peaks are 192 for red, 185 for green and 200 for blue, so
            // nothing wraps. A larger document may pass 255, where the cast keeps the low eight
            // bits.
            r[i] = uint8_t(60 + 2 * x + (x * y) % 7);
            g[i] = uint8_t(40 + 3 * y + (x ^ y) % 5);
            b[i] = uint8_t(90 + x + y);
        }
    return TMyFilter::CreateFromPlanes(r.data(), g.data(), b.data(), W, H, nullptr);
}

// A document in step 3 with every parameter, retouch layers and the kept step-1 mask set.
inline std::unique_ptr<TMyFilter> Step3Document() {
    auto doc = EditDocument();
    doc->FDpi = 300, doc->FPrevStep = 2, doc->FFWidth = 41, doc->FFacePos = {30, 22}, doc->FRWidth = 77;
    doc->FIsSelected = true;
    TRetouchParams& r = doc->FRetouchParams;
    r.prCutOut = 3, r.prPreCutOutR = 1.25, r.prPostCutOutR = 0.1, r.prLR = 2.5e-3, r.prOutSelection = 4;
    r.prUseCutOut = 1, r.prBWidth = 6, r.prUseHContrast = true, r.prHCOpacity = 77, r.prBR = 9;
    r.prBThreshold = 201, r.prFwidth = 120, r.prHPType = 2, r.pruseHLClip = true, r.prRwidth = 61;
    r.prlighttype = 3;
    doc->SetBrush(7, 255, 255, 0, 0);
    doc->AddSelectionDab(30, 20, false);
    doc->FHP = std::make_unique<TDABLayer>(20, 10, 5, 6);
    doc->FLM = std::make_unique<TDABLayer>(20, 10, 5, 6);
    // One odd pixel in a different plane of each layer makes a lost or swapped layer change the
    // checksum.
    doc->FHP->R.Column(3)[4] = 99;
    doc->FLM->B.Column(7)[2] = 42;
    doc->FOutput->G.Column(10)[11] = 7;
    // The rectangle is 14 - 4 = 10 wide and 12 - 5 = 7 high, which has to agree with the size
    // given to the mask below.
    doc->FStep1MaskRect = {4, 5, 14, 12};
    doc->FStep1Mask.reset(10, 7);
    doc->FStep1Mask[2][3] = true;
    doc->FStep1Feather = 3.5;
    doc->FStep = 3;
    return doc;
}

// Names a parameterised case after its Name field, other characters than letters and
// digits turned into '_'.
struct CaseName {
    // GoogleTest accepts only letters, digits and underscores in these names and needs them unique
    // within a suite, so two Name fields that differ just in punctuation would collide.
    template <class Info> std::string operator()(const Info& I) const {
        std::string name = I.param.Name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    }
};

// Runs FNV-1a over the bytes of the values in the order they are added, so two states compare
// equal only if they are fed in the same sequence.
class TStateHash {
public:
    // Callers cast int to int64_t first, because a plain int converts equally well to either
    // overload and the call would be ambiguous.
    void add(int64_t Value) { bytes(&Value, sizeof Value); }
    // The bit pattern is hashed, so a restored value must match exactly; even 0.0 and -0.0 count
    // as different.
    void add(double Value) { bytes(&Value, sizeof Value); }
    template <class Grid> void grid(const Grid& G) {
        // The size goes in before the cells, so that a 2 × 3 and a 3 × 2 grid with the same cell
        // sequence still differ.
        add(int64_t(G.width()));
        add(int64_t(G.height()));
        for (int x = 0; x < G.width(); ++x)
            for (int y = 0; y < G.height(); ++y)
                add(int64_t(G[x][y]));
    }
    void layer(const TDABLayer& L) {
        for (int v : {L.Left, L.Top, L.W, L.H})
            add(int64_t(v));
        // The cast gives the list one element type. A layer without alpha has a null pointer here,
        // which is skipped and adds nothing to the hash.
        for (const TChannel* p : {&L.R, &L.G, &L.B, static_cast<const TChannel*>(L.Alpha.get())})
            if (p) grid(p->Pixels());
        // Corners are taken from the red plane alone, so a difference in another plane's corners
        // would go unnoticed.
        for (TPoint c : L.R.Corners()) {
            add(int64_t(c.X));
            add(int64_t(c.Y));
        }
    }
    void selection(const TDABSelect& S) {
        for (int v : {S.Left, S.Top, S.W, S.H, int(S.HasSelection)})
            add(int64_t(v));
        grid(S.Mask.Pixels());
        grid(S.HardMask);
    }
    uint64_t value() const { return hash_; }

private:
    void bytes(const void* Data, size_t Size) {
        for (size_t i = 0; i < Size; ++i) {
            hash_ ^= static_cast<const uint8_t*>(Data)[i];
            hash_ *= 1099511628211ull;
        }
    }
    uint64_t hash_ = 1469598103934665603ull;
};

// Size, parameters, every layer and selection of the document.
inline uint64_t DocumentState(const TMyFilter& D) {
    TStateHash h;
    for (int v : {D.FWidth, D.FHeight, D.FDpi, D.FStep, D.FPrevStep, D.FFWidth, D.FFacePos.X, D.FFacePos.Y,
                  D.FRWidth, int(D.FIsSelected)})
        h.add(int64_t(v));
    const TRetouchParams& r = D.FRetouchParams;
    for (double v : {r.prPreCutOutR, r.prPostCutOutR, r.prLR})
        h.add(v);
    for (int v :
         {r.prCutOut, r.prOutSelection, r.prUseCutOut, r.prBWidth, int(r.prUseHContrast), r.prHCOpacity,
          r.prBR, int(r.prBThreshold), r.prFwidth, r.prHPType, int(r.pruseHLClip), r.prRwidth, r.prlighttype})
        h.add(int64_t(v));
    // The four layers and the selection are dereferenced without a check, so the document must own
    // all of them before its state is taken.
    for (const TDABLayer* l : {D.FOriginal.get(), D.FOutput.get(), D.FHP.get(), D.FLM.get()})
        h.layer(*l);
    h.selection(*D.FSelection);
    h.grid(D.FStep1Mask);
    for (int v :
         {D.FStep1MaskRect.Left, D.FStep1MaskRect.Top, D.FStep1MaskRect.Right, D.FStep1MaskRect.Bottom})
        h.add(int64_t(v));
    return h.value();
}

} // namespace tessel::test
