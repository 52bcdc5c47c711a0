// The batch list: which files a folder gives, the per-file parameters as files come and
// go, quarter turns, and the stores that write the dialog's values into selected files.
#include "services/BatchList.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/Folders.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

// The tests drive a TBatchList through its public calls and read the entries back by index; only
// the folder test puts files on disk, below tempFolder(). The list keeps Capacity() entries, the
// first FileCount() of them files and the rest spare ones filled with defaults, which is why some
// tests read past the last file. Each test builds its own list, so no state passes between them
// and their order does not matter. Paths such as "/p/1.jpg" are names only, and the tests create
// nothing there.
void touch(const fs::path& Path) {
    std::ofstream(Path) << "x";
}

TEST(BatchList, AFolderGivesItsPhotoFilesSortedByName) {
    const fs::path Folder = tempFolder() / "shoot";
    // Matching the extension is not enough: this directory must stay out of the result.
    fs::create_directories(Folder / "sub.jpg"); // a folder named like a photo
    fs::create_directories(Folder / "nested");
    // The extension is matched without regard to case, so a.JPG and d.Jpeg count, while c.gif,
    // h.png and noext are left out.
    for (const char* Name : {"b.tiff", "a.JPG", "c.gif", "d.Jpeg", "e.bmp", "f.psd", "g.tif", "h.png", "noext"})
        touch(Folder / Name);
    // Must not appear, since the folder is not searched recursively.
    touch(Folder / "nested" / "i.jpg");
    // Links are judged by what they lead to: the one to a file is listed under its own name, the
    // one to a directory is not.
    fs::create_symlink(Folder / "a.JPG", Folder / "link.jpg");
    fs::create_symlink(Folder / "nested", Folder / "dirlink.jpg");
    std::vector<std::string> Names;
    for (const fs::path& File : BatchFolderFiles(Folder)) {
        EXPECT_EQ(File.parent_path(), Folder);
        Names.push_back(File.filename().string());
    }
    EXPECT_EQ(Names, (std::vector<std::string>{"a.JPG", "b.tiff", "d.Jpeg", "e.bmp", "f.psd", "g.tif", "link.jpg"}));
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(BatchFolderFiles(Folder / "missing").empty());
}

TEST(BatchList, TheThousandAndFirstFileGrowsTheArraysAndStartsFromTheDefaults) {
    TBatchList List;
    EXPECT_EQ(List.Capacity(), 1000u);
    // Set before the first Add, and no InitFileParams follows, so the growth itself has to read
    // these values.
    List.RetouchDefaults.Smoothness = 22;
    List.RetouchDefaults.LightMode = 3;
    std::vector<fs::path> Files;
    for (int i = 0; i < 1001; ++i)
        Files.push_back("/photos/p" + std::to_string(i) + ".jpg");
    // The stored defaults reach the entries a later growth creates.
    EXPECT_EQ(List.Add({Files.begin(), Files.begin() + 1000}), 0);
    // Exactly 1000 files fill the arrays without growing them; Add returned 0, the index of the
    // first file it added.
    EXPECT_EQ(List.Capacity(), 1000u);
    EXPECT_EQ(List.Add({Files.back()}), 1000);
    EXPECT_EQ(List.FileCount(), 1001);
    // File 1001 takes the capacity from 1000 to 1101, so the last valid index becomes 1100.
    EXPECT_EQ(List.Capacity(), 1101u);
    const TGeneralParam& P = List.FileParams(1000);
    EXPECT_EQ(P.FileName, "/photos/p1000.jpg");
    EXPECT_EQ(P.Smoothness, 22);
    EXPECT_EQ(P.LightMode, 3);
    EXPECT_EQ(P.Levels.Master.InHigh, 255);
    EXPECT_DOUBLE_EQ(P.Levels.Gamma, 1.0);
    EXPECT_EQ(P.ColorBalance.TargetLevel, 128);
    EXPECT_TRUE(P.Retouch);
    EXPECT_TRUE(P.LimitAutoColor);
    EXPECT_EQ(P.Angle, 0);
    EXPECT_FALSE(List.ThumbnailLoaded(1000));
    // The last spare entry, not yet a file, already carries the retouch default.
    EXPECT_EQ(List.FileParams(1100).Smoothness, 22);
}

TEST(BatchList, RemovingTheSecondOfFourMovesTheOthersDown) {
    TBatchList List;
    List.Add({"/p/1.jpg", "/p/2.jpg", "/p/3.jpg", "/p/4.jpg"});
    // Every entry gets its own smoothness, 10 to 13, and the third an angle, so a parameter that
    // failed to move with its file would show.
    for (int i = 0; i < 4; ++i) {
        List.FileParams(i).Smoothness = 10 + i;
        List.FileParams(i).Angle = i == 2 ? 90 : 0;
        List.SetThumbnailLoaded(i, i != 3);
    }
    // The repeated 1 removes one file, not two, and 7 and -2 are outside the list and ignored: 4 -
    // 1 = 3 remain.
    List.Remove({1, 1, 7, -2});
    ASSERT_EQ(List.FileCount(), 3);
    const struct {
        const char* Name;
        int Smoothness;
        double Angle;
        bool Loaded;
    } Expected[] = {{"/p/1.jpg", 10, 0, true}, {"/p/3.jpg", 12, 90, true}, {"/p/4.jpg", 13, 0, false}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(List.FileParams(i).FileName, Expected[i].Name);
        EXPECT_EQ(List.FileParams(i).Smoothness, Expected[i].Smoothness);
        EXPECT_EQ(List.FileParams(i).Angle, Expected[i].Angle);
        EXPECT_EQ(List.ThumbnailLoaded(i), Expected[i].Loaded);
    }
    // The freed fourth entry holds the defaults again.
    EXPECT_EQ(List.FileParams(3).Smoothness, 15);
    EXPECT_TRUE(List.FileParams(3).FileName.empty());
    EXPECT_FALSE(List.ThumbnailLoaded(3));
    // Index 2 is now /p/4.jpg, whose unset flag moved down with it.
    EXPECT_EQ(List.FirstUnloadedThumbnail(), 2);
    EXPECT_EQ(List.LoadedThumbnailCount(), 2);
}

