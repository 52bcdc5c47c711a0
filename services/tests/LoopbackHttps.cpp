/*
 * Answers HTTPS requests on the loopback address from a table of paths, so that tests can meet
 * redirects, cut bodies, stalls and silence. The constructor makes an authority and a server
 * certificate signed by it, writes the authority to FCAFile for clients to trust, then listens and
 * starts the accepting thread. A connection gets its own thread, which reads one request, records
 * it, asks the path's handler and closes. FMutex guards the handlers, counts, request lines and
 * connection threads they share.
 */
#include "LoopbackHttps.h"

#include "platform/Folders.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tessel {

namespace {

// Makes an OpenSSL free function part of the pointer's type, so unique_ptr can own these objects
// without storing a function pointer.
template <class T, void (*Free)(T*)> struct TFree {
    void operator()(T* Object) const { Free(Object); }
};
using TKey = std::unique_ptr<EVP_PKEY, TFree<EVP_PKEY, EVP_PKEY_free>>;
using TCert = std::unique_ptr<X509, TFree<X509, X509_free>>;
using TContext = std::unique_ptr<SSL_CTX, TFree<SSL_CTX, SSL_CTX_free>>;
using TSsl = std::unique_ptr<SSL, TFree<SSL, SSL_free>>;

// Turns a failed setup step into an exception, so a test stops at the cause and not at a later
// failed connection.
void Check(bool Good, const char* What) {
    if (!Good) throw std::runtime_error(std::string("Test server: ") + What);
}

TKey NewKey() {
    TKey Key(EVP_EC_gen("P-256"));
    Check(Key != nullptr, "no key");
    return Key;
}

void AddExtension(X509* Cert, X509* Issuer, int Nid, const char* Value) {
    X509V3_CTX Context;
    X509V3_set_ctx_nodb(&Context);
    // The contents of some extensions come from the certificates given here: "hash" reads the key
    // of Cert, and "keyid" reads the key identifier of Issuer.
    X509V3_set_ctx(&Context, Issuer, Cert, nullptr, nullptr, 0);
    X509_EXTENSION* Extension = X509V3_EXT_conf_nid(nullptr, &Context, Nid, Value);
    Check(Extension != nullptr && X509_add_ext(Cert, Extension, -1) == 1, "no extension");
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(Extension);
}

// A certificate for Key named Name, signed by IssuerKey under IssuerCert (itself when null).
TCert NewCertificate(EVP_PKEY* Key, const char* Name, X509* IssuerCert, EVP_PKEY* IssuerKey, long Serial) {
    TCert Cert(X509_new());
    // The field counts from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(Cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(Cert.get()), Serial);
    // Valid from an hour ago until a day from now, which leaves room for small clock differences.
    X509_gmtime_adj(X509_getm_notBefore(Cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(Cert.get()), 24 * 3600);
    // Has to come before the extensions, as the authority's key identifier is a hash of this key.
    X509_set_pubkey(Cert.get(), Key);
    X509_NAME* Subject = X509_get_subject_name(Cert.get());
    X509_NAME_add_entry_by_txt(Subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(Name), -1, -1, 0);
    X509* Issuer = IssuerCert ? IssuerCert : Cert.get();
    X509_set_issuer_name(Cert.get(), X509_get_subject_name(Issuer));
    // Without an issuer this becomes an authority that signs itself and may sign others; with one
    // it becomes a server certificate. The authority needs its key identifier, because
    // "keyid:always" below fails when the issuer has none.
    if (!IssuerCert) {
        AddExtension(Cert.get(), Issuer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(Cert.get(), Issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExtension(Cert.get(), Issuer, NID_subject_key_identifier, "hash");
    } else {
        AddExtension(Cert.get(), Issuer, NID_basic_constraints, "critical,CA:FALSE");
        // Clients compare the host they called with these entries, so the numeric address and the
        // name both work.
        AddExtension(Cert.get(), Issuer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        AddExtension(Cert.get(), Issuer, NID_ext_key_usage, "serverAuth");
        AddExtension(Cert.get(), Issuer, NID_authority_key_identifier, "keyid:always");
    }
    // Signing comes last, as the signature covers all that was set above. The call returns the
    // signature's length, hence the test for more than 0.
    Check(X509_sign(Cert.get(), IssuerKey, EVP_sha256()) > 0, "cannot sign");
    return Cert;
}

// Goes on after partial writes until all bytes are out. False means that the connection failed,
// usually because the client left; empty input succeeds without a write.
bool SendAll(SSL* Ssl, std::string_view Bytes) {
    while (!Bytes.empty()) {
        const int Sent = SSL_write(Ssl, Bytes.data(), int(Bytes.size()));
        if (Sent <= 0) return false;
        Bytes.remove_prefix(size_t(Sent));
    }
    return true;
}

const char* Reason(int Status) {
    switch (Status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

TLoopbackReply Answer(int Status, std::string Body) {
    TLoopbackReply Reply;
    Reply.Status = Status;
    Reply.Body = std::move(Body);
    return Reply;
}

TLoopbackReply Redirect(int Status, std::string Location) {
    TLoopbackReply Reply = Answer(Status, "moved");
    Reply.Location = std::move(Location);
    return Reply;
}

TLoopbackReply ChunkedBody(std::string Body) {
    TLoopbackReply Reply = Answer(200, std::move(Body));
    Reply.Chunked = true;
    return Reply;
}

// The header still announces the full length. A body of 5000 bytes with After 2000 promises 5000,
// sends 2000 and closes.
TLoopbackReply CutBody(std::string Body, size_t After) {
    TLoopbackReply Reply = Answer(200, std::move(Body));
    Reply.CutAfter = After;
    return Reply;
}

// Sends the first After bytes and then keeps the connection open without a word. An After beyond
// the body's size causes no stall.
TLoopbackReply StalledBody(std::string Body, size_t After) {
    TLoopbackReply Reply = Answer(200, std::move(Body));
    Reply.StallAfter = After;
    return Reply;
}

// The request is still read and counted; just the answer is missing.
TLoopbackReply NoAnswer() {
    TLoopbackReply Reply;
    Reply.Silent = true;
    return Reply;
}

struct TLoopbackHttps::TTls {
    TKey CAKey, ServerKey;
    TCert CACert, ServerCert;
    TContext Context;
};

TLoopbackHttps::TLoopbackHttps() : FTls(std::make_unique<TTls>()) {
    // A client that hangs up mid-answer (a cancel, a stall given up) leaves a write to a closed
    // socket: an error for the answering thread, not a signal that ends the test.
    std::signal(SIGPIPE, SIG_IGN);
    FTls->CAKey = NewKey();
    FTls->CACert = NewCertificate(FTls->CAKey.get(), "Tessel test authority", nullptr, FTls->CAKey.get(), 1);
    FTls->ServerKey = NewKey();
    FTls->ServerCert =
        NewCertificate(FTls->ServerKey.get(), "127.0.0.1", FTls->CACert.get(), FTls->CAKey.get(), 2);
    FTls->Context.reset(SSL_CTX_new(TLS_server_method()));
    // The certificate goes in first, so that setting the key also checks that the two belong
    // together.
    Check(FTls->Context && SSL_CTX_use_certificate(FTls->Context.get(), FTls->ServerCert.get()) == 1 &&
              SSL_CTX_use_PrivateKey(FTls->Context.get(), FTls->ServerKey.get()) == 1,
          "no TLS context");

    static std::atomic<int> Made{0};
    // The process number keeps test programs running side by side apart, the counter the servers
    // within one of them.
    FCAFile = tempFolder() / ("loopback-ca-" + std::to_string(::getpid()) + "-" + std::to_string(++Made) + ".pem");
    FILE* Out = std::fopen(FCAFile.c_str(), "w");
    Check(Out && PEM_write_X509(Out, FTls->CACert.get()) == 1, "cannot write the authority");
    std::fclose(Out);

    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which asks the system for a free one; getsockname below reads back which
    // it chose.
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof Address;
    Check(FListen >= 0 && ::bind(FListen, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
              ::listen(FListen, 16) == 0 &&
              ::getsockname(FListen, reinterpret_cast<sockaddr*>(&Address), &Size) == 0,
          "cannot listen");
    FPort = ntohs(Address.sin_port);
    // Started last, because the thread uses the listening socket and the TLS context at once.
    FAcceptor = std::thread([this] { Accept(); });
}

TLoopbackHttps::~TLoopbackHttps() {
    // Set before the shutdown: that wakes the blocked accept, and the loop must then find the flag
    // or it would go round again.
    FStop = true;
    ::shutdown(FListen, SHUT_RDWR);
    // The socket is closed after the thread has ended, so its number cannot be given to another
    // file while accept still uses it.
    FAcceptor.join();
    ::close(FListen);
    // No more connections can be added now. The threads are moved out under the lock but joined
    // without it, as Respond takes the same lock and would otherwise wait forever.
    std::vector<std::thread> Connections;
    {
        std::lock_guard Lock(FMutex);
        Connections.swap(FConnections);
    }
    for (std::thread& Connection : Connections)
        Connection.join();
    // Takes the error instead of an exception, which must not leave a destructor.
    std::error_code Ignored;
    std::filesystem::remove(FCAFile, Ignored);
}

std::string TLoopbackHttps::Host() const {
    return "127.0.0.1:" + std::to_string(FPort);
}

// Replaces an earlier handler for the path, also while the server runs; a request that already
// took its copy finishes with the old one.
void TLoopbackHttps::Serve(const std::string& Path, THandler Handler) {
    std::lock_guard Lock(FMutex);
    FHandlers[Path] = std::move(Handler);
}

void TLoopbackHttps::Serve(const std::string& Path, TLoopbackReply Reply) {
    // The request number is ignored, so each request for the path gets the same reply.
    Serve(Path, [Reply](int) { return Reply; });
}

// Counts requests for paths without a handler too, as they are recorded before the 404 is chosen.
int TLoopbackHttps::Requests(const std::string& Path) const {
    std::lock_guard Lock(FMutex);
    const auto Found = FCounts.find(Path);
    return Found == FCounts.end() ? 0 : Found->second;
}

std::vector<std::string> TLoopbackHttps::RequestLines() const {
    std::lock_guard Lock(FMutex);
    return FLines;
}

std::string TLoopbackHttps::RefusingHost() {
    const int Probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof Address;
    ::bind(Probe, reinterpret_cast<sockaddr*>(&Address), sizeof Address);
    ::getsockname(Probe, reinterpret_cast<sockaddr*>(&Address), &Size);
    ::close(Probe); // bound, never listened: nobody answers there
    return "127.0.0.1:" + std::to_string(ntohs(Address.sin_port));
}

void TLoopbackHttps::Accept() {
    while (!FStop) {
        const int Socket = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is no reason to end; the loop's condition decides that.
        if (Socket < 0) continue;
        // Held while the thread is added. Finished threads stay in the list until the destructor
        // joins them.
        std::lock_guard Lock(FMutex);
        FConnections.emplace_back([this, Socket] {
            Respond(Socket);
            ::close(Socket);
        });
    }
}

void TLoopbackHttps::Respond(int Socket) {
    // Waits until the client leaves or the server stops; true when the client left.
    auto WaitForClientToLeave = [&](SSL* Ssl) {
        while (!FStop) {
            pollfd Poll{Socket, POLLIN, 0};
            // Waits 20 ms at a time, so that a stopping server is noticed although the client
            // sends nothing.
            if (::poll(&Poll, 1, 20) > 0) {
                char Byte;
                if (SSL_read(Ssl, &Byte, 1) <= 0) return;
            }
        }
    };
    // A client that connects and stays silent gives up its thread after five seconds per read, so
    // the destructor's join is not held forever.
    timeval Timeout{5, 0};
    ::setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &Timeout, sizeof Timeout);
    const TSsl Ssl(SSL_new(FTls->Context.get()));
    SSL_set_fd(Ssl.get(), Socket);
    // A client that refuses the certificate ends here, before anything is recorded: Requests does
    // not count it.
    if (SSL_accept(Ssl.get()) != 1) return;
    std::string Request;
    char Buffer[4096];
    // Reads up to the blank line that ends the header; a request body is not waited for. The size
    // limit ends the loop when that line does not come.
    while (Request.find("\r\n\r\n") == std::string::npos && Request.size() < 65536) {
        const int Got = SSL_read(Ssl.get(), Buffer, sizeof Buffer);
        if (Got <= 0) return;
        Request.append(Buffer, size_t(Got));
    }
    const std::string Line = Request.substr(0, Request.find("\r\n"));
    // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 6 - 3 - 1 = 2 characters
    // from 4, "/a". A query stays part of the path and must be in the served path too.
    const size_t Space1 = Line.find(' '), Space2 = Line.find(' ', Space1 + 1);
    const std::string Method = Line.substr(0, Space1);
    const std::string Path = Line.substr(Space1 + 1, Space2 - Space1 - 1);
    THandler Handler;
    int Number = 0;
    {
        std::lock_guard Lock(FMutex);
        FLines.push_back(Method + " " + Path);
        Number = ++FCounts[Path];
        // Copied under the lock and called after it is released, so a handler may take its time or
        // call Serve and Requests itself. Number is 1 for the first request, which lets a handler
        // fail once and then succeed.
        if (const auto Found = FHandlers.find(Path); Found != FHandlers.end()) Handler = Found->second;
    }
    TLoopbackReply Reply = Handler ? Handler(Number) : Answer(404, "not here");
    if (Reply.Silent) {
        WaitForClientToLeave(Ssl.get());
        return;
    }
    std::string Head = "HTTP/1.1 " + std::to_string(Reply.Status) + " " + Reason(Reply.Status) + "\r\n";
    if (!Reply.Location.empty()) Head += "Location: " + Reply.Location + "\r\n";
    // The length is that of the whole body even when less will be sent; this is how the client can
    // tell a cut answer from a complete one.
    Head += Reply.Chunked ? "Transfer-Encoding: chunked\r\n"
                          : "Content-Length: " + std::to_string(Reply.Body.size()) + "\r\n";
    Head += "Connection: close\r\n\r\n";
    if (!SendAll(Ssl.get(), Head) || Method == "HEAD") return;
    // The earliest of the body's end, the cut and the stall decides how much goes out.
    const size_t Send = std::min({Reply.Body.size(), Reply.CutAfter, Reply.StallAfter});
    if (Reply.Chunked) {
        for (size_t At = 0; At < Send; At += 1000) {
            const std::string Piece = Reply.Body.substr(At, std::min<size_t>(1000, Send - At));
            char Size[32];
            // Chunk sizes are written in hexadecimal: 2500 bytes go out as pieces of 3e8, 3e8 and
            // 1f4.
            std::snprintf(Size, sizeof Size, "%zx\r\n", Piece.size());
            if (!SendAll(Ssl.get(), Size + Piece + "\r\n")) return;
        }
    } else if (!SendAll(Ssl.get(), std::string_view(Reply.Body).substr(0, Send))) {
        return;
    }
    // Tested before the cut, so when both fall on the same byte the connection stalls.
    if (Send == Reply.StallAfter) {
        WaitForClientToLeave(Ssl.get());
        return;
    }
    if (Send < Reply.Body.size()) return; // cut: the connection closes short
    // The empty chunk marks the end of a chunked body. A cut one returns before this and so lacks
    // it.
    if (Reply.Chunked) SendAll(Ssl.get(), "0\r\n\r\n");
    // Tells the client that the TLS stream ended on purpose; the early returns above close the
    // socket without this notice.
    SSL_shutdown(Ssl.get());
}

} // namespace tessel
