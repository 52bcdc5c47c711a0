// The academic-gown catalogue: its comma-text files, the reload cascade, the overlay
// sample, the composition of a gown and the faculty files it rewrites.
#include "catalogue/UniformLoader.h"

#include "catalogue/FacultyColour.h"
#include "catalogue/GarmentLayers.h"
#include "engine/PictureFormats.h"
#include "platform/Text.h"

#include <fstream>
#include <sstream>

namespace tessel {

namespace fs = std::filesystem;

namespace {

// Calls Row with each line of the comma-text file Field names; nothing for a missing file
// or an empty field. Returns the encoding of the file read.
template <class F>
std::optional<TTextEncoding> ForEachLine(const TCatalogueFolder& Config, const std::string& Field, F&& Row) {
    if (Field.empty() || IsNone(Field)) return std::nullopt;
    fs::path Path;
    const std::optional<TTextFile> File = Config.ReadText(Field, &Path);
    if (!File) return std::nullopt;
    // Each line is split as comma text and not from the right, so lines may differ in length; each
    // Row callback states with Require how many fields it needs.
    for (size_t i = 0; i < File->Lines.size(); ++i)
        Row(TLineFields(Path, int(i + 1), ReadCommaText(File->Lines[i])));
    return File->Encoding;
}

// Reads the template and the faculties alike: name, code, then six fields for each part.
// FacultyLine writes the same order, so a change to one must be made in both.
TFacultyItem ReadFaculty(const TLineFields& L) {
    // Count() - 2 below is unsigned and would wrap round to a huge number of parts on a shorter
    // line.
    L.Require(2);
    TFacultyItem Faculty;
    Faculty.Name = L.Text(0);
    const int32_t Code = L.Integer(1);
    // Adding 10 before the second remainder keeps the kind within 0 to 9 for negative codes too:
    // 21 gives kind 1 and colour mode 2, while -3 gives kind 7 and colour mode -1.
    Faculty.Kind = ((Code % 10) + 10) % 10;
    // Subtracting the kind first makes the division exact. It is done in 64 bits because the
    // lowest 32-bit code less its kind would overflow.
    Faculty.ColourMode = int32_t((int64_t(Code) - Faculty.Kind) / 10); // the code divided by 10, rounded down
    // Counts whole groups of six and ignores a remainder: 15 fields give (15 - 2) / 6 = 2 parts.
    // Groups beyond the tenth are not read.
    const size_t Parts = std::min((L.Count() - 2) / 6, kMaxFacultyParts);
    for (size_t k = 0; k < Parts; ++k) {
        const size_t At = 2 + 6 * k;
        Faculty.Parts.push_back({L.Text(At), L.Integer(At + 1), L.Integer(At + 2), L.Integer(At + 3),
                                 L.Integer(At + 4), L.Integer(At + 5)});
    }
    return Faculty;
}

std::string FacultyLine(const TFacultyItem& Faculty) {
    std::vector<std::string> Fields{Faculty.Name, std::to_string(Faculty.Code())};
    // The elements of a braced list are constant, so the loop takes each as its own copy, which
    // can then be moved into Fields.
    for (const TDecorateItem& Part : Faculty.Parts)
        for (std::string Field :
             {Part.File, std::to_string(Part.X), std::to_string(Part.Y), std::to_string(Part.Param1),
              std::to_string(Part.Param2), std::to_string(Part.Param3)})
            Fields.push_back(std::move(Field));
    return WriteCommaText(Fields);
}

// The loaders, on a copy of the catalogue's state.
class TGownReload {
public:
    // Holds references to the caller's folder and state. The caller may change that state between
    // two loads, as LoadOverlay does, and the next loader sees the change.
    TGownReload(const TCatalogueFolder& Config, TAcadGrown::TState& S) : Config(Config), S(S) {}

    void LoadTypes() {
        S.UniformTypes.clear();
        ForEachLine(Config, "GrownMain.csv", [&](const TLineFields& L) {
            L.Require(4);
            S.UniformTypes.push_back({L.Text(0), L.Text(1), L.Text(2), L.Integer(3)});
        });
        // The names of both style files are kept in the state, so SetMale can switch between them
        // without reading the main file again. TypeIndex has no setter and stays at the first row.
        const TUniformType* Type = RowAt(S.UniformTypes, S.TypeIndex);
        S.MaleStyleFile = Type ? Type->MaleFile : std::string();
        S.FemaleStyleFile = Type ? Type->FemaleFile : std::string();
    }

    void LoadStyles() {
        S.Styles.clear();
        // An empty name, left when there is no type, makes ForEachLine read nothing and the style
        // list stays empty.
        S.StyleFile = S.Male ? S.MaleStyleFile : S.FemaleStyleFile;
        ForEachLine(Config, S.StyleFile, [&](const TLineFields& L) {
            L.Require(2);
            S.Styles.push_back({L.Text(0), L.Text(1)});
        });
    }

