// The working-state folder: round trip of every layer, selection and parameter, the
// parameter file's reading rules, and hostile or missing files leaving the document as it was.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core.h"
#include "engine/core_state.h"
#include "engine/tests/EditFixture.h"

namespace tessel {
namespace {

using test::DocumentState;
using test::EditDocument;
using test::Step3Document;

class StateFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("state-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    void write(const char* Name, const std::string& Text) {
        std::ofstream(folder_ / Name, std::ios::binary | std::ios::trunc) << Text;
    }
    std::string read(const char* Name) {
        std::ifstream in(folder_ / Name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path folder_;
};

TEST_F(StateFolder, RoundTripRestoresEveryLayerSelectionAndParameter) {
    auto saved = Step3Document();
    saved->SaveState(folder_);
    auto loaded = EditDocument(10, 10);
    loaded->LoadState(folder_);
    EXPECT_EQ(DocumentState(*loaded), DocumentState(*saved));
    EXPECT_EQ(loaded->FStep1Feather, 3.5);
    EXPECT_EQ(loaded->FTarget, loaded->FOutput.get());
    EXPECT_EQ(loaded->FOutput->Selection, loaded->FSelection.get());
    EXPECT_EQ(loaded->FOutput->StrokeMask, loaded->FStrokeMask.get());
    EXPECT_EQ(loaded->FStrokeMask->Width(), saved->FWidth);
}

TEST_F(StateFolder, Step1LoadKeepsPlaceholderRetouchLayers) {
    auto doc = Step3Document();
    doc->FStep = 1;
    doc->SaveState(folder_);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "HP.qvl"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "BS.qvs"));
    doc->LoadState(folder_);
    EXPECT_EQ(doc->FHP->W, 1);
    EXPECT_EQ(doc->FLM->H, 1);
}

TEST_F(StateFolder, RealsAreWrittenWithAPointUnderAnyLocale) {
    const char* locales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"};
    for (const char* name : locales)
        if (std::setlocale(LC_ALL, name)) break;
    TStateParams p;
    p.Retouch.prLR = 1.5;
    const std::string text = FormatStateParams(p);
    std::setlocale(LC_ALL, "C");
    EXPECT_NE(text.find("prLR,1.5\r\n"), std::string::npos);
    EXPECT_EQ(ParseStateParams(text).Retouch.prLR, 1.5);
}

TEST(StateParams, ReadingRules) {
    // A decimal comma from an older file is read too.
    EXPECT_EQ(ParseStateParams("prLR,1,5\r\n").Retouch.prLR, 1.5);
    // A face position with one value is ignored.
    EXPECT_EQ(ParseStateParams("fpos,7\r\n").FacePos.X, 0);
    // Keys in capitals set the same field; flags are 1 or more.
    const TStateParams p =
        ParseStateParams("SIZE,30,20\r\nprUseHContrast,1\r\npruseHLClip,0\r\nISSELECTED,4\n");
    EXPECT_EQ(p.Width, 30);
    EXPECT_EQ(p.Height, 20);
    EXPECT_TRUE(p.Retouch.prUseHContrast);
    EXPECT_FALSE(p.Retouch.pruseHLClip);
    EXPECT_TRUE(p.IsSelected);
    EXPECT_EQ(p.Retouch.prlighttype, 1);
    EXPECT_EQ(ParseStateParams("unknown,1,2,3\r\n,\r\n\r\n").Retouch.prlighttype, 1);
}

// Each hostile folder is refused with a clear error and the document stays as it was.
TEST_F(StateFolder, HostileFilesLeaveTheDocumentUnchanged) {
    struct Case {
        const char* Name;
        const char* File;
        std::string Text; // empty: the file is removed
    };
    const Case cases[] = {
        {"malformed number", "param.par", "size,64,48\r\ndpi,7x\r\n"},
        {"overflowing number", "param.par", "size,64,48\r\nprBR,99999999999999999999\r\n"},
        {"no size", "param.par", "dpi,72\r\n"},
        {"huge size", "param.par", "size,2000000,2000000\r\n"},
        {"unknown step", "param.par", "size,64,48\r\nstep,9\r\n"},
        {"threshold above a byte", "param.par", "size,64,48\r\nprBThreshold,256\r\n"},
        {"oversized file", "param.par", std::string(100000, '\n')},
        {"selection of another size", "param.par", "size,60,48\r\n"},
        {"missing output", "out.qvl", ""},
        {"missing selection", "SL.qvs", ""},
        {"truncated layer", "ori.qvl", "QVL"},
        {"truncated selection", "SL.qvs", std::string(40, '\1')},
        {"output cut inside its pixels", "out.qvl", "half"},
        {"selection cut inside its hard mask", "SL.qvs", "half"},
    };
    auto source = Step3Document();
    source->FStep = 1;
    // The folder's pixels differ from the document's, so a layer read before a later file
    // is refused would show.
    for (TDABLayer* layer : {source->FOriginal.get(), source->FOutput.get()})
        for (TChannel* plane : {&layer->R, &layer->G, &layer->B})
            for (uint8_t* p = plane->Pixels().data(); p != plane->Pixels().data() + plane->Pixels().size();
                 ++p)
                *p = uint8_t(255 - *p);
    for (const Case& c : cases) {
        source->SaveState(folder_);
        if (c.Text.empty())
            std::filesystem::remove(folder_ / c.File);
        else if (c.Text == "half")
            write(c.File, read(c.File).substr(0, read(c.File).size() - 40));
        else
            write(c.File, c.Text);
        auto doc = Step3Document();
        const uint64_t before = DocumentState(*doc);
        TDABLayer* output = doc->FOutput.get();
        EXPECT_ANY_THROW(doc->LoadState(folder_)) << c.Name;
        EXPECT_EQ(DocumentState(*doc), before) << c.Name;
        EXPECT_EQ(doc->FOutput.get(), output) << c.Name;
    }
}

// The photo as opened (the second copy) is the original itself until the original is
// about to change; each way of changing it makes the copy first, byte for byte the photo
// as it was opened, and the change leaves it so. A quarter turn turns both alike.
TEST_F(StateFolder, ThePhotoAsOpenedIsCopiedBeforeTheOriginalChanges) {
    struct Case {
        const char* Name;
        std::function<void(TMyFilter&)> Change;
    };
    const auto paint = [](TMyFilter& d) {
        d.SetTarget(osOrig);
        d.PrepareHistoryEvent(osOrig);
        d.SetBrush(6, 255, 255, 0x00FF00, 1);
        d.PaintBrushDab(20, 14);
        d.ClearStrokeMask();
        d.AddHistoryEvent(osOrig, "paint", kPixelRGB);
    };
    const Case cases[] = {
        {"output committed", [](TMyFilter& d) { d.FOutput->R.Clear(), d.CommitOutputToOriginal(); }},
        {"committed and deselected", [](TMyFilter& d) { d.FOutput->G.Clear(), d.CommitOutputAndDeselect(); }},
        {"painted as the target", paint},
        {"painted, undone and redone", [&](TMyFilter& d) { paint(d), d.Undo(1), d.Redo(1); }},
        {"replaced",
         [](TMyFilter& d) {
             auto other = CopyLayer(*d.FOriginal);
             other->B.Clear();
             d.ReplaceLayer(*other, osOrig);
         }},
        {"dust removed",
         [](TMyFilter& d) {
             d.PrepareHistoryEvent(osOrig);
             d.RemoveDust(3, 10, osOrig);
             d.AddHistoryEvent(osOrig, "dust", kPixelRGB);
         }},
        {"another state loaded",
         [&](TMyFilter& d) {
             auto other = EditDocument();
             other->FOriginal->G.Clear();
             other->SaveState(folder_);
             d.LoadState(folder_);
         }},
        {"canvas enlarged", [](TMyFilter& d) { d.ResizeCanvas(d.FWidth + 6, d.FHeight + 4, 0); }},
    };
    for (const Case& c : cases) {
        auto doc = EditDocument();
        doc->FOriginal->R.Column(9)[9] = 255; // a speck in the photo as opened, for the dust
        const auto opened = CopyLayer(*doc->FOriginal);
        EXPECT_FALSE(doc->FTmpOriginal) << c.Name;
        ASSERT_EQ(doc->UneditedPhoto(), doc->FOriginal.get()) << c.Name;
        c.Change(*doc);
        ASSERT_TRUE(doc->FTmpOriginal) << c.Name;
        const TDABLayer& kept = *doc->UneditedPhoto();
        EXPECT_EQ(kept.Left, opened->Left) << c.Name;
        EXPECT_EQ(kept.Top, opened->Top) << c.Name;
        for (auto [plane, was] : {std::pair{&kept.R, &opened->R}, {&kept.G, &opened->G}, {&kept.B, &opened->B}})
            EXPECT_EQ(plane->Pixels(), was->Pixels()) << c.Name;
        EXPECT_FALSE(doc->FOriginal->R.Pixels() == opened->R.Pixels() &&
                     doc->FOriginal->G.Pixels() == opened->G.Pixels() &&
                     doc->FOriginal->B.Pixels() == opened->B.Pixels() && doc->FOriginal->Left == opened->Left)
            << c.Name << ": the original did not change";
    }

    auto turned = EditDocument();
    turned->Rotate90(true);
    EXPECT_FALSE(turned->FTmpOriginal);
    EXPECT_EQ(turned->UneditedPhoto(), turned->FOriginal.get());
}

} // namespace
} // namespace tessel
