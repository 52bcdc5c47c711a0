// The update hand-over: the plug-in starts the installer the editor downloaded once the
// editor has ended, and clears an installer the settings ask it to forget.
#include "platform/Process.h"
#include "platform/Settings.h"
#include "platform/UpdateHandOff.h"
#include "plugin/QvPlugIn.h"

#include <cstdio>

namespace tessel {

namespace {

// The installer code "APCV" names, when it is one.
std::optional<std::string> PendingCode(const TEditionTraits& Edition) {
    try {
        std::optional<std::string> Code = SettingsStore::user().readString(Edition.SettingsRoot, "APCV");
        if (Code && isInstallerCode(*Code)) return Code;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

bool IsUpdateFlagClear(const TEditionTraits& Edition) {
    try {
        const std::optional<std::vector<uint8_t>> Value =
            SettingsStore::user().readBinary(Edition.SettingsRoot, "LTV");
        return Value && !Value->empty() && Value->front() == 0;
    } catch (const std::exception&) {
        return false;
    }
}

void MarkUpdateCheckDone(const TEditionTraits& Edition) {
    try {
        SettingsStore::user().writeBinary(Edition.SettingsRoot, "LTV", lastCheckValue(localToday()));
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "Error change update flag: %s\n", Error.what());
    }
}

void ForgetPendingInstaller(const TEditionTraits& Edition) {
    if (!IsUpdateFlagClear(Edition)) return;
    if (const std::optional<std::string> Code = PendingCode(Edition)) {
        try {
            removeInstaller(*Code);
        } catch (const std::exception&) {
            // no folder of ours: nothing to remove
        }
        MarkUpdateCheckDone(Edition);
    }
}

void RunPendingInstaller(const TEditionTraits& Edition) {
    const std::optional<std::string> Code = PendingCode(Edition);
    if (!Code) return;
    std::optional<FileDescriptor> Installer = openVerifiedInstaller(*Code);
    if (!Installer) {
        std::fprintf(stderr, "The downloaded update %s did not pass its check and was not started\n", Code->c_str());
        return;
    }
    try {
        launchDetached(Installer->get(), installerPath(*Code).string());
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "%s\n", Error.what());
    }
}

} // namespace tessel
