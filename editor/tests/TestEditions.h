// An edition's traits opening on another page: tests open the window on the page they look at.
#pragma once

#include "editions/Edition.h"

namespace tessel {

inline TEditionTraits WithStartPage(TEditionTraits Edition, int StartPage) {
    Edition.StartPage = StartPage;
    return Edition;
}

} // namespace tessel
