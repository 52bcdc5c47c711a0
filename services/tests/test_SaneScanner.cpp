// Scanning through SANE against its own virtual scanner, compared with what scanimage
// (sane-utils) scans with the same options.
#include "SaneTestBackend.h"
#include "services/SaneScanner.h"
#include "services/ScanSteps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace tessel {
namespace {

using namespace sanetest;

class SaneScanner : public testing::Test {
protected:
    void SetUp() override {
        UseTestBackend();
        Session = std::make_unique<TSaneSession>();
        Device = std::make_unique<TSaneDevice>(*Session, "test:0");
    }
    void TearDown() override {
        Device.reset();
        Session.reset();
    }
    std::unique_ptr<TSaneSession> Session;
    std::unique_ptr<TSaneDevice> Device;
};

// The scanimage options for an area in millimetres at a resolution.
std::vector<std::string> AreaOptions(const TScanAreaMM& A, double Dpi) {
    const auto mm = [](double V) { return std::to_string(V); };
    return {"-d", "test:0", "--resolution", std::to_string(int(Dpi)), "-l", mm(A.Left), "-t", mm(A.Top),
            "-x", mm(A.Right - A.Left), "-y", mm(A.Bottom - A.Top)};
}

TEST_F(SaneScanner, TheDevicesAreListedInTheBackendsOrder) {
    const std::vector<TScannerInfo> Devices = Session->Devices();
    ASSERT_EQ(Devices.size(), 2u);
    EXPECT_EQ(Devices[0].Name, "test:0");
    EXPECT_EQ(Devices[1].Name, "test:1");
    EXPECT_FALSE(Devices[0].Model.empty());
}

TEST_F(SaneScanner, ThePreviewIsTheWholeGlassAt72Dpi) {
    const TResolutionChoices Choices = Device->Resolutions();
    EXPECT_TRUE(Choices.List.empty());
    EXPECT_EQ(Choices.Min, 1);
    EXPECT_EQ(Choices.Max, 1200);
    ASSERT_TRUE(Device->HasArea());
    const TScanSettings Took = SetUpScan(*Device, PreviewSettings(*Device));
    EXPECT_EQ(Took.Dpi, 72);
    EXPECT_EQ(Took.Area.Left, 0);
    EXPECT_EQ(Took.Area.Right, 200);
    EXPECT_EQ(Took.Area.Bottom, 200);
    TScanProgress Progress;
    const ImageBuffer Preview = Device->Scan(Progress);
    EXPECT_EQ(Preview.width(), 566); // 200 mm at 72 dpi
    EXPECT_EQ(Preview.height(), 566);
    EXPECT_EQ(Progress.Done, Progress.Expected);
    EXPECT_TRUE(Preview.samePixels(Scanimage(AreaOptions(Took.Area, 72))));
}

// The frame drawn on the preview becomes the area and resolution of the final scan; the
// scan is what scanimage takes there, and its crop the print's size.
TEST_F(SaneScanner, TheFinalScanTakesTheFramedAreaAtThePrintsResolution) {
    const TScanSettings Preview = SetUpScan(*Device, PreviewSettings(*Device));
    TFinalScanInput In;
    In.Frame = {{100, 80}, {100, 380}, {300, 80}, {300, 380}, {200, 230}};
    In.PreviewWidth = In.PreviewHeight = 566;
    In.PreviewDpi = Preview.Dpi;
    In.Size = kStandardPictureSizes[0]; // 2 × 3 inches drawn 2.78 inches wide
    In.Dpi = 150;
    In.MemoryUnits = 4096;
    In.Choices = Device->Resolutions();
    const auto Plan = PlanFinalScan(In);
    ASSERT_TRUE(Plan);
    EXPECT_EQ(Plan->Resolution, 150); // 108 wanted, stepped up
    const TScanSettings Took = SetUpScan(*Device, FinalScanSettings(*Plan, Preview));
    EXPECT_EQ(Took.Dpi, 150);
    // The device's area moves in whole millimetres: the frame is placed from what it took.
    EXPECT_NEAR(Took.Area.Left, (100 - 7) / 72.0 * 25.4, 0.5);
    EXPECT_NEAR(Took.Area.Bottom, (380 + 7) / 72.0 * 25.4, 0.5);
    TScanProgress Progress;
    ImageBuffer Scan = Device->Scan(Progress);
    EXPECT_TRUE(Scan.samePixels(Scanimage(AreaOptions(Took.Area, 150))));
    const ImageBuffer Result = FinishFinalScan(std::move(Scan), *Plan, Preview, Took, {}, {}, nullptr);
    EXPECT_NEAR(Result.width(), 200 * 150 / 72.0, 1);
    EXPECT_NEAR(Result.height(), 300 * 150 / 72.0, 1);
}

// Frames in every form the backend sends them come out as the same B, G, R picture that
// scanimage writes.
TEST_F(SaneScanner, EveryFrameFormIsAssembledIntoColour) {
    const struct {
        const char* Name;
        std::vector<std::pair<const char*, std::string>> Strings;
        std::vector<std::pair<const char*, double>> Numbers;
        std::vector<std::string> Scanimage;
        int Lost = 0; // pixels the device drops at the end of each line
    } Cases[] = {
        {"three passes", {}, {{"three-pass", 1}}, {"--three-pass=yes"}},
        {"three passes, blue first", {{"three-pass-order", "BGR"}}, {{"three-pass", 1}},
         {"--three-pass=yes", "--three-pass-order", "BGR"}},
        {"grey", {{"mode", "Gray"}}, {}, {"--mode", "Gray"}},
        {"16 bits", {}, {{"depth", 16}}, {"--depth", "16"}},
        {"grey, 16 bits", {{"mode", "Gray"}}, {{"depth", 16}}, {"--mode", "Gray", "--depth", "16"}},
        {"line art", {{"mode", "Gray"}}, {{"depth", 1}}, {"--mode", "Gray", "--depth", "1"}},
        {"hand scanner: no height known", {}, {{"hand-scanner", 1}}, {"--hand-scanner=yes"}},
        // scanimage writes the dropped pixels too: the lines it scans without them, cut short.
        {"padded lines", {}, {{"ppl-loss", 7}}, {}, 7},
        {"small reads", {}, {{"read-limit", 1}, {"read-limit-size", 1000}},
         {"--read-limit=yes", "--read-limit-size", "1000"}},
    };
    const TScanAreaMM Area{20, 30, 120, 90};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TearDown();
        SetUp();
        const TScanSettings Took = SetUpScan(*Device, {Area, 100, false});
        // The backend's own options after ours, the mode first (it decides which others apply).
        for (const auto& [Name, Value] : C.Strings)
            if (std::string(Name) == "mode") Device->SetOption(Name, Value);
        for (const auto& [Name, Value] : C.Numbers)
            Device->SetOption(Name, Value);
        for (const auto& [Name, Value] : C.Strings)
            if (std::string(Name) != "mode") Device->SetOption(Name, Value);
        TScanProgress Progress;
        const ImageBuffer Picture = Device->Scan(Progress);
        std::vector<std::string> Args = AreaOptions(Took.Area, 100);
        Args.insert(Args.end(), C.Scanimage.begin(), C.Scanimage.end());
        ImageBuffer Expected = Scanimage(Args);
        if (C.Lost) {
            ImageBuffer Cut(Expected.width() - C.Lost, Expected.height());
            for (int y = 0; y < Cut.height(); ++y)
                std::memcpy(Cut.row(y), Expected.row(y), Cut.stride());
            Expected = std::move(Cut);
        }
        ASSERT_EQ(std::pair(Picture.width(), Picture.height()), std::pair(Expected.width(), Expected.height()));
        EXPECT_TRUE(Picture.samePixels(Expected));
    }
}

