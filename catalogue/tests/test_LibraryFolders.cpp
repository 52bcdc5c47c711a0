// The library on disk: the user's copy of the starter library, names that stay one plain
// path component, type folders, entry renames and moves that never replace what they
// should not, and the disk-space rules of a save.
#include "LibraryFixtures.h"
#include "catalogue/LibraryFolders.h"
#include "catalogue/LibraryListing.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <set>

namespace tessel {
namespace {

namespace fs = std::filesystem;
using namespace librarytest;

TLibraryError::TReason ReasonOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const TLibraryError& Failure) {
        return Failure.Reason;
    }
    ADD_FAILURE() << "no TLibraryError";
    return TLibraryError::System;
}

std::set<std::string> NamesIn(const fs::path& Folder) {
    std::set<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Folder))
        Names.insert(Entry.path().filename().string());
    return Names;
}

TEST(LibraryNames, OnlyOnePlainPathComponent) {
    for (const char* Good : {"Suits", "a b", " padded ", "dark.suit", "ชุดสูท", "x..y", "-"})
        EXPECT_TRUE(IsValidLibraryName(Good)) << Good;
    for (const std::string& Bad : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                  std::string("/"), std::string("a\\b"), std::string("a\0b", 3),
                                  std::string("tab\there"), std::string("line\n"), std::string("del\x7f"),
                                  std::string("\xff\xfe")})
        EXPECT_FALSE(IsValidLibraryName(Bad)) << Bad;
}

// The first library window copies the starter library into the user's data folder; what
// the user deletes there stays deleted, and the program folder's copy is never touched.
TEST(LibraryRoots, FirstOpenCopiesTheStarterLibrary) {
    for (const TLibraryKind Kind : {TLibraryKind::Jackets, TLibraryKind::Backgrounds}) {
        const bool Jackets = Kind == TLibraryKind::Jackets;
        SCOPED_TRACE(Jackets ? "jackets" : "backgrounds");
        const fs::path Root = LibraryRoot(Kind);
        EXPECT_EQ(Root, userDataFolder() / "StoredImages" / (Jackets ? "Jackets" : "Backgrounds"));
        const std::vector<std::string> Types = ListTypes(Root);
        ASSERT_GE(Types.size(), Jackets ? 1u : 3u);
        for (const std::string& Type : Types) {
            const auto Entries = Jackets ? ListJackets(Root / Type) : ListBackgrounds(Root / Type);
            EXPECT_GE(Entries.size(), 2u) << Type;
        }
        const fs::path Type = Root / Types.front();
        const auto Entries = Jackets ? ListJackets(Type) : ListBackgrounds(Type);
        const fs::path Shipped = programFolder() / "StoredImages" / Root.filename() / Types.front() /
                                 Entries.front().Path.filename();
        ASSERT_TRUE(fs::exists(Shipped));
        DeleteEntry(Entries.front().Path, Kind);
        EXPECT_EQ(LibraryRoot(Kind), Root);
        EXPECT_FALSE(fs::exists(Entries.front().Path));
        EXPECT_EQ((Jackets ? ListJackets(Type) : ListBackgrounds(Type)).size(), Entries.size() - 1);
        EXPECT_TRUE(fs::exists(Shipped));
    }
}