    void LoadUniversities() {
        S.Universities.clear();
        // StyleIndex has no setter either, so the universities come from the first style of the
        // chosen list.
        const TGrownStyleItem* Style = RowAt(S.Styles, S.StyleIndex);
        S.UniversityFile = Style ? Style->UniversityFile : std::string();
        ForEachLine(Config, S.UniversityFile, [&](const TLineFields& L) {
            L.Require(2);
            S.Universities.push_back({L.Text(0), L.Text(1)});
        });
        // Must come before LoadDegrees, which takes its file name from the current university.
        S.UniversityIndex = ClampIndex(S.UniversityIndex, S.Universities.size());
    }

    // Returns whether there is a current degree, whose overlay the caller then loads.
    bool LoadDegrees() {
        S.Degrees.clear();
        const TUniversityItem* University = RowAt(S.Universities, S.UniversityIndex);
        S.DegreeFile = University ? University->DegreeFile : std::string();
        ForEachLine(Config, S.DegreeFile, [&](const TLineFields& L) {
            L.Require(7);
            TDegreeItem Degree;
            Degree.Name = L.Text(0);
            Degree.FacultyFile = L.Text(1);
            Degree.GownFile = L.Text(2);
            Degree.RefLeft = L.Integer(3);
            Degree.RefCentre = L.Integer(4);
            Degree.RefRight = L.Integer(5);
            Degree.RefWidth = L.Integer(6);
            // The sample and its mask are optional trailing fields; a line of seven leaves both
            // names empty, which LoadOverlay takes as having none.
            if (L.Count() >= 8) Degree.OverlayFile = L.Text(7);
            if (L.Count() >= 9) Degree.OverlayMaskFile = L.Text(8);
            S.Degrees.push_back(std::move(Degree));
        });
        S.DegreeIndex = ClampIndex(S.DegreeIndex, S.Degrees.size());
        return RowAt(S.Degrees, S.DegreeIndex) != nullptr;
    }

