/*
 * Fetches an address by GET or HEAD with libcurl, one transfer for each redirect hop, and hands
 * the successful response to the request's callbacks. libcurl's own redirect following is switched
 * off, so that Run can compare the origin of each target with that of the first address before
 * going there. A TTransfer on Run's stack ties libcurl's C callbacks to the request; they look at
 * the status first, which keeps the pages of redirects and errors away from OnBody. Outcome starts
 * as Failed, so an early return needs to set only the error text.
 */
#include "services/HttpsClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace tessel {

namespace {

constexpr int kMostRedirects = 5;

// The flag makes concurrent first requests wait for one initialisation. When it throws, call_once
// leaves the flag unset, so the next request tries again; the exception passes through Run to its
// caller.
void InitialiseCurlOnce() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl cannot start");
    });
}

// One deleter for the four kinds of libcurl object; the pointer type picks the function that frees
// it.
struct TCurlFree {
    void operator()(CURL* Handle) const { curl_easy_cleanup(Handle); }
    void operator()(CURLU* Url) const { curl_url_cleanup(Url); }
    void operator()(curl_slist* List) const { curl_slist_free_all(List); }
    void operator()(char* Text) const { curl_free(Text); }
};

// Returns a copy of one part of the address, or an empty string when libcurl cannot give it. The
// text libcurl allocates is freed on return, after the copy is made.
std::string UrlPart(CURLU* Url, CURLUPart Part, unsigned Flags = 0) {
    char* Raw = nullptr;
    if (curl_url_get(Url, Part, &Raw, Flags) != CURLUE_OK) return {};
    const std::unique_ptr<char, TCurlFree> Owned(Raw);
    return Raw;
}

// Codes such as 304 are left out: they name no address to go on to, and Run reports them as a
// failed status.
bool IsRedirect(long Status) {
    return Status == 301 || Status == 302 || Status == 303 || Status == 307 || Status == 308;
}

bool IsSuccess(long Status) {
    return Status >= 200 && Status < 300;
}

// One transfer: the callbacks of curl reach the request through this.
struct TTransfer {
    THttpsRequest& Request;
    CURL* Handle;
    bool Stopped = false; // by one of the request's callbacks
    bool Begun = false;

    long Status() const {
        long Code = 0;
        curl_easy_getinfo(Handle, CURLINFO_RESPONSE_CODE, &Code);
        return Code;
    }
    // Stays -1 when the server gives no length.
    int64_t Expected() const {
        curl_off_t Size = -1;
        curl_easy_getinfo(Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &Size);
        return Size;
    }
    // Reached from the end of the headers, from the first body bytes and once more after the
    // transfer. Begun lets OnBegin through only once, and the status check holds it back for
    // redirects and errors.
    void Begin() {
        if (Begun || !IsSuccess(Status())) return;
        Begun = true;
        if (Request.OnBegin) Request.OnBegin(Expected());
    }
};

// libcurl passes one header line at a time, without a terminating zero, so Size is checked before
// Data[0] is read. Returning anything but Size would end the transfer.
size_t OnHeader(char* Data, size_t, size_t Size, void* User) {
    auto& Transfer = *static_cast<TTransfer*>(User);
    // The blank line that ends a response's headers.
    if (Size <= 2 && (Size == 0 || Data[0] == '\r' || Data[0] == '\n')) Transfer.Begin();
    return Size;
}

size_t OnWrite(char* Data, size_t, size_t Size, void* User) {
    auto& Transfer = *static_cast<TTransfer*>(User);
    // Claiming the bytes as taken drops the page and lets the transfer finish normally, so that
    // Run can still act on the status.
    if (!IsSuccess(Transfer.Status())) return Size; // a redirect's or an error's page
    Transfer.Begin();
    if (Transfer.Request.OnBody && !Transfer.Request.OnBody({Data, Size})) {
        // libcurl reports the stop as a write error; this flag lets Run tell it from a real
        // failure.
        Transfer.Stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return Size;
}

// Before a 2xx status both numbers are 0, so a redirect's page does not count as progress. An
// unknown size of -1 also becomes 0: 500 bytes of an unknown total are reported as 500 and 0.
int OnTransferInfo(void* User, curl_off_t, curl_off_t Now, curl_off_t, curl_off_t) {
    auto& Transfer = *static_cast<TTransfer*>(User);
    if (!Transfer.Request.OnProgress) return 0;
    const bool Body = IsSuccess(Transfer.Status());
    if (Transfer.Request.OnProgress(Body ? Now : 0, Body ? std::max<int64_t>(Transfer.Expected(), 0) : 0))
        return 0;
    Transfer.Stopped = true;
    // A value other than 0 makes libcurl abort the transfer.
    return 1;
}

} // namespace

THttpsRequest::THttpsRequest(std::string Url, THttpsOptions Options)
    : FUrl(std::move(Url)), FOptions(std::move(Options)) {}

