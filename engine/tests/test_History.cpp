/*
 * Checks undo steps on two levels. The event tests pack a rectangle of a layer or selection into
 * one side of an event, damage the source, unpack, and compare pixel by pixel with copies taken
 * beforehand. The history tests push steps that carry no pixels and follow captions, counts and
 * slots as the limit, the size or the applied count changes. The history fixture replaces the
 * global limit and language file for each test and puts them back afterwards.
 */
#include "engine/History.h"

#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core.h"

namespace tessel {
namespace {

void fillPlane(TChannel& Plane, int Seed) {
    for (int x = 0; x < Plane.Width(); ++x)
        for (int y = 0; y < Plane.Height(); ++y)
            Plane.Column(x)[y] = uint8_t(x * 13 + y * 29 + Seed);
}

// An 8 × 6 layer at (3, 2) with distinct bytes in every plane, alpha when asked.
std::unique_ptr<TDABLayer> makeLayer(bool WithAlpha) {
    auto layer = std::make_unique<TDABLayer>(8, 6, 3, 2);
    if (WithAlpha) layer->CreateAlpha();
    int seed = 1;
    for (TChannel* p : {&layer->R, &layer->G, &layer->B, layer->Alpha.get()})
        if (p) fillPlane(*p, seed += 50);
    // The corners go in as top left, bottom left, top right, bottom right, and match the layer's
    // edges at 3 + 8 = 11 and 2 + 6 = 8.
    layer->SetCorners({3, 2}, {3, 8}, {11, 2}, {11, 8});
    return layer;
}

// The tests change the layer after calling this, so they rely on the returned planes being
// independent copies.
std::vector<TPixelArray> planesOf(const TDABLayer& Layer) {
    std::vector<TPixelArray> planes{Layer.R.Pixels(), Layer.G.Pixels(), Layer.B.Pixels()};
    if (Layer.Alpha) planes.push_back(Layer.Alpha->Pixels());
    return planes;
}

// Every byte of every plane changed.
void scramble(TDABLayer& Layer) {
    // XOR with a value other than zero alters every byte, so a pixel that was not restored cannot
    // match by chance. A second call would bring the original bytes back.
    for (TChannel* p : {&Layer.R, &Layer.G, &Layer.B, Layer.Alpha.get()})
        if (p)
            for (size_t i = 0; i < p->Pixels().size(); ++i)
                p->Pixels().data()[i] ^= 0x5A;
}

// The expected layer after unpacking: the scrambled planes with Box (plane
// coordinates) taken from the original ones for the planes listed.
std::vector<TPixelArray> expectedAfterUnpack(const std::vector<TPixelArray>& Original,
                                             const std::vector<TPixelArray>& Scrambled, const TRect& Box,
                                             const std::vector<int>& Restored) {
    // Starting from the scrambled planes makes the comparison strict both ways: pixels outside the
    // box, and planes that are not listed, must stay as they were before unpacking.
    std::vector<TPixelArray> expected = Scrambled;
    for (int i : Restored)
        for (int x = Box.Left; x < Box.Right; ++x)
            for (int y = Box.Top; y < Box.Bottom; ++y)
                expected[size_t(i)][x][y] = Original[size_t(i)][x][y];
    return expected;
}

struct TLayerCase {
    int PixelClass;
    bool WithAlpha;
    std::vector<int> Restored; // planes written back: 0..2 R, G, B, 3 alpha
};

class EventLayerClasses : public testing::TestWithParam<TLayerCase> {};

TEST_P(EventLayerClasses, PackAndUnpackRestoreExactlyThePartInsideTheLayer) {
    const TLayerCase& c = GetParam();
    auto layer = makeLayer(c.WithAlpha);
    const std::vector<TPixelArray> original = planesOf(*layer);
    // Reaches past the layer's left and top edges: only (3, 2)..(7, 5) is inside.
    const TRect rect{1, 0, 7, 5};
    TEvent event(rect, "act_Brush", c.PixelClass, 1);
    event.PackLayerRect(event.Before, rect, *layer);
    // The layer covers (3, 2) to (11, 8), so the overlap starts at the layer's own corner and ends
    // at the rectangle's right and bottom edges.
    EXPECT_EQ(event.Before.StoredRect, (TRect{3, 2, 7, 5}));
    EXPECT_EQ(event.Before.LayerRect, (TLayerRect{3, 2, 8, 6}));
    // The flag tells whether alpha was stored, not whether the layer has it: the RGB and empty
    // classes expect false even for a layer with alpha.
    EXPECT_EQ(event.Before.HasAlpha, std::count(c.Restored.begin(), c.Restored.end(), 3) == 1);

    scramble(*layer);
    const std::vector<TPixelArray> scrambled = planesOf(*layer);
    // Moving the layer and collapsing its corners shows that unpacking also restores the geometry,
    // which it does even for the class that stores no pixels.
    layer->SetPosition(40, 50);
    layer->SetCorners({0, 0}, {0, 0}, {0, 0}, {0, 0});
    event.UnpackLayerRect(event.Before, *layer);

    EXPECT_EQ(layer->Left, 3);
    EXPECT_EQ(layer->Top, 2);
    EXPECT_EQ(layer->R.Corners()[kTopRight], (TPoint{11, 2}));
    EXPECT_EQ(layer->R.Corners()[kBottomLeft], (TPoint{3, 8}));
    // The box is the stored rectangle less the layer's offset: 3..7 becomes 0..4 across and 2..5
    // becomes 0..3 down.
    const auto expected = expectedAfterUnpack(original, scrambled, {0, 0, 4, 3}, c.Restored);
    EXPECT_EQ(planesOf(*layer), expected);
}

INSTANTIATE_TEST_SUITE_P(
    PixelClasses, EventLayerClasses,
    testing::Values(TLayerCase{kPixelAlpha, true, {3}}, TLayerCase{kPixelAlpha, false, {}},
                    TLayerCase{kPixelRGB, true, {0, 1, 2}}, TLayerCase{kPixelRGBA, true, {0, 1, 2, 3}},
                    TLayerCase{kPixelRGBA, false, {0, 1, 2}}, TLayerCase{kPixelNone, true, {}}),
    [](const testing::TestParamInfo<TLayerCase>& info) {
        // Class and alpha together differ for each of the six cases, which gives the unique names
        // GoogleTest requires.
        return "Class" + std::to_string(info.param.PixelClass) +
               (info.param.WithAlpha ? "WithAlpha" : "WithoutAlpha");
    });

TEST(EventLayer, AlphaStepGivesALayerWithoutAlphaAnOpaquePlaneFirst) {
    auto layer = makeLayer(true);
    const TRect rect{3, 2, 11, 8};
    TEvent event(rect, "act_Brush", kPixelRGBA, 1);
    event.PackLayerRect(event.Before, rect, *layer);
    const auto original = planesOf(*layer);
    // Alpha is dropped after packing, so unpacking has to create the plane again before it can
    // write the stored bytes. The rectangle spans the whole layer, so each pixel of the new plane
    // is overwritten and the result can equal the original.
    layer->DropAlpha();
    event.UnpackLayerRect(event.Before, *layer);
    ASSERT_TRUE(layer->HasAlpha());
    EXPECT_EQ(planesOf(*layer), original);
}

TEST(EventLayer, LayerOfAnotherSizeTakesTheStoredPlanesWhole) {
    auto layer = makeLayer(false);
    const auto original = planesOf(*layer);
    const TRect before{3, 2, 11, 8};
    const TRect after{0, 0, 5, 5};
    // The two sides have different rectangles, 8 × 6 before and 5 × 5 after, so each must remember
    // its own layer size for undo and redo.
    auto event = TEvent::CreateResized(before, after, "act_Canvas", kPixelRGB, 1);
    event->PackLayerRect(event->Before, before, *layer);
    layer->SetPosition(0, 0);
    layer->SetSize(5, 5);
    fillPlane(layer->G, 9);
    event->PackLayerRect(event->After, after, *layer);
    const auto resized = planesOf(*layer);

    // The layer is 5 × 5 at this point, so the stored part cannot be written into it in place; the
    // layer must first take back its old size and position.
    event->UnpackLayerRect(event->Before, *layer);
    EXPECT_EQ(layer->W, 8);
    EXPECT_EQ(layer->H, 6);
    EXPECT_EQ(layer->Left, 3);
    EXPECT_EQ(planesOf(*layer), original);

    event->UnpackLayerRect(event->After, *layer);
    EXPECT_EQ(layer->W, 5);
    EXPECT_EQ(planesOf(*layer), resized);
}

TEST(EventLayer, RectangleOutsideTheLayerStoresNothing) {
    auto layer = makeLayer(false);
    const auto original = planesOf(*layer);
    const TRect rect{20, 20, 30, 30};
    TEvent event(rect, "act_Brush", kPixelRGB, 1);
    event.PackLayerRect(event.Before, rect, *layer);
    // Packing with no overlap leaves empty planes, and unpacking them must be harmless and change
    // no pixel.
    EXPECT_EQ(event.Before.Planes[0].size(), 0u);
    event.UnpackLayerRect(event.Before, *layer);
    EXPECT_EQ(planesOf(*layer), original);
}

TEST(EventSelection, MaskHardMaskAndActiveFlagComeBack) {
    TDABSelect selection(10, 8, 2, 1, true);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 8; ++y) {
            selection.Mask.Column(x)[y] = uint8_t(x * 20 + y);
            selection.HardMask[x][y] = (x + y) % 3 == 0;
        }
    selection.HasSelection = true;
    const TPixelArray mask = selection.Mask.Pixels();
    const TBoolArray hard = selection.HardMask;

