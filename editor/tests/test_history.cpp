// The history panel driven through its list and buttons, the command guard and the update due rule.
#include "TestEditions.h"
#include "ToolButtons.h"
#include "ToolWindow.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <chrono>
#include <ctime>

namespace tessel {

namespace {

// "0/dd/mm/yyyy" of the local date DaysFromToday days from today.
std::vector<uint8_t> CheckDate(int DaysFromToday) {
    // The date is taken from the clock at run time, so the cases built on it hold on whatever day
    // the test runs.
    std::time_t When = std::time(nullptr);
    std::tm Local{};
    localtime_r(&When, &Local);
    Local.tm_mday += DaysFromToday;
    Local.tm_hour = 12; // away from daylight-saving edges
    // mktime carries a day that falls outside the month: on 3 March, six days back gives day -3,
    // which becomes 25 February in a common year.
    When = std::mktime(&Local);
    localtime_r(&When, &Local);
    char Text[32];
    std::strftime(Text, sizeof Text, "0/%d/%m/%Y", &Local);
    // strlen leaves out the closing zero, so the stored value is the 12 characters alone; the
    // zero-terminated form is tried separately in the update test.
    return std::vector<uint8_t>(Text, Text + std::strlen(Text));
}

std::vector<uint8_t> Bytes(const char* Text) {
    return std::vector<uint8_t>(Text, Text + std::strlen(Text));
}

} // namespace

// QtTest runs the private slots in the order declared, with init() and cleanup() around each, so
// no test sees the history or pixels of another.
class TestHistory : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    // Declared after Host, so even implicit destruction drops the window before the fixture it was
    // opened on.
    std::unique_ptr<TForm1> Window;

    // One brush stroke across the photo at height Y: one history step.
    void BrushStroke(int Y) {
        // The tool is chosen on every call because EnterSelectionMode() may have switched away
        // from the brush since the last stroke.
        ClickTool(*Window, "btnBrushx");
        // The photo is 48 by 32, so x from 4 to 40 stays inside it and Y has to be below 32.
        Stroke(*Window, {QPoint(4, Y), QPoint(20, Y), QPoint(40, Y)});
    }
    // The history panel answers in selection mode.
    void EnterSelectionMode() {
        // A failed QVERIFY returns from this helper only: the test is marked as failed, but its
        // caller carries on.
        ClickTool(*Window, "btnSelect");
        QVERIFY(Window->FSelectMode);
        QVERIFY(Window->grpHistory->isEnabled());
    }
    void ClickLine(int Row) {
        QListWidget* List = Window->grpHistory->lstHistory;
        // visualItemRect() answers in viewport coordinates, so the click goes to the viewport and
        // not to the list itself. Row must exist, since item() gives null beyond the end.
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {},
                          List->visualItemRect(List->item(Row)).center());
    }