THttpsResponse THttpsRequest::Run() {
    InitialiseCurlOnce();
    THttpsResponse Response;
    const std::string Origin = HttpsOrigin(FUrl);
    if (Origin.empty()) {
        Response.Error = "Not an https address: " + FUrl;
        return Response;
    }
    std::string Url = FUrl;
    // Hop 0 is the first address and hops 1 to 5 are redirects, so at most six transfers are made;
    // a redirect answered on the sixth ends in the error below the loop.
    for (int Hop = 0; Hop <= kMostRedirects; ++Hop) {
        const std::unique_ptr<CURL, TCurlFree> Handle(curl_easy_init());
        if (!Handle) {
            Response.Error = "libcurl cannot make a request";
            return Response;
        }
        CURL* H = Handle.get();
        TTransfer Transfer{*this, H};
        // libcurl does not copy the list, so it has to live until the transfer is over.
        const std::unique_ptr<curl_slist, TCurlFree> Headers(curl_slist_append(nullptr, "Accept: text/html, */*"));
        char ErrorText[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(H, CURLOPT_URL, Url.c_str());
        curl_easy_setopt(H, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(H, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(H, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(H, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!FOptions.CAFile.empty()) curl_easy_setopt(H, CURLOPT_CAINFO, FOptions.CAFile.c_str());
        // Keeps libcurl from using signals for its timeouts, which would not suit a program with
        // several threads.
        curl_easy_setopt(H, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(H, CURLOPT_CONNECTTIMEOUT_MS, long(FOptions.ConnectTimeout.count()));
        curl_easy_setopt(H, CURLOPT_TIMEOUT_MS, long(FOptions.Timeout.count()));
        curl_easy_setopt(H, CURLOPT_HTTPHEADER, Headers.get());
        if (!FOptions.UserAgent.empty()) curl_easy_setopt(H, CURLOPT_USERAGENT, FOptions.UserAgent.c_str());
        curl_easy_setopt(H, CURLOPT_NOBODY, HeadOnly ? 1L : 0L);
        curl_easy_setopt(H, CURLOPT_ERRORBUFFER, ErrorText);
        curl_easy_setopt(H, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(H, CURLOPT_HEADERDATA, &Transfer);
        curl_easy_setopt(H, CURLOPT_WRITEFUNCTION, OnWrite);
        curl_easy_setopt(H, CURLOPT_WRITEDATA, &Transfer);
        curl_easy_setopt(H, CURLOPT_XFERINFOFUNCTION, OnTransferInfo);
        curl_easy_setopt(H, CURLOPT_XFERINFODATA, &Transfer);
        // libcurl calls the progress function only when this is switched off; without it
        // OnProgress could not stop a transfer.
        curl_easy_setopt(H, CURLOPT_NOPROGRESS, 0L);

        const CURLcode Code = curl_easy_perform(H);
        Response.Status = Transfer.Status();
        // Tested before the result code, because a stop by a callback also comes back as a libcurl
        // error.
        if (Transfer.Stopped) {
            Response.Outcome = THttpsOutcome::Stopped;
            Response.Error = "Stopped";
            return Response;
        }
        if (Code != CURLE_OK) {
            // The buffer holds the more detailed text but may be left empty; then the general text
            // for the code is used.
            Response.Error = ErrorText[0] ? ErrorText : curl_easy_strerror(Code);
            return Response;
        }
        if (IsSuccess(Response.Status)) {
            Transfer.Begin(); // an empty body
            Response.Outcome = THttpsOutcome::Done;
            return Response;
        }
        if (!IsRedirect(Response.Status)) {
            Response.Error = "HTTP status " + std::to_string(Response.Status);
            return Response;
        }
        char* Next = nullptr;
        // libcurl gives the target as an absolute address even when the server sent a relative
        // one. The text belongs to the handle, so it is copied into Url before the handle is freed
        // at the end of this pass.
        curl_easy_getinfo(H, CURLINFO_REDIRECT_URL, &Next);
        // A target on plain http has an empty origin, which cannot equal the non-empty Origin, so
        // it is refused like another host or port.
        if (!Next || HttpsOrigin(Next) != Origin) {
            Response.Error = "Redirect refused: " + std::string(Next ? Next : "no address");
            return Response;
        }
        Url = Next;
    }
    Response.Error = "Too many redirects";
    return Response;
}

std::string HttpsOrigin(const std::string& Url) {
    const std::unique_ptr<CURLU, TCurlFree> Parsed(curl_url());
    if (!Parsed || curl_url_set(Parsed.get(), CURLUPART_URL, Url.c_str(), 0) != CURLUE_OK) return {};
    std::string Scheme = UrlPart(Parsed.get(), CURLUPART_SCHEME);
    std::ranges::transform(Scheme, Scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (Scheme != "https") return {};
    std::string Host = UrlPart(Parsed.get(), CURLUPART_HOST);
    const std::string Port = UrlPart(Parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (Host.empty() || Port.empty()) return {};
    std::ranges::transform(Host, Host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return Host + ":" + Port;
}

} // namespace tessel
