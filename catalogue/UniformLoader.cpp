// The uniform catalogue: its files split from the right, the reload cascade and the
// composition of a uniform.
#include "catalogue/UniformLoader.h"

#include "catalogue/GarmentLayers.h"

#include <utility>

namespace tessel {

namespace fs = std::filesystem;

namespace {

// Calls Row with each line of the catalogue file Field names, split from the right into
// Count fields; nothing for "none" or a missing file. Numbers makes a line with too few
// commas an error (its numeric fields would hold text).
template <class F>
void ForEachRow(const TCatalogueFolder& Config, std::string_view Field, size_t Count, bool Numbers, F&& Row) {
    if (IsNone(Field)) return;
    fs::path Path;
    const std::optional<TTextFile> File = Config.ReadText(Field, &Path);
    if (!File) return;
    for (size_t i = 0; i < File->Lines.size(); ++i) {
        // Splitting from the right leaves surplus commas in the first field, so a name may contain
        // them: with Count 3, "A,B,m.csv,f.csv" gives "A,B", "m.csv" and "f.csv".
        const TRightFields Split = SplitFromRight(File->Lines[i], Count);
        std::vector<std::string> Fields(Split.Fields.begin(), Split.Fields.end());
        // Line numbers reported in errors count from 1, while i counts from 0.
        const TLineFields Line(Path, int(i + 1), std::move(Fields));
        // A complete line has at least Count - 1 commas: an organisation row of 13 fields needs
        // 12. Files of names alone pass Numbers as false, and their short lines still reach Row.
        if (Numbers && !Split.Complete)
            throw TCatalogueError(TCatalogueProblem::TooFewFields, Path, int(i + 1),
                                  "the line needs " + std::to_string(Count) + " fields separated by commas");
        Row(Line);
    }
}

// The loaders and the cascade, on a copy of the catalogue's state.
class TUniformReload {
public:
    // Both references must outlive this object. The setters hand it a copy of the state, so a file
    // that fails halfway through the cascade leaves the catalogue's own state untouched.
    TUniformReload(const TCatalogueFolder& Config, TGovUniform::TState& S) : Config(Config), S(S) {}

    // Runs once, from the constructor; the setters start further down the chain and reuse the
    // list. The file has no number column, so Number is set to 0.
    void LoadUniformTypes() {
        S.UniformTypes.clear();
        ForEachRow(Config, "Main.csv", 3, false, [&](const TLineFields& L) {
            S.UniformTypes.push_back({L.Text(0), L.Text(1), L.Text(2), 0});
        });
    }

    // The type index is clamped here rather than by the caller, because it must be in range before
    // the type's row can be subscripted. Without any types the uniform list stays empty, and the
    // loaders below then find no current row and empty their own lists too.
    void LoadUniforms() {
        S.Uniforms.clear();
        if (S.UniformTypes.empty()) return;
        S.UniformTypeIndex = ClampIndex(S.UniformTypeIndex, S.UniformTypes.size());
        const TUniformType& Type = S.UniformTypes[size_t(S.UniformTypeIndex)];
        ForEachRow(Config, S.Male ? Type.MaleFile : Type.FemaleFile, 3, false, [&](const TLineFields& L) {
            S.Uniforms.push_back({L.Text(0), L.Text(1), L.Text(2)});
        });
    }

    // Needs UniformIndex already clamped to the new uniform list. The fields are assigned by name
    // because the file's order differs from the record's: each pin's picture is followed directly
    // by its x and y.
    void LoadOrgs() {
        S.Orgs.clear();
        const TUniformInfo* Uniform = RowAt(S.Uniforms, S.UniformIndex);
        if (!Uniform) return;
        ForEachRow(Config, Uniform->OrgFile, 13, true, [&](const TLineFields& L) {
            TOrgInfo Org;
            Org.Name = L.Text(0);
            Org.LevelFile = L.Text(1);
            Org.BandListFile = L.Text(2);
            Org.Pin1File = L.Text(3);
            Org.Pin1X = L.Integer(4);
            Org.Pin1Y = L.Integer(5);
            Org.Pin2File = L.Text(6);
            Org.Pin2X = L.Integer(7);
            Org.Pin2Y = L.Integer(8);
            Org.Pin3File = L.Text(9);
            Org.Pin3X = L.Integer(10);
            Org.Pin3Y = L.Integer(11);
            Org.ExtraSignFile = L.Text(12);
            S.Orgs.push_back(std::move(Org));
        });
    }

