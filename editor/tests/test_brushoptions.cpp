// The brush options window driven through its edits, track bars and keys.
#include "TestEditions.h"
#include "editor/BrushOptions.h"
#include "editor/FormTable.h"
#include "editor/LanguageTexts.h"
#include "imaging/common.h"
#include "platform/Settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace tessel {

// Checks that an edit, its track bar and the form's public value stay in step, whichever of them
// is moved. Typed text is held to the bar's range and the bar's position becomes the public value,
// while a setter works from the bar back to the edit. Some bars hold other units than their edits
// show: opacity and hardness are percentages over a scale up to 255, and sigma is kept in tenths.
// ShowLayout has to run before keys or clicks are sent, since it shows the window and picks its
// controls. The last test looks at the window's place among the long-lived forms instead.
class TestBrushOptions : public QObject {
    Q_OBJECT

    // Replaces the text of Edit by Text, typed key by key as a user does.
    static void Type(QLineEdit* Edit, const QString& Text) {
        // Backspace on the selected text empties the edit first, so the form also meets an empty
        // edit and the partial numbers on the way: 1500 arrives as 1, 15, 150 and 1500. No Enter
        // follows, so the form has to react to the text as it changes.
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Backspace);
        QTest::keyClicks(Edit, Text);
    }

    // Gives null when the window does not become active in time, so callers check the result
    // before using it. The caller owns the form, which therefore goes away when the test function
    // returns, also after a failed check.
    std::unique_ptr<TfrmBrushOptions> ShownWith(int Layout) {
        auto Form = std::make_unique<TfrmBrushOptions>(kVuzazovEdition.BrushSizeOnlyHeight);
        Form->ShowLayout(Layout);
        if (!QTest::qWaitForWindowActive(Form.get())) return nullptr;
        return Form;
    }