    const TRect rect{0, 3, 6, 20}; // inside: (2, 3)..(6, 9)
    TEvent event(rect, "act_Fill_Select", kPixelSelection, 0);
    // The selection spans (2, 1) to (12, 9), so the rectangle is cut at the left by the
    // selection's edge and at the bottom by its last row.
    event.PackSelectionRect(event.Before, rect, selection);
    EXPECT_EQ(event.Before.StoredRect, (TRect{2, 3, 6, 9}));
    EXPECT_TRUE(event.Before.HasSelection);

    selection.Deselect();
    event.UnpackSelectionRect(event.Before, selection);
    EXPECT_TRUE(selection.HasSelection);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 8; ++y) {
            // In mask coordinates the stored part is x from 2 - 2 = 0 to 6 - 2 = 4 and y from 3 -
            // 1 = 2 to 9 - 1 = 8. Outside it the values cleared by Deselect must remain.
            const bool inside = x < 4 && y >= 2;
            EXPECT_EQ(selection.Mask.Column(x)[y], inside ? mask[x][y] : 0) << x << "," << y;
            EXPECT_EQ(selection.HardMask[x][y], inside && hard[x][y]) << x << "," << y;
        }
}

TEST(EventSelection, SelectionWithoutHardMaskKeepsOnlyTheMask) {
    TDABSelect selection(4, 4, false);
    selection.Mask.Column(1)[1] = 77;
    const TRect rect{0, 0, 4, 4};
    TEvent event(rect, "act_Brush", kPixelSelection, 0);
    event.PackSelectionRect(event.Before, rect, selection);
    EXPECT_TRUE(event.Before.HardMask.empty());
    selection.Mask.Clear();
    // The flag was off when the step was packed. Turning it on here shows that unpacking sets the
    // stored state in both directions and does not derive it from the mask, which has a pixel of
    // 77.
    selection.HasSelection = true;
    event.UnpackSelectionRect(event.Before, selection);
    EXPECT_EQ(selection.Mask.GetPixel(1, 1), 77);
    EXPECT_FALSE(selection.HasSelection);
}

