// What the update tests share: a loopback HTTPS server with an installer on it, the
// settings that point the update check there, and a record of a download's notifications.
#pragma once

#include "LoopbackHttps.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/Sha256.h"
#include "services/UpdateCheck.h"
#include "services/ukivDownloader.h"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace tessel {

// Short time-outs: the server is on this machine. Long enough still for a handshake on a
// loaded machine under the thread sanitizer, so only a stall the test makes counts as one.
inline THttpsOptions TestOptions(const TLoopbackHttps& Server) {
    THttpsOptions Options;
    Options.CAFile = Server.CAFile().string();
    Options.UserAgent = "tessel-test";
    Options.ConnectTimeout = std::chrono::milliseconds(5000);
    Options.Timeout = std::chrono::milliseconds(10000);
    return Options;
}

inline constexpr TDownloadLimits kTestLimits{std::chrono::milliseconds(1500), 2};

// Bytes no one would mistake for another file's.
inline std::string InstallerBytes(size_t Size, char Seed = 'i') {
    std::string Bytes(Size, '\0');
    for (size_t i = 0; i < Size; ++i)
        Bytes[i] = char((i * 131 + size_t(Seed)) % 251);
    return Bytes;
}

inline std::string DigestOf(const std::string& Bytes) {
    return sha256Hex({reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()});
}

inline std::string ReadFile(const std::filesystem::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// The notifications of a download, made on its thread, waited for on the test's.
class TNotifications {
public:
    void Add(const TDownloadProgress& Progress) {
        std::lock_guard Lock(FMutex);
        FSeen.push_back(Progress);
        FChanged.notify_all();
    }
    // Waits for the last notification (a state other than Downloading) and gives its state.
    TDownloadState Final() {
        std::unique_lock Lock(FMutex);
        FChanged.wait_for(Lock, std::chrono::seconds(30), [this] { return !FSeen.empty() && Ended(FSeen.back()); });
        return FSeen.empty() ? TDownloadState::Created : FSeen.back().State;
    }
    // Waits until some body has arrived.
    bool WaitForData() {
        std::unique_lock Lock(FMutex);
        return FChanged.wait_for(Lock, std::chrono::seconds(30), [this] {
            return !FSeen.empty() && (FSeen.back().Position > 0 || Ended(FSeen.back()));
        });
    }
    void Clear() {
        std::lock_guard Lock(FMutex);
        FSeen.clear();
    }
    std::vector<TDownloadProgress> Seen() {
        std::lock_guard Lock(FMutex);
        return FSeen;
    }

private:
    static bool Ended(const TDownloadProgress& P) { return P.State != TDownloadState::Downloading; }
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TDownloadProgress> FSeen;
};

} // namespace tessel
