// The main window's texts in the chosen language.
#include "editor/dlgMain.h"

#include "editor/LanguageTexts.h"
#include "imaging/common.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>

#include <algorithm>

namespace tessel {

std::string TForm1::GetLanguageText(std::string_view Key, std::string_view Fallback) const {
    return LanguageText(Key, Fallback);
}

// The numbers paired with the items are the values LanguageIndex takes, not menu positions: 7 is
// skipped, so an index of 7 leaves every item unchecked. A new language needs its own pair here.
void TForm1::CheckLanguageMenu() {
    const std::pair<int, QAction*> Items[] = {{0, mnuThai},     {1, mnuEnglish},  {2, mnuChinese},
                                              {3, mnuKorean},   {4, mnuTaiwan},   {5, mnuSpanish},
                                              {6, mnuJapanese}, {8, mnuIndonesia}};
    for (const auto& [Index, Item] : Items)
        Item->setChecked(Index == LanguageIndex);
}

// The index is stored first because CheckLanguageMenu compares each item with it. The choice is
// not written to the settings here; SaveLanguageSettingNow does that.
void TForm1::ChooseLanguage(int Index) {
    LanguageIndex = Index;
    CheckLanguageMenu();
    ApplyLanguage();
}

void TForm1::SaveLanguageSettingNow() {
    try {
        SaveLanguageSetting(LanguageIndex);
    } catch (const std::runtime_error&) {
        // The choice is simply not kept for the next run.
    }
}

// Runs again at every change of language, so it only sets texts on existing widgets; the menus,
// pages and panels must be built before the first call.
void TForm1::ApplyLanguage() {
    auto Text = [this](std::string_view Key, std::string_view Fallback = {}) {
        return QString::fromStdString(GetLanguageText(Key, Fallback));
    };
    ShowCaption();

    File1->setTitle(Text("Menu_File"));
    Quit1->setText(Text("Menu_File_Exit"));
    Help1->setTitle(Text("Menu_Help"));
    About1->setText(Text("Menu_Help_About"));
    mnuLanguage->setTitle(Text("Menu_Help_SwitchLanguage"));
    mnuView->setTitle(Text("mnuView", "View"));
    mnuOneWindow->setText(Text("OneWindow", "One Window"));
    mnuTwoWindows->setText(Text("TwoWindows", "Two Windows"));

    // These positions match the page constants of the panels code. A Retouch tab hidden by
    // BuildColumn keeps index 0, so the other three do not shift.
    PageControl1->setTabText(0, Text("Menu_Adjustments_Retouch"));
    PageControl1->setTabText(1, Text("Tab_Adjust"));
    PageControl1->setTabText(2, Text("Tab_Effect"));
    PageControl1->setTabText(3, Text("Tab_Tools"));

    ApplyViewLanguage();
    ApplyWarpLanguage();
    ApplyPanelsLanguage();
    ApplyHistoryLanguage();
    ApplyToolsLanguage();
    ApplyKeysLanguage();
    ApplyFileLanguage();
    ApplyLibraryLanguage();
    ApplySelectionLanguage();

    // The tabs and the panels they hold fit their texts in every language: the page control
    // widens past its usual width where they need it.
    const int Needed = PageControl1->minimumSizeHint().width();
    // Measured after all texts are set, and always from the constants, so a language with shorter
    // texts narrows the pages again. When Needed exceeds kPagesMaxWidth, both limits equal it and
    // the width is fixed.
    PageControl1->setMinimumWidth(std::max(kPagesMinWidth, Needed));
    PageControl1->setMaximumWidth(std::max(kPagesMaxWidth, Needed));
}

} // namespace tessel
