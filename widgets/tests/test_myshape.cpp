// The overlay shape: its handles' places, which handle a point hits, and what it paints.
#include "widgets/myshape.h"

#include <QtTest>

namespace tessel {

class TestQvShape : public QObject {
    Q_OBJECT

private slots:
    void startsWithBrowCurvesFromItsSize() {
        TQvShape Shape;
        QCOMPARE(Shape.Shape(), stEyebrowcurve);
        QCOMPARE(Shape.Curve1(),
                 (TShapeCurve{QPoint(145, 225), QPoint(75, 75), QPoint(0, 150), QPoint(75, 300)}));
        QCOMPARE(Shape.Curve2(),
                 (TShapeCurve{QPoint(300, 150), QPoint(225, 75), QPoint(155, 225), QPoint(225, 300)}));
        QCOMPARE(Shape.HitTestFrame(0, 0), 2); // every frame point at (0, 0): the first corner wins
    }

    void frameHandlesFromCorners() {
        TQvShape Shape;
        // A turned frame with odd sums, some negative: means round toward zero.
        Shape.SetFrame(QPoint(-3, 10), QPoint(-8, 31), QPoint(40, 3), QPoint(35, 24), QPoint(16, 17));
        QCOMPARE(Shape.EdgeMiddles()[0], QPoint(-5, 20)); // left (-11/2, 41/2)
        QCOMPARE(Shape.EdgeMiddles()[1], QPoint(13, 27)); // bottom
        QCOMPARE(Shape.EdgeMiddles()[2], QPoint(37, 13)); // right
        QCOMPARE(Shape.EdgeMiddles()[3], QPoint(18, 6));  // top (37/2, 13/2)
        QCOMPARE(Shape.RotateHandle(), QPoint(17, 9));    // 0.7 top + 0.3 centre: (17.4, 9.3)
    }

    void frameHitTestsAreStrictAndOrdered() {
        TQvShape Shape;
        Shape.SetFrame(QPoint(100, 100), QPoint(100, 200), QPoint(300, 100), QPoint(300, 200),
                       QPoint(200, 150));
        // Top middle (200, 100), rotation handle (200, 115).
        struct TRow {
            QPoint At;
            int Code;
        };
        const TRow Rows[] = {
            {{100, 100}, 2},
            {{104, 96}, 2},
            {{105, 100}, 0},
            {{100, 95}, 0}, // corner radius 5, strict
            {{100, 200}, 3},
            {{300, 100}, 4},
            {{296, 204}, 5},
            {{100, 150}, 6},
            {{200, 200}, 7},
            {{300, 150}, 9},
            {{200, 100}, 8},
            {{200, 104}, 8},
            {{200, 105}, 0}, // top middle; the rotation
                             // handle at (200, 115)
            {{200, 106}, 1},
            {{209, 124}, 1}, // rotation handle radius 10
            {{210, 115}, 0},
            {{200, 125}, 0},
            {{150, 150}, 0},
            {{0, 0}, 0},
        };
        for (const TRow& R : Rows)
            QCOMPARE(Shape.HitTestFrame(R.At.x(), R.At.y()), R.Code);

        // A frame narrower than the handles: corners win over edges.
        Shape.SetFrame(QPoint(10, 10), QPoint(10, 14), QPoint(14, 10), QPoint(14, 14), QPoint(12, 12));
        QCOMPARE(Shape.HitTestFrame(12, 12), 2);
        QCOMPARE(Shape.HitTestFrame(18, 12), 4);

        // Every point at the origin: the first corner takes the origin, the rotation handle
        // only what lies beyond the small handles' reach.
        Shape.SetFrame({}, {}, {}, {}, {});
        QCOMPARE(Shape.HitTestFrame(0, 0), 2);
        QCOMPARE(Shape.HitTestFrame(0, 6), 1);
        QCOMPARE(Shape.HitTestFrame(0, 10), 0);
        // A flat frame whose top middle (200, 100) lies within the rotation handle's reach
        // (200, 103): the edge wins where both answer.
        Shape.SetFrame(QPoint(100, 100), QPoint(100, 120), QPoint(300, 100), QPoint(300, 120),
                       QPoint(200, 110));
        QCOMPARE(Shape.RotateHandle(), QPoint(200, 103));
        QCOMPARE(Shape.HitTestFrame(200, 101), 8);
        QCOMPARE(Shape.HitTestFrame(200, 106), 1);
    }

