// Everything a layer or selection holds, as one comparable value: its marker file
// (size, position, pixels, alpha or hard mask, feather) plus what the file leaves out.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "imaging/dabElement.h"

namespace tessel::testing {

struct TElementState {
    std::string File;
    std::vector<TPoint> PlanePositions;
    bool HasSelection = false;
    bool operator==(const TElementState&) const = default;
};

inline TElementState stateOf(const TDABLayer& Layer) {
    std::ostringstream file;
    Layer.SaveToStream(file);
    TElementState state{file.str(), {}, false};
    for (const TChannel* plane :
         std::initializer_list<const TChannel*>{&Layer.R, &Layer.G, &Layer.B, Layer.Alpha.get()})
        if (plane) state.PlanePositions.push_back({plane->Left(), plane->Top()});
    return state;
}

inline TElementState stateOf(const TDABSelect& Selection) {
    std::ostringstream file;
    Selection.SaveToStream(file);
    return {file.str(), {{Selection.Mask.Left(), Selection.Mask.Top()}}, Selection.HasSelection};
}

} // namespace tessel::testing
