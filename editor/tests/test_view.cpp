// The canvas view driven through its widgets: zoom steps, fit, the zoom box, panning and
// the scrolled repaint, over host planes made as the plug-in makes them.
#include "HostPlanesFixture.h"
#include "ToolButtons.h"
#include "editor/dlgMain.h"
#include "engine/core.h"
#include "imageio/ImageBuffer.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace tessel {

// Compares the view with a full repaint and reports the first differing pixel. As a macro it
// expands QVERIFY2 in the test itself, so a mismatch ends that test; inside a helper function it
// would end only the helper. The do-while makes it one statement.
#define VERIFY_FULL_PAINT(Window)                                                                            \
    do {                                                                                                     \
        const QString Difference = ViewDiffersFromFullPaint(Window);                                         \
        QVERIFY2(Difference.isEmpty(), qPrintable(Difference));                                              \
    } while (false)

// Each window test opens a TForm1 over its own host planes, drives it by clicks, keys and drags,
// then checks zoom and origin separately from the pixels. The separation matters because the
// reference image is painted from the window's current zoom and origin: it shows that the pixels
// agree with that state, not that the state is right. Private slots are the tests, and a slot
// ending in _data supplies the rows for the slot of the same name.
class TestView : public QObject {
    Q_OBJECT

    // The Retouching edition opens on the document view, not on face warping.
    const TEditionTraits& Retouching = kRetouchingEdition;

    // Returns null when a wait times out, because QVERIFY cannot be used in a function that
    // returns a value; the caller must verify the pointer before using it. Tests declare the host
    // before the window, so the window is destroyed first.
    std::unique_ptr<TForm1> OpenWindow(THostPlanesFixture& Host) {
        auto Window = std::make_unique<TForm1>(Retouching, THostPlanes::Open(Host.Params()));
        Window->show();
        if (!QTest::qWaitForWindowActive(Window.get())) return nullptr;
        if (!QTest::qWaitFor([&] { return Window->Document() != nullptr; })) return nullptr;

        // The document can exist before the view's bitmap has its final size. Later checks compare
        // whole bitmaps and compute offsets from the widget's size, so both must agree first.
        if (!QTest::qWaitFor([&] { return Window->Image1->Bitmap().size() == Window->Image1->size(); }))
            return nullptr;
        return Window;
    }

    // What a full repaint of the working view shows at the window's zoom and origin.
    static QImage FullPaint(TForm1& Window) {
        QImage Expected(Window.Image1->Bitmap().size(), QImage::Format_RGB32);
        // Starts from black, so pixels that PaintView leaves untouched compare as black against
        // the view.
        Expected.fill(Qt::black);
        Window.Document()->PaintView(Expected, nullptr, Window.FZoom,
                                     TPoint{Window.FViewOffset.x(), Window.FViewOffset.y()},
                                     TRect{0, 0, Expected.width(), Expected.height()}, false,
                                     Window.chkNoiseFix->isChecked(), -1, true);
        return Expected;
    }

    // Empty when the view shows what a full repaint shows, else where they first differ.
    static QString ViewDiffersFromFullPaint(TForm1& Window) {
        const QImage& View = Window.Image1->Bitmap();
        const QImage Expected = FullPaint(Window);
        // Sizes are compared first because the loop below reads both images at the same
        // coordinates.
        if (View.size() != Expected.size()) return "sizes differ";
        for (int Y = 0; Y < View.height(); ++Y)
            for (int X = 0; X < View.width(); ++X)
                if (View.pixel(X, Y) != Expected.pixel(X, Y))
                    return QString("(%1, %2): %3 shown, %4 expected")
                        .arg(X)
                        .arg(Y)
                        .arg(View.pixel(X, Y), 8, 16)
                        .arg(Expected.pixel(X, Y), 8, 16);
        return {};
    }

