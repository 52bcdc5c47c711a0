// An open libtiff handle over memory, with libtiff's errors captured rather than
// printed: the first error message becomes part of the ImageFileError we throw.
#pragma once

#include "imageio/MemoryStream.h"

#include <cstdint>
#include <memory>
#include <string>

#include <tiffio.h>

namespace tessel {

class TiffHandle {
public:
    // Opens `data` for reading; throws ImageFileError when libtiff refuses it.
    static TiffHandle openForReading(const uint8_t* data, size_t size);
    // Opens a new file that libtiff writes into `out`.
    static TiffHandle openForWriting(MemoryWriter& out);

    TiffHandle(TiffHandle&&) noexcept;
    TiffHandle& operator=(TiffHandle&&) = delete;
    ~TiffHandle();

    TIFF* get() const { return tif_; }
    // The first error libtiff reported, empty when none.
    const std::string& firstError() const;
    // Throws ImageFileError with `what`, followed by libtiff's own reason when it gave one.
    [[noreturn]] void fail(const std::string& what) const;
    // Writes the directory and flushes; throws ImageFileError when libtiff reports a failure.
    void finishWriting();

    struct Client; // what libtiff's callbacks see: the stream and the captured error

private:
    TiffHandle(std::unique_ptr<Client> client, const char* mode);

    std::unique_ptr<Client> client_;
    TIFF* tif_ = nullptr;
};

} // namespace tessel
