/*
 * Computes SHA-256 digests with OpenSSL and compares digests given as text. Both hashing functions
 * create a Sha256, feed it with add and finish with hex, while the text checks at the end work on
 * characters alone.
 */
#include "platform/Sha256.h"

#include "platform/SystemError.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <unistd.h>

namespace tessel {

namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

class Sha256 {
public:
    // context_ is already built when this throws, so its deleter still frees the context.
    Sha256() : context_(EVP_MD_CTX_new()) {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available");
    }
    void add(const void* data, size_t size) {
        if (EVP_DigestUpdate(context_.get(), data, size) != 1) throw std::runtime_error("SHA-256 failed");
    }
    // Finishes the digest, so it is called once, after the last add. Each byte gives its high
    // digit first: 0xAF becomes "af".
    std::string hex() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(context_.get(), digest.data(), &size) != 1) throw std::runtime_error("SHA-256 failed");
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < size; ++i) {
            text += kDigits[digest[i] >> 4];
            text += kDigits[digest[i] & 15];
        }
        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context_;
};

} // namespace

std::string sha256Hex(std::span<const uint8_t> bytes) {
    Sha256 digest;
    digest.add(bytes.data(), bytes.size());
    return digest.hex();
}

std::string sha256HexOfFile(int fd) {
    Sha256 digest;
    std::array<uint8_t, 1 << 16> buffer;
    off_t offset = 0;
    for (;;) {
        // Reads in pieces of up to 64 KiB at an offset counted here. A short read is no error: the
        // next one goes on after the bytes received.
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw systemError("Cannot read the file to check it");
        }
        if (got == 0) break;
        digest.add(buffer.data(), size_t(got));
        offset += got;
    }
    return digest.hex();
}

bool isSha256Hex(std::string_view text) {
    return text.size() == 64 &&
           std::ranges::all_of(text, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

bool sameSha256(std::string_view a, std::string_view b) {
    // Both must be well-formed first, so two empty or equally malformed texts do not count as the
    // same digest.
    return isSha256Hex(a) && isSha256Hex(b) &&
           std::ranges::equal(a, b, [](char x, char y) {
               // The casts matter because tolower is undefined for negative values other than EOF.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace tessel