TEST(LibraryTypes, CreateRenameAndDeleteStayInsideTheRoot) {
    const fs::path Parent = FreshFolder("types");
    const fs::path Root = Parent / "Jackets";
    fs::create_directories(Root);
    WriteBytes(Parent / "keep.txt", {1, 2, 3});

    EXPECT_FALSE(CreateType(Root, "")); // nothing made, no failure
    EXPECT_TRUE(NamesIn(Root).empty());
    EXPECT_TRUE(CreateType(Root, "Suits"));
    EXPECT_FALSE(CreateType(Root, "Suits"));
    EXPECT_TRUE(CreateType(Root, " Blazers "));
    for (const char* Bad : {".", "..", "a/b", "../x"})
        EXPECT_EQ(ReasonOf([&] { CreateType(Root, Bad); }), TLibraryError::InvalidName) << Bad;

    WriteJacket(Root / "Suits" / "Dark.qvt");
    EXPECT_EQ(ReasonOf([&] { RenameType(Root, "Suits", " Blazers "); }), TLibraryError::NameTaken);
    EXPECT_EQ(ReasonOf([&] { RenameType(Root, "Suits", ".."); }), TLibraryError::InvalidName);
    EXPECT_EQ(ReasonOf([&] { RenameType(Root, "Suits", "a/b"); }), TLibraryError::InvalidName);
    EXPECT_EQ(ReasonOf([&] { RenameType(Root, "Gone", "New"); }), TLibraryError::System);
    EXPECT_TRUE(fs::exists(Root / "Suits" / "Dark.qvt"));
    RenameType(Root, "Suits", "Jackets 2");
    EXPECT_TRUE(fs::exists(Root / "Jackets 2" / "Dark.qvt"));

    // After a refused rename to "..", deleting the type removes only that type.
    EXPECT_FALSE(DeleteTypeFolder(Root, ".."));
    EXPECT_FALSE(DeleteTypeFolder(Root, "."));
    EXPECT_FALSE(DeleteTypeFolder(Root, ""));
    EXPECT_FALSE(DeleteTypeFolder(Root, "Missing"));
    EXPECT_TRUE(fs::exists(Parent / "keep.txt"));

    // Links inside a type are removed, never followed; a link in place of a type is no type.
    const fs::path Outside = FreshFolder("types-outside");
    WriteBytes(Outside / "precious.jpg", {9});
    fs::create_directory_symlink(Outside, Root / "Jackets 2" / "link");
    fs::create_directory_symlink(Outside, Root / "Linked");
    WriteBytes(Root / "file.txt", {1});
    const std::vector<std::string> Types = ListTypes(Root);
    EXPECT_EQ(std::set<std::string>(Types.begin(), Types.end()), (std::set<std::string>{" Blazers ", "Jackets 2"}));
    EXPECT_FALSE(DeleteTypeFolder(Root, "Linked"));
    EXPECT_TRUE(DeleteTypeFolder(Root, "Jackets 2"));
    EXPECT_FALSE(fs::exists(Root / "Jackets 2"));
    EXPECT_TRUE(fs::exists(Outside / "precious.jpg"));
    EXPECT_TRUE(fs::exists(Parent / "keep.txt"));
}

// A rename onto a name in use loses nothing: both entries keep their bytes and the moved
// one keeps its name. A background's ".tmb" follows its ".qvj" and never goes alone.
TEST(LibraryEntries, RenamesNeverReplace) {
    const fs::path Type = FreshFolder("renames");
    WriteJacket(Type / "a.qvt");
    WriteJacket(Type / "b.qvt", 64);
    const std::string A = ReadText(Type / "a.qvt"), B = ReadText(Type / "b.qvt");
    EXPECT_EQ(ReasonOf([&] { RenameEntry(Type / "a.qvt", "b", TLibraryKind::Jackets); }),
              TLibraryError::NameTaken);
    EXPECT_EQ(ReasonOf([&] { RenameEntry(Type / "a.qvt", "../a", TLibraryKind::Jackets); }),
              TLibraryError::InvalidName);
    EXPECT_EQ(ReadText(Type / "a.qvt"), A);
    EXPECT_EQ(ReadText(Type / "b.qvt"), B);
    EXPECT_EQ(RenameEntry(Type / "a.qvt", "c", TLibraryKind::Jackets), Type / "c.qvt");
    EXPECT_EQ(ReadText(Type / "c.qvt"), A);
    EXPECT_EQ(RenameEntry(Type / "c.qvt", "c", TLibraryKind::Jackets), Type / "c.qvt");

    const fs::path Backgrounds = FreshFolder("renames-bg");
    WriteBackground(Backgrounds / "a.qvj");
    WriteBackground(Backgrounds / "b.qvj");
    WriteBytes(Backgrounds / "b.tmb", {1, 2});
    EXPECT_EQ(ReasonOf([&] { RenameEntry(Backgrounds / "a.qvj", "b", TLibraryKind::Backgrounds); }),
              TLibraryError::NameTaken);
    EXPECT_EQ(NamesIn(Backgrounds), (std::set<std::string>{"a.qvj", "a.tmb", "b.qvj", "b.tmb"}));
    EXPECT_EQ(ReadText(Backgrounds / "b.tmb"), std::string("\1\2"));
    // An orphan ".tmb" of the new name belongs to no entry: the moved one takes its place.
    const std::string Thumbnail = ReadText(Backgrounds / "a.tmb");
    WriteBytes(Backgrounds / "d.tmb", {7});
    EXPECT_EQ(RenameEntry(Backgrounds / "a.qvj", "d", TLibraryKind::Backgrounds), Backgrounds / "d.qvj");
    EXPECT_EQ(NamesIn(Backgrounds), (std::set<std::string>{"b.qvj", "b.tmb", "d.qvj", "d.tmb"}));
    EXPECT_EQ(ReadText(Backgrounds / "d.tmb"), Thumbnail);
}