TEST(Event, RefusesUnknownPixelClasses) {
    for (int pixelClass : {-1, 5, 255}) {
        try {
            // Construction itself must throw, so that no event of an unknown class can exist;
            // reaching the line after it counts as a failure.
            TEvent event({0, 0, 1, 1}, "x", pixelClass, 1);
            FAIL() << pixelClass;
        } catch (const THistoryError& e) {
            EXPECT_STREQ(e.what(), "TEvent: Unsupported Layer");
        }
    }
}

TEST(Event, SizeAndRectFlagFollowThePixelClass) {
    struct Case {
        int PixelClass, Kind;
        int32_t SizeKB; // two sides of 64 × 32 pixels (a hard mask holds a byte a pixel)
        bool HasRect;
    };
    // The 64 × 32 rectangle has 2048 pixels, so one byte a pixel costs 2 KB a side and 4 KB for
    // both. A selection needs two bytes (8 KB), RGB three (12 KB) and RGBA four (16 KB). With no
    // pixel class the rectangle flag depends on the kind: 1 gives false and 255 gives true.
    for (const Case& c :
         {Case{kPixelSelection, 0, 8, true}, Case{kPixelAlpha, 1, 4, true}, Case{kPixelRGB, 1, 12, true},
          Case{kPixelRGBA, 1, 16, true}, Case{kPixelNone, 1, 0, false}, Case{kPixelNone, 255, 0, true}}) {
        TEvent event({0, 0, 64, 32}, "x", c.PixelClass, c.Kind);
        // Nothing is packed here, so the stored rectangles are filled in by hand for MeasureSize
        // to work from.
        event.Before.StoredRect = event.After.StoredRect = event.Rect;
        event.MeasureSize();
        EXPECT_EQ(event.SizeKB, c.SizeKB) << c.PixelClass;
        EXPECT_EQ(event.HasRect, c.HasRect) << c.PixelClass;
    }
    EXPECT_EQ(BudgetBytesPerPixel(kPixelSelection), 3);
    EXPECT_EQ(BudgetBytesPerPixel(kPixelRGB), 6);
    // A class that events refuse still gets an answer here, 8 bytes, so the estimate itself does
    // not throw.
    EXPECT_EQ(BudgetBytesPerPixel(9), 8);
}

