// The colour management settings dialog and the paint colour dialog, driven through their
// controls.
#include "ProfileFixtures.h"
#include "Screenshot.h"
#include "SliderDrag.h"
#include "adjust/cmsSettingDlg.h"
#include "adjust/frmAdjustPaintColor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

namespace tessel {

namespace {

// Returns the texts in list order with any trailing spaces kept, so a comparison checks order and
// exact spelling as well as content.
QStringList Items(const QComboBox* Combo) {
    QStringList Texts;
    for (int I = 0; I < Combo->count(); ++I)
        Texts << Combo->itemText(I);
    return Texts;
}

// Picks the item of Combo with Text through the keyboard.
void ChooseItem(QComboBox* Combo, const QString& Text) {
    // The keys below go to the combo box itself, so the choice passes through its keyboard
    // handling instead of a call to setCurrentIndex.
    Combo->setFocus();
    const int Wanted = Combo->findText(Text);
    // A failed check returns from this helper only. The test is marked as failed, but the calling
    // code goes on.
    QVERIFY(Wanted >= 0);
    // Home makes the start independent of the current item; index 2 then takes two presses of
    // Down, and index 0 none.
    QTest::keyClick(Combo, Qt::Key_Home);
    for (int I = 0; I < Wanted; ++I)
        QTest::keyClick(Combo, Qt::Key_Down);
    QCOMPARE(Combo->currentIndex(), Wanted);
}

// Clicks a check box or radio button on its indicator.
void ClickIndicator(QAbstractButton* Button) {
    // A point 6 pixels in and at half height falls on the indicator, whatever the width of the
    // button or the length of its text.
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(6, Button->height() / 2));
}

} // namespace

