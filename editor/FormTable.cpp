#include "editor/FormTable.h"

#include "editor/About.h"
#include "editor/BrushOptions.h"
#include "editor/LanguageTexts.h"
#include "editor/RenamePreset.h"
#include "services/PreferenceStore.h"
#include "services/frmAcquire.h"
#include "services/frmBatchprocessing.h"
#include "services/frmBatchprogress.h"
#include "services/untProperties.h"

namespace tessel {

namespace {

using TFormFactory = std::unique_ptr<QWidget> (*)(TFormContext&);

template <class Form> std::unique_ptr<QWidget> MakeForm(TFormContext&) {
    return std::make_unique<Form>();
}

std::unique_ptr<QWidget> MakeMainForm(TFormContext& Context) {
    return std::make_unique<TForm1>(Context.Edition, std::move(Context.Planes), Context.Splash);
}

std::unique_ptr<QWidget> MakeBrushOptionsForm(TFormContext& Context) {
    return std::make_unique<TfrmBrushOptions>(Context.Edition.BrushSizeOnlyHeight);
}

std::unique_ptr<QWidget> MakePreferencesForm(TFormContext& Context) {
    auto Form = std::make_unique<TfrmProperties>(Context.Edition, Preferences());
    Form->Texts = [](std::string_view Key) { return LanguageText(Key); };
    return Form;
}

// The creation order of the long-lived forms. Each form joins this table, in its place
// in the order, when it is built.
constexpr TFormFactory kLongLivedForms[] = {
    MakeMainForm,               // TForm1
    MakeForm<TfrmRenamePreset>, // after TfrmReprocess, TfrmLevels
    MakeForm<TfrmAbout>,
    MakePreferencesForm,        // TfrmProperties, over the preferences loaded at start
    MakeBrushOptionsForm,       // TfrmBrushOptions, after TfrmAdjustColor, TfrmProperties, TfrmHueSats, TfrmHighkeys
    MakeForm<TfrmBatch>,        // after TmyCMSsettingDlg, TfrmMedian, TfrmColorPainting
    MakeForm<TBatchProgressDlg>,
    MakeForm<TFrmAcquireImage>,
};

std::vector<std::unique_ptr<QWidget>>& Forms() {
    static std::vector<std::unique_ptr<QWidget>> Created;
    return Created;
}

} // namespace

void CreateLongLivedForms(TFormContext& Context) {
    try {
        for (TFormFactory Make : kLongLivedForms)
            Forms().push_back(Make(Context));
    } catch (...) {
        FreeLongLivedForms();
        throw;
    }
}

void FreeLongLivedForms() {
    while (!Forms().empty())
        Forms().pop_back();
}

const std::vector<std::unique_ptr<QWidget>>& LongLivedForms() {
    return Forms();
}

} // namespace tessel