    void LoadLevels() {
        S.Levels.clear();
        const TOrgInfo* Org = RowAt(S.Orgs, S.OrgIndex);
        if (!Org) return;
        // The file gives a name, then picture, x, y for each shoulder piece, then the default
        // band. The record lists both pictures before the numbers, which is why field 4 is read
        // ahead of fields 2 and 3.
        ForEachRow(Config, Org->LevelFile, 8, true, [&](const TLineFields& L) {
            S.Levels.push_back({L.Text(0), L.Text(1), L.Text(4), L.Integer(2), L.Integer(3), L.Integer(5),
                                L.Integer(6), L.Integer(7)});
        });
    }

    // A missing band-list file leaves no bands either: the rows of the previous
    // organisation's band file would otherwise stay and be drawn.
    void LoadBandLists() {
        S.BandLists.clear();
        S.Bands.clear();
        const TOrgInfo* Org = RowAt(S.Orgs, S.OrgIndex);
        if (!Org) return;
        ForEachRow(Config, Org->BandListFile, 2, false, [&](const TLineFields& L) {
            S.BandLists.push_back({L.Text(0), L.Text(1)});
        });
        // The index has to be clamped before LoadBands uses it to pick the band file: index 4 kept
        // from an organisation with five entries becomes 1 when the new one has two.
        S.BandListIndex = ClampIndex(S.BandListIndex, S.BandLists.size());
        LoadBands();
    }

    // A missing band file leaves no bands.
    void LoadBands() {
        // Leaves BandIndex alone. ReloadOrgChildren clamps it afterwards, whereas SetBandListIndex
        // does not; an index past the new list then means that there is no current band.
        S.Bands.clear();
        const TBandListEntry* Entry = RowAt(S.BandLists, S.BandListIndex);
        if (!Entry) return;
        ForEachRow(Config, Entry->BandFile, 11, true, [&](const TLineFields& L) {
            TBandInfo Band;
            Band.Name = L.Text(0);
            Band.BaseFile = L.Text(1);
            Band.BaseX = L.Integer(2);
            Band.BaseY = L.Integer(3);
            Band.Overlay1File = L.Text(4);
            Band.Overlay1X = L.Integer(5);
            Band.Overlay1Y = L.Integer(6);
            Band.Overlay2File = L.Text(7);
            Band.Overlay2X = L.Integer(8);
            Band.Overlay2Y = L.Integer(9);
            Band.PreviewFile = L.Text(10);
            S.Bands.push_back(std::move(Band));
        });
    }

    // Split at every comma from the left: a name, then whole triples of picture, x, y.
    void LoadExtraSigns() {
        // The number of fields varies with the number of signs, so ForEachRow with its fixed count
        // does not serve here, and neither the name nor a picture may contain a comma.
        S.ExtraSigns.clear();
        const TOrgInfo* Org = RowAt(S.Orgs, S.OrgIndex);
        if (Org && !IsNone(Org->ExtraSignFile)) {
            fs::path Path;
            if (const std::optional<TTextFile> File = Config.ReadText(Org->ExtraSignFile, &Path))
                for (size_t i = 0; i < File->Lines.size(); ++i) {
                    // Blank lines make no entry, so an index into ExtraSigns counts the lines that
                    // hold text, while errors still report the line's place in the file.
                    if (File->Lines[i].empty()) continue;
                    const std::vector<std::string_view> Split = SplitAtCommas(File->Lines[i]);
                    const TLineFields L(Path, int(i + 1),
                                        std::vector<std::string>(Split.begin(), Split.end()));
                    // A line with fewer than four fields keeps its name with no signs. Otherwise
                    // each whole triple makes one sign and a remainder is ignored: 8 fields give
                    // (8 - 1) / 3 = 2 signs, read from fields 1 to 3 and 4 to 6, and field 7 is
                    // dropped.
                    TExtraSigns Entry{L.Text(0), {}};
                    if (L.Count() > 3)
                        for (size_t k = 0; k < (L.Count() - 1) / 3; ++k)
                            Entry.Signs.push_back(
                                {L.Text(1 + 3 * k), L.Integer(2 + 3 * k), L.Integer(3 + 3 * k)});
                    S.ExtraSigns.push_back(std::move(Entry));
                }
        }
        S.ExtraSignIndex = ClampIndex(S.ExtraSignIndex, S.ExtraSigns.size());
    }

    // Everything that belongs to the current organisation row.
    void ReloadOrgChildren() {
        // Each index is clamped after its list is filled. LoadBandLists also loads the bands of
        // its current entry, so BandIndex can be clamped straight after it.
        LoadLevels();
        S.LevelIndex = ClampIndex(S.LevelIndex, S.Levels.size());
        LoadBandLists();
        S.BandIndex = ClampIndex(S.BandIndex, S.Bands.size());
        LoadExtraSigns();
    }

