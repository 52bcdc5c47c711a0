// The shared progress bar of one document operation.
#pragma once

#include "imaging/common.h"

namespace tessel {

// Sets the progress bar's total and fills it when the operation ends, normally or by an
// exception.
class TProgressFill {
public:
    explicit TProgressFill(int Total) : Total(Total) {
        ProgressBar().setTotal(Total);
        ProgressBar().setPosition(0);
    }
    ~TProgressFill() { ProgressBar().setPosition(Total); }
    TProgressFill(const TProgressFill&) = delete;
    TProgressFill& operator=(const TProgressFill&) = delete;

private:
    int Total;
};

} // namespace tessel