private slots:
    void init() {
        // The size is relied on further down: the stroke heights fit within 32 rows and the status
        // panel is expected to read 48x32 px.
        Host = std::make_unique<THostPlanesFixture>(48, 32);
        Window = OpenToolWindow(*Host);
        QVERIFY(Window);
    }
    void cleanup() {
        Window.reset();
        Host.reset();
    }

    void listShowsTheStepsAndClicksGoBackToAnyOfThem() {
        // States runs parallel to the list: entry 0 is the opened photo and entry n the pixels
        // after stroke n, so a row number indexes both.
        std::vector<std::vector<uint8_t>> States{TargetPixels(*Window)};
        for (int Y : {6, 16, 26}) {
            BrushStroke(Y);
            States.push_back(TargetPixels(*Window));
            // Neighbouring states have to differ, or the comparison by row below could pass on the
            // wrong step.
            QVERIFY(States.back() != States[States.size() - 2]);
        }
        EnterSelectionMode();
        QListWidget* List = Window->grpHistory->lstHistory;
        QCOMPARE(List->count(), 4);
        QCOMPARE(List->item(1)->text(), QString::fromStdString(Window->GetLanguageText("act_Brush")));
        QCOMPARE(List->currentRow(), 3);
        // Starting from row 3 this goes back two, back one, forward two, forward one and back
        // three, so jumps over several steps are tried in both directions.
        for (int Row : {1, 0, 2, 3, 0}) {
            ClickLine(Row);
            QCOMPARE(List->currentRow(), Row);
            QCOMPARE(List->count(), 4); // the steps ahead stay listed
            QVERIFY(TargetPixels(*Window) == States[size_t(Row)]);
        }
        QCOMPARE(Window->StatusPanel0->text(), QString("48x32 px"));
    }

    // The panel under the pages lists the same steps: it follows undo and redo, answers
    // when the Tools page's panel does, and a click in it goes to that step.
    void secondPanelFollowsTheSameHistory() {
        THistoryPanel* Second = Window->grpHistory2;
        QVERIFY(Second);
        QListWidget* List = Window->grpHistory->lstHistory;
        std::vector<std::vector<uint8_t>> States{TargetPixels(*Window)};
        for (int Y : {6, 16}) {
            BrushStroke(Y);
            States.push_back(TargetPixels(*Window));
        }
        // Before selection mode the test asks only that both panels agree, whichever state they
        // are in.
        QCOMPARE(Second->isEnabled(), Window->grpHistory->isEnabled());
        EnterSelectionMode();
        QVERIFY(Second->isEnabled());
        QCOMPARE(Second->lstHistory->count(), 3);
        for (int Row = 0; Row < 3; ++Row)
            QCOMPARE(Second->lstHistory->item(Row)->text(), List->item(Row)->text());
        QCOMPARE(Second->lstHistory->currentRow(), 2);
        // The buttons pressed belong to the first panel; the second has to follow without being
        // touched.
        QTest::mouseClick(Window->grpHistory->btnUndo2, Qt::LeftButton);
        QCOMPARE(Second->lstHistory->currentRow(), 1);
        QTest::mouseClick(Window->grpHistory->btnRedo2, Qt::LeftButton);
        QCOMPARE(Second->lstHistory->currentRow(), 2);
        // From row 2 this goes back two, forward two and back one, and both lists must move
        // although only the second is clicked.
        for (int Row : {0, 2, 1}) {
            QListWidget* Lines = Second->lstHistory;
            QTest::mouseClick(Lines->viewport(), Qt::LeftButton, {}, Lines->visualItemRect(Lines->item(Row)).center());
            QCOMPARE(Lines->currentRow(), Row);
            QCOMPARE(List->currentRow(), Row);
            QCOMPARE(Lines->count(), 3);
            QVERIFY(TargetPixels(*Window) == States[size_t(Row)]);
        }
    }

    void undoAndRedoButtonsStepThroughTheHistory() {
        const std::vector<uint8_t> Opened = TargetPixels(*Window);
        BrushStroke(10);
        const std::vector<uint8_t> Painted = TargetPixels(*Window);
        EnterSelectionMode();
        QTest::mouseClick(Window->grpHistory->btnUndo2, Qt::LeftButton);
        QVERIFY(TargetPixels(*Window) == Opened);
        QCOMPARE(Window->grpHistory->lstHistory->currentRow(), 0);
        QTest::mouseClick(Window->grpHistory->btnUndo2, Qt::LeftButton); // nothing before the opened photo
        QVERIFY(TargetPixels(*Window) == Opened);
        QTest::mouseClick(Window->grpHistory->btnRedo2, Qt::LeftButton);
        QVERIFY(TargetPixels(*Window) == Painted);
        QCOMPARE(Window->grpHistory->lstHistory->currentRow(), 1);
        QTest::mouseClick(Window->grpHistory->btnRedo2, Qt::LeftButton); // nothing after the last step
        QVERIFY(TargetPixels(*Window) == Painted);
        // A new step after an undo takes the place of the step undone.
        QTest::mouseClick(Window->grpHistory->btnUndo2, Qt::LeftButton);
        // The count stays at 2, the opened photo and this stroke; had the undone stroke been kept,
        // it would be 3.
        BrushStroke(20);
        QCOMPARE(Window->grpHistory->lstHistory->count(), 2);
        QCOMPARE(Window->grpHistory->lstHistory->currentRow(), 1);
    }

    void resetStartsAgainFromTheHostPhotoOnlyWhenConfirmed() {
        const std::vector<uint8_t> Opened = TargetPixels(*Window);
        BrushStroke(10);
        EnterSelectionMode();
        // The answer has to be queued before the click that opens the box, because that click does
        // not return until the box closes; the timer fires inside the box's own event loop. Button
        // is captured by value since the lambda runs after Answer has returned.
        auto Answer = [](QMessageBox::StandardButton Button) {
            QTimer::singleShot(0, [Button] {
                auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(Box);
                QTest::mouseClick(Box->button(Button), Qt::LeftButton);
            });
        };
        Answer(QMessageBox::No);
        QTest::mouseClick(Window->grpHistory->btnResetHistory, Qt::LeftButton);
        QCOMPARE(Window->grpHistory->lstHistory->count(), 2);
        QVERIFY(TargetPixels(*Window) != Opened);
        Answer(QMessageBox::Yes);
        Host->UnlinkNames(); // as the editor leaves them: the reset reads the planes it mapped
        QTest::mouseClick(Window->grpHistory->btnResetHistory, Qt::LeftButton);
        QVERIFY(Window->Document());
        // One line is left, the opened photo, so the stroke is gone from the history and not
        // merely undone.
        QCOMPARE(Window->grpHistory->lstHistory->count(), 1);
        QVERIFY(TargetPixels(*Window) == Opened);
    }

    void heldShrinkKeepsWarpingUntilTheRelease() {
        // Released first because assigning straight away would build the new window while the old
        // one was still alive.
        Window.reset();
        Window = std::make_unique<TForm1>(WithStartPage(kVuzazovEdition, 2),
                                          THostPlanes::Open(Host->Params()));
        Window->show();
        // The warp layer is not there as soon as show() returns, so the test waits for it before
        // touching the tool.
        QVERIFY(QTest::qWaitFor([&] { return Window->FWarpLayer != nullptr; }));
        QTest::mouseClick(ToolButton(*Window, "btnShrink"), Qt::LeftButton);
        const QPoint Centre = Window->Image1->rect().center();
        // The pointer comes to the point, then the button goes down and stays.
        QMouseEvent Arrive(QEvent::MouseMove, QPointF(Centre), QPointF(Window->Image1->mapToGlobal(Centre)),
                           Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Window->Image1, &Arrive);
        QTest::mousePress(Window->Image1, Qt::LeftButton, {}, Centre);
        // copy() makes a deep copy, so later drawing cannot alter the picture compared against.
        const QImage Pressed = Window->Image1->Bitmap().copy();
        // No mouse event is sent after the press, so a change here can only come from the repeat
        // while the button is held.
        QTRY_VERIFY(Window->Image1->Bitmap() != Pressed);
        QTest::mouseRelease(Window->Image1, Qt::LeftButton, {}, Centre);
        QVERIFY(!Window->tmrrepeatCommand->isActive());
        const QImage Released = Window->Image1->Bitmap().copy();
        // The wait keeps the event loop running, so a repeat still pending after the release would
        // show up as a changed picture.
        QTest::qWait(450);
        QCOMPARE(Window->Image1->Bitmap(), Released);
    }

    void commandGuardClearsItselfOnce() {
        // The flag is set by hand with no command running, which leaves the timer as the thing
        // that has to clear it.
        Window->FCommandBusy = true;
        Window->TimerCheck->start();
        QTRY_VERIFY(!Window->FCommandBusy);
        QVERIFY(!Window->TimerCheck->isActive());
    }

    void updateCheckIsDueByIntervalAndLastDate() {
        struct Case {
            const char* Name;
            std::optional<int> Interval;
            std::optional<std::vector<uint8_t>> Last;
            bool Due;
        };
        // An interval is met when that many days have passed: with 7, six days ago is not due and
        // seven is. Zero switches checks off whatever the date, and 5 is treated as 1, so
        // yesterday is already due. A date that is unreadable or in the future counts as due. In
        // Last, nullopt means no stored value, while an empty vector is a stored value of no
        // bytes.
        const Case Cases[] = {
            {"weekly, six days ago", 7, CheckDate(-6), false},
            {"weekly, seven days ago", 7, CheckDate(-7), true},
            {"daily, today", 1, CheckDate(0), false},
            {"daily, yesterday", 1, CheckDate(-1), true},
            {"monthly, 29 days ago", 30, CheckDate(-29), false},
            {"monthly, 30 days ago", 30, CheckDate(-30), true},
            {"weekly, a week ahead", 7, CheckDate(7), true},
            {"never", 0, CheckDate(-400), false},
            {"never, no date", 0, std::nullopt, false},
            {"unlisted interval counts as daily", 5, CheckDate(-1), true},
            {"unlisted interval, today", 5, CheckDate(0), false},
            {"no interval counts as daily", std::nullopt, CheckDate(-2), true},
            {"no date yet", 30, std::nullopt, true},
            {"two bytes", 30, Bytes("0/"), true},
            {"letters", 30, Bytes("0/ab/cd/efgh"), true},
            {"no day that exists", 30, Bytes("0/31/02/2024"), true},
            {"month 13", 30, Bytes("0/01/13/2024"), true},
            {"missing year", 30, Bytes("0/01/02/"), true},
            {"trailing text", 30, Bytes("0/01/02/2024x"), true},
            {"empty", 30, std::vector<uint8_t>{}, true},
        };
        SettingsStore& Store = SettingsStore::user();
        const std::string Key(kRetouchingRoot);
        for (const Case& C : Cases) {
            // Both values are removed first, or a case with nullopt would read what the case
            // before it had stored.
            Store.deleteValue(Key, "AutoUpdate");
            Store.deleteValue(Key, "LTV");
            if (C.Interval) Store.writeInteger(Key, "AutoUpdate", *C.Interval);
            if (C.Last) Store.writeBinary(Key, "LTV", *C.Last);
            QVERIFY2(Window->IsUpdateCheckDue() == C.Due, C.Name);
        }
        // A date followed by a zero byte, as a C string would be stored, still reads.
        std::vector<uint8_t> Terminated = CheckDate(0);
        // The 9 after the zero shows that reading stops at the zero. Were it taken as trailing
        // text, the date would be unreadable and the check due, as in the table.
        Terminated.push_back(0);
        Terminated.push_back('9');
        Store.writeInteger(Key, "AutoUpdate", 1);
        Store.writeBinary(Key, "LTV", Terminated);
        QVERIFY(!Window->IsUpdateCheckDue());
    }

    void hostLoadStartsTheUpdateTimerUnlessChecksAreOff() {
        for (const int Interval : {7, 0}) {
            Window.reset();
            // Written before the window is built, so the interval is in place when the photo
            // loads.
            SettingsStore::user().writeInteger(kVuzazovRoot, "AutoUpdate", Interval);
            Window = std::make_unique<TForm1>(WithStartPage(kVuzazovEdition, 2),
                                              THostPlanes::Open(Host->Params()));
            // The spy is attached before show(), so a timeout during the wait for the document is
            // counted too.
            QSignalSpy Fired(Window->tmrCheckUpdate, &QTimer::timeout);
            Window->show();
            QVERIFY(QTest::qWaitFor([&] { return Window->Document() != nullptr; }));
            // Leaves time for the timer to fire, and for an unwanted second timeout to be caught.
            QTest::qWait(200);
            QCOMPARE(Fired.count(), Interval == 0 ? 0 : 1); // once per load
        }
    }
};

} // namespace tessel

// Supplies main() with a QApplication, which the widgets need. The class has Q_OBJECT inside a
// .cpp, so the moc output must be included after it for the program to link.
QTEST_MAIN(tessel::TestHistory)
#include "test_history.moc"
