// The File menu's library commands open their windows: the import windows, and the
// choosers in manage mode (their own caption, no select button, a Close button).
#include "ToolWindow.h"
#include "catalogue/ImportLayer.h"
#include "catalogue/LibraryChooser.h"
#include "editor/LanguageTexts.h"
#include "imaging/common.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace tessel {

namespace {

// Runs Check on the next shown modal dialog of type T, then closes it.
template <class T> void WhenShown(std::function<void(T*)> Check) {
    auto* Poll = new QTimer;
    Poll->setInterval(10);
    QObject::connect(Poll, &QTimer::timeout, [Poll, Check] {
        auto* Dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!Dialog || !Dialog->isVisible()) return;
        Poll->stop();
        Poll->deleteLater();
        Check(Dialog);
        static_cast<QDialog*>(Dialog)->reject();
    });
    Poll->start();
}

} // namespace

class TestLibraryCommands : public QObject {
    Q_OBJECT

private slots:
    void EachFileItemOpensItsWindow() {
        THostPlanesFixture Host(48, 40);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        LanguageIndex = kEnglishIndex;
        Window->ApplyLanguage();
        QCOMPARE(Window->smImportJacket->text(), QString("Import Jackets..."));
        QVERIFY(Window->smManageBg->isVisible());

        bool Opened = false;
        WhenShown<TFormImportLayer>([&](TFormImportLayer* Import) {
            Opened = Import->windowTitle() == "Import jackets";
        });
        Window->smImportJacket->trigger();
        QVERIFY(Opened);

        Opened = false;
        WhenShown<TFormImportBgLayer>([&](TFormImportBgLayer* Import) {
            Opened = Import->windowTitle() == "Import backgrounds";
        });
        Window->smImportBg->trigger();
        QVERIFY(Opened);

        Opened = false;
        WhenShown<TFormImportJacket>([&](TFormImportJacket* Chooser) {
            Opened = Chooser->windowTitle() == "Manage jackets" && !Chooser->btnSelect->isVisible() &&
                     Chooser->btnCancel->text() == "Close";
        });
        Window->smManageJacket->trigger();
        QVERIFY(Opened);

        Opened = false;
        WhenShown<TFormImportBg>([&](TFormImportBg* Chooser) {
            Opened = Chooser->windowTitle() == "Manage backgrounds" && !Chooser->btnSelect->isVisible() &&
                     Chooser->btnCancel->text() == "Close";
        });
        Window->smManageBg->trigger();
        QVERIFY(Opened);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestLibraryCommands)
#include "test_library.moc"
