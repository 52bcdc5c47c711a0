// The progress bar as engines step it: steps by the thousand are counted and shown now
// and then, positions and the end at once.
#include "widgets/ProgressControls.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>

namespace tessel {

class TestProgressBarSink : public QObject {
    Q_OBJECT

private slots:
    void manyStepsRepaintTheBarAFewTimesAndTheCountIsKept() {
        QProgressBar Bar;
        TProgressBarSink Sink(&Bar);
        const QSignalSpy Shown(&Bar, &QProgressBar::valueChanged);
        Sink.setTotal(6000);
        Sink.setPosition(0);
        for (int i = 0; i < 3000; ++i)
            Sink.step();
        QVERIFY(Shown.count() < 10); // the position, and a step or two at most
        QTest::qWait(60);
        Sink.step(); // a step after a pause shows the whole count
        QCOMPARE(Bar.value(), 3001);
        for (int i = 0; i < 5000; ++i) // past the end the bar stays full
            Sink.step();
        Sink.setPosition(6000);
        QCOMPARE(Bar.value(), 6000);
        Sink.setPosition(10);
        QCOMPARE(Bar.value(), 10);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestProgressBarSink)
#include "test_ProgressControls.moc"
