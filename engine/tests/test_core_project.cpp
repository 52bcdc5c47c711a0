// The project file ".qvf": round trip of every layer, parameter, kept mask, I/O parameter
// and profile byte; the header's reading rules; the selection layer's feather text; and
// hostile files refused with a clear message, no document and the colour profile kept.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>

#include "engine/core.h"
#include "engine/core_project.h"
#include "engine/tests/EditFixture.h"
#include "imageio/ByteOrder.h"
#include "imageio/PsdFile.h"
#include "imageio/myCMS.h"
#include "imageio/tests/TestProfiles.h"
#include "platform/FileIO.h"
#include "platform/Sinks.h"

namespace tessel {
namespace {

using Bytes = std::vector<uint8_t>;
using test::DocumentState;
using test::EditDocument;

// Builds an RGB profile from fixed primaries, given as x, y and Y = 1. Only the gamma differs
// between calls, so profiles made with 1.0, 1.8 and 2.2 can be told apart by comparing their
// bytes.
Bytes TestProfile(double Gamma) {
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    return rgbProfileBytes(primaries, Gamma);
}

// The step-3 document with a way back to step 1, a moved output with an alpha plane, a
// feathered selection, a second kept-mask cell and I/O parameters.
std::unique_ptr<TMyFilter> FullDocument() {
    auto doc = test::Step3Document();
    doc->FRWidth = 0;                            // kept by the state folder only
    doc->FRetouchParams.prFwidth = doc->FFWidth; // a project keeps one face width
    doc->FBackToStep1 = true;
    doc->FSelection->FeatherWidth = 2.75;
    doc->FOutput->SetPosition(-3, 4);
    doc->FOutput->CreateAlpha();
    // A single odd value in the alpha plane, which the round trip looks for again at the same
    // column and row.
    doc->FOutput->Alpha->Column(5)[6] = 17;
    doc->FStep1Mask[9][6] = true;
    ImageMetadata io;
    // The fractional 299.5 shows whether the resolution is kept as a real number; a whole-number
    // field would lose the half.
    io.orientation = 6, io.dpiX = 300, io.dpiY = 299.5;
    io.icc = TestProfile(1.8);
    // The first marker has zero bytes in its payload, so code that treated markers as C strings
    // would cut it short.
    io.markers = {{0xE1, {'E', 'x', 'i', 'f', 0, 0, 1}}, {0xED, {9, 8}}};
    doc->SetIOParams(&io);
    return doc;
}

// Where each header record of a project starts, with its tag (the end tag last).
struct TRecord {
    size_t Offset;
    int16_t Tag;
    size_t Size; // of the whole record
};
// Walks the header from its first byte. A record is a 2-byte tag, a 4-byte payload length and the
// payload, so the next one starts 6 + length bytes further on. The walk stops only at the end tag,
// so File must hold a complete header.
std::vector<TRecord> Records(const Bytes& File) {
    std::vector<TRecord> out;
    for (size_t at = 0;;) {
        const int16_t tag = int16_t(loadU16(&File[at], false));
        // The end tag has no length field, which is why its record is 2 bytes long and the layers
        // begin directly behind it.
        if (tag == ptEnd) {
            out.push_back({at, tag, 2});
            return out;
        }
        const size_t size = 6 + loadU32(&File[at + 2], false);
        out.push_back({at, tag, size});
        at += size;
    }
}
// Returns the first record with the tag. A missing one throws, so that no test goes on to patch
// bytes at a made-up offset.
TRecord RecordOf(const std::vector<TRecord>& List, int16_t Tag) {
    for (const TRecord& r : List)
        if (r.Tag == Tag) return r;
    throw std::logic_error("no such record");
}

// Frames a payload as Records reads it: tag at byte 0, length at byte 2, payload from byte 6. The
// length counts the payload alone, without the 6 bytes before it.
Bytes RecordBytes(int16_t Tag, const Bytes& Payload) {
    Bytes out(6);
    storeU16(out.data(), uint16_t(Tag), false);
    storeU32(out.data() + 2, uint32_t(Payload.size()), false);
    out.insert(out.end(), Payload.begin(), Payload.end());
    return out;
}

// Replaces Remove bytes at At by Insert and returns a new file, leaving File as it was. Remove = 0
// only inserts and an empty Insert only deletes. At + Remove must not pass the end of File.
Bytes Spliced(const Bytes& File, size_t At, size_t Remove, const Bytes& Insert) {
    Bytes out(File.begin(), File.begin() + ptrdiff_t(At));
    out.insert(out.end(), Insert.begin(), Insert.end());
    out.insert(out.end(), File.begin() + ptrdiff_t(At + Remove), File.end());
    return out;
}

// A project of Doc's header followed by a PSD of the given layers.
Bytes WithLayers(const TMyFilter& Doc, std::vector<PsdLayer> Layers) {
    Bytes out;
    Doc.WriteProjectHeader(out);
    PsdDocument psd;
    psd.width = Doc.FWidth;
    psd.height = Doc.FHeight;
    psd.merged.resize(Doc.FWidth, Doc.FHeight);
    psd.layers = std::move(Layers);
    const Bytes image = encodePsd(psd);
    // The image follows the end tag without padding, the same place where the hostile file test
    // looks for the PSD signature.
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

// The pixels come from Doc's selection but the name is the caller's, so a test can pair a valid
// mask with a name that contradicts it or cannot be parsed.
PsdLayer SelectionLayer(const TMyFilter& Doc, std::string Name) {
    PsdLayer layer;
    layer.name = std::move(Name);
    Doc.FSelection->SaveToIEBitmap(layer.pixels);
    return layer;
}

// Stands in for the user's message box and keeps the texts in order, so tests can check both the
// wording and how many messages a load produced.
class TCapturedMessages : public TReporter {
public:
    void showMessage(const std::string& Text) override { Messages.push_back(Text); }
    std::vector<std::string> Messages;
};

// Gives each test its own folder, colour management object and message list. The last two are
// reached through global pointers, so SetUp installs them and TearDown takes them out again.
class ProjectFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name is part of the path, so two tests of this fixture do not share files
        // even when they run at the same time.
        folder_ = std::filesystem::temp_directory_path() /
                  ("qvf-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Files left by a run that ended before its TearDown must not be taken for this run's
        // output.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        cms_ = std::make_unique<TmyCMS>();
        GlobalCMS = cms_.get();
        setReporter(&messages_);
    }
    void TearDown() override {
        // The globals are cleared while messages_ and cms_ still exist; otherwise they would point
        // to destroyed members once the fixture is gone.
        setReporter(nullptr);
        GlobalCMS = nullptr;
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path folder_;
    std::unique_ptr<TmyCMS> cms_;
    TCapturedMessages messages_;
};

TEST_F(ProjectFile, RoundTripKeepsEveryLayerParameterMaskAndProfileByte) {
    VersionText = "4.2.1";
    const Bytes profile = TestProfile(2.2);
    cms_->ProfileBytes = profile;
    auto saved = FullDocument();
    const std::filesystem::path file = folder_ / "portrait.qvf";
    ASSERT_TRUE(saved->SaveToFile(file));
    // Emptied between saving and loading, so the profile found in cms_ afterwards can only have
    // come from the file.
    cms_->ProfileBytes.clear();

    const auto loaded = TMyFilter::CreateFromFile(file);
    ASSERT_TRUE(loaded) << (messages_.Messages.empty() ? "" : messages_.Messages.front());
    EXPECT_TRUE(messages_.Messages.empty());
    // DocumentState does not cover everything: the test of damaged records finds equal states
    // although one document has no I/O parameters. Those parameters and the profile are therefore
    // compared one by one below.
    EXPECT_EQ(DocumentState(*loaded), DocumentState(*saved));
    EXPECT_EQ(loaded->FOutput->Alpha->Column(5)[6], 17);
    // Only the output was given an alpha plane, so loading must not add one to the original.
    EXPECT_FALSE(loaded->FOriginal->HasAlpha());
    EXPECT_EQ(loaded->FSelection->FeatherWidth, 2.75);
    EXPECT_TRUE(loaded->FSelection->HasSelection);
    EXPECT_TRUE(loaded->FBackToStep1);
    EXPECT_EQ(loaded->FStep1Feather, 3.5);
    EXPECT_EQ(cms_->ProfileBytes, profile);
    ASSERT_TRUE(loaded->GetIOParams());
    const ImageMetadata& io = *loaded->GetIOParams();
    EXPECT_EQ(io.orientation, 6);
    EXPECT_EQ(io.dpiY, 299.5);
    EXPECT_EQ(io.icc, saved->GetIOParams()->icc);
    EXPECT_EQ(io.markers, saved->GetIOParams()->markers);
    // What the file never holds is made new and wired up.
    EXPECT_EQ(loaded->FTarget, loaded->FOutput.get());
    EXPECT_EQ(loaded->FOutput->Selection, loaded->FSelection.get());
    EXPECT_EQ(loaded->FOutput->StrokeMask, loaded->FStrokeMask.get());
    EXPECT_EQ(loaded->UneditedPhoto(), loaded->FOriginal.get());
    EXPECT_FALSE(loaded->FRetouchMask->HasHardMask());
    EXPECT_TRUE(loaded->FHistory);
    // The same document writes the same bytes.
    EXPECT_EQ(loaded->SaveToBytes(), saved->SaveToBytes());
}

TEST_F(ProjectFile, Step1DropsRetouchLayersAndAFileWithoutThemGetsPlaceholders) {
    auto doc = FullDocument();
    // The document still has its full retouch layers; changing the step number alone must be
    // enough for saving to leave them out, and loading then gives layers of 1 × 1.
    doc->FStep = 1;
    auto loaded = TMyFilter::CreateFromBytes(doc->SaveToBytes());
    EXPECT_EQ(loaded->FHP->W, 1);
    EXPECT_EQ(loaded->FLM->H, 1);

    // The header now says step 2 while the only layer behind it is the original, so the loader has
    // to make up all the others.
    doc->FStep = 2;
    PsdLayer original;
    original.name = "OR";
    doc->FOriginal->SaveToIEBitmap(original.pixels);
    loaded = TMyFilter::CreateFromBytes(WithLayers(*doc, {std::move(original)}));
    EXPECT_EQ(loaded->FHP->W, 1);
    EXPECT_EQ(loaded->FLM->W, 1);
    EXPECT_TRUE(loaded->FRetouchMaskShown);
    // No output and no selection: a copy of the original and an empty hard-masked selection.
    EXPECT_EQ(loaded->FOutput->G.Pixels(), doc->FOriginal->G.Pixels());
    EXPECT_TRUE(loaded->FSelection->HasHardMask());
    EXPECT_FALSE(loaded->FSelection->HasSelection);
}

TEST_F(ProjectFile, PreviousStepCarriesTheWayBackToStep1InItsSign) {
    struct Case {
        bool Back;
        int Prev;
        int32_t Stored;
        bool BackRead;
    };
    // Storing 2 means "previous step 2, way back open" and -2 means the same step with the way
    // closed. Zero has no sign, so with previous step 0 the flag cannot be kept and reads back as
    // false, as the last case shows.
    for (const Case c : {Case{true, 2, 2, true}, Case{false, 2, -2, false}, Case{false, 0, 0, false},
                         Case{true, 0, 0, false}}) {
        auto doc = EditDocument(8, 6);
        doc->FBackToStep1 = c.Back;
        doc->FPrevStep = c.Prev;
        const Bytes file = doc->SaveToBytes();
        const TRecord step = RecordOf(Records(file), ptStep);
        // The offset 10 is the 6 bytes of tag and length plus the 4-byte current step, which comes
        // before the previous step in the payload.
        EXPECT_EQ(int32_t(loadU32(&file[step.Offset + 10], false)), c.Stored);
        const auto loaded = TMyFilter::CreateFromBytes(file);
        EXPECT_EQ(loaded->FPrevStep, c.Prev);
        EXPECT_EQ(loaded->FBackToStep1, c.BackRead);
    }
}

TEST_F(ProjectFile, KeptMaskBitsRunRowByRowFromTheTopBit) {
    auto doc = EditDocument(8, 6);
    // The rectangle is 3 wide (5 - 2) and 3 high (4 - 1), matching the 3 × 3 mask set next; the
    // payload stores the bits without a size of their own.
    doc->FStep1MaskRect = {2, 1, 5, 4};
    doc->FStep1Mask.reset(3, 3);
    // The mask is indexed [x][y], so a cell's bit number is y × 3 + x. Cell [1][1] gives 3 + 1 = 4
    // and cell [2][2] gives 6 + 2 = 8.
    doc->FStep1Mask[0][0] = true; // bit 0
    doc->FStep1Mask[2][0] = true; // bit 2
    doc->FStep1Mask[1][1] = true; // bit 4
    doc->FStep1Mask[2][2] = true; // bit 8: the second byte's top bit
    Bytes payload;
    doc->WriteStepMask(payload);
    // 24 bytes of fixed fields come first. Nine cells need two bytes, and the seven bits left over
    // in the second one stay 0.
    ASSERT_EQ(payload.size(), 24u + 2u);
    EXPECT_EQ(payload[24], 0b10101000);
    EXPECT_EQ(payload[25], 0b10000000);

    auto other = EditDocument(8, 6);
    other->ReadStepMask(payload);
    EXPECT_EQ(other->FStep1Mask, doc->FStep1Mask);
    EXPECT_EQ(other->FStep1MaskRect, doc->FStep1MaskRect);
    // Without a kept mask nothing is written, and the file holds no record 18.
    doc->FStep1Mask = TBoolArray();
    payload.clear();
    doc->WriteStepMask(payload);
    EXPECT_TRUE(payload.empty());
    for (const TRecord& r : Records(doc->SaveToBytes()))
        EXPECT_NE(r.Tag, ptStepMask);
}

TEST_F(ProjectFile, UnknownTagIsSkippedAndAMissingEndTagRefused) {
    const auto doc = FullDocument();
    const Bytes file = doc->SaveToBytes();
    const std::vector<TRecord> records = Records(file);
    // Tag 20 stands for a record the reader does not know. It is put in the middle of the header,
    // so the records behind it are found only if the reader steps over exactly its 7 payload
    // bytes.
    const Bytes extra =
        Spliced(file, RecordOf(records, ptIOParams).Offset, 0, RecordBytes(20, Bytes(7, 0xAB)));
    const auto loaded = TMyFilter::CreateFromBytes(extra);
    EXPECT_EQ(DocumentState(*loaded), DocumentState(*doc));

    // The header alone without its end tag: the reader says it did not end.
    const Bytes cut(file.begin(), file.begin() + ptrdiff_t(records.back().Offset));
    TMyFilterParams params;
    size_t position = 0;
    // A false return does not clear the parameters: fields read before the cut stay filled, as the
    // width shows.
    EXPECT_FALSE(TMyFilter::ReadProjectHeader(cut, position, params));
    EXPECT_EQ(params.Width, doc->FWidth);
    EXPECT_THROW(TMyFilter::CreateFromBytes(cut), TDocumentError);
    // Here only the 2-byte end tag is taken out and the layers stay, so the reader runs on into
    // PSD bytes as if they were another record.
    EXPECT_THROW(TMyFilter::CreateFromBytes(Spliced(file, records.back().Offset, 2, {})), TDocumentError);
}

// Every hostile file gives no document and a message, and leaves the profile of later saves.
TEST_F(ProjectFile, HostileFilesAreRefusedWithAMessage) {
    auto doc = FullDocument();
    const Bytes good = doc->SaveToBytes();
    const std::vector<TRecord> records = Records(good);
    const size_t body = records.back().Offset + 2;
    // Overwrites one 32-bit value inside a record's payload. The record keeps its length, so the
    // offsets in records stay right for each copy of good.
    const auto field = [&](int16_t Tag, size_t Offset, uint32_t Value) {
        Bytes out = good;
        storeU32(&out[RecordOf(records, Tag).Offset + 6 + Offset], Value, false);
        return out;
    };
    // Overwrites only the length field and leaves the payload, so the stated length and the bytes
    // really there disagree.
    const auto length = [&](int16_t Tag, uint32_t Value) {
        Bytes out = good;
        storeU32(&out[RecordOf(records, Tag).Offset + 2], Value, false);
        return out;
    };
    Bytes badStepMask = field(ptStepMask, 8, 0x7FFFFFF0); // right far beyond the mask's bits
    // 0x7FF80000 as the upper half of a double sets all exponent bits and one fraction bit, which
    // is a NaN whatever the lower half holds.
    Bytes nanReal = field(ptHighPass, 4, 0x7FF80000);
    Bytes badSignature = good;
    badSignature[body] = 'X';
    const Bytes other = WithLayers(*doc, {SelectionLayer(*EditDocument(10, 10), "SEL,true,1")});
    struct Case {
        const char* Name;
        Bytes File;
        const char* Message;
    };
    // Each case damages one thing and names a part of the message expected for it. 0xFFFFFFF0 is
    // -16 as a signed length, while 0x7FFFFFFF stays positive but points past the end. The
    // previous step 0x80000000 is the lowest 32-bit integer, which has no positive counterpart, so
    // removing its sign would overflow.
    const Case cases[] = {
        {"empty", {}, "no end"},
        {"one byte", {0}, "no end"},
        {"cut inside a record", Bytes(good.begin(), good.begin() + 9), "no end"},
        {"length past the end", length(ptVersion, 0x7FFFFFFF), "no end"},
        {"negative length", length(ptVersion, 0xFFFFFFF0), "negative length"},
        {"size record too short", Spliced(good, 0, 0, RecordBytes(ptSize, Bytes(4, 1))),
         "shorter than its fields"},
        {"huge size", field(ptSize, 0, 100000), "not supported"},
        {"zero height", field(ptSize, 4, 0), "not supported"},
        {"unknown step", field(ptStep, 0, 9), "unknown workflow step"},
        {"lowest previous step", field(ptStep, 4, 0x80000000), "unknown workflow step"},
        {"not a number", nanReal, "not finite"},
        {"kept mask beyond its bits", badStepMask, "impossible size"},
        {"kept mask cut short", field(ptStepMask, 12, 200), "shorter than its size"},
        {"no layers", Bytes(good.begin(), good.begin() + ptrdiff_t(body)), "layers cannot be read"},
        {"layers cut short", Bytes(good.begin(), good.end() - 100), "layers cannot be read"},
        {"not a PSD", badSignature, "layers cannot be read"},
        {"selection of another size", other, "does not fit"},
        {"malformed feather", WithLayers(*doc, {SelectionLayer(*doc, "SEL,true,1x")}), "feather"},
        {"infinite feather", WithLayers(*doc, {SelectionLayer(*doc, "SEL,true,inf")}), "feather"},
        {"empty layer", WithLayers(*doc, {PsdLayer{"OP", 0, 0, {}}}), "no pixels"},
    };
    const Bytes profile = TestProfile(2.2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Set anew for each case, so a profile replaced by one file cannot spoil the result of the
        // next.
        cms_->ProfileBytes = profile;
        messages_.Messages.clear();
        const std::filesystem::path file = folder_ / "hostile.qvf";
        writeFileAtomically(file, c.File);
        EXPECT_FALSE(TMyFilter::CreateFromFile(file));
        // Exactly one message: a refusal must not be silent, nor be reported a second time on its
        // way up. The assertion also guards the index used next.
        ASSERT_EQ(messages_.Messages.size(), 1u);
        EXPECT_NE(messages_.Messages[0].find(c.Message), std::string::npos) << messages_.Messages[0];
        EXPECT_EQ(cms_->ProfileBytes, profile);
    }
    EXPECT_FALSE(TMyFilter::CreateFromFile(folder_ / "missing.qvf"));
    // The list was not cleared after the last case, so its one message and the one for the missing
    // file make two.
    EXPECT_EQ(messages_.Messages.size(), 2u);
}

TEST_F(ProjectFile, DamagedOptionalRecordsAreLeftOut) {
    const Bytes profile = TestProfile(1.0);
    cms_->ProfileBytes = profile;
    auto doc = FullDocument();
    const Bytes good = doc->SaveToBytes();
    const TRecord io = RecordOf(Records(good), ptIOParams);
    Bytes file = Spliced(good, io.Offset, io.Size, RecordBytes(ptIOParams, {'I', 'O', 'v', '9'}));
    // The records are listed again because the first splice changed the length of the I/O record,
    // which may have moved the profile record.
    const TRecord icc = RecordOf(Records(file), ptProfile);
    // 200 equal bytes are no colour profile. The load must still succeed and leave the profile
    // already in cms_ alone.
    file = Spliced(file, icc.Offset, icc.Size, RecordBytes(ptProfile, Bytes(200, 7)));
    const auto loaded = TMyFilter::CreateFromBytes(file);
    EXPECT_FALSE(loaded->GetIOParams());
    EXPECT_EQ(cms_->ProfileBytes, profile);
    EXPECT_EQ(DocumentState(*loaded), DocumentState(*doc));
}

TEST(SelectionLayerName, FeatherIsWrittenWithAPointUnderAnyLocale) {
    // setlocale returns null for a locale that is not installed, so the loop stops at the first
    // one that is. The German and French ones write a decimal comma, which would clash with the
    // commas between the name's fields.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"})
        if (std::setlocale(LC_ALL, name)) break;
    const std::string hard = SelectionLayerName(true, 2.75);
    const std::string soft = SelectionLayerName(false, 0);
    const std::string fine = SelectionLayerName(true, 0.1);
    // The locale belongs to the whole process, so it goes back to "C" as soon as the names are
    // made, before anything is compared.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(hard, "SEL,true,2.75");
    EXPECT_EQ(soft, "SEL,false,0");
    EXPECT_EQ(fine, "SEL,true,0.1");
}

TEST(SelectionLayerName, FeatherIsReadWithAPointOrAnOlderFilesComma) {
    struct Case {
        const char* Name;
        double Feather;
    };
    // The name is split at commas first, so a decimal comma gives a fourth field: "2" and "75" are
    // joined again to 2.75, and "-1" and "5" to -1.5. A third field that is empty or absent reads
    // as 0.
    for (const Case c : {Case{"SEL,true,2.75", 2.75}, Case{"SEL,true,2,75", 2.75}, Case{"SEL,false,0", 0},
                         Case{"SEL,true,", 0}, Case{"SEL,true", 0}, Case{"SEL,false,-1,5", -1.5},
                         Case{"SEL,true,1e-05", 1e-05}, Case{"SEL,true,12", 12}}) {
        std::vector<std::string> fields;
        SplitString(fields, c.Name, ",");
        EXPECT_EQ(SelectionLayerFeather(fields), c.Feather) << c.Name;
    }
    // The whole text must be a finite decimal number. C's strtod would accept "nan" and "0x10" and
    // would stop quietly before the x of "1x", so a plain call to it is not enough.
    for (const char* bad : {"SEL,true,1x", "SEL,true,nan", "SEL,true,2,x", "SEL,true,0x10"}) {
        std::vector<std::string> fields;
        SplitString(fields, bad, ",");
        EXPECT_THROW(SelectionLayerFeather(fields), TDocumentError) << bad;
    }
}

TEST_F(ProjectFile, SelectionLayerWithoutHardMaskReadsFalseAndZero) {
    auto doc = FullDocument();
    // The document's own selection has a feather of 2.75, but the layer name says false and 0, and
    // the name decides. The soft mask still comes from the pixels unchanged.
    const auto loaded = TMyFilter::CreateFromBytes(WithLayers(*doc, {SelectionLayer(*doc, "SEL,false,0")}));
    EXPECT_FALSE(loaded->FSelection->HasHardMask());
    EXPECT_EQ(loaded->FSelection->FeatherWidth, 0);
    EXPECT_EQ(loaded->FSelection->Mask.Pixels(), doc->FSelection->Mask.Pixels());
}

TEST_F(ProjectFile, SavingOverAFileReplacesItWhole) {
    const std::filesystem::path file = folder_ / "over.qvf";
    // The old file is a million bytes long, so writing an 8 × 6 project over it in place would
    // leave a tail of old bytes, which the comparison would find.
    writeFileAtomically(file, Bytes(1000000, 1));
    auto doc = EditDocument(8, 6);
    ASSERT_TRUE(doc->SaveToFile(file));
    EXPECT_EQ(readFileBytes(file), doc->SaveToBytes());
}

} // namespace
} // namespace tessel
