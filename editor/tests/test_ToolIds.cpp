// Tool ids belong to the tool registry and the tool classes: no other source of the editor
// switches on a tool id, compares one, hands one to the dispatcher or keeps a table of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tessel {
namespace {

struct TSource {
    std::string Name;
    std::vector<std::string> Lines;
};

// The editor's sources outside its tools folder and its tests, line by line.
std::vector<TSource> SourcesOutsideTheTools() {
    std::vector<TSource> Sources;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(TESSEL_EDITOR_SOURCES)) {
        const auto Extension = Entry.path().extension();
        const auto Folder = Entry.path().parent_path().filename();
        if (Folder == "tests" || Folder == "tools" || (Extension != ".cpp" && Extension != ".h")) continue;
        TSource Source{Entry.path().filename().string(), {}};
        std::ifstream File(Entry.path());
        for (std::string Line; std::getline(File, Line);)
            Source.Lines.push_back(Line);
        Sources.push_back(std::move(Source));
    }
    return Sources;
}

// What a tool id outside the tools looks like.
std::vector<std::regex> ToolIdPatterns() {
    return {
        // A switch on the current tool or a tool variable.
        std::regex(R"(switch\s*\(\s*(FCurrentTool|Tool|Op)\s*\))"),
        // A tool id compared.
        std::regex(R"(\b(FCurrentTool|Tool|Op)\s*(==|!=|<=|>=|<|>)\s*\d)"),
        // A fixed tool id handed to the dispatcher or to a tool choice.
        std::regex(R"(\b(ApplyToolAt|SelectTool|ChooseWarpTool|ApplyWarpToolAt)\(\s*\d)"),
        // The tables the tools replaced.
        std::regex(R"(\bk(ToolSetups|ToolButtons|ToolControls|StrokeSteps|WarpTools|WarpButtons)\b)"),
        std::regex(R"(\b(BrushOptionsLayout|UsesSelectionBrush|UsesPaintBrush|UsesWarpBrush|IsWarpTool)\b)"),
    };
}

bool LooksLikeAToolId(const std::string& Line) {
    const std::vector<std::regex> Patterns = ToolIdPatterns();
    return std::any_of(Patterns.begin(), Patterns.end(),
                       [&](const std::regex& Pattern) { return std::regex_search(Line, Pattern); });
}

TEST(ToolIds, StayInTheRegistryAndTheToolClasses) {
    const std::vector<TSource> Sources = SourcesOutsideTheTools();
    ASSERT_GT(Sources.size(), 10u);
    std::string Found;
    for (const TSource& Source : Sources)
        for (size_t i = 0; i < Source.Lines.size(); ++i)
            if (LooksLikeAToolId(Source.Lines[i]))
                Found += Source.Name + ":" + std::to_string(i + 1) + ": " + Source.Lines[i] + "\n";
    EXPECT_TRUE(Found.empty()) << Found;
}

// The check sees what it is meant to see, and passes over questions asked of a tool object.
TEST(ToolIds, TheCheckTellsIdsFromToolObjects) {
    EXPECT_TRUE(LooksLikeAToolId("    switch (FCurrentTool) {"));
    EXPECT_TRUE(LooksLikeAToolId("if (FCurrentTool == 13 || Tool >= 152)"));
    EXPECT_TRUE(LooksLikeAToolId("    ApplyToolAt(10, 0, 0);"));
    EXPECT_TRUE(LooksLikeAToolId("constexpr TToolSetup kToolSetups[] = {"));
    EXPECT_FALSE(LooksLikeAToolId("if (Tool && Tool->WarpSlot() >= 0)"));
    EXPECT_FALSE(LooksLikeAToolId("    ApplyToolAt(FCurrentTool, At.x(), At.y());"));
}

} // namespace
} // namespace tessel
