// The civil-service uniform catalogue (TGovUniform) and the academic-gown catalogue
// (TAcadGrown): chains of comma-separated files under "Config" naming pictures under
// "StoredImages/Uniform". Each keeps one current row at every step of its chain, reloads
// every file below a step whose choice changes, and composes the current choice into one
// layer. A setter that fails (a file it reloads cannot be read) throws TCatalogueError
// and leaves the catalogue as it was.
#pragma once

#include "catalogue/CatalogueFolder.h"
#include "imaging/dabElement.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

// ---- uniform catalogue records ----

struct TUniformType {
    std::string Name, MaleFile, FemaleFile;
    int32_t Number = 0;
};

struct TUniformInfo {
    std::string Name, PictureFile, OrgFile;
};

struct TOrgInfo {
    std::string Name, Pin1File, Pin2File, Pin3File;
    int32_t Pin1X = 0, Pin1Y = 0, Pin2X = 0, Pin2Y = 0, Pin3X = 0, Pin3Y = 0;
    std::string LevelFile, BandListFile, ExtraSignFile;
};

struct TLevelInfo {
    std::string Name, Shoulder1File, Shoulder2File;
    int32_t Shoulder1X = 0, Shoulder1Y = 0, Shoulder2X = 0, Shoulder2Y = 0;
    int32_t DefaultBand = 0; // the band row a picker selects with this level
};

// One entry of a band-list file: a name and the band file it stands for.
struct TBandListEntry {
    std::string Name, BandFile;
};

struct TBandInfo {
    std::string Name, BaseFile, Overlay1File, Overlay2File, PreviewFile;
    int32_t BaseX = 0, BaseY = 0;                                       // the band's top left on the garment
    int32_t Overlay1X = 0, Overlay1Y = 0, Overlay2X = 0, Overlay2Y = 0; // overlay centres on the base
};

struct TExtraSign {
    std::string File;
    int32_t X = 0, Y = 0;
};

struct TExtraSigns {
    std::string Name;
    std::vector<TExtraSign> Signs;
};

class TGovUniform {
public:
    // Reads the chain from the first type, the female list and the first row of every
    // file. Throws TCatalogueError.
    explicit TGovUniform(TCatalogueFolders Folders = TCatalogueFolders::Program());

    // The setters clamp to their list (upper bound first, then 0) and reload below.
    void SetUniformTypeIndex(int32_t Value);
    void SetMale(bool Value);
    void SetUniformIndex(int32_t Value);
    void SetOrgIndex(int32_t Value);
    void SetLevelIndex(int32_t Value);
    // Reloads the bands; the band index is kept as it was.
    void SetBandListIndex(int32_t Value);
    void SetBandIndex(int32_t Value);
    // On only when the current organisation has an extra-sign file.
    void SetUseExtraSigns(bool Value);
    // Nothing while extra signs are off.
    void SetExtraSignIndex(int32_t Value);

    bool OrgHasExtraSigns() const;

    // The garment picture with pins, shoulder pieces, band and (when on) extra signs drawn
    // over it in that order, as GarmentLayer. Without a current uniform or its picture
    // there is no GarmentLayer; a missing piece is left out.
    // Throws TCatalogueError (BadPicture) for a picture that cannot be decoded.
    void ComposeUniform();
    // The current band's base with its two overlays centred on their points, moved to
    // the band's place on the garment; null without a current band or base picture.
    std::unique_ptr<TDABLayer> BuildBandLayer() const;

    int32_t UniformTypeIndex() const { return S.UniformTypeIndex; }
    int32_t UniformIndex() const { return S.UniformIndex; }
    bool Male() const { return S.Male; }
    int32_t LevelIndex() const { return S.LevelIndex; }
    int32_t OrgIndex() const { return S.OrgIndex; }
    int32_t BandIndex() const { return S.BandIndex; }
    int32_t BandListIndex() const { return S.BandListIndex; }
    bool UseExtraSigns() const { return S.UseExtraSigns; }
    int32_t ExtraSignIndex() const { return S.ExtraSignIndex; }
    const std::vector<TUniformType>& UniformTypes() const { return S.UniformTypes; }
    const std::vector<TUniformInfo>& Uniforms() const { return S.Uniforms; }
    const std::vector<TOrgInfo>& Orgs() const { return S.Orgs; }
    const std::vector<TLevelInfo>& Levels() const { return S.Levels; }
    const std::vector<TBandListEntry>& BandLists() const { return S.BandLists; }
    const std::vector<TBandInfo>& Bands() const { return S.Bands; }
    const std::vector<TExtraSigns>& ExtraSigns() const { return S.ExtraSigns; }
    // The composed garment; null after a compose that found no uniform picture.
    const TDABLayer* GarmentLayer() const { return Garment.get(); }
    // The current band's preview picture, when it names one that exists.
    std::optional<std::filesystem::path> BandPreviewFile() const;

    struct TState {
        int32_t UniformTypeIndex = 0, UniformIndex = 0;
        bool Male = false;
        int32_t LevelIndex = 0, OrgIndex = 0, BandIndex = 0, BandListIndex = 0;
        bool UseExtraSigns = false;
        int32_t ExtraSignIndex = 0;
        std::vector<TUniformType> UniformTypes;
        std::vector<TUniformInfo> Uniforms;
        std::vector<TOrgInfo> Orgs;
        std::vector<TLevelInfo> Levels;
        std::vector<TBandListEntry> BandLists;
        std::vector<TBandInfo> Bands;
        std::vector<TExtraSigns> ExtraSigns;
    };

private:
    TCatalogueFolders Folders;
    TState S;
    std::unique_ptr<TDABLayer> Garment;
};

// ---- academic-gown catalogue records ----

struct TGrownStyleItem {
    std::string Name, UniversityFile;
};

