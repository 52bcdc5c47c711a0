// Fritsch-Carlson tangents: weighted harmonic mean of the neighbouring secants inside,
// a shape-preserving three-point estimate at the ends.
#include "imaging/MonotoneCubic.h"

#include <cmath>
#include <stdexcept>

namespace tessel {

namespace {

// h0 and d0 are the width and secant of the interval touching the end, h1 and d1 those of its
// neighbour inwards. With widths 1 and secants 1 and -5 the estimate is (3 + 5) / 2 = 4, which the
// turn in the data caps at 3.
double endTangent(double h0, double h1, double d0, double d1) {
    double m = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
    if (std::signbit(m) != std::signbit(d0) || d0 == 0) return 0;
    if (std::signbit(d0) != std::signbit(d1) && std::abs(m) > 3 * std::abs(d0)) m = 3 * d0;
    return m;
}

} // namespace

std::vector<double> MonotoneCubicTable(const std::vector<TCurvePoint>& Points, int Count) {
    const size_t n = Points.size();
    if (n < 2) throw std::invalid_argument("MonotoneCubicTable: fewer than two points");
    std::vector<double> h(n - 1), d(n - 1), m(n);
    for (size_t k = 0; k + 1 < n; ++k) {
        h[k] = Points[k + 1].X - Points[k].X;
        // Written as a negation so that a NaN X is refused along with equal or falling ones; the
        // divisions by h below rely on it.
        if (!(h[k] > 0)) throw std::invalid_argument("MonotoneCubicTable: points not increasing");
        d[k] = (Points[k + 1].Y - Points[k].Y) / h[k];
    }
    // A single interval has no neighbour for endTangent to read, so the curve becomes the straight
    // line.
    if (n == 2) {
        m[0] = m[1] = d[0];
    } else {
        for (size_t k = 1; k + 1 < n; ++k) {
            if (d[k - 1] == 0 || d[k] == 0 || std::signbit(d[k - 1]) != std::signbit(d[k])) {
                m[k] = 0;
                continue;
            }
            // The nearer secant weighs more. Equal widths of 1 with secants 1 and 3 give 6 / (3 +
            // 1) = 1.5, below their plain mean of 2.
            const double w1 = 2 * h[k] + h[k - 1], w2 = h[k] + 2 * h[k - 1];
            m[k] = (w1 + w2) / (w1 / d[k - 1] + w2 / d[k]);
        }
        m[0] = endTangent(h[0], h[1], d[0], d[1]);
        m[n - 1] = endTangent(h[n - 2], h[n - 3], d[n - 2], d[n - 3]);
    }
    std::vector<double> table(size_t(Count > 0 ? Count : 0));
    size_t k = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const double x = double(i);
        if (x <= Points.front().X) {
            table[i] = Points.front().Y;
            continue;
        }
        if (x >= Points.back().X) {
            table[i] = Points.back().Y;
            continue;
        }
        // x rises with i, so k moves forward through the whole table; the end tests above keep k +
        // 1 a valid index.
        while (x > Points[k + 1].X)
            ++k;
        const double t = (x - Points[k].X) / h[k], t2 = t * t, t3 = t2 * t;
        table[i] = (2 * t3 - 3 * t2 + 1) * Points[k].Y + (t3 - 2 * t2 + t) * h[k] * m[k] +
                   (-2 * t3 + 3 * t2) * Points[k + 1].Y + (t3 - t2) * h[k] * m[k + 1];
    }
    return table;
}

} // namespace tessel
