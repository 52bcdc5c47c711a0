// The history panel driven through its list and buttons, the command guard and the update due rule.
#include "HostPlanesFixture.h"
#include "editor/dlgMain.h"
#include "engine/core.h"
#include "imaging/common.h"
#include "platform/Settings.h"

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
    std::time_t When = std::time(nullptr);
    std::tm Local{};
    localtime_r(&When, &Local);
    Local.tm_mday += DaysFromToday;
    Local.tm_hour = 12; // away from daylight-saving edges
    When = std::mktime(&Local);
    localtime_r(&When, &Local);
    char Text[32];
    std::strftime(Text, sizeof Text, "0/%d/%m/%Y", &Local);
    return std::vector<uint8_t>(Text, Text + std::strlen(Text));
}

std::vector<uint8_t> Bytes(const char* Text) {
    return std::vector<uint8_t>(Text, Text + std::strlen(Text));
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    std::unique_ptr<TForm1> Window;

    // The document's red plane.
    std::vector<uint8_t> Pixels() const {
        TMyFilter& Doc = *Window->Document();
        const size_t N = size_t(Doc.GetWidth()) * size_t(Doc.GetHeight());
        std::vector<uint8_t> R(N), G(N), B(N);
        Doc.ExportPlanes(R.data(), G.data(), B.data(), Doc.GetWidth(), Doc.GetHeight());
        R.insert(R.end(), G.begin(), G.end());
        R.insert(R.end(), B.begin(), B.end());
        return R;
    }
    // One recorded step of the whole photo, as a command records it.
    void Edit(const std::function<void(TMyFilter&)>& Change, const std::string& Caption) {
        TMyFilter& Doc = *Window->Document();
        Doc.PrepareHistoryEvent(osOutput);
        Change(Doc);
        Doc.AddHistoryEvent(osOutput, Caption, 2);
        Window->RefreshHistoryList();
    }
    void ClickLine(int Row) {
        QListWidget* List = Window->lstHistory;
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {},
                          List->visualItemRect(List->item(Row)).center());
    }
    void ShowToolsPage() {
        QTabBar* Tabs = Window->PageControl1->tabBar();
        QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(3).center());
        QCOMPARE(Window->PageControl1->currentIndex(), 3);
    }

