/*
 * Chooses the output path for each source of a batch before anything is written. PlanBatchOutputs
 * first collects all the sources, then goes through them in order, and remembers each name it
 * gives out so that later files avoid it. The save mode decides the wanted name and what counts as
 * taken; firstFree does the numbering. Nothing here touches the disk itself: the caller's Exists
 * answers for it.
 */
#include "services/BatchNames.h"

#include "engine/DocumentFile.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace tessel {

namespace fs = std::filesystem;

namespace {

bool isJpegName(const fs::path& Path) {
    std::string Ext = Path.extension().string();
    std::transform(Ext.begin(), Ext.end(), Ext.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    return Ext == ".jpg" || Ext == ".jpeg";
}

using TNameTest = std::function<bool(const fs::path&)>;

// Name itself when Taken leaves it free, else Name with "(k)" before its extension for the
// first k from 1 that neither Taken nor TakenVariant refuses.
fs::path firstFree(const fs::path& Name, const TNameTest& Taken, const TNameTest& TakenVariant = {}) {
    // TakenVariant is not asked about the plain name, so in the replace and folder modes that name
    // may go over an existing file, while a numbered one may not.
    if (!Taken(Name)) return Name;
    const fs::path Folder = Name.parent_path();
    const std::string Stem = Name.stem().string(), Ext = Name.extension().string();
    for (unsigned long long k = 1;; ++k) {
        fs::path Next = Folder / (Stem + "(" + std::to_string(k) + ")" + Ext);
        if (!Taken(Next) && !(TakenVariant && TakenVariant(Next))) return Next;
    }
}

} // namespace

bool OutputChoiceComplete(const TBatchOutputChoice& Choice) {
    switch (Choice.SaveMode) {
    case kSaveReplace:
    case kSaveRename:
    case kSaveNone:
        return true;
    case kSaveToFolder:
        // An empty or relative folder is refused, as it would depend on the current directory.
        return Choice.Folder.is_absolute();
    default:
        return false;
    }
}

fs::path MakeUniqueBatchName(const fs::path& Path, const std::string& Prefix, const std::string& Suffix,
                             const std::function<bool(const fs::path&)>& Taken) {
    return firstFree(Path.parent_path() / (Prefix + Path.stem().string() + Suffix + ".jpg"), Taken);
}

std::vector<std::optional<fs::path>> PlanBatchOutputs(const std::vector<fs::path>& Sources,
                                                       const TBatchOutputChoice& Choice,
                                                       const std::function<bool(const fs::path&)>& Exists) {
    std::vector<std::optional<fs::path>> Outputs(Sources.size());
    // The entries stay empty but keep their count, so Outputs[i] still belongs to Sources[i].
    if (Choice.SaveMode == kSaveNone || !OutputChoiceComplete(Choice)) return Outputs;
    std::set<fs::path> SourceSet, Planned;
    // The last entry of each source: only that one may replace it.
    std::map<fs::path, size_t> LastEntry;
    for (size_t i = 0; i < Sources.size(); ++i) {
        SourceSet.insert(Sources[i].lexically_normal());
        // Later entries overwrite earlier ones. With a.jpg at 0 and 2 in replace mode, entry 0
        // becomes a(1).jpg if that is free, and entry 2 replaces a.jpg.
        LastEntry[Sources[i].lexically_normal()] = i;
    }
    for (size_t i = 0; i < Sources.size(); ++i) {
        const fs::path Source = Sources[i].lexically_normal();
        const bool MayReplaceSource = Choice.SaveMode == kSaveReplace && LastEntry[Source] == i;
        const auto Taken = [&](const fs::path& Name) {
            // Normalising makes "/p/./a.jpg" and "/p/a.jpg" the same name; it works on the text
            // alone and does not follow links.
            const fs::path N = Name.lexically_normal();
            if (Planned.count(N)) return true;
            // With a.bmp and a.jpg of one folder in replace mode, a.bmp wants a.jpg, finds it is a
            // source and gets a numbered name, and a.jpg keeps its own.
            if (SourceSet.count(N) && !(MayReplaceSource && N == Source)) return true;
            return Choice.SaveMode == kSaveRename && Exists(N);
        };
        // A numbered name is the run's own: it never goes over a file already there.
        const auto ExistsOnDisk = [&](const fs::path& Name) { return Exists(Name.lexically_normal()); };
        fs::path Output;
        switch (Choice.SaveMode) {
        case kSaveReplace:
            Output = firstFree(isJpegName(Source) ? Source : SaveFileName(Source, TSaveKind::Jpeg), Taken,
                               ExistsOnDisk);
            break;
        case kSaveRename:
            Output = MakeUniqueBatchName(Source, Choice.Prefix, Choice.Suffix, Taken);
            break;
        default:
            Output = firstFree(Choice.Folder / SaveFileName(Source.filename(), TSaveKind::Jpeg), Taken,
                               ExistsOnDisk);
        }
        // Recorded before the next source is planned: x.jpg from two folders saved into one
        // becomes x.jpg and then x(1).jpg.
        Planned.insert(Output.lexically_normal());
        Outputs[i] = Output;
    }
    return Outputs;
}

} // namespace tessel
