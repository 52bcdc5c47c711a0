// The brush slots a workspace keeps by tool id: size, opacity and hardness, the first slots
// of each kept in the settings as "brushSize", "brushOpacity" and "brushHardness" followed
// by the slot number.
#pragma once

#include <array>
#include <string>

namespace tessel {

inline constexpr int kWorkspaceToolSlots = 21;
// The slots a workspace window keeps in the settings: 0 .. 17.
inline constexpr int kWorkspaceSavedSlots = 18;

// Each value of slots 0 .. Count − 1 under Key that is present and in range.
void LoadBrushSlots(const std::string& Key, int Count, std::array<int, kWorkspaceToolSlots>& Sizes,
                    std::array<int, kWorkspaceToolSlots>& Opacities, std::array<int, kWorkspaceToolSlots>& Hardnesses);
// All values of slots 0 .. Count − 1 under Key (the store's failures are the caller's).
void SaveBrushSlots(const std::string& Key, int Count, const std::array<int, kWorkspaceToolSlots>& Sizes,
                    const std::array<int, kWorkspaceToolSlots>& Opacities,
                    const std::array<int, kWorkspaceToolSlots>& Hardnesses);

} // namespace tessel
