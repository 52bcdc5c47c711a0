// The project file ".qvf": the header records, the kept step-1 mask, the I/O parameters
// and the layered PSD of the document's layers. Reading parses the whole file into a new
// document and hands the colour profile to GlobalCMS only once everything was read, so a
// file that cannot be read changes nothing.
#include "engine/core_project.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/History.h"
#include "imageio/ByteOrder.h"
#include "imageio/IccBytes.h"
#include "imageio/PsdFile.h"
#include "imageio/myCMS.h"
#include "imaging/Transpose.h"
#include "imaging/dabElement_detail.h"
#include "platform/FileIO.h"
#include "platform/Sinks.h"

namespace tessel {

namespace {

constexpr const char* kRecordTooShort = "A header record of the project file is shorter than its fields";
constexpr const char* kStepMaskTooShort = "The project's kept selection is shorter than its size";
constexpr const char* kNotFinite = "The project file holds a real number that is not finite";
constexpr uint8_t kIOParamsMagic[4] = {'T', 'Q', 'I', 'O'};
// DeserializeIOParams accepts this value alone. A block with another one is reported as
// unreadable, and CreateFromBytes then logs it and loads the document without the I/O parameters.
constexpr uint16_t kIOParamsVersion = 1;

// Little-endian fields appended to a byte vector.
class TFieldWriter {
public:
    // Holds a reference and appends at the vector's current end, so several writers can work on
    // one stream in turn. WriteStepMask relies on this when it makes its own writer inside a
    // record opened by WriteProjectHeader.
    explicit TFieldWriter(std::vector<uint8_t>& Out) : Out(Out) {}

    void U8(uint8_t V) { Out.push_back(V); }
    void I16(int16_t V) {
        uint8_t b[2];
        storeU16(b, uint16_t(V), false);
        Out.insert(Out.end(), b, b + 2);
    }
    void U32(uint32_t V) {
        uint8_t b[4];
        storeU32(b, V, false);
        Out.insert(Out.end(), b, b + 4);
    }
    void I32(int32_t V) { U32(uint32_t(V)); }
    void F64(double V) {
        const uint64_t bits = std::bit_cast<uint64_t>(V);
        // The low half goes first. With each U32 little-endian, the eight bytes together form one
        // little-endian float64, which Real reads back in the same order.
        U32(uint32_t(bits));
        U32(uint32_t(bits >> 32));
    }
    void Bytes(std::span<const uint8_t> V) { Out.insert(Out.end(), V.begin(), V.end()); }

    // A header record: the tag, the payload's length, then the payload Fill writes.
    template <class F> void Record(int16_t Tag, F&& Fill) {
        I16(Tag);
        // Kept as an index, not a pointer, because the payload's appends can move the vector's
        // storage.
        const size_t lengthAt = Out.size();
        // Holds the place of the length, which is known only after Fill has run. For a payload of
        // two I32 fields the vector has grown by 4 + 8 bytes since lengthAt, so 8 is stored here.
        U32(0);
        Fill();
        const size_t length = Out.size() - lengthAt - 4;
        // ReadProjectHeader takes the length as a signed 32-bit number, so a larger one would come
        // back negative.
        if (length > size_t(INT32_MAX)) throw TDocumentError("A project record is too large to be written");
        storeU32(&Out[lengthAt], uint32_t(length), false);
    }

private:
    std::vector<uint8_t>& Out;
};

// Little-endian fields read from the front of a byte range; never leaves it. A field
// past the end throws TDocumentError with the reader's message.
class TFieldReader {
public:
    // Position must not lie past the end of Bytes, or the subtraction in Left wraps round to a
    // huge count. EndMessage is kept as a pointer and has to outlive the reader; the callers pass
    // string constants.
    TFieldReader(std::span<const uint8_t> Bytes, const char* EndMessage, size_t Position = 0)
        : Bytes(Bytes), EndMessage(EndMessage), Pos(Position) {}

