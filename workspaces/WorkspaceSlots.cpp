/*
 * Moves the three brush arrays to and from the user's settings, one slot at a time, under names
 * built from the slot number. Both directions must build the same names, or saved values would not
 * be found again. Loading filters by range, while saving writes what it is given.
 */
#include "workspaces/WorkspaceSlots.h"

#include "platform/Settings.h"
#include "platform/SettingsValues.h"

namespace tessel {

// A missing key or value leaves the array entry alone, so the caller fills in its defaults first.
void LoadBrushSlots(const std::string& Key, int Count, std::array<int, kWorkspaceToolSlots>& Sizes,
                    std::array<int, kWorkspaceToolSlots>& Opacities, std::array<int, kWorkspaceToolSlots>& Hardnesses) {
    SettingsStore& Store = SettingsStore::user();
    if (!Store.keyExists(Key)) return;
    // The second bound protects the arrays: a Count of 30 still stops after slot 20.
    for (int Slot = 0; Slot < Count && Slot < kWorkspaceToolSlots; ++Slot) {
        const std::string Id = std::to_string(Slot);
        // Each value is judged by itself, so a bad size does not cost the slot its opacity or
        // hardness. A size starts at 1, the other two at 0.
        if (const auto V = readIntegerWithin(Store, Key, "brushSize" + Id, 1, 1000)) Sizes[size_t(Slot)] = *V;
        if (const auto V = readIntegerWithin(Store, Key, "brushOpacity" + Id, 0, 255)) Opacities[size_t(Slot)] = *V;
        if (const auto V = readIntegerWithin(Store, Key, "brushHardness" + Id, 0, 255)) Hardnesses[size_t(Slot)] = *V;
    }
}

// Nothing is clamped here: a size of 0 would be written, then passed over by the next load.
void SaveBrushSlots(const std::string& Key, int Count, const std::array<int, kWorkspaceToolSlots>& Sizes,
                    const std::array<int, kWorkspaceToolSlots>& Opacities,
                    const std::array<int, kWorkspaceToolSlots>& Hardnesses) {
    SettingsStore& Store = SettingsStore::user();
    for (int Slot = 0; Slot < Count && Slot < kWorkspaceToolSlots; ++Slot) {
        const std::string Id = std::to_string(Slot);
        Store.writeInteger(Key, "brushSize" + Id, Sizes[size_t(Slot)]);
        Store.writeInteger(Key, "brushOpacity" + Id, Opacities[size_t(Slot)]);
        Store.writeInteger(Key, "brushHardness" + Id, Hardnesses[size_t(Slot)]);
    }
}

} // namespace tessel
