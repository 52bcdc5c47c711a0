// The painting brush's size and opacity pairs and the colour brush's presets: the four
// built-in ones, then the user's, added, renamed, updated and deleted through the real
// controls and kept in the user's "color.bps".
#include "ToolWindow.h"

#include "adjust/AdditionalUI.h"
#include "adjust/PaintColors.h"
#include "adjust/PresetCombo.h"
#include "adjust/tests/FileSizeLimit.h"
#include "editor/RenamePreset.h"
#include "editor/panels/ToolsPanel.h"
#include "platform/FileIO.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <string>

namespace tessel {

namespace {

TBrushOptionPreset UserPreset(const char* Name, uint8_t Red, int Size, int Opacity) {
    TBrushOptionPreset P;
    P.Name = Name;
    P.Red = Red;
    P.Green = 40;
    P.Blue = 30;
    P.Size = Size;
    P.Opacity = Opacity;
    return P;
}

std::vector<TBrushOptionPreset> SavedPresets() {
    TBrushOptionPresetList List;
    List.LoadFromFile(PresetFileToWrite(TBrushOptionPresetList::FileName));
    return List.Items;
}

std::string FileText(const std::filesystem::path& Path) {
    const auto Bytes = readFileBytes(Path);
    return std::string(Bytes.begin(), Bytes.end());
}

// Types Text into a number edit over what it holds and leaves it with Enter.
void Type(QSpinBox* Edit, const QString& Text) {
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
    QTest::keyClick(Edit, Qt::Key_Return);
}

// Chooses item Index of Combo with the keyboard, as a user would.
void Choose(QComboBox* Combo, int Index) {
    Combo->setFocus();
    QTest::keyClick(Combo, Qt::Key_Home);
    for (int i = 0; i < Index; ++i)
        QTest::keyClick(Combo, Qt::Key_Down);
    QCOMPARE(Combo->currentIndex(), Index);
}

// Answers the name prompt once it is up: its caption into Caption, Name typed, OK pressed.
void AnswerPrompt(const QString& Name, QString& Caption, int Tries = 500) {
    QTimer::singleShot(10, [Name, &Caption, Tries] {
        auto* Prompt = qobject_cast<TfrmRenamePreset*>(QApplication::activeModalWidget());
        if (!Prompt || !Prompt->isVisible()) {
            if (Tries > 0) AnswerPrompt(Name, Caption, Tries - 1);
            return;
        }
        Caption = Prompt->windowTitle();
        Prompt->LabeledEdit1->selectAll();
        QTest::keyClicks(Prompt->LabeledEdit1, Name);
        QTest::mouseClick(Prompt->RzBitBtn1, Qt::LeftButton);
    });
}

// How many of rename, delete and update the preset menu offers when it pops up.
int MenuOffers(TPresetCombo& Presets, QComboBox* Combo) {
    Presets.Popup->popup(Combo->mapToGlobal(QPoint(2, 2)));
    const int Offered = int(Presets.NRename->isEnabled()) + int(Presets.NDelete->isEnabled()) +
                        int(Presets.NUpdate->isEnabled());
    Presets.Popup->hide();
    return Offered;
}

void ClickCheck(QCheckBox* Box) {
    QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2));
}

} // namespace

class TestBrushPresets : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    std::unique_ptr<TForm1> Window;

    // A window on a small photo with the colour brush chosen and the preset list holding
    // exactly Presets (by default two).
    TForm1* Open(std::vector<TBrushOptionPreset> Presets = {UserPreset("one", 200, 33, 120),
                                                            UserPreset("two", 100, 44, 200)}) {
        BrushOptionPresets().Items = std::move(Presets);
        std::filesystem::remove(PresetFileToWrite(TBrushOptionPresetList::FileName));
        Host = std::make_unique<THostPlanesFixture>(64, 48);
        Window = OpenToolWindow(*Host);
        if (Window) ClickTool(*Window, "btnColorBrush");
        QTest::qWait(20); // the page lays out the brush's options, as between a user's clicks
        return Window.get();
    }

