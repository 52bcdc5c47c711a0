// The uniform and gown catalogue readers and the size lists take any bytes. The first
// byte picks which file of a small valid catalogue the rest replaces; the catalogues are
// then loaded, every choice of every step is walked and composed, the faculty file is
// written and read back, and a size is added and read back. Loading either works or
// throws TCatalogueError. The text layer gives back what it writes: lines, comma-text
// fields, and names split from the right.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/CatalogueText.h"
#include "catalogue/SizeList.h"
#include "catalogue/UniformLoader.h"
#include "imageio/ImageFile.h"
#include "platform/Folders.h"

namespace {

namespace fs = std::filesystem;
using namespace tessel;

struct TFile {
    const char* Name; // under Config
    const char* Text;
};

const TFile kFiles[] = {
    {"Main.csv", "T, one,u.csv,u.csv\r\nT2,u.csv,u.csv\r\n"},
    {"u.csv", "U,g.png,org.csv\r\nU2,g.png,org.csv\r\n"},
    {"org.csv", "O,lv.csv,bl.csv,p.png,1,1,none,0,0,p.png,7,7,es.csv\r\nO2,lv.csv,bl.csv,none,0,0,none,0,0,"
                "none,0,0,none\r\n"},
    {"lv.csv", "L,p.png,0,0,none,0,0,1\r\nL2,none,0,0,p.png,3,3,0\r\n"},
    {"bl.csv", "B,bd.csv\r\nB2,bd.csv\r\n"},
    {"bd.csv", "D,p.png,2,2,p.png,1,1,none,0,0,p.png\r\nD2,p.png,2,2,none,0,0,p.png,2,2,none\r\n"},
    {"es.csv", "E,p.png,1,1,p.png,2,2\r\nE2\r\n"},
    {"AcadGrown/GrownMain.csv", "G,s.csv,s.csv,0\r\n"},
    {"AcadGrown/s.csv", "S,un.csv\r\n"},
    {"AcadGrown/un.csv", "\"A u\",dg.csv\r\nB,dg.csv\r\n"},
    {"AcadGrown/dg.csv", "\"D g\",fc.csv,g.png,1,4,7,8,p.png,p.png\r\nD2,fc.csv,g.png,0,0,0,0\r\n"},
    {"AcadGrown/fc.csv",
     "T,11,p.png,1,1,160,120,120\r\n\"F a\",20,p.png,1,1,0,100,0\r\nF2,1,p.png,2,2,1,2,3\r\n"},
    {"sizelist.csv", "A,300,10,20\r\nB,72,3,4\r\n"},
    {"customsizelist.csv", "C,150,5,6\r\n"},
};

void Write(const fs::path& Path, std::string_view Bytes) {
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary).write(Bytes.data(), std::streamsize(Bytes.size()));
}

// The catalogue tree with its tiny pictures, made once.
const fs::path& Root() {
    static const fs::path Folder = [] {
        const fs::path Root = privateTempFolder() / "catalogue";
        ImageBuffer Picture(8, 8);
        Picture.allocateAlpha(128);
        for (const char* Name :
             {"g.png", "pin/p.png", "shoulder/p.png", "band/p.png", "AcadGrown/g.png", "AcadGrown/p.png"}) {
            fs::create_directories((Root / "StoredImages/Uniform" / Name).parent_path());
            writeImageFile(Picture, Root / "StoredImages/Uniform" / Name);
        }
        return Root;
    }();
    return Folder;
}

void CheckText(std::string_view Bytes) {
    const TTextFile File = DecodeTextFile(Bytes);
    if (DecodeTextFile(EncodeTextFile(File.Lines, File.Encoding)).Lines != File.Lines) std::abort();
    for (const std::string& Line : File.Lines) {
        const std::vector<std::string> Fields = ReadCommaText(Line);
        if (ReadCommaText(WriteCommaText(Fields)) != Fields) std::abort();
        const TRightFields Split = SplitFromRight(Line, 4);
        if (Split.Complete) {
            std::string Joined(Split.Fields[0]);
            for (size_t k = 1; k < Split.Fields.size(); ++k)
                Joined += "," + std::string(Split.Fields[k]);
            if (Joined != Line) std::abort();
        }
    }
}

