// The two editions' plug-ins: each starts its own edition's editor, found through its
// own edition's settings, and names its own filter.
#include "PrintEdition.h"
#include "StandInEditor.h"
#include "editions/Edition.h"
#include "plugin/FilterHost.h"

#include <gtest/gtest.h>

#include <string>

namespace tessel {

namespace {

const TEditionTraits& OtherThan(const TEditionTraits& Edition) {
    return Edition.PlugInLibrary == kVuzazovEdition.PlugInLibrary ? kRetouchingEdition : kVuzazovEdition;
}

class PlugInEdition : public ::testing::TestWithParam<TEditionTraits> {
protected:
    PlugInEdition() : Host(programFolder() / GetParam().PlugInLibrary) {
        Original.resize(40, 30);
        for (size_t i = 0; i < Original.byteCount(); ++i)
            Original.data()[i] = static_cast<uint8_t>(i * 7);
        Image = Original;
    }

    TFilterRun Run() { return Host.Run(Image, THostRect{0, 0, 40, 30}, {}); }

    TFilterHost Host;
    ImageBuffer Original, Image;
};

TEST_P(PlugInEdition, StartsItsOwnEditorFoundThroughItsOwnSettings) {
    const TEditionTraits& Own = GetParam();
    const TEditionTraits& Other = OtherThan(Own);
    {
        // Only this edition's folder is known: the other edition's settings are not read.
        TStandInEditor Editor(Own);
        ASSERT_FALSE(SettingsStore::user().valueExists(Other.SettingsRoot, "Path"));
        const TFilterRun Result = Run();
        ASSERT_EQ(Result.Result, kResultNoError) << Result.Message;
        EXPECT_TRUE(Editor.Ran());
        EXPECT_FALSE(Image.samePixels(Original)); // the stand-in inverted it
    }
    // Both folders known, but this edition's pointing where only the other edition's
    // editor is: that editor is not started in its place.
    Image = Original;
    TStandInEditor Editor(Other);
    SettingsStore::user().writeString(Own.SettingsRoot, "Path", Editor.Folder.string() + "/");
    const TFilterRun Result = Run();
    EXPECT_EQ(Result.Result, kResultErrorString);
    EXPECT_NE(Result.Message.find((Editor.Folder / Own.EditorProgram).string()), std::string::npos)
        << Result.Message;
    EXPECT_FALSE(Editor.Ran());
    EXPECT_TRUE(Image.samePixels(Original));
}

TEST_P(PlugInEdition, WithoutItsFolderSaysHowToRegisterIt) {
    TStandInEditor Editor(OtherThan(GetParam()));
    const TFilterRun Result = Run();
    EXPECT_EQ(Result.Result, kResultErrorString);
    const std::string Register =
        GetParam().PlugInLibrary == kVuzazovEdition.PlugInLibrary
            ? "\"tesselhost --editor FOLDER\""
            : "\"tesselhost --plugin " + std::string(GetParam().PlugInLibrary) + " --editor FOLDER\"";
    EXPECT_NE(Result.Message.find(Register), std::string::npos) << Result.Message;
    EXPECT_NE(Result.Message.find("holding " + std::string(GetParam().EditorProgram)), std::string::npos)
        << Result.Message;
    EXPECT_FALSE(Editor.Ran());
}

TEST_P(PlugInEdition, NamesItsOwnFilter) {
    const TFilterHost::TAboutShown Shown = Host.About();
    EXPECT_EQ(Shown.Caption, GetParam().FilterName);
    EXPECT_EQ(Shown.Text, "About!");
}

INSTANTIATE_TEST_SUITE_P(Editions, PlugInEdition, ::testing::ValuesIn(kEditions), EditionTestName);

} // namespace
} // namespace tessel