TEST(LibraryEntries, MovesReplaceOnlyWhenAsked) {
    const fs::path Root = FreshFolder("moves");
    const fs::path From = Root / "From", To = Root / "To";
    fs::create_directories(From);
    fs::create_directories(To);
    WriteBackground(From / "x.qvj");
    WriteBackground(To / "x.qvj");
    WriteBytes(To / "x.qvj", {5}); // the target's own bytes, to tell them apart
    const std::string Moved = ReadText(From / "x.qvj"), MovedThumbnail = ReadText(From / "x.tmb");

    EXPECT_EQ(ReasonOf([&] { MoveEntry(From / "x.qvj", To, false, TLibraryKind::Backgrounds); }),
              TLibraryError::NameTaken);
    EXPECT_EQ(ReadText(To / "x.qvj"), std::string("\5"));
    EXPECT_TRUE(fs::exists(From / "x.tmb"));

    EXPECT_EQ(MoveEntry(From / "x.qvj", To, true, TLibraryKind::Backgrounds), To / "x.qvj");
    EXPECT_EQ(ReadText(To / "x.qvj"), Moved);
    EXPECT_EQ(ReadText(To / "x.tmb"), MovedThumbnail);
    EXPECT_TRUE(NamesIn(From).empty());

    // Replacing an entry with one that has no ".tmb" leaves no stale ".tmb" behind.
    WriteBytes(From / "x.qvj", {6});
    MoveEntry(From / "x.qvj", To, true, TLibraryKind::Backgrounds);
    EXPECT_EQ(NamesIn(To), std::set<std::string>{"x.qvj"});

    // A ".qvj" that cannot move keeps its ".tmb" with it.
    WriteBackground(From / "y.qvj");
    fs::create_directories(To / "y.qvj");
    EXPECT_EQ(ReasonOf([&] { MoveEntry(From / "y.qvj", To, true, TLibraryKind::Backgrounds); }),
              TLibraryError::System);
    EXPECT_EQ(NamesIn(From), (std::set<std::string>{"y.qvj", "y.tmb"}));
    EXPECT_FALSE(fs::exists(To / "y.tmb"));

    // Jackets move without replacing unless asked.
    WriteJacket(From / "j.qvt");
    WriteJacket(To / "j.qvt", 64);
    const std::string Jacket = ReadText(From / "j.qvt");
    EXPECT_EQ(ReasonOf([&] { MoveEntry(From / "j.qvt", To, false, TLibraryKind::Jackets); }),
              TLibraryError::NameTaken);
    MoveEntry(From / "j.qvt", To, true, TLibraryKind::Jackets);
    EXPECT_EQ(ReadText(To / "j.qvt"), Jacket);
}

TEST(LibraryDisk, WarningsAndRoomForASave) {
    const uint64_t MB = 1024 * 1024;
    EXPECT_FALSE(WarnsOfLowDisk(true, 600 * MB));
    EXPECT_TRUE(WarnsOfLowDisk(true, 400 * MB));
    EXPECT_TRUE(WarnsOfLowDisk(true, kLowDiskBytes - 1));
    EXPECT_FALSE(WarnsOfLowDisk(true, kLowDiskBytes));
    EXPECT_FALSE(WarnsOfLowDisk(false, 400 * MB)); // declined for this opening
    EXPECT_EQ(BytesNeededFor(2000, 3000, TLibraryKind::Jackets), 24'000'000u);
    EXPECT_EQ(BytesNeededFor(2000, 3000, TLibraryKind::Backgrounds), 48'000'000u);
    EXPECT_EQ(DiskStatusText({1048576 * 3 / 2, 1048576 * 10}), " Disk: 1.50/10.00 MB");
    const std::optional<TDiskSpace> Space = QueryLibraryDisk(tempFolder());
    ASSERT_TRUE(Space);
    EXPECT_GT(Space->Total, 0u);
    EXPECT_LE(Space->Free, Space->Total);
    EXPECT_FALSE(QueryLibraryDisk(tempFolder() / "no such folder"));
}

} // namespace
} // namespace tessel
