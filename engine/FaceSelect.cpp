#include "engine/FaceSelect.h"

#include <algorithm>
#include <string>

#include "facefind/visagefind.h"
#include "platform/Folders.h"

namespace tessel {

namespace {

std::string cascadeFile() {
    return (programFolder() / "HaarCascade" / "haarcascade_frontalface_alt.xml").string();
}

int32_t cascadeDetector(int32_t Width, int32_t Height, const uint8_t* Pixels, int32_t* Out,
                        int32_t Capacity) {
    return detectface(Width, Height, 24, Pixels, cascadeFile().c_str(), Out, Capacity);
}

TFaceDetector& currentDetector() {
    static TFaceDetector detector = cascadeDetector;
    return detector;
}

// The first room offered to the detector.
constexpr int32_t kFirstRoom = 100;

} // namespace

void SetFaceDetector(TFaceDetector Detector) {
    currentDetector() = Detector ? std::move(Detector) : TFaceDetector(cascadeDetector);
}

void PrepareFaceDetection(int Width, int Height) {
    // A blank buffer of the working size: the library loads the cascade and makes what a
    // detection at that size needs, keeps them for the detections to come, and finds nothing.
    // A working size past a few megapixels (a long strip of a photo) readies the cascade alone.
    constexpr int64_t kLargestBlank = int64_t(4) << 20;
    int W = 0, H = 0;
    ReducedFaceSize(Width, Height, W, H);
    if (W < 1 || H < 1) return;
    if (int64_t(W) * H > kLargestBlank) W = H = 48;
    const std::vector<uint8_t> blank(size_t(3) * size_t(W) * size_t(H), 0);
    detectface(W, H, 24, blank.data(), cascadeFile().c_str(), nullptr, 0);
}

std::vector<TFaceBox> DetectFaces(int Width, int Height, const uint8_t* Pixels) {
    std::vector<int32_t> list(size_t(4) * kFirstRoom, 0);
    int32_t room = kFirstRoom;
    int32_t n = currentDetector()(Width, Height, Pixels, list.data(), room);
    if (n > room) {
        room = n;
        list.assign(size_t(4) * size_t(room), 0);
        n = currentDetector()(Width, Height, Pixels, list.data(), room);
    }
    n = std::clamp(n, 0, room); // a second look may find more than the room it was given
    std::vector<TFaceBox> faces(static_cast<size_t>(n));
    // Boxes are kept inside the buffer, so every size derived from a face stays in range.
    for (size_t i = 0; i < faces.size(); ++i) {
        const int32_t* box = list.data() + 4 * i;
        faces[i] = {std::clamp(box[0], 0, Width), std::clamp(box[1], 0, Width), std::clamp(box[2], 0, Height),
                    std::clamp(box[3], 0, Height)};
    }
    return faces;
}

void ReducedFaceSize(int W, int H, int& ReducedW, int& ReducedH) {
    ReducedW = W, ReducedH = H;
    if (W < H && W > 1000) {
        ReducedW = 1000;
        ReducedH = int(int64_t(1000) * H / W);
    } else if (W >= H && H > 1000) {
        ReducedH = 1000;
        ReducedW = int(int64_t(1000) * W / H);
    }
}

} // namespace tessel
