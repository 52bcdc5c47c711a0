// Every text the adjustment dialogs ask for is in every language file.
#include "adjust/frmDesaturation.h"
#include "adjust/frmFloatPic.h"
#include "adjust/frmGaussianRadius.h"
#include "adjust/frmHighkey.h"
#include "adjust/frmHueSat.h"
#include "adjust/frmLevel.h"
#include "adjust/frmSepia.h"
#include "adjust/frmShadowHighlight.h"
#include "adjust/frmSoftBlur.h"
#include "adjust/frmUnsharp.h"
#include "adjust/frmbglevel.h"
#include "adjust/untAdjustColor.h"
#include "imaging/common.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <QtTest>

#include <set>

namespace tessel {

// The keys are gathered from the dialogs themselves while they open, so a text added to one of
// them is checked without a list to maintain here.
class TestDialogTexts : public QObject {
    Q_OBJECT

private slots:
    void EveryLanguageFileHoldsEveryKey() {
        std::set<std::string> Keys;
        // Keys is captured by reference and declared before the dialogs, so it outlives them.
        // Returning the key as its own text lets a dialog open without a language file.
        const TTextLookup Record = [&](std::string_view Key) {
            Keys.insert(std::string(Key));
            return std::string(Key);
        };
        // The lookup has to be in place before show, or the texts asked for during opening would
        // not be recorded. The lambda is generic because the dialogs are of different types.
        const auto ShowWith = [&](auto& Dialog) {
            Dialog.Texts = Record;
            Dialog.show();
            Dialog.hide();
        };
        TfrmLevels Levels;
        TfrmAdjustColor Balance;
        TfrmHueSats HueSat;
        TfrmSoftBlurs SoftBlur;
        TFrmGaussianBlur Gaussian;
        TfrmUnsharps Unsharp;
        TfrmShadowHighlights ShadowHighlight;
        TfrmSepias Sepia;
        TfrmHighkeys HighKey;
        TfrmDesaturations Desaturation;
        Tfrmbglevels BackgroundLevels;
        // This dialog is given a settings key under a test name.
        TFrmFloatpicture Vignette(nullptr, "Software\\Tests");
        ShowWith(Levels);
        ShowWith(Balance);
        ShowWith(HueSat);
        ShowWith(SoftBlur);
        ShowWith(Gaussian);
        ShowWith(Unsharp);
        ShowWith(ShadowHighlight);
        ShowWith(Sepia);
        ShowWith(HighKey);
        ShowWith(Desaturation);
        ShowWith(BackgroundLevels);
        ShowWith(Vignette);
        // Guards the loop below, which would pass without checking anything if the dialogs had
        // asked for no texts.
        QVERIFY(Keys.size() > 50);
        for (int Index = 0; Index <= 8; ++Index) {
            // SelectLanguageFile works from the global index, so the index is set first and
            // LanguageFile is read only after the call.
            LanguageIndex = Index;
            SelectLanguageFile();
            const IniFile File = IniFile::load(programFolder() / LanguageFile);
            // The keys are looked up in the Form1 section whichever dialog asked for them, and the
            // failure message names the file and the key.
            for (const std::string& Key : Keys)
                QVERIFY2(File.read("Form1", Key), (LanguageFile + " lacks " + Key).c_str());
        }
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestDialogTexts)
#include "test_dialogtexts.moc"
