// Every control the main window shows, on each page of both editions, shows an icon from the
// program's data folder or a text, and does something when used; the controls of work the
// program cannot do yet are out of sight.
#include "TestEditions.h"
#include "HostPlanesFixture.h"
#include "ToolButtons.h"
#include "editor/dlgMain.h"
#include "editor/panels/ToolsPanel.h"
#include "imaging/common.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

namespace tessel {
namespace {

// QObject::receivers is protected; a pointer to it taken through this class reaches it.
struct TReceiversPeek : QObject {
    using QObject::receivers;
};
int ReceiversOf(const QObject* Object, const char* Signal) {
    constexpr int (QObject::*Receivers)(const char*) const = &TReceiversPeek::receivers;
    return (Object->*Receivers)(Signal);
}

int ButtonReceivers(const QAbstractButton* Button) {
    return ReceiversOf(Button, SIGNAL(clicked(bool))) + ReceiversOf(Button, SIGNAL(pressed())) +
           ReceiversOf(Button, SIGNAL(released())) + ReceiversOf(Button, SIGNAL(toggled(bool)));
}

// A button the user can press reaches a handler through one of its signals, besides the
// connections a button of its class makes to itself.
bool ButtonDoesSomething(const QAbstractButton* Button) {
    const QToolButton FreshTool;
    const QPushButton FreshPush;
    const QAbstractButton* Fresh = qobject_cast<const QToolButton*>(Button)
                                       ? static_cast<const QAbstractButton*>(&FreshTool)
                                       : static_cast<const QAbstractButton*>(&FreshPush);
    return ButtonReceivers(Button) > ButtonReceivers(Fresh);
}

bool ShowsIconOrText(const QAbstractButton* Button) {
    return !Button->icon().pixmap(16, 16).isNull() || !Button->text().trimmed().isEmpty();
}

// Takes the addresses the program hands to the desktop instead of opening them.
class TUrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void Open(const QUrl& Url) { Urls.push_back(Url); }

public:
    std::vector<QUrl> Urls;
};

struct TEditionCase {
    const char* Name;
    TEditionTraits Edition;
};

} // namespace

class TestControls : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> FHost;

    std::unique_ptr<TForm1> OpenWindow(const TEditionTraits& Edition) {
        std::filesystem::remove(SettingsStore::user().file());
        FHost.reset(); // the planes of a window before are named as the new ones
        FHost = std::make_unique<THostPlanesFixture>(48, 40);
        auto Window = std::make_unique<TForm1>(Edition, THostPlanes::Open(FHost->Params()));
        Window->show();
        if (!QTest::qWaitFor([&] { return Window->Document() != nullptr; })) return nullptr;
        QTest::qWait(20);
        return Window;
    }

    // Every visible button shows an icon or a text (the brush colour swatch its colour) and
    // reaches a handler; option boxes are read when their tool works.
    static void CheckVisibleButtons(const TForm1& Window, const QString& Where) {
        for (const QAbstractButton* Button : Window.findChildren<QAbstractButton*>()) {
            if (!Button->isVisible() || qobject_cast<const QTabBar*>(Button->parent())) continue;
            const QString What = Where + ": " + Button->objectName();
            if (Button == Window.ToolsPanel()->Shape1)
                QVERIFY2(Button->styleSheet().contains("background-color"),
                         qPrintable(What + " shows no colour"));
            else
                QVERIFY2(ShowsIconOrText(Button), qPrintable(What + " shows neither icon nor text"));
            if (qobject_cast<const QCheckBox*>(Button) || qobject_cast<const QRadioButton*>(Button)) continue;
            QVERIFY2(ButtonDoesSomething(Button), qPrintable(What + " reaches no handler"));
        }
    }

    static std::vector<TEditionCase> Editions() {
        return {{"tesselwarp", WithStartPage(kVuzazovEdition, 2)},
                {"tesseltouch", WithStartPage(kRetouchingEdition, 3)}};
    }