// Every choice of every step once (up to three rows a step), then one composition.
void WalkUniforms(const TCatalogueFolders& Folders) {
    TGovUniform Catalogue(Folders);
    for (int Type = 0; Type < int(Catalogue.UniformTypes().size()) && Type < 3; ++Type) {
        Catalogue.SetUniformTypeIndex(Type);
        for (const bool Male : {false, true}) {
            Catalogue.SetMale(Male);
            for (int Org = 0; Org < int(Catalogue.Orgs().size()) && Org < 3; ++Org) {
                Catalogue.SetOrgIndex(Org);
                Catalogue.SetLevelIndex(Org);
                Catalogue.SetBandListIndex(Org);
                Catalogue.SetBandIndex(Org);
                Catalogue.SetUseExtraSigns(true);
                Catalogue.SetExtraSignIndex(Org);
                (void)Catalogue.BandPreviewFile();
            }
        }
    }
    Catalogue.ComposeUniform();
}

void WalkGowns(const TCatalogueFolders& Folders, bool Rewrite) {
    TAcadGrown Catalogue(Folders);
    for (const bool Male : {false, true}) {
        Catalogue.SetMale(Male);
        for (int University = 0; University < int(Catalogue.Universities().size()) && University < 3;
             ++University) {
            Catalogue.SetUniversityIndex(University);
            for (int Degree = 0; Degree < int(Catalogue.Degrees().size()) && Degree < 3; ++Degree) {
                Catalogue.SetDegreeIndex(Degree);
                Catalogue.SetFacultyIndex(Degree);
            }
        }
    }
    Catalogue.ComposeGown();
    // What is saved reads back as it was, the colour modes to their last digit.
    if (!Rewrite || !Catalogue.TemplateFaculty() || Catalogue.FacultyFile() != "fc.csv") return;
    std::vector<TFacultyItem> Saved = Catalogue.Faculties();
    Saved.insert(Saved.begin(), *Catalogue.TemplateFaculty());
    for (TFacultyItem& Faculty : Saved)
        Faculty.ColourMode %= 10;
    Catalogue.SaveFaculties();
    try {
        TAcadGrown Again(Folders);
        Again.SetMale(Catalogue.Male());
        Again.SetUniversityIndex(Catalogue.UniversityIndex());
        Again.SetDegreeIndex(Catalogue.DegreeIndex());
        if (!Again.TemplateFaculty()) std::abort();
        std::vector<TFacultyItem> Read = Again.Faculties();
        Read.insert(Read.begin(), *Again.TemplateFaculty());
        if (Read != Saved) std::abort();
    } catch (const TCatalogueError&) {
        std::abort();
    }
}

void WalkSizes(const TCatalogueFolders& Folders, bool Rewrite) {
    TSizeList Sizes(Folders.Config);
    (void)Sizes.DefaultIndex();
    if (!Rewrite || Sizes.FixedSizeCount() == 0) return;
    if (Sizes.Add({"fuzz size", 2, 3, TSizeUnit::Inch, true, 150}) != TSizeProblem::None) return;
    const TSizeList Again(Folders.Config);
    if (Again.Sizes() != Sizes.Sizes()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view Bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckText(Bytes);
    const fs::path Config = Root() / "Config";
    const size_t Chosen = data[0] % std::size(kFiles);
    for (size_t i = 0; i < std::size(kFiles); ++i)
        Write(Config / kFiles[i].Name, i == Chosen ? Bytes : std::string_view(kFiles[i].Text));
    const TCatalogueFolders Folders = TCatalogueFolders::Under(Root());
    // The files are written back (synced to disk, so slow) only when they are the input.
    const std::string_view Name = kFiles[Chosen].Name;
    const std::function<void()> Walks[] = {
        [&] { WalkUniforms(Folders); },
        [&] { WalkGowns(Folders, Name == "AcadGrown/fc.csv"); },
        [&] { WalkSizes(Folders, Name.ends_with("sizelist.csv")); },
    };
    for (const auto& Walk : Walks) {
        try {
            Walk();
        } catch (const TCatalogueError&) {
            // A file the catalogue cannot use: refused with its name.
        }
    }
    return 0;
}
