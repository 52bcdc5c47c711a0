// The preset controls of the sepia and colour balance dialogs: choosing, adding, renaming,
// deleting and updating presets through the combo, the add button and the pop-up menu.
#include "adjust/AdditionalUI.h"
#include "adjust/ClickSlider.h"
#include "adjust/PresetCombo.h"
#include "adjust/frmSepia.h"
#include "adjust/tests/DialogDriver.h"
#include "adjust/untAdjustColor.h"

#include <QAction>
#include <QMenu>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>

#include <filesystem>

namespace tessel {

using namespace test;

// Chooses and edits presets through the dialogs' own combo, button and menu actions, then checks
// three places: the controls and Params, the shared preset list in memory, and the preset file
// read back from disk. The init slot empties both lists and removes both files before each test,
// because the lists outlive a dialog. Presets that a test needs are added before the dialog is
// shown. The name prompt is replaced by a function, so no test waits for a second window.
class TestPresetDialogs : public QObject {
    Q_OBJECT

    // Chooses the preset at Index with the keyboard, as a user would.
    static void Choose(QComboBox* Combo, int Index) {
        // Key presses reach the combo reliably only in an active window, so the window is
        // activated and waited for before the focus is set.
        QWidget* Window = Combo->window();
        Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Window));
        Combo->setFocus();
        // Home gives a known start at the first entry, even when nothing is chosen, and each Down
        // then moves on by one. Choosing by keys makes the combo emit activated, which
        // setCurrentIndex does not do.
        QTest::keyClick(Combo, Qt::Key_Home);
        for (int i = 0; i < Index; ++i)
            QTest::keyClick(Combo, Qt::Key_Down);
        QCOMPARE(Combo->currentIndex(), Index);
    }

    // A new list is loaded from the file, so the result shows what was really saved and not what
    // the shared list holds in memory.
    static std::vector<TSepiaPreset> SavedSepia() {
        TSepiaPresetList List;
        List.LoadFromFile(PresetFileToWrite(TSepiaPresetList::FileName));
        return List.Items;
    }