    // Goes from the top down, since each list is read from a file named by the current row of the
    // list above. Indices are kept where the new lists are long enough: row 4 becomes row 2 when
    // only three organisations remain.
    void ReloadFromOrgs() {
        LoadOrgs();
        S.OrgIndex = ClampIndex(S.OrgIndex, S.Orgs.size());
        ReloadOrgChildren();
    }

    // Entered when the type or the sex changes, as these two together choose the uniform file;
    // every list below it is then read again.
    void ReloadFromUniforms() {
        LoadUniforms();
        S.UniformIndex = ClampIndex(S.UniformIndex, S.Uniforms.size());
        ReloadFromOrgs();
    }

private:
    const TCatalogueFolder& Config;
    TGovUniform::TState& S;
};

} // namespace

// Garment starts as a 1 × 1 layer, so GarmentLayer is not null before the first compose. The
// cascade works on S directly here: if it throws, no object comes into being, so there is no
// earlier state to keep.
TGovUniform::TGovUniform(TCatalogueFolders Folders)
    : Folders(std::move(Folders)), Garment(std::make_unique<TDABLayer>(1, 1)) {
    // The parameter Folders has been moved from and hides the member of the same name, hence
    // this->Folders.
    TUniformReload Reload(this->Folders.Config, S);
    Reload.LoadUniformTypes();
    Reload.ReloadFromUniforms();
}

// The value is compared before it is clamped, so asking for row 5 of three types while row 2 is
// current reads the files again and ends at row 2.
void TGovUniform::SetUniformTypeIndex(int32_t Value) {
    if (Value == S.UniformTypeIndex) return;
    TState Next = S;
    Next.UniformTypeIndex = ClampIndex(Value, Next.UniformTypes.size());
    TUniformReload(Folders.Config, Next).ReloadFromUniforms();
    // Reached only when every file below has been read; a throw above discards Next. The garment
    // is not redrawn until ComposeUniform is called.
    S = std::move(Next);
}

void TGovUniform::SetMale(bool Value) {
    if (Value == S.Male) return;
    TState Next = S;
    Next.Male = Value;
    TUniformReload(Folders.Config, Next).ReloadFromUniforms();
    S = std::move(Next);
}

void TGovUniform::SetUniformIndex(int32_t Value) {
    if (Value == S.UniformIndex) return;
    TState Next = S;
    // Clamps against the uniforms already loaded, as the list itself does not change; only the
    // organisations and what hangs below them are read again.
    Next.UniformIndex = ClampIndex(Value, Next.Uniforms.size());
    TUniformReload(Folders.Config, Next).ReloadFromOrgs();
    S = std::move(Next);
}

// Unlike the setters above, it has no early return: choosing the current organisation again
// rereads its level, band and extra-sign files.
void TGovUniform::SetOrgIndex(int32_t Value) {
    TState Next = S;
    Next.OrgIndex = ClampIndex(Value, Next.Orgs.size());
    TUniformReload(Folders.Config, Next).ReloadOrgChildren();
    S = std::move(Next);
}

// No file depends on the level, so nothing can fail and no copy of the state is needed. The
// level's DefaultBand is not applied here; the caller passes it to SetBandIndex.
void TGovUniform::SetLevelIndex(int32_t Value) {
    S.LevelIndex = ClampIndex(Value, S.Levels.size());
}

void TGovUniform::SetBandListIndex(int32_t Value) {
    if (Value == S.BandListIndex) return;
    TState Next = S;
    Next.BandListIndex = ClampIndex(Value, Next.BandLists.size());
    TUniformReload(Folders.Config, Next).LoadBands();
    S = std::move(Next);
}

void TGovUniform::SetBandIndex(int32_t Value) {
    S.BandIndex = ClampIndex(Value, S.Bands.size());
}

void TGovUniform::SetUseExtraSigns(bool Value) {
    S.UseExtraSigns = Value && OrgHasExtraSigns();
}

// The index is also clamped by LoadExtraSigns on each reload, whether or not extra signs are on.
void TGovUniform::SetExtraSignIndex(int32_t Value) {
    if (!S.UseExtraSigns) return;
    S.ExtraSignIndex = ClampIndex(Value, S.ExtraSigns.size());
}

bool TGovUniform::OrgHasExtraSigns() const {
    const TOrgInfo* Org = RowAt(S.Orgs, S.OrgIndex);
    return Org && !IsNone(Org->ExtraSignFile);
}

std::optional<fs::path> TGovUniform::BandPreviewFile() const {
    const TBandInfo* Band = RowAt(S.Bands, S.BandIndex);
    if (!Band || IsNone(Band->PreviewFile)) return std::nullopt;
    return Folders.Pictures.Find("band\\" + Band->PreviewFile);
}

namespace {

// The picture Field names in the sub-folder Sub, moved to (X, Y) and merged over Into.
void DrawPiece(TDABLayer& Into, const TCatalogueFolder& Pictures, std::string_view Sub,
               const std::string& Field, int64_t X, int64_t Y) {
    // A piece that is "none" or has no picture leaves Into unchanged, so one absent pin does not
    // stop the rest of the garment.
    if (IsNone(Field)) return;
    std::unique_ptr<TDABLayer> Piece = LoadPieceLayer(Pictures, std::string(Sub) + Field);
    if (!Piece) return;
    PlacePiece(*Piece, X, Y);
    MergePiece(Into, *Piece);
}

} // namespace

void TGovUniform::ComposeUniform() {
    const TUniformInfo* Uniform = RowAt(S.Uniforms, S.UniformIndex);
    // The new garment is built in a local layer, so a picture that fails to decode leaves the
    // previous garment in place.
    std::unique_ptr<TDABLayer> Layer =
        Uniform ? LoadPieceLayer(Folders.Pictures, Uniform->PictureFile) : nullptr;
    if (Layer) {
        const TCatalogueFolder& Pictures = Folders.Pictures;
        if (const TOrgInfo* Org = RowAt(S.Orgs, S.OrgIndex)) {
            DrawPiece(*Layer, Pictures, "pin\\", Org->Pin1File, Org->Pin1X, Org->Pin1Y);
            DrawPiece(*Layer, Pictures, "pin\\", Org->Pin2File, Org->Pin2X, Org->Pin2Y);
            DrawPiece(*Layer, Pictures, "pin\\", Org->Pin3File, Org->Pin3X, Org->Pin3Y);
        }
        if (const TLevelInfo* Level = RowAt(S.Levels, S.LevelIndex)) {
            DrawPiece(*Layer, Pictures, "shoulder\\", Level->Shoulder1File, Level->Shoulder1X,
                      Level->Shoulder1Y);
            DrawPiece(*Layer, Pictures, "shoulder\\", Level->Shoulder2File, Level->Shoulder2X,
                      Level->Shoulder2Y);
        }
        // The band arrives with its overlays already merged and its position set, so it is merged
        // directly instead of through DrawPiece.
        if (const std::unique_ptr<TDABLayer> Band = BuildBandLayer()) MergePiece(*Layer, *Band);
        if (S.UseExtraSigns)
            if (const TExtraSigns* Signs = RowAt(S.ExtraSigns, S.ExtraSignIndex))
                for (const TExtraSign& Sign : Signs->Signs)
                    DrawPiece(*Layer, Pictures, "Pin\\", Sign.File, Sign.X, Sign.Y);
    }
    // Also runs with a null Layer, which removes the old garment instead of leaving one that no
    // longer matches the choice.
    Garment = std::move(Layer);
}

std::unique_ptr<TDABLayer> TGovUniform::BuildBandLayer() const {
    const TBandInfo* Band = RowAt(S.Bands, S.BandIndex);
    if (!Band || IsNone(Band->BaseFile)) return nullptr;
    std::unique_ptr<TDABLayer> Layer = LoadPieceLayer(Folders.Pictures, "band\\" + Band->BaseFile);
    if (!Layer) return nullptr;
    const auto DrawOverlay = [&](const std::string& File, int32_t X, int32_t Y) {
        if (IsNone(File)) return;
        std::unique_ptr<TDABLayer> Overlay = LoadPieceLayer(Folders.Pictures, "band\\" + File);
        if (!Overlay) return;
        // Turns the overlay's centre into its top left: a 41 pixel wide overlay centred at x = 100
        // starts at 100 - 20 = 80. The 64-bit arithmetic keeps extreme coordinates from the file
        // from overflowing.
        PlacePiece(*Overlay, int64_t(X) - Overlay->W / 2, int64_t(Y) - Overlay->H / 2);
        MergePiece(*Layer, *Overlay);
    };
    DrawOverlay(Band->Overlay1File, Band->Overlay1X, Band->Overlay1Y);
    DrawOverlay(Band->Overlay2File, Band->Overlay2X, Band->Overlay2Y);
    // The base is moved last because the overlay points are measured on the base picture. Moving
    // it first would put the overlays at those coordinates on the garment instead.
    PlacePiece(*Layer, Band->BaseX, Band->BaseY);
    return Layer;
}

} // namespace tessel
