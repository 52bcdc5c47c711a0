// The File menu's library commands open their windows: the import windows, and the
// choosers in manage mode (their own caption, no select button, a Close button).
#include "ToolWindow.h"
#include "catalogue/ImportLayer.h"
#include "catalogue/LibraryChooser.h"
#include "catalogue/tests/PickerDriver.h"
#include "editor/LanguageTexts.h"
#include "imaging/common.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

namespace tessel {

using test::WhenShown;

// Triggers four File menu commands in turn and checks that each opens the right window, recognised
// by its type and English caption. Before each trigger a WhenShown handler is set up that inspects
// the window, records the result in Opened and clicks the button that closes it.
class TestLibraryCommands : public QObject {
    Q_OBJECT

private slots:
    void EachFileItemOpensItsWindow() {
        // Declared before Window so that it outlives the window opened on it.
        THostPlanesFixture Host(48, 40);
        auto Window = OpenToolWindow(Host);
        QVERIFY(Window);
        LanguageIndex = kEnglishIndex;
        // The window already exists when the language is set, so its captions have to be applied
        // again before they are compared with English text.
        Window->ApplyLanguage();
        QCOMPARE(Window->smImportJacket->text(), QString("Import Jackets..."));
        QVERIFY(Window->smManageBg->isVisible());

        bool Opened = false;
        // Has to be in place before the trigger, since Opened is checked as soon as trigger
        // returns.
        WhenShown<TFormImportLayer>([&](TFormImportLayer* Import) {
            Opened = Import->windowTitle() == "Import jackets";
            QTest::mouseClick(Import->BtnExit, Qt::LeftButton);
        });
        Window->smImportJacket->trigger();
        QVERIFY(Opened);

        // Cleared before each command; otherwise a true left by the previous window would hide one
        // that never opened.
        Opened = false;
        WhenShown<TFormImportBgLayer>([&](TFormImportBgLayer* Import) {
            Opened = Import->windowTitle() == "Import backgrounds";
            QTest::mouseClick(Import->BtnExit, Qt::LeftButton);
        });
        Window->smImportBg->trigger();
        QVERIFY(Opened);

        Opened = false;
        WhenShown<TFormImportJacket>([&](TFormImportJacket* Chooser) {
            // The caption alone is not enough: manage mode also has to hide the select button and
            // label the cancel button Close.
            Opened = Chooser->windowTitle() == "Manage jackets" && !Chooser->btnSelect->isVisible() &&
                     Chooser->btnCancel->text() == "Close";
            QTest::mouseClick(Chooser->btnCancel, Qt::LeftButton);
        });
        Window->smManageJacket->trigger();
        QVERIFY(Opened);

        Opened = false;
        WhenShown<TFormImportBg>([&](TFormImportBg* Chooser) {
            Opened = Chooser->windowTitle() == "Manage backgrounds" && !Chooser->btnSelect->isVisible() &&
                     Chooser->btnCancel->text() == "Close";
            QTest::mouseClick(Chooser->btnCancel, Qt::LeftButton);
        });
        Window->smManageBg->trigger();
        QVERIFY(Opened);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestLibraryCommands)
#include "test_library.moc"