    // A missing or empty faculty file leaves no template: a template kept from another
    // degree would be written into this degree's file by the next addition.
    void LoadFaculties() {
        S.Faculties.clear();
        S.TemplateFaculty.reset();
        // UTF-8 stands when no file is read; otherwise the encoding found is kept for
        // SaveFaculties to write back.
        S.FacultyEncoding = TTextEncoding::Utf8;
        const TDegreeItem* Degree = RowAt(S.Degrees, S.DegreeIndex);
        S.FacultyFile = Degree ? Degree->FacultyFile : std::string();
        std::optional<TFacultyItem> Template;
        std::vector<TFacultyItem> Faculties;
        const std::optional<TTextEncoding> Encoding =
            ForEachLine(Config, S.FacultyFile, [&](const TLineFields& L) {
                // The first line becomes the template and is not listed, so Faculties[0] is the
                // file's second line. FacultyIndex is not clamped here; when it lies past the new
                // list, CurrentFaculty returns null.
                if (!Template)
                    Template = ReadFaculty(L);
                else
                    Faculties.push_back(ReadFaculty(L));
            });
        S.TemplateFaculty = std::move(Template);
        S.Faculties = std::move(Faculties);
        if (Encoding) S.FacultyEncoding = *Encoding;
    }

private:
    const TCatalogueFolder& Config;
    TAcadGrown::TState& S;
};

} // namespace

int32_t TFacultyItem::Code() const {
    // Puts the two digits back together: colour mode 2 and kind 1 give 21. A colour mode above 9
    // keeps its last digit, so 12 with kind 3 gives 23.
    return (ColourMode % 10) * 10 + Kind % 10;
}

TAcadGrown::TAcadGrown(TCatalogueFolders Folders)
    : Config(Folders.Config.Sub("AcadGrown")), Pictures(Folders.Pictures.Sub("AcadGrown")) {
    // A 1 × 1 layer with an inactive mask stands in until a sample is loaded, because OverlayLayer
    // dereferences the pointer without a check.
    Overlay.Layer = std::make_unique<TDABLayer>(1, 1);
    Overlay.Mask = std::make_unique<TDABSelect>(1, 1, false);
    Overlay.Layer->AttachSelection(Overlay.Mask.get());
    Gown = std::make_unique<TDABLayer>(1, 1);
    TState Next;
    std::optional<TOverlay> NewOverlay;
    TGownReload Reload(Config, Next);
    Reload.LoadTypes();
    Reload.LoadStyles();
    Reload.LoadUniversities();
    // The overlay needs the degree index that LoadDegrees has just clamped. NewOverlay stays empty
    // when there is no degree or no sample.
    if (Reload.LoadDegrees()) LoadOverlay(Next, NewOverlay);
    Reload.LoadFaculties();
    Commit(std::move(Next), std::move(NewOverlay));
}

TAcadGrown::~TAcadGrown() = default;

// The last step of the constructor and of each reloading setter, after everything that can throw.
// Without a new overlay the old layer stays, and HasOverlay, false by then, tells that it does not
// belong to the current degree.
void TAcadGrown::Commit(TState Next, std::optional<TOverlay> NewOverlay) {
    S = std::move(Next);
    if (NewOverlay) Overlay = std::move(*NewOverlay);
}

void TAcadGrown::SetMale(bool Value) {
    if (Value == S.Male) return;
    TState Next = S;
    std::optional<TOverlay> NewOverlay;
    Next.Male = Value;
    TGownReload Reload(Config, Next);
    // Starts at the styles, since the main file does not depend on the sex. The university and
    // degree indices are carried over and clamped to the new lists.
    Reload.LoadStyles();
    Reload.LoadUniversities();
    // Cleared here because LoadOverlay, which also clears it, is skipped when the new lists leave
    // no degree.
    Next.HasOverlay = false;
    if (Reload.LoadDegrees()) LoadOverlay(Next, NewOverlay);
    Reload.LoadFaculties();
    Commit(std::move(Next), std::move(NewOverlay));
}

void TAcadGrown::SetUniversityIndex(int32_t Value) {
    if (Value == S.UniversityIndex) return;
    TState Next = S;
    std::optional<TOverlay> NewOverlay;
    Next.UniversityIndex = ClampIndex(Value, Next.Universities.size());
    TGownReload Reload(Config, Next);
    Next.HasOverlay = false;
    if (Reload.LoadDegrees()) LoadOverlay(Next, NewOverlay);
    Reload.LoadFaculties();
    Commit(std::move(Next), std::move(NewOverlay));
}

void TAcadGrown::SetDegreeIndex(int32_t Value) {
    if (Value == S.DegreeIndex) return;
    TState Next = S;
    std::optional<TOverlay> NewOverlay;
    Next.DegreeIndex = ClampIndex(Value, Next.Degrees.size());
    // Called without first asking for a degree: LoadOverlay clears HasOverlay and returns when the
    // list is empty.
    LoadOverlay(Next, NewOverlay);
    TGownReload(Config, Next).LoadFaculties();
    Commit(std::move(Next), std::move(NewOverlay));
}

void TAcadGrown::SetFacultyIndex(int32_t Value) {
    S.FacultyIndex = ClampIndex(Value, S.Faculties.size());
}

const TDegreeItem* TAcadGrown::CurrentDegree() const {
    return RowAt(S.Degrees, S.DegreeIndex);
}

const TFacultyItem* TAcadGrown::CurrentFaculty() const {
    return RowAt(S.Faculties, S.FacultyIndex);
}

void TAcadGrown::LoadOverlay(TState& Next, std::optional<TOverlay>& NewOverlay) const {
    Next.HasOverlay = false;
    // Looks in Next and not in S, which still describes the previous choice until Commit.
    const TDegreeItem* Degree = RowAt(Next.Degrees, Next.DegreeIndex);
    if (!Degree || Degree->OverlayFile.empty()) return;
    std::unique_ptr<TDABLayer> Layer = LoadPieceLayer(Pictures, Degree->OverlayFile);
    if (!Layer) return;
    // Each sample has its own mask, or an inactive one when the degree names none: the
    // previous degree's mask does not fit this picture.
    auto Mask = std::make_unique<TDABSelect>(1, 1, false);
    // A mask that is named but not found counts as none: the sample is still loaded, with an
    // inactive mask.
    const std::optional<fs::path> MaskPath =
        Degree->OverlayMaskFile.empty() ? std::nullopt : Pictures.Find(Degree->OverlayMaskFile);
    if (MaskPath) {
        try {
            // A .qvs file is read as a stored selection; any other extension is loaded as a
            // picture whose blue bytes become the mask.
            if (equalsIgnoreCase(MaskPath->extension().string(), ".qvs")) {
                std::ifstream Stream(*MaskPath, std::ios::binary);
                if (!Stream) throw std::runtime_error("the file cannot be opened");
                Mask->LoadFromStream(Stream);
            } else {
                const ImageBuffer Picture = LoadPicture(*MaskPath);
                Mask = std::make_unique<TDABSelect>(Picture.width(), Picture.height(), false);
                // Gathers one byte per pixel in rows without gaps, from pixels of three bytes with
                // blue first: in a picture 4 wide, the pixel at x = 1, y = 2 is read from byte 3
                // of its row and goes to 2 × 4 + 1 = 9.
                std::vector<uint8_t> Blue(size_t(Picture.width()) * size_t(Picture.height()));
                for (int y = 0; y < Picture.height(); ++y)
                    for (int x = 0; x < Picture.width(); ++x)
                        Blue[size_t(y) * size_t(Picture.width()) + size_t(x)] = Picture.row(y)[3 * x];
                Mask->LoadFromBuffer(Blue.data(), Picture.width(), Picture.height());
            }
        } catch (const std::exception& Failure) {
            // Decoding and stream errors all become the one error type that the callers are told
            // to expect, carrying the mask's path; 0 stands in for a line number, as a picture has
            // none.
            throw TCatalogueError(TCatalogueProblem::BadPicture, *MaskPath, 0, Failure.what());
        }
        TRect Bounds;
        Mask->GetBounds(Bounds);
    }
    // The layer gets a plain pointer while TOverlay owns both objects. Attach only after the mask
    // is final: the picture branch replaces the object, and an earlier pointer would be left
    // dangling. Moving the two owners afterwards does not change the mask's address.
    Layer->AttachSelection(Mask.get());
    NewOverlay = TOverlay{std::move(Layer), std::move(Mask)};
    Next.HasOverlay = true;
}

void TAcadGrown::ComposeGown() {
    const TDegreeItem* Degree = CurrentDegree();
    std::unique_ptr<TDABLayer> Layer = Degree ? LoadPieceLayer(Pictures, Degree->GownFile) : nullptr;
    // Parts are merged in file order, so later ones lie over earlier ones. Without a current
    // faculty the plain gown is the result.
    if (Layer)
        if (const TFacultyItem* Faculty = CurrentFaculty())
            for (const TDecorateItem& Part : Faculty->Parts) {
                std::unique_ptr<TDABLayer> Piece = LoadPieceLayer(Pictures, Part.File);
                if (!Piece) continue;
                PlacePiece(*Piece, Part.X, Part.Y);
                // The recolouring is done before the merge so that it touches this part alone and
                // not the gown or the parts already drawn.
                if (ComposeRecolours(Faculty->ColourMode, Part.Param1, Part.Param2, Part.Param3))
                    ApplyFacultyColour(*Piece, Faculty->ColourMode, Part.Param1, Part.Param2, Part.Param3);
                MergePiece(*Layer, *Piece);
            }
    // Replaced only once all parts are drawn: an undecodable picture keeps the previous gown,
    // while a missing gown picture sets it to null.
    Gown = std::move(Layer);
}

std::optional<TFacultyItem> TAcadGrown::NewFacultyFromTemplate(const std::string& Name, int32_t Param1,
                                                               int32_t Param2, int32_t Param3) const {
    // The test for parts protects Parts[0] below. The kind, the colour mode and any further parts
    // are copied from the template unchanged; the result is not listed until it is passed to
    // AddFaculty.
    if (!S.TemplateFaculty || S.TemplateFaculty->Parts.empty()) return std::nullopt;
    TFacultyItem Faculty = *S.TemplateFaculty;
    Faculty.Name = Name;
    Faculty.Parts[0].Param1 = Param1;
    Faculty.Parts[0].Param2 = Param2;
    Faculty.Parts[0].Param3 = Param3;
    return Faculty;
}

void TAcadGrown::AddFaculty(TFacultyItem Faculty) {
    // The faculty is listed before saving because SaveFaculties writes what S.Faculties holds; a
    // failed write takes it off again.
    S.Faculties.push_back(std::move(Faculty));
    try {
        SaveFaculties();
    } catch (...) {
        S.Faculties.pop_back();
        throw;
    }
}

void TAcadGrown::DeleteFaculty(int32_t Index) {
    // An index outside the list does nothing. Clamping it as the setters do would delete a
    // different faculty.
    if (Index < 0 || size_t(Index) >= S.Faculties.size()) return;
    const auto At = S.Faculties.begin() + Index;
    TFacultyItem Removed = std::move(*At);
    S.Faculties.erase(At);
    try {
        SaveFaculties();
    } catch (...) {
        // The position is worked out anew, as the erase made At invalid. It also holds for the
        // last row: with index 2 of three, two remain and begin() + 2 is the end, where insert
        // appends.
        S.Faculties.insert(S.Faculties.begin() + Index, std::move(Removed));
        throw;
    }
}

void TAcadGrown::SaveFaculties() {
    const TDegreeItem* Degree = CurrentDegree();
    if (!Degree || !S.TemplateFaculty) return;
    S.FacultyFile = Degree->FacultyFile;
    // The template has to be the first line, because LoadFaculties takes whatever stands there as
    // the template and lists only the rest.
    std::vector<std::string> Lines{FacultyLine(*S.TemplateFaculty)};
    for (const TFacultyItem& Faculty : S.Faculties)
        Lines.push_back(FacultyLine(Faculty));
    // The whole text is encoded before Replace is called, so an encoding failure leaves the
    // existing file alone.
    Config.Replace(S.FacultyFile, EncodeTextFile(Lines, S.FacultyEncoding));
}

} // namespace tessel