private slots:
    void init() {
        std::filesystem::remove(SettingsStore::user().file());
        Host = std::make_unique<THostPlanesFixture>(48, 32);
        Window = std::make_unique<TForm1>(TEdition{std::string(kVuzazovRoot), 2},
                                          THostPlanes::Open(Host->Params()));
        Window->show();
        QVERIFY(QTest::qWaitFor([&] { return Window->Document() != nullptr; }));
    }
    void cleanup() {
        Window.reset();
        Host.reset();
    }

    void listShowsTheStepsAndClicksGoBackToAnyOfThem() {
        std::vector<std::vector<uint8_t>> States{Pixels()};
        Edit([](TMyFilter& Doc) { Doc.Desaturate(1); }, "first");
        States.push_back(Pixels());
        Edit([](TMyFilter& Doc) { Doc.Sepia(30, 40, 10, 1); }, "second");
        States.push_back(Pixels());
        Edit([](TMyFilter& Doc) { Doc.AdjustHueSaturation(0, 0, 60, 1); }, "third");
        States.push_back(Pixels());
        for (size_t i = 1; i < States.size(); ++i)
            QVERIFY(States[i] != States[i - 1]);

        ShowToolsPage();
        QListWidget* List = Window->lstHistory;
        QCOMPARE(List->count(), 4);
        QCOMPARE(List->item(2)->text(), QString("second"));
        QCOMPARE(List->currentRow(), 3);
        for (int Row : {1, 0, 2, 3, 0}) {
            ClickLine(Row);
            QCOMPARE(List->currentRow(), Row);
            QCOMPARE(List->count(), 4); // redo steps stay listed
            QVERIFY(Pixels() == States[size_t(Row)]);
        }
        QCOMPARE(Window->StatusPanel0->text(), QString("48x32 px"));
    }

    void undoAndRedoButtonsStepThroughTheHistory() {
        const std::vector<uint8_t> Opened = Pixels();
        Edit([](TMyFilter& Doc) { Doc.Desaturate(1); }, "grey");
        const std::vector<uint8_t> Grey = Pixels();
        ShowToolsPage();
        QTest::mouseClick(Window->btnUndo2, Qt::LeftButton);
        QVERIFY(Pixels() == Opened);
        QCOMPARE(Window->lstHistory->currentRow(), 0);
        QTest::mouseClick(Window->btnUndo2, Qt::LeftButton); // nothing before the opened photo
        QVERIFY(Pixels() == Opened);
        QTest::mouseClick(Window->btnRedo2, Qt::LeftButton);
        QVERIFY(Pixels() == Grey);
        QCOMPARE(Window->lstHistory->currentRow(), 1);
        QTest::mouseClick(Window->btnRedo2, Qt::LeftButton); // nothing after the last step
        QVERIFY(Pixels() == Grey);
        // A new step after an undo drops the step that was undone.
        QTest::mouseClick(Window->btnUndo2, Qt::LeftButton);
        Edit([](TMyFilter& Doc) { Doc.Sepia(30, 40, 10, 1); }, "sepia");
        QCOMPARE(Window->lstHistory->count(), 2);
        QCOMPARE(Window->lstHistory->item(1)->text(), QString("sepia"));
    }

    void resetStartsAgainFromTheHostPhotoOnlyWhenConfirmed() {
        const std::vector<uint8_t> Opened = Pixels();
        Edit([](TMyFilter& Doc) { Doc.Desaturate(1); }, "grey");
        ShowToolsPage();
        auto Answer = [](QMessageBox::StandardButton Button) {
            QTimer::singleShot(0, [Button] {
                auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(Box);
                QTest::mouseClick(Box->button(Button), Qt::LeftButton);
            });
        };
        Answer(QMessageBox::No);
        QTest::mouseClick(Window->btnResetHistory, Qt::LeftButton);
        QCOMPARE(Window->lstHistory->count(), 2);
        QVERIFY(Pixels() != Opened);
        Answer(QMessageBox::Yes);
        QTest::mouseClick(Window->btnResetHistory, Qt::LeftButton);
        QVERIFY(Window->Document());
        QCOMPARE(Window->lstHistory->count(), 1);
        QVERIFY(Pixels() == Opened);
    }

    void commandGuardClearsItselfOnce() {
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
        const std::string Key(kVuzazovRoot);
        for (const Case& C : Cases) {
            Store.deleteValue(Key, "AutoUpdate");
            Store.deleteValue(Key, "LTV");
            if (C.Interval) Store.writeInteger(Key, "AutoUpdate", *C.Interval);
            if (C.Last) Store.writeBinary(Key, "LTV", *C.Last);
            QVERIFY2(Window->IsUpdateCheckDue() == C.Due, C.Name);
        }
        // A date followed by a zero byte, as a C string would be stored, still reads.
        std::vector<uint8_t> Terminated = CheckDate(0);
        Terminated.push_back(0);
        Terminated.push_back('9');
        Store.writeInteger(Key, "AutoUpdate", 1);
        Store.writeBinary(Key, "LTV", Terminated);
        QVERIFY(!Window->IsUpdateCheckDue());
    }

    void hostLoadStartsTheUpdateTimerUnlessChecksAreOff() {
        for (const int Interval : {7, 0}) {
            Window.reset();
            SettingsStore::user().writeInteger(kVuzazovRoot, "AutoUpdate", Interval);
            Window = std::make_unique<TForm1>(TEdition{std::string(kVuzazovRoot), 2},
                                              THostPlanes::Open(Host->Params()));
            QSignalSpy Fired(Window->tmrCheckUpdate, &QTimer::timeout);
            Window->show();
            QVERIFY(QTest::qWaitFor([&] { return Window->Document() != nullptr; }));
            QTest::qWait(200);
            QCOMPARE(Fired.count(), Interval == 0 ? 0 : 1); // once per load
        }
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestHistory)
#include "test_history.moc"