private slots:
    // Label texts are compared with English words, so the language is fixed once before the tests
    // run.
    void initTestCase() { LanguageIndex = kEnglishIndex; }

    void startsClosedAndOpensWithItsValuesOffered() {
        TfrmBrushOptions Form(kVuzazovEdition.BrushSizeOnlyHeight);
        QVERIFY(Form.FCloseRequested);
        QVERIFY(!Form.FMouseEntered);
        QVERIFY(!Form.FChanged);
        Form.SetBrushSize(250);
        // SetBrushSize may have set the flag; it is cleared so that the true seen below can only
        // come from opening the window.
        Form.FChanged = false;
        Form.ShowLayout(1);
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        QVERIFY(!Form.FCloseRequested);
        QVERIFY(Form.FMouseEntered);
        QVERIFY(Form.FChanged);
        QCOMPARE(Form.BrushSize, 250);
        QCOMPARE(Form.Label1->text(), QString("Brush size"));
        QCOMPARE(Form.Label3->text(), QString("Hardness"));
    }

    void typedValuesReachTheBarsWithinTheirRanges_data() {
        QTest::addColumn<QString>("Edit");
        QTest::addColumn<QString>("Bar");
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<int>("Position");
        QTest::addColumn<QString>("Shown");
        QTest::newRow("size 250") << "edtBrushSize"
                                  << "trbBrushSize"
                                  << "250" << 250 << "250";
        // Past the bar's upper end of 1000, so the edit is rewritten with the limited value as
        // well.
        QTest::newRow("size 1500") << "edtBrushSize"
                                   << "trbBrushSize"
                                   << "1500" << 1000 << "1000";
        QTest::newRow("size 0") << "edtBrushSize"
                                << "trbBrushSize"
                                << "0" << 1 << "1";
        // The bar stops at 1, but the edit keeps the typed 0, unlike the size row above, where a 0
        // is rewritten as 1.
        QTest::newRow("opacity 0 gives 1") << "edtBrushOpacity"
                                           << "trbBrushOpacity"
                                           << "0" << 1 << "0";
        // 50 percent of 255 is 127.5, which rounds to 128; the edit goes on showing the
        // percentage.
        QTest::newRow("opacity 50") << "edtBrushOpacity"
                                    << "trbBrushOpacity"
                                    << "50" << 128 << "50";
        QTest::newRow("opacity 100") << "edtBrushOpacity"
                                     << "trbBrushOpacity"
                                     << "100" << 255 << "100";
        QTest::newRow("opacity 150") << "edtBrushOpacity"
                                     << "trbBrushOpacity"
                                     << "150" << 255 << "100";
        QTest::newRow("hardness 50") << "edtBrushHardness"
                                     << "trbBrushHardness"
                                     << "50" << 128 << "50";
        QTest::newRow("feather 300") << "edtFeather"
                                     << "trbFeather"
                                     << "300" << 254 << "254";
        QTest::newRow("feather 0") << "edtFeather"
                                   << "trbFeather"
                                   << "0" << 0 << "0";
        QTest::newRow("fuzziness 0") << "edtMagicwandFuzzy"
                                     << "trbMagicwandFuzzy"
                                     << "0" << 1 << "1";
        QTest::newRow("fuzziness 200") << "edtMagicwandFuzzy"
                                       << "trbMagicwandFuzzy"
                                       << "200" << 100 << "100";
        QTest::newRow("sigma 4.5") << "edtSigmaValue"
                                   << "trbSigmaValue"
                                   << "4.5" << 45 << "4.5";
        // 9 would be 90 tenths, beyond the bar's end of 50, so the edit is rewritten as 5.0, with
        // its decimal.
        QTest::newRow("sigma 9") << "edtSigmaValue"
                                 << "trbSigmaValue"
                                 << "9" << 50 << "5.0";
        // The x does not stay in the edit, and a value within the range keeps the form it was
        // typed in: 2, not 2.0.
        QTest::newRow("sigma letters dropped") << "edtSigmaValue"
                                               << "trbSigmaValue"
                                               << "2x" << 20 << "2";
    }

    void typedValuesReachTheBarsWithinTheirRanges() {
        QFETCH(QString, Edit);
        QFETCH(QString, Bar);
        QFETCH(QString, Typed);
        QFETCH(int, Position);
        QFETCH(QString, Shown);
        // Layout 1 hides the feather, fuzziness and sigma controls. Their rows work all the same,
        // because the keys are sent straight to the edit and not to whatever has the focus.
        auto Form = ShownWith(1);
        QVERIFY(Form);
        // The rows name the controls by object name; a renamed control gives null here and fails
        // the check below.
        auto* E = Form->findChild<QLineEdit*>(Edit);
        auto* B = Form->findChild<TTrackBar*>(Bar);
        QVERIFY(E && B);
        Type(E, Typed);
        QCOMPARE(B->value(), Position);
        QCOMPARE(E->text(), Shown);
    }

    void publicValuesFollowTheControls() {
        auto Form = ShownWith(1);
        QVERIFY(Form);
        Type(Form->edtBrushSize, "1500");
        Type(Form->edtBrushOpacity, "0");
        Type(Form->edtFeather, "300");
        Type(Form->edtSigmaValue, "4.5");
        // Cleared after the other edits, so that the check below proves the hardness edit sets the
        // flag by itself.
        Form->FChanged = false;
        Type(Form->edtBrushHardness, "50");
        QVERIFY(Form->FChanged);
        QCOMPARE(Form->BrushSize, 1000);
        QCOMPARE(Form->BrushOpacity, 1);
        QCOMPARE(Form->BrushHardness, 128);
        QCOMPARE(Form->Feather, 254);
        QCOMPARE(Form->Sigma, 4.5);
        // A bar moved by its setter shows in its edit, as percent for opacity.
        Form->SetBrushOpacity(300);
        // 300 is cut to the bar's end of 255, which the edit shows as 100 percent.
        QCOMPARE(Form->trbBrushOpacity->value(), 255);
        QCOMPARE(Form->edtBrushOpacity->text(), QString("100"));
        // The setter takes the bar's tenths, not the sigma itself: 5 would mean 0.5, which is
        // below the bar's start of 10, so the result is 1.0.
        Form->SetSigma(5);
        QCOMPARE(Form->edtSigmaValue->text(), QString("1.0"));
        QCOMPARE(Form->Sigma, 1.0);
    }

    void eachLayoutShowsItsControlsAtItsHeight_data() {
        QTest::addColumn<int>("Layout");
        QTest::addColumn<QStringList>("Visible");
        QTest::addColumn<int>("Height");
        // The height given to the constructor. It decides the outcome in layout 3 alone, where the
        // two editions differ (94 and 98); the other layouts have heights of their own, such as 98
        // for layout 5 with 94 passed in.
        QTest::addColumn<int>("SizeOnlyHeight");
        const QStringList Size{"Label1", "trbBrushSize", "edtBrushSize"};
        const QStringList Opacity{"Label2", "Label4", "trbBrushOpacity", "edtBrushOpacity"};
        const QStringList Hardness{"Label3", "Label5", "trbBrushHardness", "edtBrushHardness"};
        QTest::newRow("0") << 0 << Size + Opacity << 150 << 94;
        QTest::newRow("1") << 1 << Size + Opacity + Hardness << 205 << 94;
        QTest::newRow("2") << 2 << Size + QStringList{"Label6", "trbFeather", "edtFeather"} << 150 << 94;
        QTest::newRow("3") << 3 << Size << 94 << int(kVuzazovEdition.BrushSizeOnlyHeight);
        QTest::newRow("3 tesseltouch") << 3 << Size << 98 << int(kRetouchingEdition.BrushSizeOnlyHeight);
        QTest::newRow("4") << 4 << Size + Hardness << 150 << 94;
        QTest::newRow("5") << 5 << QStringList{"Label7", "Label8", "trbMagicwandFuzzy", "edtMagicwandFuzzy"}
                           << 98 << 94;
        QTest::newRow("6") << 6 << Size + QStringList{"Label9", "trbSigmaValue", "edtSigmaValue"} << 150 << 94;
    }

    void eachLayoutShowsItsControlsAtItsHeight() {
        QFETCH(int, Layout);
        QFETCH(QStringList, Visible);
        QFETCH(int, Height);
        QFETCH(int, SizeOnlyHeight);
        TfrmBrushOptions Form(SizeOnlyHeight);
        Form.ShowLayout(1); // a layout before hides what the next one does not use
        Form.ShowLayout(Layout);
        QVERIFY(Form.isVisible());
        QCOMPARE(Form.height(), Height);
        // Works in both directions: a listed control must be visible and an unlisted one hidden.
        // Children without an object name cannot be listed and are skipped.
        for (QWidget* Control : Form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (Control->objectName().isEmpty()) continue;
            QCOMPARE(Control->isVisible(), Visible.contains(Control->objectName()));
        }
        // Layout 5 puts the fuzziness where the size row was.
        if (Layout == 5) QCOMPARE(Form.trbMagicwandFuzzy->y(), 34);
        // A number beyond the known layouts 0 to 6 leaves the height alone but hides all the
        // controls, the nameless ones included, as this loop skips nothing.
        const int Before = Form.height();
        Form.ShowLayout(7);
        QCOMPARE(Form.height(), Before);
        for (QWidget* Control : Form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY(!Control->isVisible());
    }

    void aPressOnABarMovesTheThumbThere() {
        auto Form = ShownWith(5);
        QVERIFY(Form);
        TTrackBar* Bar = Form->trbMagicwandFuzzy;
        const int T = Bar->TrackEnd();
        QTest::mouseClick(Bar, Qt::LeftButton, {}, QPoint(Bar->width() - 1, Bar->height() / 2));
        QCOMPARE(Bar->value(), Bar->maximum());
        QTest::mouseClick(Bar, Qt::LeftButton, {}, QPoint(0, Bar->height() / 2));
        QCOMPARE(Bar->value(), Bar->minimum());
        QTest::mouseClick(Bar, Qt::LeftButton, {}, QPoint(Bar->width() / 2, Bar->height() / 2));
        // The thumb travels from T to the width less T, and the range 1 to 100 has 99 steps. With
        // a width of 200 and a T of 10, a press at 100 gives 99 * 90 / 180 = 49.5, rounded to the
        // even 50, plus 1 for the minimum: 51.
        const int Expected =
            static_cast<int>(std::nearbyint(99.0 * (Bar->width() / 2 - T) / (Bar->width() - 2 * T))) + 1;
        QCOMPARE(Bar->value(), Expected);
        QCOMPARE(Form->MagicWandFuzziness, Expected);
        Form->ShowLayout(6);
        TTrackBar* Sigma = Form->trbSigmaValue;
        // Presses a few pixels inside the bar's ends still give its limits, 10 and 50 tenths.
        QTest::mouseClick(Sigma, Qt::LeftButton, {}, QPoint(7, Sigma->height() / 2));
        QCOMPARE(Sigma->value(), 10);
        QTest::mouseClick(Sigma, Qt::LeftButton, {}, QPoint(Sigma->width() - 11, Sigma->height() / 2));
        QCOMPARE(Sigma->value(), 50);
    }

    void escapeClosesAndAsksForTheNextClickToOpen() {
        auto Form = ShownWith(0);
        QVERIFY(Form);
        // Sent to the edit and not to the form, so Escape has to work while a child control is
        // being typed in.
        QTest::keyClick(Form->edtBrushSize, Qt::Key_Escape);
        QVERIFY(!Form->isVisible());
        QVERIFY(Form->FCloseRequested);
        Form->ShowLayout(0);
        QVERIFY(!Form->FCloseRequested);
        Form->close(); // closed by its title bar: the next click opens it too
        QVERIFY(Form->FCloseRequested);
    }

    void pointerOverTheWindowIsNoticed() {
        auto Form = ShownWith(0);
        QVERIFY(Form);
        // Opening the window already sets the flag, so it is cleared to let the pointer's move
        // alone set it again.
        Form->FMouseEntered = false;
        QTest::mouseMove(Form.get(), QPoint(5, 5));
        QTRY_VERIFY(Form->FMouseEntered);
    }

    void isOneOfTheLongLivedFormsAfterTheAboutBox() {
        TFormContext Context{WithStartPage(kVuzazovEdition, 2), std::nullopt, nullptr};
        CreateLongLivedForms(Context);
        // Stays at -1 for a form that is not in the list, which fails the checks at the end.
        int About = -1, Brush = -1;
        for (size_t i = 0; i < LongLivedForms().size(); ++i) {
            if (LongLivedForms()[i]->inherits("tessel::TfrmAbout")) About = int(i);
            if (LongLivedForms()[i]->inherits("tessel::TfrmBrushOptions")) Brush = int(i);
        }
        // Freed before the checks, since a failed QVERIFY returns at once and would leave the
        // forms alive. The two indexes are plain numbers and stay usable.
        FreeLongLivedForms();
        QVERIFY(About > 0);
        QVERIFY(Brush > About);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestBrushOptions)
#include "test_brushoptions.moc"