    size_t Left() const { return Bytes.size() - Pos; }
    size_t Position() const { return Pos; }
    std::span<const uint8_t> Take(uint64_t N) {
        // The check is made on the 64-bit count before it is narrowed to size_t, and before Pos
        // moves. The range handed out is a view into the source bytes, so it is valid only as long
        // as they are.
        if (N > Left()) throw TDocumentError(EndMessage);
        const std::span<const uint8_t> out = Bytes.subspan(Pos, size_t(N));
        Pos += size_t(N);
        return out;
    }
    uint8_t U8() { return Take(1)[0]; }
    int16_t I16() { return int16_t(loadU16(Take(2).data(), false)); }
    uint32_t U32() { return loadU32(Take(4).data(), false); }
    int32_t I32() { return int32_t(U32()); }
    // A float64 that must be finite.
    double Real() {
        // The low half is read in a statement of its own: inside one expression the two U32 calls
        // could run in either order and swap the halves.
        const uint64_t low = U32();
        const double value = std::bit_cast<double>(low | uint64_t(U32()) << 32);
        if (!std::isfinite(value)) throw TDocumentError(kNotFinite);
        return value;
    }

private:
    std::span<const uint8_t> Bytes;
    const char* EndMessage;
    size_t Pos;
};

// One record's payload into Params; tags this program does not know are skipped.
void readRecord(int16_t Tag, TFieldReader& In, TMyFilterParams& P) {
    TRetouchParams& r = P.Retouch;
    // Takes all that is left of the payload. The record's length is thus the stream's length, and
    // an empty record gives an empty vector, which CreateFromBytes treats like a record that is
    // not there.
    const auto stream = [&](std::vector<uint8_t>& To) {
        const std::span<const uint8_t> bytes = In.Take(In.Left());
        To.assign(bytes.begin(), bytes.end());
    };
    switch (Tag) {
    case ptVersion: {
        const std::span<const uint8_t> text = In.Take(In.Left());
        P.Version.assign(text.begin(), text.end());
        break;
    }
    case ptSize:
        P.Width = In.I32();
        P.Height = In.I32();
        break;
    case ptStep:
        P.Step = In.I32();
        // Carries a sign: WriteProjectHeader writes the step negated when FBackToStep1 is off, and
        // CreateFromBytes takes the two apart again.
        P.PrevStep = In.I32();
        break;
    case ptFace:
        P.FaceWidth = In.I32();
        P.FacePosX = In.I32();
        P.FacePosY = In.I32();
        // The face width is stored once in the file and serves both the document and the retouch
        // parameters.
        r.prFwidth = P.FaceWidth;
        break;
    case ptCutOut:
        r.prUseCutOut = In.I32();
        r.prCutOut = In.I32();
        r.prPreCutOutR = In.Real();
        r.prPostCutOutR = In.Real();
        break;
    case ptOutSelection:
        r.prOutSelection = In.I32();
        break;
    case ptBWidth:
        r.prBWidth = In.I32();
        break;
    case ptHighContrast:
        // The writer stores 255 or 0, but any byte other than zero counts as on.
        r.prUseHContrast = In.U8() != 0;
        r.prHCOpacity = In.I32();
        break;
    case ptSmoothing:
        r.prBR = In.I32();
        r.prBThreshold = In.U8();
        break;
    case ptHighPass:
        r.prLR = In.Real();
        r.prHPType = In.I32();
        break;
    case ptRwidth:
        r.prRwidth = In.I32();
        break;
    case ptHighlightClip:
        r.pruseHLClip = In.U8() != 0;
        break;
    case ptLightType:
        r.prlighttype = In.I32();
        break;
    case ptDpi:
        P.Dpi = In.I32();
        break;
    case ptIOParams:
        stream(P.IOParams);
        break;
    case ptProfile:
        stream(P.Profile);
        break;
    case ptStepMask:
        stream(P.StepMask);
        break;
    default:
        break;
    }
}

// The doc-sized merged picture of the PSD: the output's part inside the photo, black elsewhere.
ImageBuffer mergedPicture(const ImageBuffer& Output, int Left, int Top, int W, int H) {
    ImageBuffer merged(W, H);
    // Clips the output to the photo in photo coordinates. With Left = -10, an output 100 wide and
    // W = 50, x0 is 0 and x1 is 50, so each row is copied from the output's columns 10 to 59.
    const int x0 = std::max(Left, 0), x1 = std::min(Left + Output.width(), W);
    const int y0 = std::max(Top, 0), y1 = std::min(Top + Output.height(), H);
    // An output wholly beside the photo gives x1 <= x0. The test keeps that negative width from
    // becoming a huge byte count in the copy.
    for (int y = y0; y < y1 && x0 < x1; ++y)
        std::memcpy(merged.row(y) + size_t(x0) * 3, Output.row(y - Top) + size_t(x0 - Left) * 3,
                    size_t(x1 - x0) * 3);
    return merged;
}

// The layered PSD of a document: its layers' pixels and the encoded file's pieces, which
// point into them.
struct TEncodedLayers {
    // May hold views into the document's own planes as well as pixels of its own, so the document
    // must stay alive and unchanged until the pieces have been written out.
    PsdDocument Psd;
    PsdPieces Pieces;
    TPixelArray HardCells; // the selection's hard mask as 255 and 0
};

// A null plane fits any size, which lets callers pass an optional alpha plane without testing for
// it first.
bool planeFits(const TChannel* Plane, int W, int H) {
    return !Plane || (Plane->Width() == W && Plane->Height() == H);
}

// A column-major plane seen by the PSD writer.
PsdPlaneView viewOf(const TChannel& Plane) {
    // The two numbers are the steps to the next column and to the next row. In a plane 3 pixels
    // high, the pixel at x = 2, y = 1 lies at 2 * 3 + 1 = 7.
    return {Plane.Pixels().data(), size_t(Plane.Height()), 1};
}

// The layer's planes as views, written without an interleaved copy; its interleaved
// pixels when a plane does not have the layer's size.
void describeLayer(const TDABLayer& Layer, PsdLayer& Out) {
    const int w = Layer.W, h = Layer.H;
    // The views carry no size of their own, so a plane smaller than the layer would be read past
    // its end. Empty layers take the interleaved way too.
    if (w <= 0 || h <= 0 || !planeFits(&Layer.R, w, h) || !planeFits(&Layer.G, w, h) ||
        !planeFits(&Layer.B, w, h) || !planeFits(Layer.Alpha.get(), w, h)) {
        Layer.SaveToIEBitmap(Out.pixels);
        return;
    }
    Out.viewWidth = w;
    Out.viewHeight = h;
    Out.red = viewOf(Layer.R);
    Out.green = viewOf(Layer.G);
    Out.blue = viewOf(Layer.B);
    if (Layer.Alpha) Out.alpha = viewOf(*Layer.Alpha);
}

// The selection as red = mask, green = 255 on hard cells, blue = 0, as views where the
// planes have the selection's size.
void describeSelection(const TDABSelect& Selection, PsdLayer& Out, TPixelArray& HardCells) {
    // Static because the view set below points at it after this function has returned.
    static constexpr uint8_t kZero = 0;
    const int w = Selection.W, h = Selection.H;
    if (w <= 0 || h <= 0 || !planeFits(&Selection.Mask, w, h) ||
        (Selection.HasHardMask() && (Selection.HardMask.width() != w || Selection.HardMask.height() != h))) {
        Selection.SaveToIEBitmap(Out.pixels);
        return;
    }
    Out.viewWidth = w;
    Out.viewHeight = h;
    Out.red = viewOf(Selection.Mask);
    // With both steps at zero, every pixel reads the same single byte, so a constant plane needs
    // no memory of the selection's size.
    Out.blue = {&kZero, 0, 0};
    // Stands when the selection has no hard mask; otherwise it is replaced below.
    Out.green = Out.blue;
    if (Selection.HasHardMask()) {
        // The cells are bools, while the file needs 255 for a set one, so they are expanded into
        // bytes. The array belongs to the caller's TEncodedLayers, since the green view points
        // into it until the file is written.
        HardCells.reset(w, h);
        const bool* cells = Selection.HardMask.data();
        uint8_t* bytes = HardCells.data();
        for (size_t i = 0; i < HardCells.size(); ++i)
            bytes[i] = cells[i] ? 255 : 0;
        Out.green = {HardCells.data(), size_t(h), 1};
    }
}

// A row-major plane of the reader into a column-major plane of the same size.
void importPlane(const PsdBuffer& From, TPixelArray& To) {
    // Takes the size from To alone and does not compare it with From. Callers must create To with
    // the reader's planeWidth and planeHeight.
    TransposeBytes(From.data(), size_t(To.width()), To.data(), size_t(To.height()), To.height(), To.width());
}

// The reader's colour plane C (0 red, 1 green, 2 blue); a grey layer's one plane serves all three.
const PsdBuffer& colourPlane(const PsdLayer& Layer, size_t C) {
    // Needs at least one colour plane; CreateFromBytes rejects a layer without any before it loads
    // one. With a single plane, C = 2 falls back to index 0.
    return Layer.colourPlanes[C < Layer.colourPlanes.size() ? C : 0];
}

// A layer read as planes into a layer of its size; its transparency, when it has one, too.
void loadLayerPlanes(const PsdLayer& From, TDABLayer& To) {
    importPlane(colourPlane(From, 0), To.R.Pixels());
    importPlane(colourPlane(From, 1), To.G.Pixels());
    importPlane(colourPlane(From, 2), To.B.Pixels());
    if (From.alphaPlane.empty()) return;
    // The new layer may have no alpha plane yet, and the import below writes into an existing one.
    if (!To.Alpha) To.CreateAlpha();
    importPlane(From.alphaPlane, To.Alpha->Pixels());
}

// The selection layer into a selection of its size: red is the mask, green the hard cells.
void loadSelectionPlanes(const PsdLayer& From, TDABSelect& To, bool WithHardMask) {
    importPlane(colourPlane(From, 0), To.Mask.Pixels());
    // Without a hard mask the cells are 0 x 0 and the green plane is left unread.
    TPixelArray cells(WithHardMask ? From.planeWidth : 0, WithHardMask ? From.planeHeight : 0);
    if (WithHardMask) importPlane(colourPlane(From, 1), cells);
    detail::bytesToCells(cells, To.HardMask);
}

// The layers, the selection and the merged output as a layered PSD.
void encodeProjectLayers(const TMyFilter& D, TEncodedLayers& Out) {
    PsdDocument& psd = Out.Psd;
    psd.width = D.FWidth;
    psd.height = D.FHeight;
    // The resolution is 16.16 fixed point: 300 becomes 300 << 16 = 19660800. A value above 65535
    // would lose its top bits in the shift, so it is left out of the PSD, as are zero and negative
    // ones. The header's ptDpi record keeps the number in any case.
    if (D.FDpi > 0 && D.FDpi <= UINT16_MAX) {
        const uint32_t fixed = uint32_t(D.FDpi) << 16;
        psd.resolution = PsdResolution{fixed, 1, 1, fixed, 1, 1};
    }
    // The names are the keys by which CreateFromBytes finds the layers again. All four layers are
    // dereferenced without a test, so each must exist; the reader fills in small ones for those a
    // file lacks.
    const std::pair<const TDABLayer*, const char*> layers[] = {
        {D.FOriginal.get(), "OR"}, {D.FLM.get(), "LM"}, {D.FHP.get(), "HP"}, {D.FOutput.get(), "OP"}};
    for (const auto& [layer, name] : layers) {
        PsdLayer& out = psd.layers.emplace_back();
        out.name = name;
        out.left = layer->Left;
        out.top = layer->Top;
        describeLayer(*layer, out);
    }
    // An output covering the photo is the merged picture itself.
    const TDABLayer& output = *D.FOutput;
    if (output.Left == 0 && output.Top == 0 && output.W == D.FWidth && output.H == D.FHeight) {
        // Relies on the output being the last layer added so far, which gives index 3. The
        // selection must therefore be appended after this, not before.
        psd.mergedLayer = int(psd.layers.size()) - 1;
    } else {
        ImageBuffer pixels;
        output.SaveToIEBitmap(pixels);
        psd.merged = mergedPicture(pixels, output.Left, output.Top, D.FWidth, D.FHeight);
    }
    PsdLayer& selection = psd.layers.emplace_back();
    // The name also stores the hard-mask flag and the feather width, which are kept nowhere else
    // in the file.
    selection.name = SelectionLayerName(D.FSelection->HasHardMask(), D.FSelection->FeatherWidth);
    selection.left = D.FSelection->Left;
    selection.top = D.FSelection->Top;
    describeSelection(*D.FSelection, selection, Out.HardCells);
    try {
        Out.Pieces = encodePsdPieces(psd);
    } catch (const ImageFileError& e) {
        // Turned into the document's own error type, so that callers of the save functions meet
        // one kind of error for project data.
        throw TDocumentError(std::string("The project's layers cannot be written: ") + e.what());
    }
}

bool anySelected(const TDABSelect& Selection) {
    // Looks at the soft mask alone; hard cells do not count as selected here.
    const TPixelArray& mask = Selection.Mask.Pixels();
    return std::any_of(mask.data(), mask.data() + mask.size(), [](uint8_t v) { return v != 0; });
}

} // namespace

// ---- I/O parameters and the selection layer's name ----

std::vector<uint8_t> SerializeIOParams(const ImageMetadata& Params) {
    // The fixed part is 4 + 2 + 4 + 8 + 8 = 26 bytes. The profile and the marker list follow, each
    // behind a 32-bit count, so parameters with neither take 34 bytes.
    std::vector<uint8_t> bytes;
    TFieldWriter out(bytes);
    out.Bytes(kIOParamsMagic);
    out.I16(int16_t(kIOParamsVersion));
    out.I32(Params.orientation);
    out.F64(Params.dpiX);
    out.F64(Params.dpiY);
    out.U32(uint32_t(Params.icc.size()));
    out.Bytes(Params.icc);
    out.U32(uint32_t(Params.markers.size()));
    for (const JpegMarker& marker : Params.markers) {
        out.U8(marker.id);
        out.U32(uint32_t(marker.bytes.size()));
        out.Bytes(marker.bytes);
    }
    return bytes;
}

// All or nothing: the fields are gathered in a local object and moved into Params at the very end,
// so a false result leaves Params as it was. Running out of bytes and a non-finite number are
// turned into false as well.
bool DeserializeIOParams(std::span<const uint8_t> Bytes, ImageMetadata& Params) {
    try {
        TFieldReader in(Bytes, "The I/O parameters end early");
        const std::span<const uint8_t> magic = in.Take(4);
        if (!std::equal(magic.begin(), magic.end(), kIOParamsMagic) || uint16_t(in.I16()) != kIOParamsVersion)
            return false;
        ImageMetadata read;
        read.orientation = in.I32();
        read.dpiX = in.Real();
        read.dpiY = in.Real();
        // The orientation has to be one of the eight EXIF values. A resolution of zero is
        // accepted, a negative one is not.
        if (read.orientation < 1 || read.orientation > 8 || read.dpiX < 0 || read.dpiY < 0) return false;
        const std::span<const uint8_t> icc = in.Take(in.U32());
        read.icc = validIccProfile(icc.data(), icc.size());
        // A profile that the check does not return at its full length makes the whole block
        // unreadable, not just the profile.
        if (read.icc.size() != icc.size()) return false;
        const uint32_t count = in.U32();
        // Each marker takes at least 5 bytes, one for the id and four for the length. With 20
        // bytes left a count of 4 can still be true and 5 cannot, so a false count is refused
        // before the loop starts.
        if (count > in.Left() / 5) return false;
        for (uint32_t i = 0; i < count; ++i) {
            JpegMarker marker;
            marker.id = in.U8();
            const std::span<const uint8_t> bytes = in.Take(in.U32());
            // Only the JPEG application segments APP0 to APP15 are accepted.
            if (marker.id < 0xE0 || marker.id > 0xEF) return false;
            marker.bytes.assign(bytes.begin(), bytes.end());
            read.markers.push_back(std::move(marker));
        }
        // Bytes left over mean that the block does not have this layout, so it is refused although
        // every field could be read.
        if (in.Left() != 0) return false;
        Params = std::move(read);
        return true;
    } catch (const TDocumentError&) {
        return false;
    }
}

std::string SelectionLayerName(bool HardMask, double Feather) {
    char text[64];
    // Writes a point as the decimal sign whatever the locale is: a feather of 2.5 with a hard mask
    // gives "SEL,true,2.5". Fifteen significant digits fit easily into the buffer.
    const auto written = std::to_chars(text, text + sizeof text, Feather, std::chars_format::general, 15);
    return std::string(HardMask ? "SEL,true," : "SEL,false,") + std::string(text, written.ptr);
}

double SelectionLayerFeather(const std::vector<std::string>& Fields) {
    // A name without a feather field means no feather and is not an error.
    if (Fields.size() < 3 || Fields[2].empty()) return 0;
    // A decimal comma splits the number into two fields.
    const std::string text = Fields.size() > 3 ? Fields[2] + "." + Fields[3] : Fields[2];
    double value = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text, so "2.5px" is refused instead of being read as 2.5.
    if (read.ec != std::errc() || read.ptr != text.data() + text.size() || !std::isfinite(value))
        throw TDocumentError("The project's selection layer has a malformed feather width \"" + text + "\"");
    return value;
}

// ---- I/O parameters of the document ----

void TMyFilter::SetIOParams(const ImageMetadata* Params) {
    // Null leaves the present parameters in place; it does not clear them.
    if (!Params) return;
    if (FIOParams)
        *FIOParams = *Params;
    else
        FIOParams = std::make_unique<ImageMetadata>(*Params);
}

// ---- writing ----

void TMyFilter::WriteProjectHeader(std::vector<uint8_t>& Stream) const {
    TFieldWriter out(Stream);
    const TRetouchParams& r = FRetouchParams;
    out.Record(ptVersion, [&] {
        out.Bytes(std::span(reinterpret_cast<const uint8_t*>(VersionText.data()), VersionText.size()));
    });
    out.Record(ptSize, [&] {
        out.I32(FWidth);
        out.I32(FHeight);
    });
    out.Record(ptStep, [&] {
        out.I32(FStep);
        // One number holds both the previous step and the flag: step 2 is written as 2 when
        // FBackToStep1 is set and as -2 when it is not.
        out.I32(FBackToStep1 ? FPrevStep : -FPrevStep);
    });
    out.Record(ptFace, [&] {
        out.I32(FFWidth);
        out.I32(FFacePos.X);
        out.I32(FFacePos.Y);
    });
    out.Record(ptCutOut, [&] {
        out.I32(r.prUseCutOut);
        out.I32(r.prCutOut);
        out.F64(r.prPreCutOutR);
        out.F64(r.prPostCutOutR);
    });
    out.Record(ptOutSelection, [&] { out.I32(r.prOutSelection); });
    out.Record(ptBWidth, [&] { out.I32(r.prBWidth); });
    out.Record(ptHighContrast, [&] {
        out.U8(r.prUseHContrast ? 255 : 0);
        out.I32(r.prHCOpacity);
    });
    out.Record(ptSmoothing, [&] {
        out.I32(r.prBR);
        out.U8(r.prBThreshold);
    });
    out.Record(ptHighPass, [&] {
        out.F64(r.prLR);
        out.I32(r.prHPType);
    });
    out.Record(ptRwidth, [&] { out.I32(r.prRwidth); });
    out.Record(ptHighlightClip, [&] { out.U8(r.pruseHLClip ? 255 : 0); });
    out.Record(ptLightType, [&] { out.I32(r.prlighttype); });
    out.Record(ptDpi, [&] { out.I32(FDpi); });
    // Written only when there are parameters. A missing record reads back as an empty stream, and
    // the document then has none.
    if (FIOParams) out.Record(ptIOParams, [&] { out.Bytes(SerializeIOParams(*FIOParams)); });
    // The profile comes from the global colour management, not from the document, so the file
    // records the one in use at the moment of saving.
    if (GlobalCMS && !GlobalCMS->ProfileBytes.empty())
        out.Record(ptProfile, [&] { out.Bytes(GlobalCMS->ProfileBytes); });
    const int kw = FStep1MaskRect.Right - FStep1MaskRect.Left,
              kh = FStep1MaskRect.Bottom - FStep1MaskRect.Top;
    // Tested here as well as in WriteStepMask, because a record opened for a mask that is then not
    // written would be left with an empty payload.
    if (kw > 0 && kh > 0 && FStep1Mask.width() == kw && FStep1Mask.height() == kh)
        out.Record(ptStepMask, [&] { WriteStepMask(Stream); });
    // The end tag has no length field. The PSD's first byte follows it directly, and that is the
    // position ReadProjectHeader hands back.
    out.I16(ptEnd);
}

void TMyFilter::WriteStepMask(std::vector<uint8_t>& Stream) const {
    const TRect& k = FStep1MaskRect;
    const int kw = k.Right - k.Left, kh = k.Bottom - k.Top;
    // The mask must have exactly the rectangle's size, since the file stores only the rectangle
    // and the reader derives the number of bits from it.
    if (kw <= 0 || kh <= 0 || FStep1Mask.width() != kw || FStep1Mask.height() != kh) return;
    TFieldWriter out(Stream);
    for (int32_t v : {k.Left, k.Top, k.Right, k.Bottom})
        out.I32(v);
    out.F64(FStep1Feather);
    // Rows from the top, eight pixels a byte, the first in the most significant bit.
    std::vector<uint8_t> rows(size_t(kw) * size_t(kh));
    // The mask is kept column by column, while the file wants it row by row.
    TransposeBytes(reinterpret_cast<const uint8_t*>(FStep1Mask.data()), size_t(kh), rows.data(), size_t(kw),
                   kw, kh);
    // Rows are not padded to whole bytes. A 3 x 3 mask has 9 pixels and takes 2 bytes: the second
    // row starts at bit 0x10 of the first byte, and the last pixel is bit 0x80 of the second.
    std::vector<uint8_t> bits((rows.size() + 7) / 8, 0);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i]) bits[i / 8] |= uint8_t(0x80 >> (i % 8));
    out.Bytes(bits);
}

