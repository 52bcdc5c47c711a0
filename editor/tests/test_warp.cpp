// The face-warping page driven through its widgets on host planes made as the plug-in
// makes them: the warp view painter, the warp tools on the portrait, the warp scale,
// slimming, and OK and Cancel handing the photo back.
#include "HostPlanesFixture.h"
#include "ToolButtons.h"
#include "WindowDriving.h"
#include "editor/CanvasOverlays.h"
#include "editor/dlgMain.h"
#include "editor/panels/FaceWarpPanel.h"
#include "editor/panels/RetouchPanel.h"
#include "engine/History.h"
#include "engine/core.h"
#include "imageio/myCMS.h"
#include "imaging/dabElement.h"
#include "imaging/tests/LineCrossings.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/Sinks.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace tessel {

namespace {

const TEditionTraits& kVuzazov = kVuzazovEdition;

// The portrait fixture (120 × 120).
std::unique_ptr<THostPlanesFixture> PortraitHost() {
    return PhotoHost(TESSEL_PORTRAIT_FIXTURE);
}

// The bytes B, G, R of a view pixel.
std::array<int, 3> ViewPixel(const TViewCanvas& View, QPoint P) {
    const uint8_t* Pixel = View.Bitmap().constScanLine(P.y()) + P.x() * 4;
    return {Pixel[0], Pixel[1], Pixel[2]};
}

std::array<int, 3> LayerPixel(const TDABLayer& Layer, int X, int Y) {
    return {Layer.B.Pixels()[X][Y], Layer.G.Pixels()[X][Y], Layer.R.Pixels()[X][Y]};
}

void SetLayerPixel(TDABLayer& Layer, int X, int Y, int Value) {
    Layer.R.Pixels()[X][Y] = Layer.G.Pixels()[X][Y] = Layer.B.Pixels()[X][Y] = uint8_t(Value);
}

// The view pixel over work-layer point Doc.
QPoint ViewPoint(const TForm1& Window, QPoint Doc) {
    return Window.FViewOffset +
           QPoint((Doc.x() * Window.FZoom + 99) / 100, (Doc.y() * Window.FZoom + 99) / 100);
}

// A stroke on the view through work-layer points: a press at the first, moves with the
// left button held through the others, the release at the last.
void Stroke(TForm1& Window, const std::vector<QPoint>& Points) {
    QPoint View = ViewPoint(Window, Points.front());
    QTest::mousePress(Window.Image1, Qt::LeftButton, {}, View);
    for (size_t i = 1; i < Points.size(); ++i) {
        View = ViewPoint(Window, Points[i]);
        QMouseEvent Move(QEvent::MouseMove, QPointF(View), QPointF(Window.Image1->mapToGlobal(View)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Window.Image1, &Move);
    }
    QTest::mouseRelease(Window.Image1, Qt::LeftButton, {}, View);
}

// Count clicks of the current tool at work-layer point Doc.
void Clicks(TForm1& Window, QPoint Doc, int Count) {
    for (int k = 0; k < Count; ++k)
        Stroke(Window, {Doc});
}

std::vector<std::string> HistoryLines(const TForm1& Window) {
    TMyFilter::THistoryList List;
    Window.Document()->FillHistoryList(List);
    return List.Lines;
}

QImage ViewCopy(const TForm1& Window) {
    return Window.Image1->Bitmap().copy();
}

class TCapturingReporter : public TReporter {
public:
    void showMessage(const std::string& Text) override { Messages.push_back(Text); }
    std::vector<std::string> Messages;
};

// A click on the tab of Page, as a user changes pages.
void ClickPage(TForm1& Window, int Page) {
    QTabBar* Tabs = Window.PageControl1->tabBar();
    QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(Page).center());
}

// Presses Button of the question box that the next event loop turn shows; counts the boxes.
int Questions = 0;
void AnswerNextQuestion(QMessageBox::StandardButton Button) {
    QTimer::singleShot(0, [Button] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(Box);
        ++Questions;
        Box->button(Button)->click();
    });
}

void TypeZoom(TForm1& Window, const QString& Text) {
    QLineEdit* Edit = Window.cmbZoom->lineEdit();
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClick(Edit, Qt::Key_Delete);
    QTest::keyClicks(Edit, Text);
    QTest::keyClick(Edit, Qt::Key_Return);
}

// Host planes of W × H with a smooth pattern that shows where it moved.
std::unique_ptr<THostPlanesFixture> GradientHost(int W, int H) {
    auto Host = std::make_unique<THostPlanesFixture>(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t i = size_t(y) * size_t(W) + size_t(x);
            Host->Red.data()[i] = uint8_t(x / 8);
            Host->Green.data()[i] = uint8_t(y / 6);
            Host->Blue.data()[i] = uint8_t((x + y) / 14);
        }
    return Host;
}

} // namespace

class TestWarp : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host; // the portrait's planes

    // A warp window on the portrait.
    std::unique_ptr<TForm1> OpenPortraitWindow() {
        Host = PortraitHost();
        return Host ? OpenWarpWindow(*Host) : nullptr;
    }

    // A shown Vuzazov window that has opened Host's photo into face warping.
    std::unique_ptr<TForm1> OpenWarpWindow(THostPlanesFixture& Host) {
        auto Window = std::make_unique<TForm1>(kVuzazov, THostPlanes::Open(Host.Params()));
        Window->show();
        if (!QTest::qWaitFor([&] { return Window->FWarpLayer != nullptr; })) return nullptr;
        QTest::qWait(20);
        return Window;
    }