    // Clicks the tab itself, so the window reacts as it does to a user. A failed QCOMPARE here
    // marks the test failed but returns only from this helper, and the caller goes on.
    static void ShowPage(TForm1& Window, int Page) {
        QTabBar* Tabs = Window.PageControl1->tabBar();
        QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(Page).center());
        QCOMPARE(Window.PageControl1->currentIndex(), Page);
    }

    // The hand button is clicked only after its page is shown. DragAutomatic then confirms that
    // the view accepts panning before a test starts a drag.
    static void ChooseHandTool(TForm1& Window) {
        ShowPage(Window, 3);
        auto* Hand = Window.findChild<QToolButton*>("btnHand");
        QVERIFY(Hand);
        QTest::mouseClick(Hand, Qt::LeftButton);
        QVERIFY(Window.Image1->DragAutomatic());
    }

    // A drag with the left button held from From by Delta, in Steps moves; the button is
    // released when Release is set.
    static void Drag(QWidget* View, QPoint From, QPoint Delta, int Steps, bool Release = true) {
        QTest::mousePress(View, Qt::LeftButton, {}, From);
        for (int Step = 1; Step <= Steps; ++Step) {
            // Positions are computed from the start rather than added up, so rounding cannot
            // accumulate and the last move lands exactly on From + Delta. A delta of (-60, -45) in
            // 3 steps gives (-20, -15), (-40, -30) and (-60, -45).
            const QPoint P = From + Delta * Step / Steps;
            // A move changes no button, hence NoButton, but the held-buttons argument must name
            // the left button for the view to see a drag. Sending straight to the widget also
            // allows positions far outside it.
            QMouseEvent Move(QEvent::MouseMove, P, View->mapToGlobal(P), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(View, &Move);
            // Runs the event loop between moves so that timers and repaints get their turn.
            QTest::qWait(20);
        }
        if (Release) QTest::mouseRelease(View, Qt::LeftButton, {}, From + Delta);
    }

    static void TypeZoom(TForm1& Window, const QString& Text, bool Leave) {
        QLineEdit* Edit = Window.cmbZoom->lineEdit();
        Edit->setFocus();
        Edit->selectAll();
        // Clears the box explicitly, so that an empty Text really leaves it empty; typing no keys
        // would otherwise keep the old zoom.
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
        // The two ways to commit a text: Tab moves the focus away, Return enters it in place.
        if (Leave)
            QTest::keyClick(Edit, Qt::Key_Tab);
        else
            QTest::keyClick(Edit, Qt::Key_Return);
    }

    // Needed between two commands, since a click or drag made while the window is still busy may
    // be held back. Both the flag and the timer must be clear.
    static void WaitUntilNotBusy(TForm1& Window) {
        QTRY_VERIFY(!Window.FCommandBusy && !Window.tmrZoomKey->isActive());
    }

private slots:
    // Runs before every test and every data row. Saved settings and the global exit code would
    // otherwise carry over from one window to the next.
    void init() {
        std::filesystem::remove(SettingsStore::user().file());
        ExitCode = kExitNothing;
    }

    void zoomStepsFollowTheTable_data() {
        QTest::addColumn<int>("Zoom");
        QTest::addColumn<bool>("Up");
        QTest::addColumn<int>("Next");
        // A zoom between two steps moves to the neighbour on the requested side: 101 goes down to
        // 100 or up to 150.
        QTest::newRow("101 down") << 101 << false << 100;
        QTest::newRow("101 up") << 101 << true << 150;
        QTest::newRow("100 up") << 100 << true << 150;
        QTest::newRow("13 down") << 13 << false << 8;
        // At either end of the table a further step returns the same value.
        QTest::newRow("1600 up stays") << 1600 << true << 1600;
        QTest::newRow("1 down stays") << 1 << false << 1;
        QTest::newRow("1200 up") << 1200 << true << 1600;
    }
    void zoomStepsFollowTheTable() {
        QFETCH(int, Zoom);
        QFETCH(bool, Up);
        QFETCH(int, Next);
        QCOMPARE(StepZoomPercent(Zoom, Up), Next);
    }

    void fitKeepsAMarginAndStaysWithinOneTo100Percent_data() {
        QTest::addColumn<QSize>("View");
        QTest::addColumn<QSize>("Photo");
        QTest::addColumn<int>("Zoom");
        // The expected values agree with a fit to 98.5 % of the view: 1000 * 98.5 / 4000 is 24.6,
        // rounded to 25.
        QTest::newRow("4000 x 3000 in 1000 x 1000") << QSize(1000, 1000) << QSize(4000, 3000) << 25;
        QTest::newRow("500 x 400 is never enlarged") << QSize(1000, 1000) << QSize(500, 400) << 100;
        // Without the margin this would be exactly 50; 800 * 98.5 / 1600 is 49.25, which gives 49.
        QTest::newRow("1600 x 600 in 800 x 600") << QSize(800, 600) << QSize(1600, 600) << 49;
        QTest::newRow("a very wide photo would give 0") << QSize(800, 600) << QSize(300000, 2) << 1;
        QTest::newRow("a view without size") << QSize(0, 0) << QSize(10, 10) << 1;
    }
    void fitKeepsAMarginAndStaysWithinOneTo100Percent() {
        QFETCH(QSize, View);
        QFETCH(QSize, Photo);
        QFETCH(int, Zoom);
        QCOMPARE(FitZoom(View.width(), View.height(), Photo.width(), Photo.height()), Zoom);
    }

    void fitButtonOfAVeryWidePhotoGivesOnePercentCentred() {
        THostPlanesFixture Host(kMaxImageSide, 2);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        // Leaves any maximised state first, so that the resize takes effect.
        Window->showNormal();
        Window->resize(600, 480);
        QTRY_COMPARE(Window->Image1->Bitmap().size(), Window->Image1->size());
        // The fitting scale rounds to 0 % here.
        QVERIFY2(Window->Image1->width() * 98.5 / kMaxImageSide < 0.5,
                 qPrintable(QString::number(Window->Image1->width())));
        QTest::mouseClick(Window->ToolZoomFit, Qt::LeftButton);
        QCOMPARE(Window->FZoom, 1);
        // Unlike a zoom step, fitting leaves no guard running.
        QVERIFY(!Window->FCommandBusy);
        QCOMPARE(Window->cmbZoom->currentText(), QString("1%"));
        // 655 view pixels wide in a narrower view: the left edge at 0, never a gap.
        QCOMPARE(Window->FViewOffset, QPoint(0, Window->Image1->height() / 2));
        VERIFY_FULL_PAINT(*Window);
    }

    void zoomButtonsStepKeepTheCentreAndWaitForTheGuard() {
        THostPlanesFixture Host(900, 700);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        const int Fitted = Window->FZoom;
        QCOMPARE(Fitted, FitZoom(Window->Image1->width(), Window->Image1->height(), 900, 700));
        const QPoint Centre = Window->DocumentPointAtViewCentre();

        QTest::mouseClick(Window->ToolZoomIn, Qt::LeftButton);
        const int Stepped = StepZoomPercent(Fitted, true);
        QTRY_COMPARE(Window->cmbZoom->currentText(), QString("%1%").arg(Stepped));
        QCOMPARE(Window->FZoom, Stepped);
        QVERIFY(ToolButton(*Window, "btnHand")->isChecked()); // the hand tool follows a toolbar zoom
        // The same document point stays at the centre, up to the rounding of one view pixel.
        const QPoint After = Window->DocumentPointAtViewCentre();
        // One view pixel covers 100 / zoom document pixels; the 1 makes up for the integer
        // division and the 2 allows for both axes. At 50 % the limit is 2 * (2 + 1) = 6, at 150 %
        // it is 2.
        QVERIFY2(
            (After - Centre).manhattanLength() <= 2 * (100 / Stepped + 1),
            qPrintable(
                QString("%1,%2 then %3,%4").arg(Centre.x()).arg(Centre.y()).arg(After.x()).arg(After.y())));
        VERIFY_FULL_PAINT(*Window);

        // Within 100 ms of a step the guard holds the next click back.
        QVERIFY(Window->FCommandBusy);
        QTest::mouseClick(Window->ToolZoomIn, Qt::LeftButton);
        QCOMPARE(Window->FZoom, Stepped);
        // Without this wait the zoom-out click would be held back like the one before it.
        WaitUntilNotBusy(*Window);
        QTest::mouseClick(Window->ToolZoomOut, Qt::LeftButton);
        // Stepping back need not return to the fitted zoom, which may lie between table steps, so
        // the expected value is computed from the stepped one.
        QTRY_COMPARE(Window->cmbZoom->currentText(), QString("%1%").arg(StepZoomPercent(Stepped, false)));
        VERIFY_FULL_PAINT(*Window);
    }

    void zoomBoxTexts_data() {
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<bool>("Leave");
        // The fitted zoom depends on the view's size and is unknown when the rows are built, so 0
        // stands in for it and the test fills in both the zoom and the text.
        QTest::addColumn<int>("Zoom"); // 0: the zoom before
        QTest::addColumn<QString>("Shown");
        QTest::newRow("250 left") << "250" << true << 250 << "250%";
        QTest::newRow("250% entered") << "250%" << false << 250 << "250%";
        QTest::newRow("not a number") << "abc" << true << 0 << "";
        QTest::newRow("5000 gives 1600") << "5000" << true << 1600 << "1600%";
        QTest::newRow("empty") << "" << true << 0 << "";
        QTest::newRow("empty entered") << "" << false << 0 << "";
        // Taken as typed: no item of the list completes it.
        QTest::newRow("1 entered") << "1" << false << 1 << "1%";
        QTest::newRow("15 entered") << "15" << false << 15 << "15%";
        // Together with 33.7 giving 34, this row shows rounding to the nearest whole number with a
        // half going to the even one, not truncation.
        QTest::newRow("12.5 entered") << "12.5" << false << 12 << "12%";
        QTest::newRow("33.7% left") << "33.7%" << true << 34 << "34%";
        QTest::newRow("0 gives 1") << "0" << false << 1 << "1%";
        // The number does not fit in a 32-bit int, so it must reach the upper limit without
        // wrapping round.
        QTest::newRow("huge gives 1600") << "99999999999" << false << 1600 << "1600%";
    }
    void zoomBoxTexts() {
        QFETCH(QString, Typed);
        QFETCH(bool, Leave);
        QFETCH(int, Zoom);
        QFETCH(QString, Shown);
        THostPlanesFixture Host(600, 400);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        // The page is chosen before the zoom and centre are read, because the view's width can
        // differ between pages.
        ShowPage(*Window, 2);
        const int Before = Window->FZoom;
        if (Zoom == 0) {
            Zoom = Before;
            Shown = QString("%1%").arg(Before);
        }
        const QPoint Centre = Window->DocumentPointAtViewCentre();
        TypeZoom(*Window, Typed, Leave);
        QCOMPARE(Window->FZoom, Zoom);
        QCOMPARE(Window->cmbZoom->currentText(), Shown);
        const QPoint After = Window->DocumentPointAtViewCentre();
        QVERIFY((After - Centre).manhattanLength() <= 2 * (100 / Zoom + 1));
        VERIFY_FULL_PAINT(*Window);
    }

    void smallPhotoStaysCentredWhateverThePan() {
        THostPlanesFixture Host(120, 90);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        QCOMPARE(Window->FZoom, 100);
        // Reads the view's size at each call, since changing the page changes it. A view 800 wide
        // gives a left offset of (800 - 120) / 2 = 340.
        const auto Centred = [&] {
            return QPoint((Window->Image1->width() - 120) / 2, (Window->Image1->height() - 90) / 2);
        };
        QCOMPARE(Window->FViewOffset, Centred());
        // The Tools page's view is wider (no selection buttons beside it): centred there too.
        ChooseHandTool(*Window);
        QCOMPARE(Window->FViewOffset, Centred());
        // The photo is smaller than the view on both axes, so the drag has no room to move it and
        // the offset must end where it began.
        Drag(Window->Image1, QPoint(100, 100), QPoint(150, -80), 4);
        QVERIFY(!Window->FPanning);
        QCOMPARE(Window->FViewOffset, Centred());
        VERIFY_FULL_PAINT(*Window);
    }

    void panDragMovesTheViewWithTheMouseAndNeverShowsSpace() {
        THostPlanesFixture Host(3000, 2000);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        ShowPage(*Window, 2);
        TypeZoom(*Window, "100", false);
        QCOMPARE(Window->FZoom, 100);
        // Read on page 2 but used after the hand tool has shown page 3, so the corner checks below
        // rely on both pages giving the view the same size.
        const int W = Window->Image1->width(), H = Window->Image1->height();
        ChooseHandTool(*Window);

        // Towards the top left: the view follows the mouse while the button is held.
        const QPoint Start = Window->FViewOffset;
        // Small enough to stay inside the pan limits from a centred start, so the offset must
        // change by exactly this amount.
        const QPoint Delta(-60, -45);
        Drag(Window->Image1, QPoint(W / 2, H / 2), Delta, 3, false);
        QVERIFY(Window->FPanning);
        QTRY_COMPARE(Window->FViewOffset, Start + Delta);
        QTest::mouseRelease(Window->Image1, Qt::LeftButton, {}, QPoint(W / 2, H / 2) + Delta);
        QVERIFY(!Window->FPanning);
        QCOMPARE(Window->FViewOffset, Start + Delta);
        VERIFY_FULL_PAINT(*Window);

        // Far beyond the bottom right corner: the photo's far edges meet the view's.
        WaitUntilNotBusy(*Window);
        Drag(Window->Image1, QPoint(W - 5, H - 5), QPoint(-5000, -5000), 5);
        // At 100 % the origin runs from view size minus photo size up to 0. In a view 1000 wide
        // that is -2000 to 0, so a drag of -5000 stops at -2000.
        QCOMPARE(Window->FViewOffset, QPoint(W - 3000, H - 2000));
        VERIFY_FULL_PAINT(*Window);

        // Far beyond the top left corner: no space to the left or above.
        WaitUntilNotBusy(*Window);
        Drag(Window->Image1, QPoint(5, 5), QPoint(5000, 5000), 5);
        QCOMPARE(Window->FViewOffset, QPoint(0, 0));
        VERIFY_FULL_PAINT(*Window);
    }

    void scrolledRepaintEqualsAFullRepaint_data() {
        QTest::addColumn<int>("Zoom");
        QTest::newRow("67 % smoothed") << 67;
        QTest::newRow("100 %") << 100;
        QTest::newRow("300 %") << 300;
    }
    void scrolledRepaintEqualsAFullRepaint() {
        QFETCH(int, Zoom);
        THostPlanesFixture Host(2500, 1800);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        ShowPage(*Window, 2);
        TypeZoom(*Window, QString::number(Zoom), false);
        QCOMPARE(Window->FZoom, Zoom);
        const int W = Window->Image1->width(), H = Window->Image1->height();
        // Covers diagonal shifts, shifts along one axis, a reversal and mixed signs. Before
        // clamping, -W - 10 and -H move the view by at least its full width or height, where
        // little or nothing already painted could be kept.
        const QPoint Moves[] = {{-37, -11}, {-200, 0}, {0, -90}, {113, 57}, {-W - 10, 3}, {1, -H}, {-3, 2}};
        for (const QPoint& Move : Moves) {
            // Each move starts from the offset actually reached, so clamping in one step carries
            // into the next. Checking the pixels after every step keeps a later repaint from
            // hiding an earlier error.
            const QPoint Wanted = Window->FViewOffset + Move;
            Window->ScrollViewTo(Wanted.x(), Wanted.y());
            QCOMPARE(Window->FViewOffset, Window->ClampedOrigin(Wanted));
            VERIFY_FULL_PAINT(*Window);
        }
    }

    void showOriginalHeldShowsTheUneditedPhoto() {
        THostPlanesFixture Host(300, 200);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        Window->Document()->Desaturate(1);
        // The document was changed directly, not through a window command, so the view has to be
        // redrawn before its picture is kept.
        Window->RedrawView(false);
        // A separate copy, so that later painting into the view's bitmap cannot change it.
        const QImage Edited = Window->Image1->Bitmap().copy();
        QTest::mousePress(Window->btnShowOrig, Qt::LeftButton);
        QCOMPARE(Window->Document()->FDisplayKind, int(osTmpOrig));
        QVERIFY(Window->Image1->Bitmap() != Edited);
        VERIFY_FULL_PAINT(*Window);
        QTest::mouseRelease(Window->btnShowOrig, Qt::LeftButton);
        QCOMPARE(Window->Document()->FDisplayKind, int(osOutput));
        QCOMPARE(Window->Image1->Bitmap(), Edited);
    }

    // F5: the unedited photo on the right of the working view, narrower than it, showing
    // all of the part of the photo the working view shows.
    void secondViewShowsTheWholeWorkingPart() {
        // Blue down the photo's left edge, red down its right edge.
        THostPlanesFixture Host(2000, 1500);
        for (int y = 0; y < 1500; ++y)
            for (int x : {0, 1, 2, 3, 1996, 1997, 1998, 1999})
                for (int Step = 0; Step < 40; ++Step) {
                    // Widens the eight columns into two bands, 0 to 42 and 1957 to 1999, so that
                    // colour survives when the photo is scaled down to fit.
                    const int X = x < 1000 ? x + Step : x - Step;
                    // The planes are filled row by row with no padding, so the row stride is the
                    // photo's width.
                    const size_t i = size_t(y) * 2000 + size_t(X);
                    Host.Red.data()[i] = X < 1000 ? 0 : 255;
                    Host.Green.data()[i] = 0;
                    Host.Blue.data()[i] = X < 1000 ? 255 : 0;
                }
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        QTest::keyClick(Window.get(), Qt::Key_F5);
        QVERIFY(Window->Panel2->isVisible());
        QWidget* Panel1 = Window->Panel2->parentWidget();
        // nearbyint takes a half to the even number by default: a parent 1001 wide gives 500.5,
        // then 500, then a panel of 380.
        QCOMPARE(Window->Panel2->width(), int(std::nearbyint(Panel1->width() / 2.0)) - 120);
        QTRY_VERIFY(Window->Panel2->x() > Window->pnImage->x() + Window->pnImage->width() / 2);
        // The second panel takes room from the working view, so the fit has to wait until the
        // bitmap has followed the new size.
        QTRY_COMPARE(Window->Image1->Bitmap().size(), Window->Image1->size());
        QTest::mouseClick(Window->ToolZoomFit, Qt::LeftButton);
        // The second bitmap has the working view's size although its widget is no wider than the
        // narrower panel, so the same part of the photo must be shown smaller.
        QCOMPARE(Window->Image2->Bitmap().size(), Window->Image1->size());
        QVERIFY(Window->Image2->width() <= Window->Panel2->width());
        // Grabs the panel as displayed rather than the bitmap, so an edge cut off by the panel
        // counts as missing.
        const QImage Shown = Window->Panel2->grab().toImage();
        int Red = 0, Blue = 0;
        for (int y = 0; y < Shown.height(); ++y)
            for (int x = 0; x < Shown.width(); ++x) {
                const QRgb P = Shown.pixel(x, y);
                // The thresholds leave room for colours blended by scaling, while grey and white
                // pixels drop out on their green value.
                if (qGreen(P) > 60) continue;
                Red += qRed(P) > 190 && qBlue(P) < 60;
                Blue += qBlue(P) > 190 && qRed(P) < 60;
            }
        QVERIFY2(Red > 0 && Blue > 0, qPrintable(QString("%1 red, %2 blue").arg(Red).arg(Blue)));
    }

    void viewBitmapFollowsTheViewSize() {
        THostPlanesFixture Host(1600, 1200);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        Window->showNormal();
        Window->resize(Window->width() - 150, Window->height() - 100);
        QTRY_COMPARE(Window->Image1->Bitmap().size(), Window->Image1->size());
        // Clamping an origin already within the limits changes nothing, so equality shows that the
        // resize left a valid offset.
        QCOMPARE(Window->FViewOffset, Window->ClampedOrigin(Window->FViewOffset));
        VERIFY_FULL_PAINT(*Window);
    }
};

} // namespace tessel

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(tessel::TestView)
#include "test_view.moc"