struct TUniversityItem {
    std::string Name, DegreeFile;
};

struct TDegreeItem {
    std::string Name, GownFile, OverlayFile, OverlayMaskFile;
    // The gown's left edge, centre line and right edge for fitting and the width the
    // picture stands for; a centre below 1 means the degree has none.
    int32_t RefLeft = 0, RefCentre = 0, RefRight = 0, RefWidth = 0;
    std::string FacultyFile;
};

// One picture part of a faculty: its top left on the gown and its three colour parameters.
struct TDecorateItem {
    std::string File;
    int32_t X = 0, Y = 0, Param1 = 0, Param2 = 0, Param3 = 0;
    bool operator==(const TDecorateItem&) const = default;
};

inline constexpr size_t kMaxFacultyParts = 10;

struct TFacultyItem {
    std::string Name;
    int32_t Kind = 0;                 // 0: fixed (never deleted; as the template: nothing may be added)
    int32_t ColourMode = 0;           // 0 colour paint, 1 hue/saturation shift, 2 colorize
    std::vector<TDecorateItem> Parts; // at most kMaxFacultyParts
    // The code of the file's second field: the colour mode's last digit, then the kind's.
    int32_t Code() const;
    bool operator==(const TFacultyItem&) const = default;
};

class TAcadGrown {
public:
    // Reads "GrownMain.csv" and the chain below it in Folders.Config's "AcadGrown"; the
    // pictures are in Folders.Pictures' "AcadGrown". Throws TCatalogueError.
    explicit TAcadGrown(TCatalogueFolders Folders = TCatalogueFolders::Program());
    ~TAcadGrown();

    void SetMale(bool Value);
    void SetUniversityIndex(int32_t Value);
    void SetDegreeIndex(int32_t Value);
    // Clamps to the faculties; reloads nothing.
    void SetFacultyIndex(int32_t Value);

    const TDegreeItem* CurrentDegree() const;
    // The faculty at FacultyIndex, or null when the index lies outside the list.
    const TFacultyItem* CurrentFaculty() const;

    // The current degree's gown with the current faculty's parts recoloured over it.
    // No gown picture: no GownLayer. Throws TCatalogueError (BadPicture).
    void ComposeGown();

    // A copy of the template faculty named Name with its first part's parameters; none
    // when there is no template or it has no parts.
    std::optional<TFacultyItem> NewFacultyFromTemplate(const std::string& Name, int32_t Param1,
                                                       int32_t Param2, int32_t Param3) const;
    // Appends Faculty, or removes the faculty at Index, and rewrites the faculty file.
    // When the file cannot be written (TCatalogueError) the list is left as it was.
    void AddFaculty(TFacultyItem Faculty);
    void DeleteFaculty(int32_t Index);
    // Rewrites the current degree's faculty file: the template, then every faculty, in
    // the file's own encoding, by a new file renamed over the old one.
    void SaveFaculties();

    int32_t TypeIndex() const { return S.TypeIndex; }
    bool Male() const { return S.Male; }
    int32_t StyleIndex() const { return S.StyleIndex; }
    int32_t UniversityIndex() const { return S.UniversityIndex; }
    int32_t DegreeIndex() const { return S.DegreeIndex; }
    int32_t FacultyIndex() const { return S.FacultyIndex; }
    const std::vector<TUniformType>& UniformTypes() const { return S.UniformTypes; }
    const std::vector<TGrownStyleItem>& Styles() const { return S.Styles; }
    const std::vector<TUniversityItem>& Universities() const { return S.Universities; }
    const std::vector<TDegreeItem>& Degrees() const { return S.Degrees; }
    const std::vector<TFacultyItem>& Faculties() const { return S.Faculties; }
    // The first line of the faculty file; none when the file is missing or empty (then
    // no faculty may be added).
    const std::optional<TFacultyItem>& TemplateFaculty() const { return S.TemplateFaculty; }
    bool HasOverlay() const { return S.HasOverlay; }
    // The current degree's faculty-colour sample with its mask attached (the mask is
    // inactive when the degree names none).
    const TDABLayer& OverlayLayer() const { return *Overlay.Layer; }
    const TDABLayer* GownLayer() const { return Gown.get(); }
    const std::string& FacultyFile() const { return S.FacultyFile; }

    struct TOverlay {
        std::unique_ptr<TDABLayer> Layer;
        std::unique_ptr<TDABSelect> Mask; // attached to Layer
    };
    struct TState {
        int32_t TypeIndex = 0;
        bool Male = false;
        int32_t StyleIndex = 0, UniversityIndex = 0, DegreeIndex = 0, FacultyIndex = 0;
        std::vector<TUniformType> UniformTypes;
        std::vector<TGrownStyleItem> Styles;
        std::vector<TUniversityItem> Universities;
        std::vector<TDegreeItem> Degrees;
        std::vector<TFacultyItem> Faculties;
        std::optional<TFacultyItem> TemplateFaculty;
        TTextEncoding FacultyEncoding = TTextEncoding::Utf8;
        bool HasOverlay = false;
        std::string MaleStyleFile, FemaleStyleFile, StyleFile, UniversityFile, DegreeFile, FacultyFile;
    };

private:
    // Loads the overlay of the current degree into Next; nothing loaded keeps the old one.
    void LoadOverlay(TState& Next, std::optional<TOverlay>& NewOverlay) const;
    void Commit(TState Next, std::optional<TOverlay> NewOverlay);

    TCatalogueFolder Config;   // "Config/AcadGrown"
    TCatalogueFolder Pictures; // "StoredImages/Uniform/AcadGrown"
    TState S;
    TOverlay Overlay;
    std::unique_ptr<TDABLayer> Gown;
};

} // namespace tessel