// The tests share one folder of fixture profiles and only read from it. Profiles that a single
// test needs go into a fresh folder of their own, because the exact lists and counts expected here
// would change with one more file in the shared folder.
class TestColourDialogs : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot once before the first test, so FFolder is set wherever it is used
    // below.
    void initTestCase() { FFolder = testing::MakeProfileFolder("dialog-profiles"); }

    void ListsFilledByClassAndSpace() {
        TmyCMSsettingDlg Dlg(nullptr, {FFolder});
        // The output list leaves out the scanner profile, which the working list has, and the
        // press profile shows up only under CMYK. The names are expected in alphabetical order and
        // with a space at the end.
        QCOMPARE(Items(Dlg.cmbOut), QStringList({"Fixture linear display ", "Fixture sRGB "}));
        QCOMPARE(Items(Dlg.cmbWorking),
                 QStringList({"Fixture linear display ", "Fixture scanner ", "Fixture sRGB "}));
        QCOMPARE(Items(Dlg.cmbCMYKin), QStringList({"Fixture press "}));
        // Five entries are more than the four different names in the three lists above, so
        // proofing is not held to their classes and spaces.
        QCOMPARE(Dlg.cmbProof->count(), 5);
        // isHidden reads the widget's own hidden state and so works before the dialog is shown.
        // The isVisible check further down also needs the parents on screen, hence the call to
        // show in between.
        QVERIFY(Dlg.GroupBox2->isHidden()); // advanced settings folded away at first
        Dlg.show();
        ClickIndicator(Dlg.CheckBox1);
        QVERIFY(Dlg.GroupBox2->isVisible());
        ClickIndicator(Dlg.CheckBox1);
        QVERIFY(Dlg.GroupBox2->isHidden());
    }

    void SystemProfilesListed() {
        const QString SRGB = "/usr/share/color/icc/sRGB.icc"; // from the free profiles package
        // Without the package there is nothing to compare, so the test is skipped and does not
        // count as failed.
        if (!QFileInfo::exists(SRGB)) QSKIP("the free ICC profiles are not installed");
        // No folder list is given here, unlike in the other tests, so the dialog looks where it
        // does by default.
        TmyCMSsettingDlg Dlg;
        Dlg.SetValues(TCMSDialogValues{});
        Dlg.show();
        for (QComboBox* Combo : {Dlg.cmbWorking, Dlg.cmbRGBin, Dlg.cmbOut, Dlg.cmbProof}) {
            // The item data holds the profile's path, while the text holds its description;
            // searching by data does not depend on the wording inside the profile.
            QVERIFY(Combo->findData(SRGB) >= 0);
            QCOMPARE(Combo->currentData().toString(), SRGB); // nothing stored: the system's sRGB
        }
        // The advanced group is unfolded first so that the picture shows the whole dialog.
        ClickIndicator(Dlg.CheckBox1);
        testing::SaveScreenshot(Dlg, "colour-settings.png");
    }

    void StoredPathsAtShow() {
        const auto Elsewhere = testing::FreshFolder("dialog-elsewhere");
        // This profile lies outside the folder the dialog lists, so it can only get into a combo
        // box through the stored path.
        testing::WriteProfile(Elsewhere / "mine.icc", testing::TFixtureKind::SRGB, cmsSigDisplayClass,
                              "Mine");
        testing::WriteProfile(Elsewhere / "press.icc", testing::TFixtureKind::Cmyk, cmsSigOutputClass,
                              "Other press");
        TmyCMSsettingDlg Dlg(nullptr, {FFolder});
        TCMSDialogValues Values;
        Values.properties.MonitorICC = (Elsewhere / "mine.icc").string();  // kept elsewhere: added
        Values.properties.WorkingICC = (FFolder / "Scanner.ICM").string(); // listed: chosen
        Values.properties.InputICC = (Elsewhere / "gone.icc").string();    // missing: the system's sRGB
        Values.properties.ProofICC = (Elsewhere / "press.icc").string();   // any space for proofing
        Values.properties.CMYKICC = (Elsewhere / "gone.icc").string();     // no SWOP listed: nothing
        Values.properties.Intent = 2;
        Values.properties.RGBPolicies = 1;
        Values.properties.UseProof = true;
        Values.properties.BPCompensation = false;
        Values.embedProfile = false;
        Values.enabled = true;
        Dlg.SetValues(Values);
        Dlg.show();
        // The text comes from the description inside the profile, "Mine", plus the trailing space,
        // and not from the file name mine.icc.
        QCOMPARE(Dlg.cmbOut->currentText(), QString("Mine "));
        QCOMPARE(Dlg.cmbWorking->currentText(), QString("Fixture scanner "));
        QCOMPARE(Dlg.cmbRGBin->currentText(), QString("Fixture sRGB "));
        QCOMPARE(Dlg.cmbProof->currentText(), QString("Other press "));
        // The fixture press profile is listed, yet it is not taken in place of the missing one:
        // the CMYK combo box stays without a choice.
        QCOMPARE(Dlg.cmbCMYKin->currentIndex(), -1);
        QCOMPARE(Dlg.cmbIntent->currentIndex(), 2);
        QCOMPARE(Dlg.cmbrgbpolicies->currentIndex(), 1);
        QVERIFY(Dlg.chkUseProof->isChecked());
        QVERIFY(!Dlg.ChkUseBlackComp->isChecked());
        QVERIFY(!Dlg.chkEmbedtofile->isChecked());

        // The dialog is shown without exec, so the click returns at once and the outcome is read
        // from result().
        QTest::mouseClick(Dlg.BitBtn1, Qt::LeftButton);
        QCOMPARE(Dlg.result(), int(QDialog::Accepted));
        // A fresh structure is filled, so the values compared below come out of the controls and
        // not from what was stored before.
        TCMSDialogValues Read;
        Dlg.GetValues(Read);
        QCOMPARE(Read.properties.MonitorICC, (Elsewhere / "mine.icc").string());
        // The missing input profile does not survive the round trip: the path of the substitute
        // shown at opening is what gets read back.
        QCOMPARE(Read.properties.InputICC, (FFolder / "sRGB.icc").string());
        // A combo box with no choice reads back as an empty path, so the missing CMYK path is
        // dropped too.
        QCOMPARE(Read.properties.CMYKICC, std::string());
        QCOMPARE(Read.properties.Intent, 2);
        QCOMPARE(Read.properties.RGBPolicies, 1);
        QVERIFY(Read.properties.UseProof);
        QVERIFY(!Read.embedProfile);
    }

    void CmykProfileRefusedForTheMonitor() {
        const auto Elsewhere = testing::FreshFolder("dialog-browse");
        testing::WriteProfile(Elsewhere / "press.icc", testing::TFixtureKind::Cmyk, cmsSigOutputClass,
                              "Press");
        testing::WriteProfile(Elsewhere / "rgb.icc", testing::TFixtureKind::SRGB, cmsSigDisplayClass,
                              "Chosen");
        // 300 bytes are more than the 128 of an ICC header, so the file is refused for its content
        // and not for being too short.
        testing::WriteBytes(Elsewhere / "junk.icc", std::string(300, 'x'));
        // The controls are held as pointers to members because each case makes its own dialog;
        // ordinary pointers would have no object to point to when the table is built.
        struct Case {
            QPushButton* TmyCMSsettingDlg::*Button;
            QComboBox* TmyCMSsettingDlg::*Combo;
            const char* File;
            QString Message; // empty: accepted
        };
        // press.icc appears both as refused for the monitor and as accepted for proofing, and
        // rgb.icc the other way round for CMYK and monitor. The verdict thus depends on the button
        // pressed and not only on the file.
        const Case Cases[] = {
            {&TmyCMSsettingDlg::Button3, &TmyCMSsettingDlg::cmbOut, "press.icc", "Invalid RGB color space."},
            {&TmyCMSsettingDlg::Button5, &TmyCMSsettingDlg::cmbWorking, "press.icc",
             "Invalid RGB color space."},
            {&TmyCMSsettingDlg::Button2, &TmyCMSsettingDlg::cmbCMYKin, "rgb.icc",
             "Invalid CMYK color space."},
            {&TmyCMSsettingDlg::Button3, &TmyCMSsettingDlg::cmbOut, "junk.icc",
             "Error : cannot read this ICC/ICM file."},
            {&TmyCMSsettingDlg::Button3, &TmyCMSsettingDlg::cmbOut, "rgb.icc", ""},
            {&TmyCMSsettingDlg::Button4, &TmyCMSsettingDlg::cmbProof, "press.icc", ""},
        };
        for (const Case& C : Cases) {
            // A new dialog for each case keeps an accepted profile from adding to the list that
            // the next case counts.
            TmyCMSsettingDlg Dlg(nullptr, {FFolder});
            QStringList Shown;
            // Both hooks replace windows that would wait for a user: messages are collected, and
            // the file choice returns the case's path at once.
            Dlg.ShowMessage = [&](const QString& Text) { Shown << Text; };
            Dlg.ChooseFile = [&] { return QString::fromStdString((Elsewhere / C.File).string()); };
            Dlg.show();
            QComboBox* Combo = Dlg.*C.Combo;
            const QStringList Before = Items(Combo);
            QTest::mouseClick(Dlg.*C.Button, Qt::LeftButton);
            if (C.Message.isEmpty()) {
                QVERIFY(Shown.isEmpty());
                // An accepted profile is added at the end of the list and chosen straight away.
                QCOMPARE(Combo->count(), Before.size() + 1);
                QCOMPARE(Combo->currentIndex(), Combo->count() - 1);
            } else {
                // Exactly one message is expected, and the list must keep its items and their
                // order.
                QCOMPARE(Shown, QStringList({C.Message}));
                QCOMPARE(Items(Combo), Before);
            }
        }
    }

    void ChoosingAMonitorProfileChangesTheDisplayTransform() {
        TmyCMS Cms;
        TICCProfileProperties P = Cms.GetProperties();
        // Starts from a known sRGB monitor, so the later change of output can only come from the
        // profile chosen in the dialog.
        P.MonitorICC = (FFolder / "sRGB.icc").string();
        Cms.SetProperties(P);
        const uint8_t Grey[4] = {100, 100, 100, 255};
        uint8_t Before[4], After[4];
        // The last argument counts pixels: one pixel of four bytes is converted into a separate
        // buffer, so Grey can serve again for the second run.
        Cms.TransformPixels(Grey, Before, 1);

        // TmyCMS asks for its settings through this hook. It must return true only after Values
        // has been filled, since that is what makes the new values count.
        setCMSSettingsDialog([this](TCMSDialogValues& Values) {
            TmyCMSsettingDlg Dlg(nullptr, {FFolder});
            Dlg.SetValues(Values);
            // exec blocks, so the input is queued beforehand and runs once the dialog's own event
            // loop has started. Dlg as the context drops the call if the dialog is destroyed
            // first.
            QTimer::singleShot(0, &Dlg, [&Dlg] {
                ChooseItem(Dlg.cmbOut, "Fixture linear display ");
                QTest::mouseClick(Dlg.BitBtn1, Qt::LeftButton);
            });
            if (Dlg.exec() != QDialog::Accepted) return false;
            Dlg.GetValues(Values);
            return true;
        });
        QVERIFY(Cms.ShowSettingsDialog(true));
        // The hook captures this test object and is not tied to Cms, so it is taken out before the
        // test ends.
        setCMSSettingsDialog(nullptr);
        QCOMPARE(Cms.GetProperties().MonitorICC, (FFolder / "Linear.icc").string());
        // The grey 100 in sRGB is about 0.127 of full light, which a purely linear encoding would
        // write as about 32.
        Cms.TransformPixels(Grey, After, 1);
        // A linear display needs darker values for the same mid grey.
        QVERIFY2(After[1] < Before[1], qPrintable(QString("%1 -> %2").arg(Before[1]).arg(After[1])));
    }

    void CancelChangesNothing() {
        TmyCMS Cms;
        const TICCProfileProperties Before = Cms.GetProperties();
        setCMSSettingsDialog([this](TCMSDialogValues& Values) {
            TmyCMSsettingDlg Dlg(nullptr, {FFolder});
            Dlg.SetValues(Values);
            QTimer::singleShot(0, &Dlg, [&Dlg] {
                // Another profile is chosen before Cancel, so there really is a change to discard.
                ChooseItem(Dlg.cmbOut, "Fixture linear display ");
                QTest::mouseClick(Dlg.BitBtn2, Qt::LeftButton);
            });
            if (Dlg.exec() != QDialog::Accepted) return false;
            Dlg.GetValues(Values);
            return true;
        });
        QVERIFY(!Cms.ShowSettingsDialog(true));
        setCMSSettingsDialog(nullptr);
        // The whole set of properties is compared, since a cancelled dialog must not touch
        // settings other than the monitor either.
        QVERIFY(Cms.GetProperties() == Before);
    }

    void PaintColourSlidersStoreIntoTheCheckedRegion() {
        TfrmAdjustPaintColors Dlg;
        TRegionAdjustments A;
        // Two regions get values of their own, so switching between them shows whether the sliders
        // follow the checked region.
        A.ShmodSat = -110;
        A.HmodHue = 90;
        Dlg.SetRegionAdjustments(A);
        Dlg.show();
        QCOMPARE(Dlg.JustShown, uint8_t(1));
        // Opening raises JustShown but not Changed, so the owner can tell a first showing from an
        // edit.
        QCOMPARE(Dlg.Changed, uint8_t(0));
        ClickIndicator(Dlg.RBtnShirt);
        QCOMPARE(Dlg.trbSat->value(), 0); // stored -110 is the slider's middle
        QCOMPARE(Dlg.trbHue->value(), 0);
        QCOMPARE(Dlg.Changed, uint8_t(0)); // choosing a region changes nothing
        ClickIndicator(Dlg.RBtnHair);
        // The hair hue of 90 stands at 128, about half of the slider's upper travel.
        QCOMPARE(Dlg.trbHue->value(), 128);

        ClickIndicator(Dlg.RbtnSkin);
        struct Case {
            QSlider* Slider;
            int Position;
            int SkinHue, SkinSat;
        };
        // The rows build on one another in the same dialog: the last one moves only saturation, so
        // the hue of -5 from the row before must remain. A full hue travel of 255 stands for 5, so
        // position 100 gives 1.96, stored as 2.
        for (const Case& C : {Case{Dlg.trbHue, 100, 2, 0}, Case{Dlg.trbHue, 255, 5, 0},
                              Case{Dlg.trbHue, -255, -5, 0}, Case{Dlg.trbSat, 255, -5, 40}}) {
            // Lowered before each drag, so the check below sees the flag raised by this drag and
            // not by an earlier one.
            Dlg.Changed = 0;
            testing::DragSlider(C.Slider, C.Position);
            QCOMPARE(Dlg.Changed, uint8_t(1));
            QCOMPARE(Dlg.Adjustments.SmodHue, C.SkinHue);
            QCOMPARE(Dlg.Adjustments.SmodSat, C.SkinSat);
        }
        QCOMPARE(Dlg.Adjustments.ShmodSat, -110); // other regions untouched
        ClickIndicator(Dlg.RBtnShirt);
        Dlg.Changed = 0;
        // The shirt's saturation is centred on -110 and reaches 110 to each side: -255 stores -220
        // and 255 stores 0.
        testing::DragSlider(Dlg.trbSat, -255);
        QCOMPARE(Dlg.Adjustments.ShmodSat, -220);
        testing::DragSlider(Dlg.trbSat, 255);
        QCOMPARE(Dlg.Adjustments.ShmodSat, 0);
    }

private:
    // Written once in initTestCase and only read after that.
    std::filesystem::path FFolder;
};

} // namespace tessel

QTEST_MAIN(tessel::TestColourDialogs)
#include "test_colourdialogs.moc"