private slots:
    // Accelerator letters: each item without one gets the first letter or digit no item
    // above it (or marked by hand) uses, compared case-blind.
    void MenuItemsGetTheFirstFreeLetter_data() {
        // Qt Test runs the slot of the same name without _data once for each row here and fetches
        // the columns by these names.
        QTest::addColumn<QStringList>("Texts");
        QTest::addColumn<QStringList>("Marked");
        QTest::newRow("distinct") << QStringList{"Rename", "Delete", "Update"}
                                  << QStringList{"&Rename", "&Delete", "&Update"};
        // "rename" cannot use r, taken by "Reset" whatever its case, and gets e. "Remove" then
        // finds both r and e taken and gets m.
        QTest::newRow("shared letters") << QStringList{"Reset", "rename", "Remove"}
                                        << QStringList{"&Reset", "r&ename", "Re&move"};
        // The mark on "Other" counts although it comes later, so "Open" must pass over its O and
        // take p.
        QTest::newRow("one marked by hand") << QStringList{"Open", "&Other"} << QStringList{"O&pen", "&Other"};
        // A doubled ampersand is a literal one and does not count as a mark. By the third item
        // both r and 1 are taken, so "r1" stays unmarked.
        QTest::newRow("ampersand, digit, none free") << QStringList{"R && D", "1x", "r1"}
                                                     << QStringList{"&R && D", "&1x", "r1"};
        // Only a marked letter counts as used: the second text starts with a letter that the first
        // contains but did not mark.
        QTest::newRow("Thai") << QStringList{"\u0E40\u0E1B\u0E25", "\u0E25\u0E1A"}
                              << QStringList{"&\u0E40\u0E1B\u0E25", "&\u0E25\u0E1A"};
    }

    void MenuItemsGetTheFirstFreeLetter() {
        QFETCH(QStringList, Texts);
        QFETCH(QStringList, Marked);
        QMenu Menu;
        // A separator follows each item, to show that separators neither use up a letter nor upset
        // the order. They are skipped again when the texts are collected.
        for (const QString& Text : Texts) {
            Menu.addAction(Text);
            Menu.addSeparator();
        }
        AssignMnemonics(Menu);
        QStringList Got;
        for (QAction* Item : Menu.actions())
            if (!Item->isSeparator()) Got << Item->text();
        QCOMPARE(Got, Marked);
    }

    // Both the memory and the disk have to be cleared, or a test could meet presets from the one
    // before. Removing a file that does not exist is no error here.
    void init() {
        SepiaPresets().Clear();
        ColorandLevelPresets().Clear();
        std::filesystem::remove(PresetFileToWrite(TSepiaPresetList::FileName));
        std::filesystem::remove(PresetFileToWrite(TColorandLevelPresetList::FileName));
    }

    void SepiaPresetsAreChosenAddedAndDeleted() {
        for (const auto& [Name, Hue] :
             {std::pair{"warm", 20}, std::pair{"cold", 200}, std::pair{"rose", 340}}) {
            TSepiaPreset& P = SepiaPresets().Add();
            P.Name = Name;
            P.Hue = Hue;
            P.Saturation = 40;
            P.Lightness = -10;
        }
        TfrmSepias Dialog;
        // The texts come out as their keys, so captions can be compared without depending on a
        // language.
        Dialog.Texts = KeysAsTexts;
        QStringList Prompts;
        std::optional<std::string> Answer = "mine";
        // Answer is captured by reference: changing it later changes what the next prompt returns,
        // and an empty one stands for a cancelled prompt.
        Dialog.Presets->AskName = [&](const QString& Caption, const std::string&) {
            Prompts << Caption;
            return Answer;
        };
        Dialog.show();
        QCOMPARE(Dialog.cmbPreset->count(), 3);
        // Opening chooses nothing, even with presets in the list.
        QCOMPARE(Dialog.cmbPreset->currentIndex(), -1);
        Choose(Dialog.cmbPreset, 1);
        QCOMPARE(Dialog.Params, (TSepiaParams{200, 40, -10}));
        QCOMPARE(Dialog.trbHue->value(), 200);
        // The lightness slider has 255 steps for 100: -10 × 2.55 = -25.5, which lands on -26. The
        // hue slider counts in plain degrees.
        QCOMPARE(Dialog.trbLightness->value(), -26);
        // The default button clears the choice.
        QTest::mouseClick(Dialog.btnDefault, Qt::LeftButton);
        QCOMPARE(Dialog.cmbPreset->currentIndex(), -1);
        QCOMPARE(Dialog.Params, TSepiaParams{});
        // A cancelled prompt adds nothing; a name adds the present values, saved at once.
        Answer.reset();
        QTest::mouseClick(Dialog.btnAddPreset, Qt::LeftButton);
        QCOMPARE(SepiaPresets().Count(), 3);
        // The file was removed in init, so its absence shows that the cancelled prompt did not
        // save either.
        QVERIFY(!std::filesystem::exists(PresetFileToWrite(TSepiaPresetList::FileName)));
        Answer = "mine";
        MoveSlider(Dialog.trbSat, 77);
        QTest::mouseClick(Dialog.btnAddPreset, Qt::LeftButton);
        QCOMPARE(Prompts.back(), QString("Add_color_preset_text"));
        QCOMPARE(Dialog.cmbPreset->count(), 4);
        QCOMPARE(Dialog.cmbPreset->currentIndex(), 3);
        QCOMPARE(Dialog.cmbPreset->currentText(), QString("mine"));
        auto Saved = SavedSepia();
        QCOMPARE(Saved.size(), size_t(4));
        QCOMPARE(Saved[3].Saturation, 77);
        // Hue 30 is the default restored by the button, not the 200 of the preset chosen before
        // it, so the new preset holds what the controls show.
        QCOMPARE(Saved[3].Hue, 30);
        // Deleting the last selects the new last one and applies it.
        Dialog.Presets->NDelete->trigger();
        QCOMPARE(Dialog.cmbPreset->currentIndex(), 2);
        // The preset at index 2 is "rose", so its hue 340 has to replace the 30 of the deleted
        // one.
        QCOMPARE(Dialog.Params.Hue, 340);
        QCOMPARE(SavedSepia().size(), size_t(3));
        // Update and rename keep to the chosen preset.
        MoveSlider(Dialog.trbHue, 5);
        // The actions are triggered directly, which runs their handlers without opening the pop-up
        // menu. Moving the hue first must not clear the choice, or update would have no preset to
        // write to.
        Dialog.Presets->NUpdate->trigger();
        Answer = "pink";
        Dialog.Presets->NRename->trigger();
        Saved = SavedSepia();
        QCOMPARE(Saved[2].Name, std::string("pink"));
        QCOMPARE(Saved[2].Hue, 5);
        QCOMPARE(Dialog.cmbPreset->currentIndex(), 2);
    }

    // No preset is left to move on to, so the choice becomes -1 and the values stay: hue 100 from
    // the preset and the saturation of 60 set after it was chosen.
    void DeletingTheOnlyPresetKeepsTheValues() {
        SepiaPresets().Add().Hue = 100;
        TfrmSepias Dialog;
        Dialog.show();
        Choose(Dialog.cmbPreset, 0);
        MoveSlider(Dialog.trbSat, 60);
        Dialog.Presets->NDelete->trigger();
        QCOMPARE(Dialog.cmbPreset->count(), 0);
        QCOMPARE(Dialog.cmbPreset->currentIndex(), -1);
        QCOMPARE(Dialog.Params.Hue, 100);
        QCOMPARE(Dialog.Params.Saturation, 60);
        // With nothing chosen the menu does nothing.
        Dialog.Presets->NUpdate->trigger();
        Dialog.Presets->NDelete->trigger();
        QCOMPARE(SepiaPresets().Count(), 0);
    }

    // The colour balance preset also carries a target colour, which must be stored from what is
    // shown and come back on choosing.
    void ColourBalancePresetCarriesTheShownTarget() {
        TColorandLevelPreset& Stored = ColorandLevelPresets().Add();
        Stored.Name = "bright";
        Stored.Brightness = 50;
        // Far outside -100 to 100, to show that a stored number is limited on its way into the
        // controls.
        Stored.Contrast = -300;        // held to its range
        Stored.ZoneShift[1] = 40;      // red, highlights
        Stored.ZoneShift[8 + 1] = -20; // blue, highlights
        Stored.PreserveLuminosity = 1;
        Stored.FaceTargetRed = 200;
        Stored.FaceTargetGreen = 160;
        Stored.FaceTargetBlue = 140;
        TfrmAdjustColor Dialog;
        Dialog.Presets->AskName = [](const QString&, const std::string&) {
            return std::optional<std::string>("new");
        };
        Dialog.show();
        // Added right after opening: the default target shown is what is stored.
        QTest::mouseClick(Dialog.btnAddPreset, Qt::LeftButton);
        QVERIFY(!Dialog.btnPickOrig->isChecked());
        const TColorandLevelPreset& Added = ColorandLevelPresets().Items.back();
        QCOMPARE(Added.Name, std::string("new"));
        // Nothing was picked, so these are the default target's channels; a target left unset
        // until the first pick would fail here.
        QCOMPARE((std::array<int, 3>{Added.FaceTargetRed, Added.FaceTargetGreen, Added.FaceTargetBlue}),
                 (std::array<int, 3>{231, 189, 173}));
        QVERIFY(std::filesystem::exists(PresetFileToWrite(TColorandLevelPresetList::FileName)));
        // Adding may raise the flag, so it is lowered before the choice that is to be checked.
        Dialog.Changed = false;
        Choose(Dialog.cmbColorBalancePreset, 0);
        QCOMPARE(Dialog.edtBrightness->value(), 50.0);
        // 50 × 2.55 = 127.5, rounded to 128.
        QCOMPARE(Dialog.trbBrightness->value(), 128);
        QCOMPARE(Dialog.edtContrast->value(), -100.0);
        // The edit shows the highlights' shift stored at index 1, and the same index holds it in
        // Params.CyanRed further down.
        QCOMPARE(Dialog.edtRed->value(), 40.0);
        QCOMPARE(Dialog.edtBlue->value(), -20.0);
        QVERIFY(Dialog.chkPreserve->isChecked());
        QCOMPARE(Dialog.FaceTarget, (std::array<uint8_t, 3>{200, 160, 140}));
        // The swatch has to follow the target: 200, 160, 140 is c8, a0, 8c in hexadecimal.
        QVERIFY(Dialog.Shape2->styleSheet().contains("#c8a08c"));
        QCOMPARE(Dialog.Params.Brightness, int8_t(50));
        QCOMPARE(Dialog.Params.CyanRed[1], int8_t(40));
        QVERIFY(Dialog.Params.PreserveLuminosity);
        // The flag may be raised later from the event loop, so the check waits for it instead of
        // reading it once.
        QTRY_VERIFY(Dialog.Changed);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestPresetDialogs)
#include "test_presets_dialogs.moc"