private slots:
    void init() {
        Host.reset(); // planes are made exclusively: the last test's go first
        std::filesystem::remove(SettingsStore::user().file());
        ExitCode = kExitNothing;
    }

    void opensIntoFaceWarpingWithThePushTool() {
        THostPlanesFixture Host(40, 30);
        auto Window = OpenWarpWindow(Host);
        QVERIFY(Window);
        QCOMPARE(Window->PageControl1->currentIndex(), 2);
        QVERIFY(ToolButton(*Window, "btnMove_iWarp")->isChecked());
        QVERIFY(Window->PanelIwarp->btnOK_iwarp->isVisible());
        QCOMPARE(Window->FWarpSize, QSize(40, 30));
        // The push tool's slot: size 100, opacity 127 (49 %).
        QCOMPARE(Window->PanelIwarp->trbBrushSize_iwarp->value(), 100);
        QCOMPARE(Window->PanelIwarp->edtBrushOpacity_iwarp->text(), QString("49%"));
        QCOMPARE(Window->FWarpLayer->GetRadius(), 50);
    }

    void viewPainterShowsTheLayerAtEveryZoom() {
        THostPlanesFixture Host(40, 30);
        auto Window = OpenWarpWindow(Host);
        QVERIFY(Window);
        TForm1& W = *Window;
        const TDABLayer& Layer = *W.FWarpLayer;
        TViewCanvas& View = *W.Image1;
        const QPoint Origin(5, 7);

        // 100 %: every view pixel is its layer pixel through the display transform; grey around.
        W.PaintWarpView(&View, 100, false, true, false, View.rect(), Origin);
        for (const QPoint P : {QPoint(0, 0), QPoint(17, 3), QPoint(39, 29)}) {
            std::array<int, 3> Expected = LayerPixel(Layer, P.x(), P.y());
            uint8_t Bytes[4] = {uint8_t(Expected[0]), uint8_t(Expected[1]), uint8_t(Expected[2]), 255};
            GlobalCMS->TransformPixels(Bytes, Bytes, 1);
            QCOMPARE(ViewPixel(View, Origin + P), (std::array<int, 3>{Bytes[0], Bytes[1], Bytes[2]}));
        }
        QCOMPARE(ViewPixel(View, {2, 2}), (std::array<int, 3>{127, 127, 127}));
        QCOMPARE(ViewPixel(View, Origin + QPoint(40, 10)), (std::array<int, 3>{127, 127, 127}));

        // Without the display transform the values are exact.
        GlobalCMS->SetEnabled(false);
        W.PaintWarpView(&View, 50, false, true, false, View.rect(), Origin);
        const QPoint Block(6, 4); // view pixel over layer block (12..13, 8..9)
        std::array<int, 3> Mean{};
        for (int dx = 0; dx < 2; ++dx)
            for (int dy = 0; dy < 2; ++dy)
                for (int c = 0; c < 3; ++c)
                    Mean[size_t(c)] += LayerPixel(Layer, 12 + dx, 8 + dy)[size_t(c)];
        for (int& V : Mean)
            V /= 4;
        QCOMPARE(ViewPixel(View, Origin + Block), Mean);
        W.PaintWarpView(&View, 50, false, false, false, View.rect(), Origin);
        QCOMPARE(ViewPixel(View, Origin + Block), LayerPixel(Layer, 12, 8));
        QVERIFY(Mean != LayerPixel(Layer, 12, 8)); // the fixture's pixels differ within a block
        // From 101 % on smoothing is never used.
        W.PaintWarpView(&View, 101, false, true, false, View.rect(), Origin);
        const QImage Smooth = ViewCopy(W);
        W.PaintWarpView(&View, 101, false, false, false, View.rect(), Origin);
        QCOMPARE(ViewCopy(W), Smooth);
        GlobalCMS->SetEnabled(true);
    }

    void maskTintAndOutsideSelectionDarkening() {
        THostPlanesFixture Host(40, 30);
        auto Window = OpenWarpWindow(Host);
        QVERIFY(Window);
        TForm1& W = *Window;
        GlobalCMS->SetEnabled(false);
        TDABLayer& Layer = *W.FWarpLayer;
        SetLayerPixel(Layer, 3, 3, 255);
        SetLayerPixel(Layer, 4, 3, 0);
        SetLayerPixel(Layer, 5, 3, 200);
        SetLayerPixel(Layer, 6, 3, 200);
        W.FWarpMask->Mask.Pixels()[3][3] = 255;
        W.FWarpMask->Mask.Pixels()[4][3] = 255;
        W.FWarpMask->Mask.Pixels()[5][3] = 255;
        const QPoint Origin(0, 0);
        W.PaintWarpView(W.Image1, 100, true, false, false, W.Image1->rect(), Origin);
        QCOMPARE(ViewPixel(*W.Image1, {3, 3}), (std::array<int, 3>{127, 127, 254}));
        QCOMPARE(ViewPixel(*W.Image1, {4, 3}), (std::array<int, 3>{0, 0, 127}));
        // Without the tint the mask does not show.
        W.PaintWarpView(W.Image1, 100, false, false, false, W.Image1->rect(), Origin);
        QCOMPARE(ViewPixel(*W.Image1, {5, 3}), (std::array<int, 3>{200, 200, 200}));

        // Outside the warp selection a quarter of the brightness shows; inside all of it.
        W.FWarpSelection->Mask.Pixels()[5][3] = 0;
        W.PaintWarpView(W.Image1, 100, false, false, false, W.Image1->rect(), Origin);
        QCOMPARE(ViewPixel(*W.Image1, {5, 3}), (std::array<int, 3>{50, 50, 50}));
        QCOMPARE(ViewPixel(*W.Image1, {6, 3}), (std::array<int, 3>{200, 200, 200}));
        GlobalCMS->SetEnabled(true);
    }

    void eachWarpToolChangesTheViewInItsOwnWay() {
        auto Window = OpenPortraitWindow();
        QVERIFY(Window);
        TForm1& W = *Window;
        const QPoint Centre(60, 55);
        const QPoint Right = Centre + QPoint(12, 0); // where each tool's direction is read
        const QImage Before = ViewCopy(W);
        QVERIFY(ViewCopy(W) == Before);

        struct TCase {
            const char* Name;
            const char* Button;
            int Tool;
            // Sign of the displacement at Right: x for push, shrink and grow; y for the swirls.
            bool ReadX;
            int Sign;
        };
        const TCase Cases[] = {
            {"push", "btnMove_iWarp", 152, true, -1},
            {"shrink", "btnShrink", 153, true, 1},
            {"grow", "btnGrow", 154, true, -1},
            {"swirl clockwise", "btnSwirl_CW", 155, false, 0},
            {"swirl counter-clockwise", "btnSwirl_CCW", 156, false, 0},
        };
        std::map<int, QImage> Views;
        std::map<int, double> SwirlY;
        for (const TCase& C : Cases) {
            QTest::mouseClick(W.PanelIwarp->BtnReset, Qt::LeftButton);
            QCOMPARE(ViewCopy(W), Before);
            QToolButton* Button = ToolButton(W, C.Button);
            if (Button->isVisible()) {
                QTest::mouseClick(Button, Qt::LeftButton);
            } else { // the swirls have no button on the panel
                W.ReleaseToolButtons();
                Button->setChecked(true);
                W.UpdateCurrentTool();
            }
            QCOMPARE(W.FCurrentTool, C.Tool);
            if (C.Tool == 152)
                Stroke(W, {Centre - QPoint(40, 0), Centre - QPoint(10, 0), Centre + QPoint(20, 0)});
            else
                Clicks(W, Centre, 6);
            const QImage After = ViewCopy(W);
            QVERIFY2(After != Before, C.Name);
            // Far from the dabs the view stays as it was.
            const QPoint Far = ViewPoint(W, {2, 2});
            QCOMPARE(After.pixel(Far), Before.pixel(Far));
            const double D = C.ReadX ? W.FWarpField->SampleDX(Right.x(), Right.y())
                                     : W.FWarpField->SampleDY(Right.x(), Right.y());
            if (C.Sign != 0)
                QVERIFY2(D * C.Sign > 0, C.Name);
            else
                SwirlY[C.Tool] = D;
            Views[C.Tool] = After;
        }
        // The swirls turn opposite ways.
        QVERIFY(SwirlY[155] * SwirlY[156] < 0);
        for (auto A = Views.begin(); A != Views.end(); ++A)
            for (auto B = std::next(A); B != Views.end(); ++B)
                QVERIFY(A->second != B->second);

        // Restore takes a grown face back toward the photo.
        QTest::mouseClick(W.PanelIwarp->BtnReset, Qt::LeftButton);
        QTest::mouseClick(ToolButton(W, "btnGrow"), Qt::LeftButton);
        Clicks(W, Centre, 1);
        const double Grown = std::abs(W.FWarpField->SampleDX(Right.x(), Right.y()));
        QTest::mouseClick(ToolButton(W, "btnRemove"), Qt::LeftButton);
        QVERIFY(ToolButton(W, "btnRemove")->isChecked() && !ToolButton(W, "btnMove_iWarp")->isChecked());
        QCOMPARE(W.PanelIwarp->grpBrushOption_iwarp->title(),
                 QString::fromStdString(W.GetLanguageText("Iwarp_Hbrush_text_option")));
        Clicks(W, Centre, 4);
        QVERIFY(std::abs(W.FWarpField->SampleDX(Right.x(), Right.y())) < Grown);

        // The mask tools paint a red mask over the view and erase it again; the brush group
        // names them, not the brush tool chosen before.
        QTest::mouseClick(ToolButton(W, "btnMSelect"), Qt::LeftButton);
        QCOMPARE(W.PanelIwarp->grpBrushOption_iwarp->title(),
                 QString::fromStdString(W.GetLanguageText("frmIwarp_MSelect_text")));
        QTest::mouseClick(W.PanelIwarp->BtnReset, Qt::LeftButton);
        Clicks(W, Centre, 1);
        QVERIFY(W.FWarpMask->Mask.Pixels()[Centre.x()][Centre.y()] > 0);
        const QPoint Masked = ViewPoint(W, Centre);
        QVERIFY(qRed(ViewCopy(W).pixel(Masked)) >= 127);
        QTest::mouseClick(ToolButton(W, "BtnMDeselect"), Qt::LeftButton);
        QCOMPARE(W.PanelIwarp->grpBrushOption_iwarp->title(),
                 QString::fromStdString(W.GetLanguageText("frmIwarp_ESelect_text")));
        Clicks(W, Centre, 1);
        QCOMPARE(int(W.FWarpMask->Mask.Pixels()[Centre.x()][Centre.y()]), 0);
    }

    // A push drag moves the picture whatever the brush size, the zoom and the length of each
    // pointer move: the view changes during the drag, and the release shows nothing that the
    // drag did not already show.
    void everyPushDragWarps() {
        auto Host = GradientHost(3200, 2000); // warped on a 50 % copy
        auto Window = OpenWarpWindow(*Host);
        QVERIFY(Window);
        TForm1& W = *Window;
        struct TCase {
            const char* Zoom; // of the photo, as typed
            const char* Size;
            int Step, Moves; // view pixels per pointer move, and how many
        };
        const TCase Cases[] = {
            {"24", "400", 4, 8},  {"24", "400", 20, 2},  {"24", "100", 4, 8},    {"24", "150", 20, 2},
            {"100", "150", 4, 8}, {"100", "400", 4, 75}, {"100", "400", 20, 15}, {"100", "100", 4, 8},
            {"50", "250", 4, 8},  {"50", "400", 20, 2},
        };
        for (const TCase& C : Cases) {
            const QString Name =
                QString("%1 %, size %2, %3 × %4 px").arg(C.Zoom, C.Size).arg(C.Moves).arg(C.Step);
            QTest::mouseClick(W.PanelIwarp->BtnReset, Qt::LeftButton);
            TypeZoom(W, C.Zoom);
            W.PanelIwarp->edtBrushSize_iwarp->setFocus();
            W.PanelIwarp->edtBrushSize_iwarp->setText(C.Size);
            QTest::keyClick(W.PanelIwarp->edtBrushSize_iwarp, Qt::Key_Return);
            QCOMPARE(W.PanelIwarp->trbBrushSize_iwarp->value(), QString(C.Size).toInt());
            const QImage Before = ViewCopy(W);
            QPoint View(W.Image1->width() / 2 - C.Step * C.Moves / 2, W.Image1->height() / 2);
            QTest::mousePress(W.Image1, Qt::LeftButton, {}, View);
            for (int k = 0; k < C.Moves; ++k) {
                View.rx() += C.Step;
                QMouseEvent Move(QEvent::MouseMove, QPointF(View), QPointF(W.Image1->mapToGlobal(View)),
                                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(W.Image1, &Move);
            }
            QVERIFY2(W.WarpFieldMoves(), qPrintable(Name));
            const QImage During = ViewCopy(W);
            QVERIFY2(During != Before, qPrintable(Name));
            QTest::mouseRelease(W.Image1, Qt::LeftButton, {}, View);
            QVERIFY2(ViewCopy(W) == During, qPrintable(Name));
        }
    }

    // A large host photo is in the view as soon as the window shows, before its document is
    // made, where face warping then shows it; the work layer made that early is the one the
    // document would give.
    void largePhotoShowsBeforeItsDocumentIsMade() {
        auto Host = GradientHost(3200, 2000); // warped on a half-size copy
        GlobalCMS->SetEnabled(false);
        TForm1 Window(kVuzazov, THostPlanes::Open(Host->Params()));
        Window.show(); // the document is made on a later turn of the event loop
        QVERIFY(!Window.Document());
        const QPoint Middle(Window.Image1->width() / 2, Window.Image1->height() / 2);
        const std::array<int, 3> Shown = ViewPixel(*Window.Image1, Middle);
        QVERIFY(Shown != (std::array<int, 3>{255, 255, 255}) && Shown != (std::array<int, 3>{127, 127, 127}));

        QVERIFY(QTest::qWaitFor([&] { return Window.FWarpLayer != nullptr; }));
        QTest::qWait(20);
        QCOMPARE(Window.FWarpSize, QSize(1600, 1000));
        // The panel's layout settles the view a few pixels smaller: the middle shows the same.
        const std::array<int, 3> Warping =
            ViewPixel(*Window.Image1, QPoint(Window.Image1->width() / 2, Window.Image1->height() / 2));
        for (size_t c = 0; c < 3; ++c)
            QVERIFY(std::abs(Warping[c] - Shown[c]) <= 4);
        std::unique_ptr<TDABLayer> Copied;
        std::unique_ptr<TDABSelect> Selection;
        TRect Source;
        Window.Document()->CopyTargetForWarp(Copied, Selection, Window.FWarpScale, Source);
        for (const auto Plane : {&TDABLayer::R, &TDABLayer::G, &TDABLayer::B})
            QVERIFY((Window.FWarpLayer.get()->*Plane).Pixels() == ((*Copied).*Plane).Pixels());
        GlobalCMS->SetEnabled(true);
    }
    // A push on a photo of one-pixel lines, seen at the photo's own size and zoomed out: in
    // the view every line stays one smooth line across the pushed area, not broken into dots
    // and not in the steps of the reduced work layer's pixels.
    void warpViewKeepsThinLinesWhole() {
        constexpr int kSpacing = 40;
        auto Host = std::make_unique<THostPlanesFixture>(6000, 4000); // warped on a 27 % copy
        for (SharedMemory* Plane : {&Host->Red, &Host->Green, &Host->Blue})
            for (int y = 0; y < 4000; ++y)
                std::memset(Plane->data() + size_t(y) * 6000, y % kSpacing == kSpacing / 2 ? 0 : 255, 6000);
        auto Window = OpenWarpWindow(*Host);
        QVERIFY(Window);
        TForm1& W = *Window;
        GlobalCMS->SetEnabled(false);
        struct TCase {
            const char* Zoom; // of the photo
            const char* Size;
            int Step;  // view pixels per move (zoomed out each goes further on the work layer)
            int Faint; // the ink of a line's faintest pixel on the view
        };
        for (const TCase& C : {TCase{"100", "100", 4, 24}, TCase{"25", "400", 10, 6}}) {
            QTest::mouseClick(W.PanelIwarp->BtnReset, Qt::LeftButton);
            TypeZoom(W, C.Zoom);
            W.PanelIwarp->edtBrushSize_iwarp->setFocus();
            W.PanelIwarp->edtBrushSize_iwarp->setText(C.Size);
            QTest::keyClick(W.PanelIwarp->edtBrushSize_iwarp, Qt::Key_Return);
            // Down across the lines through the middle of the view, a step at a time.
            const QPoint Middle(W.Image1->width() / 2, W.Image1->height() / 2);
            QPoint View = Middle - QPoint(0, 20);
            QTest::mousePress(W.Image1, Qt::LeftButton, {}, View);
            for (int k = 0; k < 40 / C.Step; ++k) {
                View.ry() += C.Step;
                QMouseEvent Move(QEvent::MouseMove, QPointF(View), QPointF(W.Image1->mapToGlobal(View)),
                                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(W.Image1, &Move);
            }
            QTest::mouseRelease(W.Image1, Qt::LeftButton, {}, View);
            QVERIFY(W.WarpFieldMoves());
            // The view's rows from the gap before the line k on: lines lie on photo rows
            // 20 + 40 k, the work layer is the photo at FWarpScale, the view at FZoom.
            const double PerPhotoRow = W.FWarpScale / 100.0 * W.FZoom / 100.0;
            const auto GapBefore = [&](int k) {
                return int(std::lround(W.FViewOffset.y() + (kSpacing * k) * PerPhotoRow));
            };
            // Lines from about 250 view pixels above the stroke to as far below: beyond the
            // brush's reach, where nothing moved.
            const int First = int((Middle.y() - 250 - W.FViewOffset.y()) / (kSpacing * PerPhotoRow)) + 1;
            const int Lines = int(500 / (kSpacing * PerPhotoRow));
            const TRect Area{Middle.x() - 100, GapBefore(First), Middle.x() + 100, GapBefore(First + Lines)};
            QVERIFY(Area.Top >= 0 && Area.Bottom <= W.Image1->height());
            const QImage Shown = ViewCopy(W);
            const auto Value = [&Shown](int X, int Y) { return qGreen(Shown.pixel(X, Y)); };
            const test::TLineCrossings Crossings = test::LineCrossings(Value, Area, Lines, C.Faint);
            QVERIFY2(Crossings.Breaks == 0,
                     qPrintable(QString("%1 %: %2 breaks").arg(C.Zoom).arg(Crossings.Breaks)));
            QVERIFY2(Crossings.Step <= 0.75, qPrintable(QString("%1 %: a step of %2 at %3, %4")
                                                            .arg(C.Zoom)
                                                            .arg(Crossings.Step)
                                                            .arg(Crossings.At.X)
                                                            .arg(Crossings.At.Y)));
        }
        GlobalCMS->SetEnabled(true);
    }

    // F5 on the face-warping page of a large photo shown whole: the narrower working view
    // still shows all of it, and the second view the same part, unwarped, all of it.
    void secondViewShowsWhatTheWarpViewShows() {
        auto Host = GradientHost(6000, 4000);
        auto Window = OpenWarpWindow(*Host);
        QVERIFY(Window);
        TForm1& W = *Window;
        QVERIFY(QTest::qWaitForWindowActive(&W));
        QTest::keyClick(&W, Qt::Key_F5);
        QVERIFY(W.Panel2->isVisible());
        QTRY_COMPARE(W.Image1->Bitmap().size(), W.Image1->size());
        QTest::qWait(50);
        // The photo was shown whole, and still is in the narrower working view.
        QVERIFY(W.FViewOffset.x() >= 0 && W.FViewOffset.y() >= 0);
        QVERIFY(W.FViewOffset.x() + W.FWarpSize.width() * W.FZoom / 100 <= W.Image1->width());
        QVERIFY(W.FViewOffset.y() + W.FWarpSize.height() * W.FZoom / 100 <= W.Image1->height());
        // Nothing warped yet: the original is the working view's picture, pixel for pixel.
        QCOMPARE(W.Image2->Bitmap().size(), W.Image1->Bitmap().size());
        QVERIFY(W.Image2->Bitmap() == W.Image1->Bitmap());
        // Shown whole in its panel, scaled to its width.
        QVERIFY(W.Image2->width() <= W.Panel2->width());
        QVERIFY(W.Image2->geometry().right() <= W.Panel2->rect().right());
    }

    // The panel's View Original and the toolbar's alike.
    void viewOriginalShowsTheUnwarpedPhotoWhileHeld() {
        auto Window = OpenPortraitWindow();
        QVERIFY(Window);
        TForm1& W = *Window;
        const QImage Before = ViewCopy(W);
        QTest::mouseClick(ToolButton(W, "btnGrow"), Qt::LeftButton);
        Clicks(W, {60, 55}, 6);
        const QImage Warped = ViewCopy(W);
        QVERIFY(Warped != Before);
        for (QAbstractButton* Button : {static_cast<QAbstractButton*>(W.PanelIwarp->btnShowtmp_Orig),
                                        static_cast<QAbstractButton*>(W.btnShowOrig)}) {
            QTest::mousePress(Button, Qt::LeftButton);
            QVERIFY2(ViewCopy(W) == Before, qPrintable(Button->objectName()));
            QTest::mouseRelease(Button, Qt::LeftButton);
            QVERIFY2(ViewCopy(W) == Warped, qPrintable(Button->objectName()));
        }
    }

    // Leaving the face-warping page with a warp asks: Yes puts the warp into the photo as one
    // step and the editor stays open, so the panel's OK hands it over; No drops it; Cancel
    // stays on the page. The Effect page's Face Warp button opens the panel again.
    void leavingTheWarpPageAppliesOrDropsTheWarp_data() {
        QTest::addColumn<int>("Answer");
        QTest::newRow("yes") << int(QMessageBox::Yes);
        QTest::newRow("no") << int(QMessageBox::No);
        QTest::newRow("cancel") << int(QMessageBox::Cancel);
    }
    void leavingTheWarpPageAppliesOrDropsTheWarp() {
        QFETCH(int, Answer);
        auto Host = GradientHost(2000, 1500);
        const auto Red = Host->Snapshot(Host->Red);
        auto Window = OpenWarpWindow(*Host);
        QVERIFY(Window);
        TForm1& W = *Window;
        const QImage Unwarped = ViewCopy(W);
        Stroke(W, {{760, 600}, {800, 600}, {840, 600}, {880, 600}});
        const QImage Warped = ViewCopy(W);
        QVERIFY(Warped != Unwarped);
        const int Asked = Questions;
        AnswerNextQuestion(QMessageBox::StandardButton(Answer));
        ClickPage(W, 1);
        QCOMPARE(Questions, Asked + 1);
        if (Answer == QMessageBox::Cancel) {
            QCOMPARE(W.PageControl1->currentIndex(), 2);
            QVERIFY(W.PanelIwarp->btnOK_iwarp->isVisible());
            QVERIFY(W.WarpFieldMoves());
            QCOMPARE(ViewCopy(W), Warped);
            return;
        }
        QCOMPARE(W.PageControl1->currentIndex(), 1);
        QVERIFY(W.isVisible());
        QCOMPARE(ExitCode, kExitNothing);
        const bool Applied = Answer == QMessageBox::Yes;
        QCOMPARE(W.Document()->FHistory->ValidCount, Applied ? 1 : 0);
        if (Applied) QCOMPARE(HistoryLines(W).back(), W.GetLanguageText("act_IWarp"));

        // Back on the Effect page the panel opens again from its button, on the photo as it is now.
        ClickPage(W, 2);
        QCOMPARE(Questions, Asked + 1);
        auto* Reopen = W.findChild<QPushButton*>("btnImageWarping");
        QVERIFY(Reopen && Reopen->isVisible());
        QCOMPARE(Reopen->text(), QString::fromStdString(W.GetLanguageText("act_IWarp")));
        QVERIFY(!W.PanelIwarp->btnOK_iwarp->isVisible());
        QTest::mouseClick(Reopen, Qt::LeftButton);
        QVERIFY(W.PanelIwarp->btnOK_iwarp->isVisible());
        QVERIFY(ToolButton(W, "btnMove_iWarp")->isChecked());
        QVERIFY(!W.WarpFieldMoves());
        QVERIFY(ViewCopy(W) != (Applied ? Unwarped : Warped));
        // Leaving without a new warp asks nothing.
        ClickPage(W, 1);
        QCOMPARE(Questions, Asked + 1);
        QCOMPARE(W.PageControl1->currentIndex(), 1);

        // The face-warp panel's OK, with nothing new warped, hands back the photo as it is.
        ClickPage(W, 2);
        QTest::mouseClick(Reopen, Qt::LeftButton);
        QTest::mouseClick(W.PanelIwarp->btnOK_iwarp, Qt::LeftButton);
        QVERIFY(!W.isVisible());
        QCOMPARE(ExitCode, Applied ? kExitApplied : kExitNothing);
        const auto After = Host->Snapshot(Host->Red);
        QCOMPARE(After[size_t(750) * 2000 + 1040] != Red[size_t(750) * 2000 + 1040], Applied);
        QCOMPARE(After[size_t(100) * 2000 + 100], Red[size_t(100) * 2000 + 100]);
    }

    // On a photo warped on a smaller copy the zoom box speaks of the photo: typed values are
    // the photo's zoom, and leaving the page keeps the photo's zoom and the view's centre.
    void zoomBoxSpeaksOfThePhotoOnTheWarpPage() {
        THostPlanesFixture Host(4000, 3000);
        auto Window = std::make_unique<TForm1>(kVuzazov, THostPlanes::Open(Host.Params()));
        Window->show();
        QVERIFY(QTest::qWaitFor([&] { return Window->Document() != nullptr; }));
        const int Fitted = FitZoom(Window->Image1->width(), Window->Image1->height(), 4000, 3000);
        QVERIFY(QTest::qWaitFor([&] { return Window->FWarpLayer != nullptr; }));
        QTest::qWait(20);
        TForm1& W = *Window;
        QCOMPARE(W.FWarpSize, QSize(1600, 1200));
        QCOMPARE(W.cmbZoom->currentText(), QString("%1%").arg(Fitted));

        struct TCase {
            const char* Typed;
            int Photo, Work; // the photo's zoom shown, the work layer's zoom
        };
        for (const TCase& C :
             {TCase{"100", 100, 250}, TCase{"50", 50, 125}, TCase{"19", 19, 48}, TCase{"1", 1, 2}}) {
            TypeZoom(W, C.Typed);
            QCOMPARE(W.FZoom, C.Work);
            QCOMPARE(W.cmbZoom->currentText(), QString("%1%").arg(C.Photo));
        }
        // A toolbar step shows the photo's zoom too.
        TypeZoom(W, "100");
        QTest::mouseClick(W.ToolZoomIn, Qt::LeftButton);
        QTRY_COMPARE(W.cmbZoom->currentText(), QString("120%"));
        QCOMPARE(W.FZoom, 300);
        QTRY_VERIFY(!W.FCommandBusy);

        // A point away from the middle at the view's centre, then the tools page.
        TypeZoom(W, "100");
        W.ScrollWarpViewTo(W.Image1->width() / 2 - 500 * 250 / 100, W.Image1->height() / 2 - 400 * 250 / 100);
        const QPoint WorkCentre = W.DocumentPointAtViewCentre();
        QVERIFY((WorkCentre - QPoint(500, 400)).manhattanLength() <= 2);
        ClickPage(W, 3);
        QCOMPARE(W.PageControl1->currentIndex(), 3);
        QCOMPARE(W.FZoom, 100);
        QCOMPARE(W.cmbZoom->currentText(), QString("100%"));
        const QPoint PhotoCentre = W.DocumentPointAtViewCentre();
        QVERIFY2((PhotoCentre - QPoint(1250, 1000)).manhattanLength() <= 6,
                 qPrintable(QString("%1, %2").arg(PhotoCentre.x()).arg(PhotoCentre.y())));
    }

    void warpScaleFollowsTheLongerSide() {
        QCOMPARE(TForm1::WarpScalePercent(1600, 1200), 100);
        QCOMPARE(TForm1::WarpScalePercent(1600, 1600), 100);
        QCOMPARE(TForm1::WarpScalePercent(1601, 1601), 100);
        QCOMPARE(TForm1::WarpScalePercent(1500, 2000), 80);
        QCOMPARE(TForm1::WarpScalePercent(4000, 3000), 40);
        // round(160000 / 6000) = 27: a 1620 × 1080 copy, about 1600 pixels long, not at most.
        QCOMPARE(TForm1::WarpScalePercent(6000, 4000), 27);

        struct TCase {
            int W, H;
            QSize Work;
        };
        for (const TCase& C : {TCase{1600, 1000, {1600, 1000}}, TCase{1500, 2000, {1200, 1600}},
                               TCase{4000, 3000, {1600, 1200}}}) {
            THostPlanesFixture Host(C.W, C.H);
            auto Window = std::make_unique<TForm1>(kVuzazov, THostPlanes::Open(Host.Params()));
            Window->show();
            QVERIFY(QTest::qWaitFor([&] { return Window->Document() != nullptr; }));
            // The zoom the photo was shown at before warping opened.
            const int Before = FitZoom(Window->Image1->width(), Window->Image1->height(), C.W, C.H);
            QVERIFY(QTest::qWaitFor([&] { return Window->FWarpLayer != nullptr; }));
            QCOMPARE(Window->FWarpSize, C.Work);
            const int L = std::max(C.W, C.H);
            const int Expected = L > 1600 ? int(std::nearbyint(double(L) * Before / 1600)) : Before;
            QCOMPARE(Window->FZoom, Expected);
        }
    }

    void slimNarrowsAMaskedBand() {
        auto Window = OpenPortraitWindow();
        QVERIFY(Window);
        TForm1& W = *Window;
        const QImage Before = ViewCopy(W);
        // An empty mask slims nothing and repaints nothing.
        QTest::mouseClick(W.PanelIwarp->BitBtn1, Qt::LeftButton);
        QVERIFY(!W.Document()->FModified);
        QVERIFY(!W.WarpFieldMoves());

        // A band across the jaw, painted with the mask tool.
        QTest::mouseClick(ToolButton(W, "btnMSelect"), Qt::LeftButton);
        W.PanelIwarp->edtBrushSize_iwarp->setText("10");
        QTest::keyClick(W.PanelIwarp->edtBrushSize_iwarp, Qt::Key_Return);
        QCOMPARE(W.PanelIwarp->trbBrushSize_iwarp->value(), 10);
        std::vector<QPoint> Band;
        for (int x = 40; x <= 80; x += 2)
            Band.push_back({x, 80});
        Stroke(W, Band);
        TRect Bounds;
        W.FWarpMask->GetBounds(Bounds);
        QVERIFY(Bounds.Right > Bounds.Left);
        QTest::mouseClick(W.PanelIwarp->BitBtn1, Qt::LeftButton);
        QVERIFY(W.Document()->FModified);
        QVERIFY(W.WarpFieldMoves());
        // The mask is used up, and the band closed vertically onto its seam.
        W.FWarpMask->GetBounds(Bounds);
        QVERIFY(Bounds.Right <= Bounds.Left);
        QVERIFY(std::abs(W.FWarpField->SampleDY(60, 76)) > 0.5);
        QVERIFY(ViewCopy(W) != Before);
        const QPoint Far = ViewPoint(W, {60, 10});
        QCOMPARE(ViewCopy(W).pixel(Far), Before.pixel(Far));
    }

    void slimFollowsTheGuideLine() {
        auto Window = OpenPortraitWindow();
        QVERIFY(Window);
        TForm1& W = *Window;
        TCapturingReporter Reporter;
        setReporter(&Reporter);
        QTest::mouseClick(ToolButton(W, "btnIron"), Qt::LeftButton);
        const QImage Before = ViewCopy(W);
        // Without a guide the slim tool paints nothing and says why.
        Clicks(W, {60, 60}, 1);
        QCOMPARE(ViewCopy(W), Before);
        QCOMPARE(Reporter.Messages.size(), size_t(1));
        // The guide: Alt+click its start, let Alt go, click its end. The line follows the
        // pointer while it is drawn and stays between its ends while the slim tool uses it.
        QVERIFY(QTest::qWaitForWindowActive(&W));
        QTest::keyPress(&W, Qt::Key_Alt, Qt::AltModifier);
        QCOMPARE(W.FCurrentTool, 165);
        QTest::mouseClick(W.Image1, Qt::LeftButton, Qt::AltModifier, ViewPoint(W, {50, 60}));
        QTest::keyRelease(&W, Qt::Key_Alt);
        QTest::mouseMove(W.Image1, ViewPoint(W, {66, 75}));
        const auto LineSpans = [&W](QPoint A, QPoint B) {
            const QRect Line = W.RzLine2->geometry();
            const QPoint From = W.Image1->mapTo(W.pnImage, ViewPoint(W, A));
            const QPoint To = W.Image1->mapTo(W.pnImage, ViewPoint(W, B));
            return W.RzLine2->isVisible() && Line.contains(From) && Line.contains(To) &&
                   Line.width() <= std::abs(To.x() - From.x()) + 24 &&
                   Line.height() <= std::abs(To.y() - From.y()) + 24;
        };
        QVERIFY(LineSpans({50, 60}, {66, 75}));
        QTest::mouseClick(W.Image1, Qt::LeftButton, {}, ViewPoint(W, {70, 60}));
        QVERIFY(W.FSlimGuideSet);
        QCOMPARE(W.FCurrentTool, 160);
        QCOMPARE(ViewCopy(W), Before);
        QVERIFY(LineSpans({50, 60}, {70, 60}));
        Clicks(W, {60, 60}, 1);
        QVERIFY(LineSpans({50, 60}, {70, 60}));
        // The line stays on its points when the view takes another size.
        const int Wide = W.Image1->width();
        QTest::mouseClick(W.ToolTwoWindow, Qt::LeftButton);
        QTRY_VERIFY(W.Image1->width() < Wide);
        QVERIFY(LineSpans({50, 60}, {70, 60}));
        QTest::mouseClick(W.ToolOneWindow, Qt::LeftButton);
        QTRY_COMPARE(W.Image1->width(), Wide);
        QVERIFY(LineSpans({50, 60}, {70, 60}));
        QVERIFY(ViewCopy(W) != Before);
        // The field pulls toward start − end: leftwards.
        QVERIFY(W.FWarpField->SampleDX(60, 60) < 0);
        setReporter(nullptr);
        QCOMPARE(Reporter.Messages.size(), size_t(1));
    }

    void brushEditsKeepTheirRanges() {
        THostPlanesFixture Host(40, 30);
        auto Window = OpenWarpWindow(Host);
        QVERIFY(Window);
        TForm1& W = *Window;
        W.PanelIwarp->edtBrushSize_iwarp->setFocus();
        W.PanelIwarp->edtBrushSize_iwarp->setText("500");
        QTest::keyClick(W.PanelIwarp->edtBrushSize_iwarp, Qt::Key_Return);
        QCOMPARE(W.PanelIwarp->trbBrushSize_iwarp->value(), 100);
        QCOMPARE(W.PanelIwarp->edtBrushSize_iwarp->text(), QString("100"));
        W.PanelIwarp->edtBrushOpacity_iwarp->setText("50");
        QTest::keyClick(W.PanelIwarp->edtBrushOpacity_iwarp, Qt::Key_Return);
        QCOMPARE(W.PanelIwarp->trbBrushOpacity_iwarp->value(), 128);
        QCOMPARE(W.PanelIwarp->edtBrushOpacity_iwarp->text(), QString("50%"));
        QCOMPARE(W.FWarpField->Opacity, 128);
    }

    void cancelKeepsTheBrushSlotsAndLeavesThePlanes() {
        auto Host = PortraitHost();
        QVERIFY(Host);
        const auto Red = Host->Snapshot(Host->Red);
        {
            auto Window = OpenWarpWindow(*Host);
            QVERIFY(Window);
            QTest::mouseClick(ToolButton(*Window, "btnShrink"), Qt::LeftButton);
            Window->PanelIwarp->edtBrushSize_iwarp->setText("37");
            QTest::keyClick(Window->PanelIwarp->edtBrushSize_iwarp, Qt::Key_Return);
            Clicks(*Window, {60, 55}, 1);
            AnswerNextQuestion(QMessageBox::Yes);
            QTest::mouseClick(Window->PanelIwarp->btnCancel_iwarp, Qt::LeftButton);
            QVERIFY(!Window->isVisible());
            QCOMPARE(ExitCode, kExitNothing);
            QCOMPARE(Host->Snapshot(Host->Red), Red);
        }
        auto Window = std::make_unique<TForm1>(kVuzazov, THostPlanes::Open(Host->Params()));
        Window->show();
        QVERIFY(QTest::qWaitFor([&] { return Window->FWarpLayer != nullptr; }));
        QCOMPARE(Window->PanelIwarp->trbBrushSize_iwarp->value(), 100);
        QTest::mouseClick(ToolButton(*Window, "btnShrink"), Qt::LeftButton);
        QCOMPARE(Window->PanelIwarp->trbBrushSize_iwarp->value(), 37);
    }

    // Cancel and File > Exit with strokes not handed to the host ask first: No stays, Yes
    // leaves with nothing for the host; without a change both leave at once, unasked.
    void leavingWithUnappliedChangesAsksFirst() {
        for (const bool ByExit : {false, true})
            for (const bool Changed : {true, false}) {
                const QString Case = QString(ByExit ? "exit" : "cancel") + (Changed ? ", changed" : "");
                THostPlanesFixture Host(40, 30);
                const auto Red = Host.Snapshot(Host.Red);
                auto Window = OpenWarpWindow(Host);
                QVERIFY(Window);
                TForm1& W = *Window;
                // Cancel or File > Exit, with Answer given to the question it is to ask (none:
                // it asks none); whether the editor ended. File > Exit ends the application's
                // event loop, so it runs in that loop as in the program.
                const auto Leave = [&](std::optional<QMessageBox::StandardButton> Answer) {
                    if (!ByExit) {
                        if (Answer) AnswerNextQuestion(*Answer);
                        QTest::mouseClick(W.PanelIwarp->btnCancel_iwarp, Qt::LeftButton);
                        return !W.isVisible();
                    }
                    return drive::RunUntilQuit(
                               [&] {
                                   if (Answer) AnswerNextQuestion(*Answer); // due once the question shows
                                   W.Quit1->trigger();
                               },
                               50) == kExitNothing;
                };
                Questions = 0;
                if (Changed) {
                    Stroke(W, {{20, 15}, {24, 15}, {28, 15}});
                    QVERIFY2(W.WarpFieldMoves(), qPrintable(Case));
                    QVERIFY2(!Leave(QMessageBox::No), qPrintable(Case));
                    QCOMPARE(Questions, 1);
                    QVERIFY2(W.isVisible() && W.FWarpLayer, qPrintable(Case));
                }
                QVERIFY2(Leave(Changed ? std::optional(QMessageBox::Yes) : std::nullopt), qPrintable(Case));
                QCOMPARE(Questions, Changed ? 2 : 0);
                QCOMPARE(ExitCode, kExitNothing);
                QCOMPARE(Host.Snapshot(Host.Red), Red);
            }
    }

    void okWritesTheWarpedFullSizePhotoToTheHost() {
        // 2000 × 1500: warped on an 80 % copy, applied to the full-size photo.
        THostPlanesFixture Host(2000, 1500);
        for (int y = 0; y < 1500; ++y)
            for (int x = 0; x < 2000; ++x) {
                const size_t i = size_t(y) * 2000 + size_t(x);
                Host.Red.data()[i] = uint8_t(x / 8);
                Host.Green.data()[i] = uint8_t(y / 6);
                Host.Blue.data()[i] = uint8_t((x + y) / 14);
            }
        const auto Red = Host.Snapshot(Host.Red);
        auto Window = OpenWarpWindow(Host);
        QVERIFY(Window);
        TForm1& W = *Window;
        QCOMPARE(W.FWarpSize, QSize(1600, 1200));
        Stroke(W, {{760, 600}, {800, 600}, {840, 600}, {880, 600}});
        QTest::mouseClick(W.PanelIwarp->btnOK_iwarp, Qt::LeftButton);
        QVERIFY(!W.isVisible());
        QCOMPARE(ExitCode, kExitApplied);
        const auto After = Host.Snapshot(Host.Red);
        // Around the stroke (work-layer 800..840 is photo 1000..1050) the photo moved; far away it did not.
        QVERIFY(After[size_t(750) * 2000 + 1040] != Red[size_t(750) * 2000 + 1040]);
        QCOMPARE(After[size_t(100) * 2000 + 100], Red[size_t(100) * 2000 + 100]);
        // One history step holds the whole warp, under its caption in the window's language.
        QCOMPARE(W.Document()->FHistory->ValidCount, 1);
        TMyFilter::THistoryList Steps;
        W.Document()->FillHistoryList(Steps);
        QCOMPARE(Steps.Lines.back(), W.GetLanguageText("act_IWarp"));
        QVERIFY(Steps.Lines.back() != "act_IWarp");
    }

    void okWithoutAWarpClosesWithZero() {
        THostPlanesFixture Host(40, 30);
        const auto Red = Host.Snapshot(Host.Red);
        auto Window = OpenWarpWindow(Host);
        QVERIFY(Window);
        QTest::mouseClick(Window->PanelIwarp->btnOK_iwarp, Qt::LeftButton);
        QVERIFY(!Window->isVisible());
        QCOMPARE(ExitCode, kExitNothing);
        QCOMPARE(Host.Snapshot(Host.Red), Red);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestWarp)
#include "test_warp.moc"
