// TDABBase: size, position and the brush tables shared by every pixel element.
#include <algorithm>
#include <cmath>

#include "imaging/dabElement.h"
#include "platform/Random.h"

namespace tessel {

TDABBase::TDABBase(int Width, int Height, int NewLeft, int NewTop)
    : W(std::max(Width, 0)), H(std::max(Height, 0)), Left(NewLeft), Top(NewTop) {
    // A radius-0 brush still covers its centre pixel, so a dab never reads an empty table.
    BuildDistanceTable();
    BuildWeightTable();
}

void TDABBase::SetRadius(int NewRadius) {
    NewRadius = std::max(NewRadius, 0);
    if (NewRadius == Radius) return;
    Radius = NewRadius;
    BuildDistanceTable();
    BuildWeightTable();
}

void TDABBase::SetHardness(int NewHardness) {
    if (NewHardness == Hardness) return;
    Hardness = NewHardness;
    BuildDistanceTable();
    BuildWeightTable();
}

void TDABBase::SetOpacity(int NewOpacity) {
    Opacity = ClampByte(NewOpacity);
}

void TDABBase::SetPosition(int NewLeft, int NewTop) {
    Left = NewLeft;
    Top = NewTop;
}

void TDABBase::BuildDistanceTable() {
    const int r = Radius;
    Diameter = 2 * r + 1;
    DistanceTable.assign(size_t(Diameter), dIntArray(size_t(Diameter)));
    for (int i = 0; i < Diameter; ++i)
        for (int j = 0; j < Diameter; ++j)
            DistanceTable[i][j] = (r - i) * (r - i) + (r - j) * (r - j);
}

void TDABBase::BuildWeightTable() {
    const int r = Radius;
    const int d = 2 * r + 1;
    if (r <= 0) {
        WeightTable.assign(1, std::vector<double>(1, 1.0));
        return;
    }
    const double hardness = std::clamp(Hardness, 0, 255);

    // Radial profile: full inside n, then blurred toward 0 at the rim.
    TChannel profile(r + 1, 1);
    const int n = int(std::nearbyint((hardness / 1275.0 + 0.4) * r));
    for (int x = 0; x < std::min(n, r + 1); ++x)
        profile.Column(x)[0] = 255;
    const double sigma = (1.0 - hardness / 255.0) * ((1.0 - double(n) / r) * r / 3.0) + 1.0;
    const TChannel unblurred = profile;
    profile.MaskedBlur(unblurred, nullptr, sigma, TRect{0, 0, r + 1, 1});

    // The brush centre lies half a pixel off the distance table's centre cell.
    const double c = (2 * r + 1) / 2.0;
    // The profile's value at its whole pixel K, 0 beyond its end.
    const auto node = [&profile, r](int K) { return K <= r ? double(profile.Column(K)[0]) : 0.0; };
    TRandom& random = randomGenerator();
    WeightTable.assign(size_t(d), std::vector<double>(size_t(d)));
    for (int i = 0; i < d; ++i) {
        for (int j = 0; j < d; ++j) {
            const double dist = std::sqrt((c - i) * (c - i) + (c - j) * (c - j));
            const double f = dist - std::trunc(dist);
            if (SmoothWeights) {
                const int k = int(dist);
                WeightTable[i][j] = std::clamp((node(k) * (1.0 - f) + node(k + 1) * f) / 255.0, 0.0, 1.0);
                continue;
            }
            const double v = profile.Sample(dist, 0) * (1.0 - f) + profile.Sample(dist + 1, 0) * f;
            const double w = v / 255.0 + (random.nextReal() - 0.5) * (v / 255.0) / 10.0;
            WeightTable[i][j] = std::clamp(w, 0.0, 1.0);
        }
    }
}

} // namespace tessel