private slots:
    void initTestCase() { ProgramFolder(); }
    void cleanup() { FHost.reset(); }

    // The buttons of what is not built yet, the toolbar's file buttons and the test brush
    // among them, stay hidden on every page of both editions.
    void UnbuiltControlsStayHidden() {
        const char* const Hidden[] = {"btnRedEyePick", "btntestBrush", "btnReprocess", "btnPreviewPick"};
        for (const TEditionCase& Case : Editions()) {
            auto Window = OpenWindow(Case.Edition);
            QVERIFY(Window);
            for (int Page = 0; Page < Window->PageControl1->count(); ++Page) {
                Window->PageControl1->setCurrentIndex(Page);
                QTest::qWait(10);
                for (const char* Name : Hidden) {
                    // The dialogs the window owns may hold controls of the same name.
                    const auto Controls = Window->findChildren<QWidget*>(Name);
                    QVERIFY2(!Controls.isEmpty(), Name);
                    for (const QWidget* Control : Controls)
                        QVERIFY2(
                            !Control->isVisible(),
                            qPrintable(QString("%1 page %2: %3 shows").arg(Case.Name).arg(Page).arg(Name)));
                }
            }
        }
    }

    // On each page of both editions every visible button shows an icon that loads from the
    // data folder, or a text, and reaches a handler; every menu item reaches one too.
    void EveryVisibleControlShowsItselfAndWorks() {
        for (const TEditionCase& Case : Editions()) {
            auto Window = OpenWindow(Case.Edition);
            QVERIFY(Window);
            CheckVisibleButtons(*Window, QString("%1 as it opens").arg(Case.Name));
            for (int Page = 0; Page < Window->PageControl1->count(); ++Page) {
                Window->PageControl1->setCurrentIndex(Page);
                QTest::qWait(10);
                CheckVisibleButtons(*Window, QString("%1 page %2").arg(Case.Name).arg(Page));
            }
            std::vector<QMenu*> Menus;
            for (QAction* Top : Window->menuBar()->actions())
                if (Top->menu()) Menus.push_back(Top->menu());
            for (size_t i = 0; i < Menus.size(); ++i)
                for (QAction* Item : Menus[i]->actions()) {
                    if (!Item->isVisible() || Item->isSeparator()) continue;
                    if (Item->menu()) {
                        Menus.push_back(Item->menu());
                        continue;
                    }
                    QVERIFY2(ReceiversOf(Item, SIGNAL(triggered(bool))) > 0,
                             qPrintable(QString("%1: menu item %2 reaches no handler")
                                            .arg(Case.Name, Item->objectName())));
                }
        }
    }

    // A visible tool button, clicked, is the one pressed and makes a tool current; the options
    // it shows pass the check above.
    void EachVisibleToolButtonTakesItsTool() {
        auto Window = OpenWindow(WithStartPage(kRetouchingEdition, 3));
        QVERIFY(Window);
        Window->PageControl1->setCurrentIndex(3);
        QTest::qWait(10);
        int Visible = 0;
        for (QToolButton* Button : Window->ToolsPanel()->PnOfButton->findChildren<QToolButton*>()) {
            if (!Button->isVisible()) continue;
            ++Visible;
            Window->actHandExecute();
            const int Before = Window->FCurrentTool;
            QTest::mouseClick(Button, Qt::LeftButton);
            QVERIFY2(Button->isChecked(), qPrintable(Button->objectName()));
            QVERIFY2(Window->FCurrentTool != Before || Button == ToolButton(*Window, "btnHand"),
                     qPrintable(Button->objectName()));
            CheckVisibleButtons(*Window, "with " + Button->objectName());
        }
        QVERIFY(Visible > 0);
    }

    // F1 opens the help page that ships with the program; both help pages have a section for
    // each page of the window, and their pictures and style sheet ship beside them.
    void F1OpensTheShippedHelp() {
        TUrlCatcher Catcher;
        QDesktopServices::setUrlHandler("file", &Catcher, "Open");
        auto Window = OpenWindow(WithStartPage(kRetouchingEdition, 3));
        QVERIFY(Window);
        QTest::keyClick(Window.get(), Qt::Key_F1);
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(Catcher.Urls.size(), 1);
        const std::filesystem::path Page = Catcher.Urls.front().toLocalFile().toStdString();
        QCOMPARE(Page, programFolder() / "help" / "help.html");
        for (const char* Name : {"help.html", "helpjp.html"}) {
            std::ifstream File(programFolder() / "help" / Name);
            std::stringstream Text;
            Text << File.rdbuf();
            const std::string Html = Text.str();
            QVERIFY2(!Html.empty(), Name);
            for (const char* Section : {"id=\"retouch\"", "id=\"adjust\"", "id=\"effect\"", "id=\"tools\""})
                QVERIFY2(Html.find(Section) != std::string::npos,
                         qPrintable(QString("%1 lacks %2").arg(Name, Section)));
            const std::regex Linked("(?:src|href)=\"([^\"#:]+)\"");
            int Files = 0;
            for (std::sregex_iterator It(Html.begin(), Html.end(), Linked), End; It != End; ++It, ++Files)
                QVERIFY2(
                    std::filesystem::exists(programFolder() / "help" / (*It)[1].str()),
                    qPrintable(QString("%1: %2 is missing").arg(Name, QString::fromStdString((*It)[1]))));
            QVERIFY(Files > 0);
        }
    }

    // Every tool, toolbar and history button, shown or kept out of sight for now, has an icon
    // that loads from the data folder; one missing from the folder shows nothing, which the
    // checks above and here catch rather than showing an empty box.
    void EveryToolToolbarAndHistoryButtonHasAnIconThatLoads() {
        auto Window = OpenWindow(WithStartPage(kVuzazovEdition, 2));
        QVERIFY(Window);
        int Icons = 0;
        QList<QToolButton*> Buttons = Window->ToolsPanel()->PnOfButton->findChildren<QToolButton*>();
        for (QToolButton* Button : Window->ToolBar1->findChildren<QToolButton*>())
            if (Button->objectName().startsWith("Tool") && Button->text().isEmpty())
                Buttons.push_back(Button);
        Buttons << ToolButton(*Window, "btnEyedrop") << Window->grpHistory->btnUndo2
                << Window->grpHistory->btnRedo2;
        for (const QToolButton* Button : Buttons) {
            QVERIFY2(!Button->icon().pixmap(16, 16).isNull(), qPrintable(Button->objectName()));
            ++Icons;
        }
        QVERIFY(Icons > 30);
        QVERIFY(QIcon(QString::fromStdString((programFolder() / "icons" / "no-such-icon.svg").string()))
                    .pixmap(16, 16)
                    .isNull());
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestControls)
#include "test_controls.moc"