TEST(BatchList, QuarterTurnsStayWithinMinusNinetyToOneHundredEighty) {
    // A clockwise turn subtracts 90 and a result of -180 is stored as 180, so four turns run 0,
    // -90, 180, 90, 0.
    struct {
        bool Clockwise;
        int Turns;
        double Angle;
    } const Cases[] = {{true, 1, -90}, {true, 2, 180}, {true, 3, 90}, {true, 4, 0},
                       {false, 1, 90}, {false, 2, 180}, {false, 3, -90}, {false, 4, 0}};
    for (const auto& C : Cases) {
        TBatchList List;
        List.Add({"/p/a.jpg", "/p/b.jpg"});
        for (int t = 0; t < C.Turns; ++t)
            List.Rotate({0}, C.Clockwise);
        EXPECT_EQ(List.FileParams(0).Angle, C.Angle) << C.Turns << (C.Clockwise ? " clockwise" : " counter");
        EXPECT_EQ(List.FileParams(1).Angle, 0);
    }
    EXPECT_EQ(TurnedAngle(-90, true), 180); // never −180
}

TEST(BatchList, StoresChangeOnlyTheSelectedFiles) {
    TBatchList List;
    List.Add({"/p/1.jpg", "/p/2.jpg", "/p/3.jpg", "/p/4.jpg", "/p/5.jpg"});
    // These values differ from the defaults, so a store that wrote more than its own group, or
    // into an unselected file, would be noticed.
    TGeneralParam Working;
    Working.Levels.Master.InLow = 12;
    Working.Levels.Master.InHigh = 230;
    Working.Levels.Gamma = 0.5;
    Working.ColorBalance.CyanRed[3] = 30;
    Working.ColorBalance.FaceOffset = {4, -3, 2};
    Working.ColorBalance.PreserveLuminosity = true;
    Working.AutoColor = true;
    Working.Smoothness = 28;
    Working.LightMode = 2;
    Working.Retouch = false;
    // Index 9 is past the fifth file and must be skipped without harm.
    const std::vector<int> Selected{0, 2, 4, 9};
    List.StoreLevels(Selected, Working);
    // File 2 has also received the levels, and the two stores must not undo each other.
    List.StoreColorBalance({2}, Working);
    List.StoreAutoAdjust({1}, Working);
    List.StoreRetouch({3}, Working);
    List.StoreLimitAutoColor({4}, false);
    for (int i = 0; i < 5; ++i) {
        const TGeneralParam& P = List.FileParams(i);
        // Levels went to files 0, 2 and 4, the even indices.
        const bool Levels = i % 2 == 0;
        EXPECT_EQ(P.Levels.Master.InLow, Levels ? 12 : 0) << i;
        EXPECT_EQ(P.Levels.Master.InHigh, Levels ? 230 : 255) << i;
        EXPECT_DOUBLE_EQ(P.Levels.Gamma, Levels ? 0.5 : 1.0) << i;
        EXPECT_EQ(P.ColorBalance.CyanRed[3], i == 2 ? 30 : 0) << i;
        EXPECT_EQ(P.ColorBalance.PreserveLuminosity, i == 2) << i;
        EXPECT_EQ(P.AutoColor, i == 1) << i;
        EXPECT_EQ(P.Smoothness, i == 3 ? 28 : 15) << i;
        EXPECT_EQ(P.Retouch, i != 3) << i;
        EXPECT_EQ(P.LimitAutoColor, i != 4) << i;
    }
}

TEST(BatchList, NewDefaultsReachOnlyFilesAddedAfterwards) {
    TBatchList List;
    List.Add({"/p/1.jpg"});
    List.RetouchDefaults.MediumSkin = false;
    List.RetouchDefaults.HighContrastOpacity = 200;
    // Spare entries were filled before the defaults changed, so they are filled again here, from
    // index 1 to 999. Starting at FileCount() keeps the file already listed as it was.
    List.InitFileParams(size_t(List.FileCount()), List.Capacity() - 1);
    List.Add({"/p/2.jpg"});
    EXPECT_TRUE(List.FileParams(0).MediumSkin);
    EXPECT_EQ(List.FileParams(0).HighContrastOpacity, 77);
    EXPECT_FALSE(List.FileParams(1).MediumSkin);
    EXPECT_EQ(List.FileParams(1).HighContrastOpacity, 200);
}

TEST(BatchList, TheRunTakesEachFilesParametersWithTheOutputChoice) {
    TBatchList List;
    List.Add({"/p/1.jpg"});
    List.FileParams(0).Angle = 90;
    // Differs from the mode set below, to show that the list's output choice wins over the file's
    // own.
    List.FileParams(0).SaveMode = 0;
    List.DefaultParams.SaveMode = 1;
    List.DefaultParams.SavePrefix = "new_";
    List.DefaultParams.SaveSuffix = "_b";
    List.DefaultParams.SaveFolder = "/out";
    const TGeneralParam P = List.RunParams(0);
    EXPECT_EQ(P.Angle, 90);
    EXPECT_EQ(P.SaveMode, 1);
    EXPECT_EQ(P.SavePrefix, "new_");
    EXPECT_EQ(P.SaveSuffix, "_b");
    EXPECT_EQ(P.SaveFolder, "/out");
}

} // namespace
} // namespace tessel
