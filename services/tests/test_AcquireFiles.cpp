// What the scanner dialog keeps and writes: its remembered settings, the scan's file in the
// private temporary folder and the pictures it saves.
#include "imageio/ImageFile.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "services/AcquireSettings.h"
#include "services/ScanFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <set>
#include <sys/stat.h>

namespace tessel {
namespace {

namespace fs = std::filesystem;

TEST(AcquireSettings, WhatIsSavedIsReadBack) {
    TAcquireSettings Saved;
    Saved.SizeOptions = soCustom;
    Saved.StdSizeIndex = 3;
    Saved.CustomWidth = 12.7;
    Saved.CustomHeight = 17.8;
    Saved.LengthUnit = luCm;
    Saved.UseScannerUI = true;
    Saved.AutoLevel = true;
    Saved.DpiSetting = 1;
    Saved.CustomDpi = 600;
    Saved.TmpFolderOptions = 1;
    Saved.CustomFolder = "/home/someone/Scans";
    ASSERT_TRUE(SaveAcquireSettings(Saved));
    TAcquireSettings Read;
    LoadAcquireSettings(Read);
    EXPECT_EQ(Read.SizeOptions, soCustom);
    EXPECT_EQ(Read.StdSizeIndex, 3);
    EXPECT_DOUBLE_EQ(Read.CustomWidth, 12.7);
    EXPECT_DOUBLE_EQ(Read.CustomHeight, 17.8);
    EXPECT_EQ(Read.LengthUnit, luCm);
    EXPECT_TRUE(Read.UseScannerUI); // kept as it was stored
    EXPECT_TRUE(Read.AutoLevel);
    EXPECT_EQ(Read.DpiSetting, 1);
    EXPECT_EQ(Read.CustomDpi, 600);
    EXPECT_EQ(Read.TmpFolderOptions, 1);
    EXPECT_EQ(Read.CustomFolder, "/home/someone/Scans");
    EXPECT_EQ(AcquireSettingsKey(), editionRoot() + "\\acquire");
}

// A store edited by hand: values of the wrong type or not numbers leave the defaults, numbers
// out of range are brought into it.
TEST(AcquireSettings, StrangeValuesAreClampedOrLeftOut) {
    SettingsStore& Store = SettingsStore::user();
    const std::string Key = AcquireSettingsKey();
    Store.writeInteger(Key, "SizeOptions", 7);
    Store.writeInteger(Key, "stdsizeindex", -4);
    Store.writeString(Key, "customwidth", "wide");
    Store.writeFloat(Key, "customheight", std::numeric_limits<double>::quiet_NaN());
    Store.writeInteger(Key, "LengthUnit", 99);
    Store.writeString(Key, "doAutolevel", "yes");
    Store.writeInteger(Key, "CustomDpiVal", 1 << 30);
    Store.writeInteger(Key, "tmpFolderOptions", -1);
    TAcquireSettings Read;
    LoadAcquireSettings(Read);
    EXPECT_EQ(Read.SizeOptions, soFree);
    EXPECT_EQ(Read.StdSizeIndex, 0);
    EXPECT_EQ(Read.CustomWidth, 4);
    EXPECT_EQ(Read.CustomHeight, 6);
    EXPECT_EQ(Read.LengthUnit, luPixel);
    EXPECT_FALSE(Read.AutoLevel);
    EXPECT_EQ(Read.CustomDpi, TAcquireSettings::kMaxDpi);
    EXPECT_EQ(Read.TmpFolderOptions, 0);
    EXPECT_EQ(Read.CustomFolder, "");
}

TEST(ScanFile, EachScanGetsANewPrivateFile) {
    std::set<fs::path> Names;
    for (int i = 0; i < 20; ++i) {
        const fs::path File = NewPrivateScanFile();
        EXPECT_EQ(File.parent_path(), privateTempFolder());
        EXPECT_EQ(File.extension(), ".tif");
        struct stat Info {};
        ASSERT_EQ(::lstat(File.c_str(), &Info), 0);
        EXPECT_TRUE(S_ISREG(Info.st_mode));
        EXPECT_EQ(Info.st_mode & 0777, 0600u);
        EXPECT_TRUE(Names.insert(File).second);
    }
}

TEST(ScanFile, TheNamesExtensionGivesTheKind) {
    EXPECT_EQ(SaveKindOfName("a/scan.JPG"), TSaveKind::Jpeg);
    EXPECT_EQ(SaveKindOfName("scan.jpeg"), TSaveKind::Jpeg);
    EXPECT_EQ(SaveKindOfName("scan.tif"), TSaveKind::Tiff);
    EXPECT_EQ(SaveKindOfName("scan.TIFF"), TSaveKind::Tiff);
    EXPECT_EQ(SaveKindOfName("scan.bmp"), TSaveKind::Bmp);
    EXPECT_FALSE(SaveKindOfName("scan.png"));
    EXPECT_FALSE(SaveKindOfName("scan"));
    EXPECT_EQ(fs::path(kScanFileName), "mirellescantmp.tif");
}

// The scan is written beside its name and renamed over it: the private file keeps its mode,
// an earlier scan in a folder of the user's is replaced whole.
TEST(ScanFile, PicturesAreWrittenWithTheirResolution) {
    ImageBuffer Picture(30, 20);
    for (int y = 0; y < 20; ++y)
        for (int i = 0; i < 90; ++i)
            Picture.row(y)[i] = uint8_t(y * 9 + i);
    const fs::path Private = NewPrivateScanFile();
    ASSERT_TRUE(WriteScanPicture(Picture, Private, TSaveKind::Tiff, 400).Ok());
    struct stat Info {};
    ASSERT_EQ(::stat(Private.c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0600u);
    const ImageBuffer Read = readImageFile(Private);
    EXPECT_TRUE(Read.samePixels(Picture));
    EXPECT_EQ(Read.metadata().dpiX, 400);

    const fs::path Folder = privateTempFolder() / "Scans";
    fs::create_directories(Folder);
    const fs::path Custom = Folder / kScanFileName;
    std::ofstream(Custom) << "an earlier scan";
    ASSERT_TRUE(WriteScanPicture(Picture, Custom, TSaveKind::Tiff, 300).Ok());
    EXPECT_EQ(readImageFile(Custom).metadata().dpiX, 300);
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1);

    ASSERT_TRUE(WriteScanPicture(Picture, Folder / "scan.bmp", TSaveKind::Bmp, 150).Ok());
    const ImageBuffer Bmp = readImageFile(Folder / "scan.bmp");
    EXPECT_TRUE(Bmp.samePixels(Picture));
    EXPECT_NEAR(Bmp.metadata().dpiX, 150, 0.5);
    // A folder that is not there: an error, no file.
    EXPECT_FALSE(WriteScanPicture(Picture, Folder / "gone" / kScanFileName, TSaveKind::Tiff, 300).Ok());
}

} // namespace
} // namespace tessel