TEST_F(SaneScanner, AJamIsReportedAndTheDeviceScansAgainAfterIt) {
    SetUpScan(*Device, {{0, 0, 50, 50}, 72, false});
    Device->SetOption("read-return-value", "SANE_STATUS_JAMMED");
    TScanProgress Progress;
    try {
        Device->Scan(Progress);
        FAIL() << "a jammed scan gave a picture";
    } catch (const TScanError& Error) {
        EXPECT_FALSE(Error.Cancelled());
        EXPECT_STREQ(ScanErrorKey(Error.Status()), "frm_acquire_Jammed_text");
    }
    Device->SetOption("read-return-value", "Default");
    EXPECT_EQ(Device->Scan(Progress).width(), 141); // 50 mm at 72 dpi
}

TEST_F(SaneScanner, TheStatusesHaveTheirMessages) {
    const struct {
        const char* Status;
        const char* Key;
    } Cases[] = {
        {"SANE_STATUS_NO_DOCS", "frm_acquire_NoDocs_text"},
        {"SANE_STATUS_COVER_OPEN", "frm_acquire_CoverOpen_text"},
        {"SANE_STATUS_DEVICE_BUSY", "frm_acquire_Busy_text"},
        {"SANE_STATUS_IO_ERROR", "frm_acquire_IOError_text"},
        {"SANE_STATUS_NO_MEM", "frm_acquire_NoMem_text"},
        {"SANE_STATUS_ACCESS_DENIED", "frm_acquire_AccessDenied_text"},
        {"SANE_STATUS_INVAL", nullptr},
        {"SANE_STATUS_UNSUPPORTED", nullptr},
    };
    SetUpScan(*Device, {{0, 0, 20, 20}, 72, false});
    for (const auto& C : Cases) {
        Device->SetOption("read-return-value", C.Status);
        TScanProgress Progress;
        try {
            Device->Scan(Progress);
            ADD_FAILURE() << C.Status << " gave a picture";
        } catch (const TScanError& Error) {
            const char* Key = ScanErrorKey(Error.Status());
            EXPECT_EQ(Key ? std::string(Key) : "", C.Key ? std::string(C.Key) : "") << C.Status;
        }
    }
    // An option the device does not have, or a value it does not take.
    EXPECT_THROW(Device->SetOption("no-such-option", 1), TScanError);
    EXPECT_THROW(Device->SetOption("mode", "Infrared"), TScanError);
}

// Cancel from another thread ends a slow scan before the picture is complete; the device
// then scans again.
TEST_F(SaneScanner, CancelEndsAScanInProgress) {
    SetUpScan(*Device, PreviewSettings(*Device));
    Device->SetOption("read-delay", 1);
    Device->SetOption("read-delay-duration", 200000);
    TScanProgress Progress;
    std::exception_ptr Failure;
    std::thread Worker([&] {
        try {
            Device->Scan(Progress);
        } catch (...) {
            Failure = std::current_exception();
        }
    });
    const auto Start = std::chrono::steady_clock::now();
    while (Progress.Done == 0 && std::chrono::steady_clock::now() - Start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Device->Cancel();
    Worker.join();
    ASSERT_TRUE(Failure);
    try {
        std::rethrow_exception(Failure);
    } catch (const TScanError& Error) {
        EXPECT_TRUE(Error.Cancelled());
    }
    EXPECT_GT(Progress.Done, 0);
    EXPECT_LT(Progress.Done, Progress.Expected);
    Device->SetOption("read-delay", 0.0);
    EXPECT_EQ(Device->Scan(Progress).width(), 566);
}

} // namespace
} // namespace tessel
