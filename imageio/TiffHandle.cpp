/*
 * Connects libtiff to in-memory streams through a set of callbacks that share one Client. The
 * Client holds the stream and the first error message, and libtiff keeps a raw pointer to it for
 * as long as the file is open. Reading lets libtiff map the bytes, while writing goes through the
 * write and seek callbacks. A writer calls finishWriting before the handle is destroyed, because
 * the destructor closes the file without reporting errors.
 */
#include "imageio/TiffHandle.h"

#include "imageio/ImageFile.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace tessel {

namespace {

// libtiff may not allocate more than this in one piece (strips, tiles, tag arrays).
constexpr tmsize_t kMaxTiffAllocation = tmsize_t(1) << 30;

} // namespace

// Lives on the heap so that its address, which libtiff holds, stays the same when the TiffHandle
// is moved.
struct TiffHandle::Client {
    MemoryReader* reader = nullptr; // exactly one of the two is set
    MemoryWriter* writer = nullptr;
    // Set when reading, where reader points to it; a writer belongs to the caller.
    std::unique_ptr<MemoryReader> ownedReader;
    std::string error;
};

namespace {

using Client = TiffHandle::Client;

Client& clientOf(thandle_t handle) {
    return *static_cast<Client*>(handle);
}

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size) {
    Client& c = clientOf(handle);
    // A negative size would become a huge count once cast to size_t.
    if (size < 0) return -1;
    return tmsize_t(c.reader ? c.reader->read(buffer, size_t(size)) : c.writer->read(buffer, size_t(size)));
}

tmsize_t writeProc(thandle_t handle, void* buffer, tmsize_t size) {
    Client& c = clientOf(handle);
    if (size < 0 || c.writer == nullptr) return -1;
    return tmsize_t(c.writer->write(buffer, size_t(size)));
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    Client& c = clientOf(handle);
    const uint64_t current = c.reader ? c.reader->position() : c.writer->position();
    const uint64_t end = c.reader ? c.reader->size() : c.writer->size();
    uint64_t target = 0;
    // toff_t is unsigned, so a step back of 8 arrives as 2^64 - 8; the cast to int64_t makes it -8
    // again.
    if (!resolveSeek(int64_t(offset), whence, current, end, target)) return toff_t(-1);
    const bool moved = c.reader ? c.reader->seek(target) : c.writer->seek(target);
    return moved ? toff_t(target) : toff_t(-1);
}

// Nothing to release here: the streams belong to the Client or to the caller.
int closeProc(thandle_t) {
    return 0;
}

toff_t sizeProc(thandle_t handle) {
    Client& c = clientOf(handle);
    return toff_t(c.reader ? c.reader->size() : c.writer->size());
}

// Reading maps the caller's bytes directly; libtiff bounds-checks against the size.
int mapProc(thandle_t handle, void** base, toff_t* size) {
    Client& c = clientOf(handle);
    // Returning 0 tells libtiff that there is no mapping, so it uses the read and seek callbacks.
    if (c.reader == nullptr) return 0;
    *base = const_cast<uint8_t*>(c.reader->data());
    *size = toff_t(c.reader->size());
    return 1;
}

void unmapProc(thandle_t, void*, toff_t) {}

int captureError(TIFF*, void* userData, const char* module, const char* format, va_list args) {
    Client& c = *static_cast<Client*>(userData);
    // Later errors are often consequences of the first, so only the first is kept, cut to 511
    // characters.
    if (c.error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        c.error = module && *module ? std::string(module) + ": " + text : std::string(text);
    }
    return 1; // handled: nothing reaches libtiff's global handlers
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

} // namespace

// If opening fails, the constructor throws and the destructor does not run; tif_ is null then, so
// no open file is left behind.
TiffHandle::TiffHandle(std::unique_ptr<Client> client, const char* mode) : client_(std::move(client)) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) throw ImageFileError("Out of memory opening a TIFF file");
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, captureError, client_.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, client_.get());
    tif_ = TIFFClientOpenExt("memory", mode, client_.get(), readProc, writeProc, seekProc, closeProc,
                             sizeProc, mapProc, unmapProc, options);
    // Freed before the check below, which may throw; libtiff has taken over the settings by now.
    TIFFOpenOptionsFree(options);
    if (tif_ == nullptr) fail("Not a readable TIFF file");
}

// Clearing the other handle's tif_ keeps the file from being closed twice. The moved-from handle
// has no Client, so it must not be asked for errors.
TiffHandle::TiffHandle(TiffHandle&& other) noexcept
    : client_(std::move(other.client_)), tif_(std::exchange(other.tif_, nullptr)) {}

TiffHandle::~TiffHandle() {
    // Closing may still call the callbacks, which works because client_ is destroyed after this
    // body. The writer given to openForWriting must also still exist.
    if (tif_ != nullptr) TIFFClose(tif_);
}

TiffHandle TiffHandle::openForReading(const uint8_t* data, size_t size) {
    auto client = std::make_unique<Client>();
    client->ownedReader = std::make_unique<MemoryReader>(data, size);
    client->reader = client->ownedReader.get();
    return TiffHandle(std::move(client), "r");
}

TiffHandle TiffHandle::openForWriting(MemoryWriter& out) {
    auto client = std::make_unique<Client>();
    client->writer = &out;
    return TiffHandle(std::move(client), "w");
}

const std::string& TiffHandle::firstError() const {
    return client_->error;
}

void TiffHandle::fail(const std::string& what) const {
    if (client_->error.empty()) throw ImageFileError(what);
    throw ImageFileError(what + " (" + client_->error + ")");
}

void TiffHandle::finishWriting() {
    // A captured error counts as failure even when both calls succeed, so an error from earlier
    // pixel writes is reported here too.
    if (!TIFFWriteDirectory(tif_) || !TIFFFlush(tif_) || !client_->error.empty())
        fail("Cannot write the TIFF file");
}

} // namespace tessel