std::vector<uint8_t> TMyFilter::SaveToBytes() const {
    std::vector<uint8_t> bytes;
    WriteProjectHeader(bytes);
    TEncodedLayers image;
    encodeProjectLayers(*this, image);
    // The pieces' total size is known by now, so the vector grows once instead of again and again
    // while they are joined.
    bytes.reserve(bytes.size() + size_t(image.Pieces.size()));
    for (const std::span<const uint8_t>& piece : image.Pieces.pieces)
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

bool TMyFilter::SaveToFile(const std::filesystem::path& FileName) const {
    std::vector<uint8_t> header;
    WriteProjectHeader(header);
    TEncodedLayers image;
    // Done before the file is touched, so layers that cannot be encoded throw without affecting a
    // file already there. The header and the image must both live until the write below, as the
    // pieces are only views.
    encodeProjectLayers(*this, image);
    // The pieces go to the file one after another, never joined in memory.
    std::vector<std::span<const uint8_t>> pieces{header};
    pieces.insert(pieces.end(), image.Pieces.pieces.begin(), image.Pieces.pieces.end());
    writeFileAtomically(FileName, pieces);
    return true;
}

// ---- reading ----

bool TMyFilter::ReadProjectHeader(std::span<const uint8_t> Bytes, size_t& Position, TMyFilterParams& Params) {
    TFieldReader in(Bytes, kRecordTooShort, std::min(Position, Bytes.size()));
    while (in.Left() >= 2) {
        const int16_t tag = in.I16();
        // Must be tested before a length is read, because the four bytes after the end tag already
        // belong to the PSD.
        if (tag == ptEnd) {
            Position = in.Position();
            return true;
        }
        if (in.Left() < 4) return false;
        const int32_t length = in.I32();
        if (length < 0) throw TDocumentError("A header record of the project file has a negative length");
        if (size_t(length) > in.Left()) return false;
        // Each record gets a reader limited to its own payload. A short record throws instead of
        // running into the next one, and extra bytes at its end are skipped.
        TFieldReader record(in.Take(uint64_t(length)), kRecordTooShort);
        readRecord(tag, record, Params);
    }
    return false;
}

void TMyFilter::ReadStepMask(std::span<const uint8_t> Payload) {
    TFieldReader in(Payload, kStepMaskTooShort);
    TRect rect;
    rect.Left = in.I32();
    rect.Top = in.I32();
    rect.Right = in.I32();
    rect.Bottom = in.I32();
    const double feather = in.Real();
    // Computed in 64 bits, because the difference of two 32-bit edges can exceed the 32-bit range.
    const int64_t w = int64_t(rect.Right) - rect.Left, h = int64_t(rect.Bottom) - rect.Top;
    TBoolArray mask;
    // A rectangle with no width or no height loads as an empty mask, provided that the other side
    // is not negative.
    if (w != 0 && h != 0) {
        if (!imageSizeAllowed(w, h))
            throw TDocumentError("The project's kept selection has an impossible size");
        // Takes the packed bits before the larger arrays are allocated, so a size that the payload
        // cannot back throws first.
        const std::span<const uint8_t> bits = in.Take((uint64_t(w) * uint64_t(h) + 7) / 8);
        std::vector<uint8_t> rows(size_t(w) * size_t(h));
        // Moves the wanted bit to the top of the byte: pixel 10 is in byte 1, shifted left by 2,
        // so its bit 0x20 lands on 0x80.
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = (bits[i / 8] << (i % 8)) & 0x80 ? 1 : 0;
        mask.reset(int(w), int(h));
        TransposeBytes(rows.data(), size_t(w), reinterpret_cast<uint8_t*>(mask.data()), size_t(h), int(h),
                       int(w));
    } else if (w < 0 || h < 0) {
        throw TDocumentError("The project's kept selection has an impossible size");
    }
    // The members are set only after everything has been read, so a payload that throws leaves the
    // document's mask, rectangle and feather as they were.
    FStep1MaskRect = rect;
    FStep1Feather = feather;
    FStep1Mask = std::move(mask);
}

// Damaged structure, sizes or layers throw. I/O parameters or a colour profile that cannot be used
// only leave a line in the log, because the picture can be opened without them.
std::unique_ptr<TMyFilter> TMyFilter::CreateFromBytes(std::span<const uint8_t> Bytes) {
    // ---- the header ----
    TMyFilterParams p;
    size_t position = 0;
    if (!ReadProjectHeader(Bytes, position, p))
        throw TDocumentError("The project file's header has no end: the file is cut short or not a project");
    if (!imageSizeAllowed(p.Width, p.Height))
        throw TDocumentError("The project's photo size " + std::to_string(p.Width) + " x " +
                             std::to_string(p.Height) + " is missing or not supported");
    // The previous step may be negative because its sign carries the FBackToStep1 flag.
    if (p.Step < 0 || p.Step > 4 || p.PrevStep < -4 || p.PrevStep > 4)
        throw TDocumentError("The project file names an unknown workflow step");

    // ---- the layers ----
    PsdDocument psd;
    try {
        // The merged picture is the output again: only checked, never decoded.
        psd = decodePsd(Bytes.data() + position, Bytes.size() - position, true, false, PsdLayerForm::Planes);
    } catch (const ImageFileError& e) {
        throw TDocumentError(std::string("The project's layers cannot be read: ") + e.what());
    }
    // The reader can also return normally and list its errors. Any entry fails the load, even if
    // other layers were decoded.
    if (!psd.errors.empty())
        throw TDocumentError("The project's layers cannot be read: " + psd.errors.front());
    // The canvas is the photo: a header may not claim more pixels than the file holds.
    if (psd.width != p.Width || psd.height != p.Height)
        throw TDocumentError("The project's layered image does not match the photo's size");
    psd.merged = ImageBuffer();

    std::unique_ptr<TMyFilter> doc(new TMyFilter());
    TMyFilter& d = *doc;
    d.FWidth = p.Width;
    d.FHeight = p.Height;
    for (PsdLayer& layer : psd.layers) {
        std::vector<std::string> fields;
        SplitString(fields, layer.name, ",");
        const std::string& kind = fields.front();
        // A layer with an unknown name gets no slot and is skipped. If one of these four names
        // occurs twice, the later layer replaces the earlier, whereas for "SEL" the first one is
        // kept.
        std::unique_ptr<TDABLayer>* slot = kind == "OR"   ? &d.FOriginal
                                           : kind == "LM" ? &d.FLM
                                           : kind == "HP" ? &d.FHP
                                           : kind == "OP" ? &d.FOutput
                                                          : nullptr;
        const bool hasPixels = !layer.colourPlanes.empty();
        if (slot) {
            if (!hasPixels) throw TDocumentError("The project's layer \"" + kind + "\" has no pixels");
            auto loaded =
                std::make_unique<TDABLayer>(layer.planeWidth, layer.planeHeight, layer.left, layer.top);
            loadLayerPlanes(layer, *loaded);
            *slot = std::move(loaded);
        } else if (kind == "SEL" && !d.FSelection) {
            // The selection has to cover the photo exactly, since it is created with the photo's
            // size and the planes are copied into it without a further size check.
            if (!hasPixels || layer.planeWidth != p.Width || layer.planeHeight != p.Height ||
                layer.left != 0 || layer.top != 0)
                throw TDocumentError("The project's selection does not fit the photo");
            const bool hard = fields.size() > 1 && fields[1] == "true";
            auto selection = std::make_unique<TDABSelect>(p.Width, p.Height, hard);
            loadSelectionPlanes(layer, *selection, hard);
            selection->FeatherWidth = SelectionLayerFeather(fields);
            // The file does not keep the active flag: a selection with any selected pixel is active.
            selection->HasSelection = anySelected(*selection);
            d.FSelection = std::move(selection);
        }
        // Frees the decoded planes as soon as they have been copied, so that the file's layers and
        // the document's are not all in memory together.
        layer = PsdLayer();
    }

    // ---- what the file lacked, and what it never holds ----
    if (!d.FOriginal) d.FOriginal = std::make_unique<TDABLayer>(p.Width, p.Height);
    if (!d.FSelection) d.FSelection = std::make_unique<TDABSelect>(p.Width, p.Height, true);
    // A size of 1 x 1 stands for a layer that was not in the file; the width test further down
    // tells such a layer from a loaded one.
    if (!d.FLM) d.FLM = std::make_unique<TDABLayer>(1, 1);
    if (!d.FHP) d.FHP = std::make_unique<TDABLayer>(1, 1);
    // Has to come after the original has been filled in, as it copies it.
    if (!d.FOutput) d.FOutput = CopyLayer(*d.FOriginal);
    d.FRetouchMask = std::make_unique<TDABSelect>(p.Width, p.Height, false);
    d.FUneditedIsOriginal = true;
    d.FStrokeMask = std::make_unique<TChannel>(p.Width, p.Height);
    d.ReattachSharedPlanes();
    // A plain pointer to a layer owned by FOutput, so it is set only once the final output is in
    // place.
    d.FTarget = d.FOutput.get();
    d.FTargetKind = osOutput;
    d.FHistory = std::make_unique<THistory>(p.Width, p.Height);
    d.SetCheckerZoom(100);

    // ---- the parameters ----
    d.FIsSelected = d.FSelection->HasSelection;
    d.FStep = p.Step;
    // A stored -3 becomes step 3 with the flag off, and a stored 3 becomes step 3 with the flag
    // on.
    d.FPrevStep = std::abs(p.PrevStep);
    d.FBackToStep1 = p.PrevStep >= 1;
    d.FFWidth = p.FaceWidth;
    d.FFacePos = {p.FacePosX, p.FacePosY};
    d.FDpi = p.Dpi;
    d.FRetouchParams = p.Retouch;
    if (!p.IOParams.empty()) {
        ImageMetadata params;
        if (DeserializeIOParams(p.IOParams, params))
            d.FIOParams = std::make_unique<ImageMetadata>(std::move(params));
        else
            LogMemo().addLine("The project's I/O parameters are of another version and were left out");
    }
    // Unlike the I/O parameters, a malformed kept mask is not skipped: ReadStepMask throws and the
    // whole load fails.
    if (!p.StepMask.empty()) d.ReadStepMask(p.StepMask);
    std::vector<uint8_t> profile = validIccProfile(p.Profile.data(), p.Profile.size());
    if (!p.Profile.empty() && profile.empty())
        LogMemo().addLine("The project's colour profile is damaged and was left out");

    d.FDisplayKind = osOutput;
    d.FRetouchMaskShown = d.FStep == 2;
    if (d.FStep == 1 || d.FStep == 3) d.SetTarget(osOutput);
    // At step 1, retouch layers that came from the file, recognised by a width above 1, are reset.
    if (d.FStep == 1 && (d.FLM->W > 1 || d.FHP->W > 1)) d.ResetRetouchLayers();
    d.FParamsReloaded = false;
    d.FStateReloaded = false;

    // ---- commit: the one change outside the new document ----
    if (GlobalCMS && !profile.empty()) GlobalCMS->ProfileBytes = std::move(profile);
    return doc;
}

std::unique_ptr<TMyFilter> TMyFilter::CreateFromFile(const std::filesystem::path& FileName) {
    try {
        // The file's bytes live until CreateFromBytes has returned, which covers the views it
        // takes into them while reading.
        return CreateFromBytes(readFileBytes<LargeBytes>(FileName));
    } catch (const std::exception& e) {
        // Every standard exception ends here, a failed file read or a lack of memory included. The
        // user sees the message, and the caller has to test for null.
        reporter().showMessage(std::string(e.what()) + "\n" + ReadLangText("Msg_LoadFailed_text"));
        return nullptr;
    }
}

} // namespace tessel