    void curveHitTests() {
        TQvShape Shape;
        const TShapeCurve Left{QPoint(180, 200), QPoint(120, 180), QPoint(100, 200), QPoint(120, 220)};
        const TShapeCurve Right{QPoint(220, 200), QPoint(280, 180), QPoint(300, 200), QPoint(280, 220)};
        Shape.SetEyeShapePoints(Left, Right);
        Shape.SetShape(stEyebrowcurve);
        struct TRow {
            QPoint At;
            int Brow, Eye;
        };
        const TRow Rows[] = {
            {{180, 200}, 3, 3},
            {{226, 206}, 4, 4},
            {{227, 200}, 0, 2}, // start radius 7, strict; then the
                                // boxes
            {{120, 180}, 5, 5},
            {{280, 180}, 6, 6},
            {{100, 200}, 7, 7},
            {{300, 200}, 8, 8},
            {{120, 220}, 0, 9},
            {{280, 220}, 0, 10}, // second middles only for eye outlines
            {{150, 190}, 1, 1},
            {{250, 190}, 2, 2},
            {{150, 210}, 0, 1}, // below the brow's box, inside the
                                // eye's
            {{100, 190}, 0, 0}, // on the box's edge: not strictly inside
            {{150, 250}, 0, 0},
        };
        for (const TRow& R : Rows)
            QCOMPARE(Shape.HitTestCurves(R.At.x(), R.At.y()), R.Brow);
        Shape.SetShape(stEyeShape);
        for (const TRow& R : Rows)
            QCOMPARE(Shape.HitTestCurves(R.At.x(), R.At.y()), R.Eye);

        // Overlapping boxes away from the handles: curve 1 first; overlapping handles: the order.
        Shape.SetShape(stEyebrowcurve);
        Shape.SetEyebrowCurvePoints(QPoint(100, 100), QPoint(150, 50), QPoint(200, 100), QPoint(120, 110),
                                    QPoint(170, 60), QPoint(220, 110));
        QCOMPARE(Shape.HitTestCurves(160, 90), 1);
        Shape.SetEyebrowCurvePoints(QPoint(100, 100), QPoint(150, 50), QPoint(200, 100), QPoint(103, 100),
                                    QPoint(151, 50), QPoint(220, 110));
        QCOMPARE(Shape.HitTestCurves(102, 100), 3);
        QCOMPARE(Shape.HitTestCurves(151, 52), 5);
        QCOMPARE(Shape.Curve1()[3], Left[3]); // brow points leave the second middles alone
    }

    void quadraticCurveSegments() {
        const auto Points = TQvShape::QuadraticPoints(QPoint(0, 0), QPoint(10, 20), QPoint(20, 0));
        QCOMPARE(Points.front(), QPoint(0, 0));
        QCOMPARE(Points[10], QPoint(10, 10));
        QCOMPARE(Points.back(), QPoint(20, 0));
        QCOMPARE(Points[1], QPoint(1, 2)); // t = 0.05: (1, 1.9)
    }

    void paintsTheFrameOverTheView() {
        QWidget View;
        View.resize(300, 250);
        View.setAutoFillBackground(true);
        QPalette Palette;
        Palette.setColor(QPalette::Window, Qt::white);
        View.setPalette(Palette);
        auto* Shape = new TQvShape(&View);
        Shape->setGeometry(View.rect());
        Shape->SetPen(QPen(QColor(Qt::green)));
        Shape->SetBrush(QBrush(QColor(Qt::white), Qt::NoBrush));
        Shape->SetInvertingPen(true);
        Shape->SetShape(stLayerFrame);
        Shape->SetFrame(QPoint(50, 50), QPoint(50, 200), QPoint(250, 50), QPoint(250, 200), QPoint(150, 125));
        View.show();
        QVERIFY(QTest::qWaitForWindowExposed(&View));
        const QImage Image = View.grab().toImage();
        const auto at = [&](int X, int Y) { return QColor(Image.pixel(X, Y)); };
        QVERIFY(at(150, 200) != QColor(Qt::white)); // the bottom edge
        QVERIFY(at(45, 45) != QColor(Qt::white));   // a corner handle's box
        QCOMPARE(at(100, 150), QColor(Qt::white));  // inside the frame, away from the lines
        // The rotation handle at (150, 72): a disc filled with the brush colour, rimmed black.
        QCOMPARE(at(150, 72), QColor(Qt::white));
        int Rim = 0;
        for (int Y = 56; Y < 90; ++Y)
            Rim += at(150, Y) == QColor(Qt::black);
        QVERIFY(Rim >= 2);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestQvShape)
#include "test_myshape.moc"