// ---- THistory ----

class HistoryTest : public testing::Test {
protected:
    void SetUp() override {
        saved_ = HistoryLimit;
        savedLanguage_ = LanguageFile;
        // The user's copy of the language file comes before the shipped one.
        languageCopy_ = userDataFolder() / "English.lng";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before any history looks up its first caption.
        std::ofstream(languageCopy_) << "[Form1]\nact_Open=Open photo\n";
        LanguageFile = "English.lng";
    }
    // GoogleTest also calls this after a failed assertion, so a broken test does not pass its
    // limit or language on to the next one.
    void TearDown() override {
        HistoryLimit = saved_;
        LanguageFile = savedLanguage_;
        std::filesystem::remove(languageCopy_);
    }
    // A step of SizeKB with the given caption.
    static std::unique_ptr<TEvent> step(const std::string& Caption, int32_t SizeKB = 0) {
        // The event has no pixel class, so its size is set by hand; the tests can then reason
        // about the budget without allocating planes.
        auto event = std::make_unique<TEvent>(TRect{0, 0, 1, 1}, Caption, kPixelNone, 1);
        event->SizeKB = SizeKB;
        return event;
    }
    // The list begins with the caption of the state before the oldest kept step and runs to
    // ValidCount, so undone steps that can still be redone are included.
    static std::vector<std::string> captions(const THistory& History) {
        std::vector<std::string> list{History.BaseCaption};
        for (int i = 0; i < History.ValidCount; ++i)
            list.push_back(History.Events[size_t(i)]->Caption);
        return list;
    }

private:
    THistoryLimit saved_;
    std::string savedLanguage_;
    std::filesystem::path languageCopy_;
};

TEST_F(HistoryTest, NewHistoryHasOneSlotPerStepOfTheLimit) {
    struct Case {
        int Steps, Slots;
    };
    // A limit of -1 means unlimited and gives 1000 slots, 0 is raised to one slot, and a huge
    // limit is cut to 65536 so the slot array stays bounded.
    for (const Case& c : {Case{20, 20}, Case{-1, 1000}, Case{0, 1}, Case{1, 1}, Case{INT32_MAX, 65536}}) {
        HistoryLimit.Steps = c.Steps;
        THistory history(6, 4);
        EXPECT_EQ(history.SlotCount(), c.Slots) << c.Steps;
        EXPECT_EQ(history.ValidCount, 0);
        EXPECT_EQ(history.AppliedCount, 0);
        EXPECT_EQ(history.BaseCaption, "Open photo");
        EXPECT_EQ(history.SnapshotLayer->W, 6);
        EXPECT_EQ(history.SnapshotSelection->H, 4);
    }
}

TEST_F(HistoryTest, LimitOfZeroStillRecordsTheNewestStep) {
    HistoryLimit.Steps = 0;
    THistory history(2, 2);
    history.Push(step("first"));
    history.Push(step("second"));
    EXPECT_EQ(history.AppliedCount, 1);
    // With a single slot the second push drops the first step, whose caption becomes the base: the
    // oldest state that can be reached is now the one that step produced.
    EXPECT_EQ(captions(history), (std::vector<std::string>{"first", "second"}));
}

