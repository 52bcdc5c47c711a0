// The tesselhost program: files in, the stand-in editor run through the plug-in, file out.
#include "StandInEditor.h"
#include "imageio/ImageFile.h"
#include "platform/Process.h"
#include "platform/Random.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

class TesselHost : public ::testing::Test {
protected:
    void SetUp() override {
        randomGenerator().seed(5);
        Photo.resize(64, 48);
        for (size_t i = 0; i < Photo.byteCount(); ++i)
            Photo.data()[i] = static_cast<uint8_t>(randomGenerator().nextInt(256));
        writeImageFile(Photo, In);
        // The selection: a block of the mask image; its bounds become the filter rectangle.
        ImageBuffer Mask(64, 48);
        for (int y = 10; y < 30; ++y)
            std::fill_n(Mask.row(y) + 3 * 20, 3 * 25, uint8_t(255));
        writeImageFile(Mask, MaskFile);
    }

    int RunHost(std::vector<std::string> Extra) {
        std::vector<std::string> Args{"tesselhost", In.string(), Out.string(), "--tile", "16"};
        Args.insert(Args.end(), Extra.begin(), Extra.end());
        const ProcessResult Ended = runProcess(programFolder() / "tesselhost", Args);
        return Ended.exited ? Ended.exitCode : -1;
    }

    TStandInEditor Editor;
    ImageBuffer Photo;
    std::filesystem::path In = tempFolder() / "in.png", Out = tempFolder() / "out.png",
                          MaskFile = tempFolder() / "mask.png";
};

TEST_F(TesselHost, WritesTheAppliedResultInsideTheSelection) {
    ASSERT_EQ(RunHost({"--mask", MaskFile.string(), "--editor", Editor.Folder.string()}), 0);
    const ImageBuffer Result = readImageFile(Out);
    ASSERT_EQ(Result.width(), 64);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64 * 3; ++x) {
            const bool Selected = y >= 10 && y < 30 && x >= 3 * 20 && x < 3 * 45;
            ASSERT_EQ(Result.row(y)[x], Selected ? 255 - Photo.row(y)[x] : Photo.row(y)[x]) << x << "," << y;
        }
}

TEST_F(TesselHost, WritesThePhotoUnchangedWhenNothingWasApplied) {
    Editor.EndWith("0");
    EXPECT_EQ(RunHost({"--rect", "5,6,30,20"}), 1);
    EXPECT_TRUE(readImageFile(Out).samePixels(Photo));
}

TEST_F(TesselHost, RefusesBadArgumentsBeforeAnyEditorRuns) {
    for (const std::vector<std::string>& Bad : std::vector<std::vector<std::string>>{{"--rect", "1,2,3"},
                                                                                     {"--rect", "60,0,10,10"},
                                                                                     {"--tile", "x"},
                                                                                     {"--frobnicate"},
                                                                                     {"extra.png"}}) {
        EXPECT_EQ(RunHost(Bad), 2) << Bad[0];
        EXPECT_FALSE(Editor.Ran());
    }
    Out = tempFolder() / "out.xyz";
    EXPECT_EQ(RunHost({}), 2);
    EXPECT_FALSE(Editor.Ran());
}

} // namespace
} // namespace tessel
