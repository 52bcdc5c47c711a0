// The synthetic portrait as the host's photo for the workspace tests; its width can be
// raised with TESSEL_PORTRAIT_WIDTH (its height three quarters of it).
#pragma once
#include "HostPlanesFixture.h"
#include "workspaces/tests/PortraitFixture.h"

#include <cstdlib>
#include <memory>

namespace tessel {

inline int PortraitWidth() {
    const char* Wanted = std::getenv("TESSEL_PORTRAIT_WIDTH");
    const int W = Wanted ? std::atoi(Wanted) : 0;
    return W >= 120 ? W : 480;
}

// Host planes holding the synthetic portrait.
inline std::unique_ptr<THostPlanesFixture> PortraitHost(int W, int H) {
    const TDABLayer Portrait = test::PortraitLayer(W, H);
    auto Host = std::make_unique<THostPlanesFixture>(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t i = size_t(y) * size_t(W) + size_t(x);
            Host->Red.data()[i] = Portrait.R.Column(x)[y];
            Host->Green.data()[i] = Portrait.G.Column(x)[y];
            Host->Blue.data()[i] = Portrait.B.Column(x)[y];
        }
    return Host;
}

} // namespace tessel
