// The cycle timer's deadlines: a tick runs what is due and waits for the next deadline, so a
// late tick shortens the next wait, a stall does not turn into a burst, and every speed keeps its
// rate over many ticks. Times are set by the test; nothing here waits.
#include <QTest>

#include <chrono>

#include "cycle_pacer.h"

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace {

// One tick as the driver runs it: every event point due, each moving the deadline on.
int tick(CyclePacer& pacer, nanoseconds now)
{
    const int due = pacer.due(now);
    for (int i = 0; i < due; ++i) {
        pacer.ran();
    }
    return due;
}

}  // namespace

class CyclePacerTest : public QObject {
    Q_OBJECT

private slots:
    void aTickRunsWhatIsDueAndWaitsForTheNextDeadline_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<qint64>("lateUs");  // the tick's time after the first deadline
        QTest::addColumn<int>("eventPoints");
        QTest::addColumn<int>("waitMs");
        QTest::addRow("x1 on time") << 1 << qint64(0) << 1 << 50;
        QTest::addRow("x1 2 ms early is due") << 1 << qint64(-2000) << 1 << 52;
        QTest::addRow("x1 10 ms early waits") << 1 << qint64(-10000) << 0 << 10;
        QTest::addRow("x1 20 ms late shortens the wait") << 1 << qint64(20000) << 1 << 30;
        QTest::addRow("x1 120 ms late catches up") << 1 << qint64(120000) << 3 << 30;
        QTest::addRow("x1 250 ms late still catches up") << 1 << qint64(250000) << 6 << 50;
        QTest::addRow("x1 a stall starts again from now") << 1 << qint64(1000000) << 1 << 50;
        QTest::addRow("x2 on time") << 2 << qint64(0) << 1 << 25;
        QTest::addRow("x10 ticks no faster than a screen") << 10 << qint64(12000) << 3 << 16;
        QTest::addRow("x60 runs a tick's worth") << 60 << qint64(5000) << 7 << 16;
        QTest::addRow("x60 runs a screen's worth") << 60 << qint64(15000) << 19 << 16;
        QTest::addRow("x60 after 200 ms runs no burst")
            << 60 << qint64(200000) << CyclePacer::MOST_EVENT_POINTS_PER_TICK << 16;
    }

    void aTickRunsWhatIsDueAndWaitsForTheNextDeadline()
    {
        QFETCH(int, speed);
        QFETCH(qint64, lateUs);
        QFETCH(int, eventPoints);
        QFETCH(int, waitMs);
        CyclePacer pacer;
        pacer.setSpeed(speed);
        const nanoseconds start = 7s;  // any origin
        pacer.restart(start);
        const nanoseconds now = start + pacer.period() + std::chrono::microseconds(lateUs);
        QCOMPARE(tick(pacer, now), eventPoints);
        QCOMPARE(pacer.wait(now).count(), waitMs);
    }

    void everySpeedKeepsItsRateOverManyTicks_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<qint64>("lateUs");  // every tick fires this much after its wait
        for (const int speed : {1, 2, 5, 10, 30, 60}) {
            for (const qint64 late : {qint64(0), qint64(700), qint64(3000)}) {
                QTest::addRow("x%d %lld us late", speed, static_cast<long long>(late)) << speed << late;
            }
        }
    }

    void everySpeedKeepsItsRateOverManyTicks()
    {
        QFETCH(int, speed);
        QFETCH(qint64, lateUs);
        CyclePacer pacer;
        pacer.setSpeed(speed);
        nanoseconds now{0};
        pacer.restart(now);
        const nanoseconds span = 10s;
        int eventPoints = 0;
        int ticks = 0;
        while (now < span) {
            now += pacer.wait(now) + std::chrono::microseconds(lateUs);
            eventPoints += tick(pacer, now);
            ++ticks;
        }
        // 20 x speed a second, give or take what the last tick's lateness left for the next one.
        const int expected = 10 * 20 * speed;
        QVERIFY2(qAbs(eventPoints - expected) <= speed, qPrintable(QStringLiteral("%1 event points").arg(eventPoints)));
        // Fast speeds share ticks; no tick comes sooner than the shortest wait, and no screen is
        // asked for more than about 60 pictures a second.
        QVERIFY(ticks <= span / (CyclePacer::SHORTEST_TICK + std::chrono::microseconds(lateUs)) + 1);
        QVERIFY(ticks <= 10 * 63);
    }

    void aNewSpeedStartsFromNowNotFromTheOldDeadline()
    {
        CyclePacer pacer;
        pacer.restart(0ns);
        pacer.setSpeed(10);
        pacer.restart(40ms);
        QCOMPARE(pacer.nextDue().count(), nanoseconds(45ms).count());
        QCOMPARE(pacer.startInterval().count(), 16);
        pacer.setSpeed(1);
        QCOMPARE(pacer.startInterval().count(), 50);
    }
};

QTEST_APPLESS_MAIN(CyclePacerTest)
#include "cycle_pacer_test.moc"
