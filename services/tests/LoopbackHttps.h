// An HTTPS server on the loopback interface for the update tests, with a certificate
// authority and a server certificate made when it starts: the client trusts the
// authority's file, and nothing leaves the machine. Each path answers as its test says:
// a status, a body whole or in chunks, a body cut short, a pause in the middle, a redirect,
// or no answer at all.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessel {

struct TLoopbackReply {
    int Status = 200;
    std::string Body;
    std::string Location;     // a redirect's target
    bool Chunked = false;     // the body in chunks, no length announced
    size_t CutAfter = std::string::npos;   // close after this many body bytes (the full length announced)
    size_t StallAfter = std::string::npos; // after this many body bytes send nothing more until the client leaves
    bool Silent = false;      // read the request and never answer
};

// The replies the tests ask for.
TLoopbackReply Answer(int Status, std::string Body);
TLoopbackReply Redirect(int Status, std::string Location);
TLoopbackReply ChunkedBody(std::string Body);
TLoopbackReply CutBody(std::string Body, size_t After);
TLoopbackReply StalledBody(std::string Body, size_t After);
TLoopbackReply NoAnswer();

class TLoopbackHttps {
public:
    TLoopbackHttps();
    ~TLoopbackHttps();
    TLoopbackHttps(const TLoopbackHttps&) = delete;
    TLoopbackHttps& operator=(const TLoopbackHttps&) = delete;

    // "127.0.0.1:<port>"
    std::string Host() const;
    // The certificate authority that signed the server's certificate, as a PEM file.
    const std::filesystem::path& CAFile() const { return FCAFile; }
    // What Path answers; Request counts the requests of that path from 1. Unknown paths get 404.
    using THandler = std::function<TLoopbackReply(int Request)>;
    void Serve(const std::string& Path, THandler Handler);
    void Serve(const std::string& Path, TLoopbackReply Reply);
    // Requests of Path so far, and the methods of all requests ("GET /a", "HEAD /b").
    int Requests(const std::string& Path) const;
    std::vector<std::string> RequestLines() const;

    // A port on the loopback interface where nothing listens.
    static std::string RefusingHost();

private:
    struct TTls;
    void Accept();
    void Respond(int Socket);

    std::unique_ptr<TTls> FTls;
    std::filesystem::path FCAFile;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    mutable std::mutex FMutex;
    std::map<std::string, THandler> FHandlers;
    std::map<std::string, int> FCounts;
    std::vector<std::string> FLines;
    std::vector<std::thread> FConnections;
    std::thread FAcceptor;
};

} // namespace tessel
