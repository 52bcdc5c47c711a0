// The File menu's jacket and background library commands: import windows and the
// choosers in manage mode.
#include "catalogue/ImportLayer.h"
#include "catalogue/LibraryChooser.h"
#include "catalogue/LibraryWindowParts.h"
#include "editor/dlgMain.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace tessel {

namespace {

// A chooser shown to manage its library: captioned by CaptionKey, without its select button.
template <class Chooser> void manage(TForm1& Window, const char* CaptionKey) {
    ShowFailures(&Window, [&] {
        // The chooser lives on the stack, so it is destroyed when the lambda ends, before its
        // parent window could delete it. The caption and the hidden button must be set before
        // exec, which blocks until the dialog closes.
        Chooser Library(&Window);
        Library.SetManageCaption(QString::fromStdString(Window.GetLanguageText(CaptionKey)));
        Library.btnSelect->hide();
        Library.exec();
    });
}

// The import window needs no setup, so unlike manage it takes no caption key; each run builds a
// fresh one and drops it on closing.
template <class Import> void import(TForm1& Window) {
    ShowFailures(&Window, [&] {
        Import Importer(&Window);
        Importer.exec();
    });
}

} // namespace

// Must run before ApplyLibraryLanguage, which uses these four actions without a null check and
// gives them their texts.
void TForm1::BuildLibraryCommands() {
    smImportJacket = AddFileCommand("smImportJacket", &TForm1::smImportJacketClick);
    smImportBg = AddFileCommand("smImportBg", &TForm1::smImportBgClick);
    smManageJacket = AddFileCommand("smManageJacket", &TForm1::smManageJacketClick);
    smManageBg = AddFileCommand("smManageBg", &TForm1::smManageBgClick);
    // The separator goes in just before Quit1, so that action must already be in the File menu.
    File1->insertSeparator(Quit1);
}

void TForm1::ApplyLibraryLanguage() {
    auto Text = [this](std::string_view Key) { return QString::fromStdString(GetLanguageText(Key)); };
    smImportJacket->setText(Text("menu_File_importJacket"));
    smImportBg->setText(Text("menu_File_importBG"));
    smManageJacket->setText(Text("Menu_File_ManageJacket"));
    smManageBg->setText(Text("menu_File_ManageBG"));
}

void TForm1::smImportJacketClick() {
    import<TFormImportLayer>(*this);
}

void TForm1::smImportBgClick() {
    import<TFormImportBgLayer>(*this);
}

void TForm1::smManageJacketClick() {
    // The key is looked up at each opening, so the caption follows a language changed since the
    // last one.
    manage<TFormImportJacket>(*this, "frmImportJacket_ManageJacket_Caption");
}

void TForm1::smManageBgClick() {
    manage<TFormImportBg>(*this, "frmImportBg_ManageBG_Caption");
}

} // namespace tessel