TEST_F(HistoryTest, FullHistoryDropsTheOldestAndRecordingDropsUndoneSteps) {
    HistoryLimit.Steps = 3;
    THistory history(2, 2);
    for (const char* name : {"a", "b", "c", "d"})
        history.Push(step(name));
    EXPECT_EQ(captions(history), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(history.AppliedCount, 3);

    // Lowering the count by hand stands for undoing "c" and "d" without restoring pixels; the
    // steps stay in their slots until the next push.
    history.AppliedCount = 1; // two steps undone
    history.Push(step("e"));
    EXPECT_EQ(captions(history), (std::vector<std::string>{"a", "b", "e"}));
    EXPECT_EQ(history.ValidCount, 2);
    // The slot behind the new step must be empty, not just uncounted, so that a discarded step
    // does not keep its memory.
    EXPECT_FALSE(history.Events[2]);
}

TEST_F(HistoryTest, FreeOldestCountsAppliedStepsUntilTheirSizeIsReached) {
    HistoryLimit.Steps = 10;
    THistory history(2, 2);
    for (const char* name : {"a", "b", "c"})
        history.Push(step(name, 10));
    EXPECT_EQ(history.FreeOldest(0), 0);
    EXPECT_EQ(history.FreeOldest(-5), 0);
    EXPECT_EQ(history.ValidCount, 3);
    // Sizes are summed from the oldest step: 10 is below 15, so a second step goes too and the
    // result is the 20 actually freed. The applied count falls from 3 to 1 along with them.
    EXPECT_EQ(history.FreeOldest(15), 20);
    EXPECT_EQ(captions(history), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(history.AppliedCount, 1);

    history.AppliedCount = 0; // an undone step is never given up
    EXPECT_EQ(history.FreeOldest(100), 0);
    EXPECT_EQ(history.ValidCount, 1);
}

TEST_F(HistoryTest, ChangingTheLimitKeepsTheNewestSteps) {
    HistoryLimit.Steps = 5;
    THistory history(2, 2);
    for (const char* name : {"a", "b", "c", "d", "e"})
        history.Push(step(name));

    history.setHistoryLimit(2); // below the applied count
    EXPECT_EQ(history.SlotCount(), 2);
    // Five applied steps are cut to two by dropping the oldest three, and the last one dropped,
    // "c", names the new base.
    EXPECT_EQ(captions(history), (std::vector<std::string>{"c", "d", "e"}));
    EXPECT_EQ(history.AppliedCount, 2);

    history.setHistoryLimit(4);
    EXPECT_EQ(history.SlotCount(), 4);
    // Raising the limit only adds empty slots; steps that were dropped earlier do not come back.
    EXPECT_EQ(history.ValidCount, 2);

    history.AppliedCount = 1;
    history.Push(step("f"));
    history.Push(step("g"));
    history.AppliedCount = 1; // "f" and "g" undone
    history.setHistoryLimit(2);
    // One applied step and two undone ones have to fit in two slots. The applied "d" stays with
    // the nearest undone step "f", while "g", the furthest from the current state, is given up and
    // the base is unchanged.
    EXPECT_EQ(captions(history), (std::vector<std::string>{"c", "d", "f"}));

    history.setHistoryLimit(0);
    EXPECT_EQ(history.SlotCount(), 1);
    history.setHistoryLimit(-1);
    EXPECT_EQ(history.SlotCount(), HistoryLimit.UnlimitedSteps);

    history.Busy = true;
    // While the history is busy the call throws before changing anything, which the unchanged slot
    // count below confirms.
    EXPECT_THROW(history.setHistoryLimit(3), THistoryError);
    EXPECT_EQ(history.SlotCount(), HistoryLimit.UnlimitedSteps);
}

TEST_F(HistoryTest, ClearRefusesWhileBusyAndSwapSizeEmpties) {
    HistoryLimit.Steps = 4;
    THistory history(6, 3);
    history.Push(step("a"));
    history.BaseCaption = "other";
    history.Busy = true;
    EXPECT_THROW(history.Clear(), THistoryError);
    EXPECT_EQ(history.ValidCount, 1);
    history.Busy = false;

    // Resizing gives the snapshots the new size but keeps the recorded steps, unlike the swap that
    // follows.
    history.Resize(7, 5);
    EXPECT_EQ(history.ValidCount, 1);
    EXPECT_EQ(history.SnapshotLayer->W, 7);

    // The 7 × 5 history becomes 5 × 7, with both snapshots following. The steps go and the base
    // caption is looked up again, replacing the "other" set above.
    history.SwapSize();
    EXPECT_EQ(history.ValidCount, 0);
    EXPECT_EQ(history.BaseCaption, "Open photo");
    EXPECT_EQ(history.Width, 5);
    EXPECT_EQ(history.Height, 7);
    EXPECT_EQ(history.SnapshotLayer->W, 5);
    EXPECT_EQ(history.SnapshotSelection->H, 7);
}

} // namespace
} // namespace tessel
