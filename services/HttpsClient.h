// One HTTPS exchange over libcurl: HTTPS only, the server's certificate always verified,
// redirects followed only to HTTPS on the same host and port. The caller's callbacks run
// on the calling thread, inside the transfer; a callback that answers false stops it.
// Nothing here is shared between threads: stopping a transfer from another thread goes
// through a flag the progress callback reads.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tessel {

struct THttpsOptions {
    std::string CAFile;    // certificates to trust; empty: the system's
    std::string UserAgent; // the program's name
    std::chrono::milliseconds ConnectTimeout{15000};
    std::chrono::milliseconds Timeout{0}; // the whole exchange; 0: no limit
};

enum class THttpsOutcome {
    Done,    // a 2xx response came whole
    Failed,  // no connection, a refused certificate, a cut transfer, any other status...
    Stopped, // a callback stopped it
};

struct THttpsResponse {
    THttpsOutcome Outcome = THttpsOutcome::Failed;
    long Status = 0;   // the status of the last response, 0 without one
    std::string Error; // what failed, for the log
};

class THttpsRequest {
public:
    // Url must be an https:// address.
    explicit THttpsRequest(std::string Url, THttpsOptions Options);

    // Only the headers are asked for (HEAD).
    bool HeadOnly = false;
    // The headers of the successful response are in; Expected is its size, 0 or less
    // when unknown.
    std::function<void(int64_t Expected)> OnBegin;
    // The body of the successful response as it arrives.
    std::function<bool(std::span<const char> Bytes)> OnBody;
    // About once a second and as data arrives, also while nothing does: the body bytes
    // received so far (0 before the successful response's body) and those expected.
    std::function<bool(int64_t Received, int64_t Expected)> OnProgress;

    // Runs the exchange, following at most five redirects.
    THttpsResponse Run();

private:
    std::string FUrl;
    THttpsOptions FOptions;
};

// The host and port of an https:// address ("example.org:443"), lower-case; empty when it
// is not one.
std::string HttpsOrigin(const std::string& Url);

} // namespace tessel