private slots:
    void init() { setReporter(&Messages); }
    void cleanup() {
        Window.reset();
        Host.reset();
        setReporter(nullptr);
        Messages.Messages.clear();
    }

    // Typed sizes and percents go into the track bars, the edits show what the bars hold.
    void typedValuesMoveTheTrackBars() {
        QVERIFY(Open({}));
        TToolsPanel& P = *Window->ToolsPanel();
        struct Case {
            QSpinBox* Edit;
            QSlider* Track;
            const char* Typed;
            int Position;
            int Shown;
        } Cases[] = {
            {P.edtBrushOpacity, P.trbBrushOpacity, "20", 52, 20},
            {P.edtBrushOpacity, P.trbBrushOpacity, "100", 255, 100},
            {P.edtBrushOpacity, P.trbBrushOpacity, "0", 1, 0},
            {P.edtBrushSize, P.trbBrushSize, "250", 250, 250},
            {P.edtBrushSize, P.trbBrushSize, "0", 250, 250}, // below the bar's minimum 1: refused
        };
        for (const Case& C : Cases) {
            Type(C.Edit, C.Typed);
            QCOMPARE(C.Track->value(), C.Position);
            QCOMPARE(C.Edit->value(), C.Shown);
        }
        // The slot the colour brush paints with holds what the controls show.
        const TToolSlot& Slot = Window->FToolSlots[size_t(Window->FCurrentSlot)];
        QCOMPARE(Slot.Size, 250);
        QCOMPARE(Slot.Opacity, 1);
    }

    void builtInAndUserPresetsLoadTheBrush() {
        QVERIFY(Open());
        TToolsPanel& P = *Window->ToolsPanel();
        QCOMPARE(P.cmbColorPreset->count(), 6);
        QCOMPARE(P.cmbColorPreset->itemText(3),
                 QString::fromStdString(Window->GetLanguageText("Lip_color_text")));
        QCOMPARE(P.cmbColorPreset->itemText(5), QString("two"));
        QVERIFY(P.cmbColorPreset->isHidden());

        // A built-in preset: its size, the swatch off, the opacity off unless multiplying.
        ClickCheck(P.chkAutoColorBrush);
        QVERIFY(P.chkAutoColorBrush->isChecked());
        QVERIFY(!P.cmbColorPreset->isHidden());
        Choose(P.cmbColorPreset, 2);
        QCOMPARE(P.trbBrushSize->value(), ColorBrushPresets[2].Size);
        QVERIFY(!P.Shape1->isEnabled());
        QVERIFY(!P.trbBrushOpacity->isEnabled());
        ClickCheck(P.chkMultiplyColor);
        QVERIFY(P.trbBrushOpacity->isEnabled());
        QVERIFY(!P.Shape1->isEnabled());

        // A user preset: its whole record into the slot and the controls, multiply on.
        ClickCheck(P.chkMultiplyColor);
        Choose(P.cmbColorPreset, 5);
        QVERIFY(P.chkMultiplyColor->isChecked());
        QVERIFY(P.Shape1->isEnabled());
        QVERIFY(P.trbBrushOpacity->isEnabled());
        QCOMPARE(P.trbBrushSize->value(), 44);
        QCOMPARE(OpacityPercent(P.trbBrushOpacity->value()), OpacityPercent(200));
        const TToolSlot& Slot = Window->FToolSlots[size_t(Window->FCurrentSlot)];
        QCOMPARE((std::array<int, 3>{Slot.R, Slot.G, Slot.B}), (std::array<int, 3>{100, 40, 30}));
        QCOMPARE(Window->FBrushColor, QColor(100, 40, 30));
    }

    void userPresetsAreAddedUpdatedRenamedAndDeleted() {
        QVERIFY(Open());
        TToolsPanel& P = *Window->ToolsPanel();
        TPresetCombo& Presets = *Window->FColorPresets;
        QCOMPARE(MenuOffers(Presets, P.cmbColorPreset), 0); // a built-in preset is chosen

        // Add: the prompt asks for the name; the slot's record is stored and chosen.
        P.trbBrushSize->setValue(77);
        QString Caption;
        AnswerPrompt("mine", Caption);
        QTest::mouseClick(P.btnColorPreset, Qt::LeftButton);
        QCOMPARE(Caption, QString::fromStdString(Window->GetLanguageText("ColorPreset_enter_name_text")));
        QVERIFY(P.chkAutoColorBrush->isChecked());
        QCOMPARE(P.cmbColorPreset->count(), 7);
        QCOMPARE(P.cmbColorPreset->currentIndex(), 6);
        QCOMPARE(P.cmbColorPreset->currentText(), QString("mine"));
        auto Saved = SavedPresets();
        QCOMPARE(Saved.size(), size_t(3));
        QCOMPARE(Saved[2].Name, std::string("mine"));
        QCOMPARE(Saved[2].Size, 77);
        QCOMPARE(MenuOffers(Presets, P.cmbColorPreset), 3);

        // Update: the record changes in the file, the name stays.
        P.trbBrushSize->setValue(90);
        Presets.NUpdate->trigger();
        Saved = SavedPresets();
        QCOMPARE(Saved[2].Size, 90);
        QCOMPARE(Saved[2].Name, std::string("mine"));
        QCOMPARE(P.cmbColorPreset->currentText(), QString("mine"));

        // Rename through the prompt, starting from the old name.
        AnswerPrompt("ours", Caption);
        Presets.NRename->trigger();
        QCOMPARE(SavedPresets()[2].Name, std::string("ours"));
        QCOMPARE(P.cmbColorPreset->currentIndex(), 6);
        QCOMPARE(P.cmbColorPreset->itemText(6), QString("ours"));

        // Built-in presets are neither renamed nor deleted.
        Choose(P.cmbColorPreset, 1);
        Presets.NRename->trigger();
        Presets.NDelete->trigger();
        QCOMPARE(Messages.Messages.size(), size_t(2));
        QVERIFY(QString::fromStdString(Messages.Messages[0]).endsWith(" : error 28"));
        QVERIFY(QString::fromStdString(Messages.Messages[1]).endsWith(" : error 29"));
        QCOMPARE(P.cmbColorPreset->count(), 7);
        QCOMPARE(SavedPresets().size(), size_t(3));

        // Deleting the last selects the new last one and loads it.
        Choose(P.cmbColorPreset, 6);
        Presets.NDelete->trigger();
        QCOMPARE(P.cmbColorPreset->count(), 6);
        QCOMPARE(P.cmbColorPreset->currentIndex(), 5);
        QCOMPARE(P.trbBrushSize->value(), 44);
        // Deleting a middle one keeps the place; deleting the only one falls back to item 3.
        Choose(P.cmbColorPreset, 4);
        Presets.NDelete->trigger();
        QCOMPARE(P.cmbColorPreset->currentIndex(), 4);
        QCOMPARE(P.cmbColorPreset->currentText(), QString("two"));
        Presets.NDelete->trigger();
        QCOMPARE(P.cmbColorPreset->count(), 4);
        QCOMPARE(P.cmbColorPreset->currentIndex(), 3);
        QCOMPARE(P.trbBrushSize->value(), ColorBrushPresets[3].Size);
        QVERIFY(SavedPresets().empty());
        QVERIFY(Messages.Messages.size() == 2);
    }

    // A save that fails part way (the file size limit, as a full disk would) is reported and
    // leaves the user's file as it was.
    void aFailedSaveLeavesTheOldFile() {
        std::vector<TBrushOptionPreset> Many;
        for (int i = 0; i < 100; ++i)
            Many.push_back(UserPreset("a long preset name that fills the file", uint8_t(i), 10 + i, 255));
        QVERIFY(Open(Many));
        const auto File = PresetFileToWrite(TBrushOptionPresetList::FileName);
        QVERIFY(SavePresets(BrushOptionPresets()));
        const std::string Old = FileText(File);
        TToolsPanel& P = *Window->ToolsPanel();
        ClickCheck(P.chkAutoColorBrush);
        Choose(P.cmbColorPreset, 4);
        P.trbBrushSize->setValue(321);

        QVERIFY(test::WithFileSizeLimit(1000, [this] { Window->FColorPresets->NUpdate->trigger(); }));

        QCOMPARE(FileText(File), Old);
        QCOMPARE(Messages.Messages.size(), size_t(1));
        QVERIFY(Messages.Messages[0].find(File.string()) != std::string::npos);
        // The list holds the change and the next save writes it.
        QCOMPARE(BrushOptionPresets().Items[0].Size, 321);
        Window->FColorPresets->NUpdate->trigger();
        QCOMPARE(SavedPresets()[0].Size, 321);
    }

private:
    TCapturingReporter Messages;
};

} // namespace tessel

QTEST_MAIN(tessel::TestBrushPresets)
#include "test_brushpresets.moc"
