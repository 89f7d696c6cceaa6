// The communication window: one line per cycle, none in the splash, the newest 1000 kept, and the
// sentence's control characters shown as control pictures.
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QElapsedTimer>
#include <QTextBlock>

#include <algorithm>
#include <functional>

#include "serial/comm_window.h"
#include "serial/sentences.h"
#include "window_fixture.h"

namespace {

// Calls `seen` as each paint of `widget` begins.
class PaintWatch final : public QObject {
public:
    PaintWatch(QWidget& widget, std::function<void()> seen) : m_seen(std::move(seen))
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            m_seen();
        }
        return false;
    }

private:
    std::function<void()> m_seen;
};

// The altitude of an "#AL +01230T+15" line.
int altitude_of(const QString& line)
{
    return line.mid(4, 6).toInt();
}

// What a screen reader was told of one text box: the text as its changes build it, and how often
// the caret was placed.
struct Heard {
    const QObject* view = nullptr;
    QAccessible::UpdateHandler next = nullptr;
    QString text;
    bool removalsMatched = true;
    int carets = 0;
    int caret = -1;
};
Heard heard;

void remove_heard(int position, const QString& removed)
{
    heard.removalsMatched = heard.removalsMatched && heard.text.mid(position, removed.size()) == removed;
    heard.text.remove(position, removed.size());
}

void hear(QAccessibleEvent* event)
{
    if (event->object() == heard.view) {
        switch (event->type()) {
        case QAccessible::TextRemoved: {
            const auto* removal = static_cast<QAccessibleTextRemoveEvent*>(event);
            remove_heard(removal->changePosition(), removal->textRemoved());
            break;
        }
        case QAccessible::TextInserted: {
            const auto* insertion = static_cast<QAccessibleTextInsertEvent*>(event);
            heard.text.insert(insertion->changePosition(), insertion->textInserted());
            break;
        }
        case QAccessible::TextUpdated: {
            const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
            remove_heard(update->changePosition(), update->textRemoved());
            heard.text.insert(update->changePosition(), update->textInserted());
            break;
        }
        case QAccessible::TextCaretMoved:
            ++heard.carets;
            heard.caret = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
            break;
        default:
            break;
        }
    }
    if (heard.next != nullptr) {
        heard.next(event);
    }
}

}  // namespace

class CommWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { f.open(); }
    void cleanup() { f.close(); }

    void controlCharactersBecomeControlPictures_data()
    {
        QTest::addColumn<QByteArray>("sentence");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("#AL +01230T+15") << QStringLiteral("#AL +01230T+15");
        QTest::newRow("closing CR") << QByteArray("ALT 1230\r") << QStringLiteral("ALT 1230\u240D");
        QTest::newRow("STX and ETX") << QByteArray(
                                            "\x02"
                                            "ALT\x03")
                                     << QStringLiteral("\u2402ALT\u2403");
        QTest::newRow("LF stays on the line") << QByteArray("A\nB") << QStringLiteral("A\u240AB");
        QTest::newRow("other controls") << QByteArray("\x01\x1b\x1f") << QStringLiteral("\u2401\u241B\u241F");
        QTest::newRow("DEL") << QByteArray("\x7f") << QStringLiteral("\u2421");
        QTest::newRow("backslash is plain") << QByteArray("a\\b") << QStringLiteral("a\\b");
        QTest::newRow("empty") << QByteArray("") << QString();
    }

    void controlCharactersBecomeControlPictures()
    {
        QFETCH(QByteArray, sentence);
        QFETCH(QString, shown);
        QCOMPARE(visible_sentence(sentence.constData()), shown);
    }

    void oneLinePerCycleNoneInTheSplash()
    {
        f.click("Button1");
        f.steps(SPLASH_FRAME_COUNT - 1);
        QVERIFY(f.memo()->toPlainText().isEmpty());
        for (int cycle = 1; cycle <= 5; ++cycle) {
            f.steps(1);
            QCOMPARE(f.memo()->document()->blockCount(), cycle);
            // The newest line is this cycle's sentence, as the receiver gets it.
            QCOMPARE(f.memo()->document()->lastBlock().text(), visible_sentence(serial_line));
        }
        QVERIFY(!f.memo()->document()->lastBlock().text().isEmpty());
    }

    void linesSurviveOffAndRestart()
    {
        f.switchOnAndRunFirstCycle();
        f.steps(2);
        f.click("Button1");
        f.steps(SPLASH_FRAME_COUNT);
        QCOMPARE(f.memo()->document()->blockCount(), 4);
    }

    void keepsTheNewestThousandLines()
    {
        f.switchOnAndRunFirstCycle();
        // Mark the lines so the test can tell which survive: each sentence is the same here.
        for (int cycle = 2; cycle <= COMM_WINDOW_LINES + 5; ++cycle) {
            f.window->append_serial_line(QByteArray::number(cycle).constData());
        }
        QCOMPARE(f.memo()->document()->blockCount(), COMM_WINDOW_LINES);
        QCOMPARE(f.memo()->document()->firstBlock().text(), QStringLiteral("6"));
        QCOMPARE(f.memo()->document()->lastBlock().text(), QString::number(COMM_WINDOW_LINES + 5));
        f.steps(1);
        QCOMPARE(f.memo()->document()->blockCount(), COMM_WINDOW_LINES);
        QCOMPARE(f.memo()->document()->firstBlock().text(), QStringLiteral("7"));
    }

    // A gathered batch (the timer's pace) onto a window already holding some lines: the newest
    // thousand stay, in order, whatever the sizes.
    void aGatheredBatchKeepsTheNewestThousandInOrder_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("batch");
        QTest::addRow("full, one more") << COMM_WINDOW_LINES << 1;
        QTest::addRow("full, an x60 batch") << COMM_WINDOW_LINES << 240;
        QTest::addRow("full, one short of a whole window") << COMM_WINDOW_LINES << COMM_WINDOW_LINES - 1;
        QTest::addRow("full, more than a window") << COMM_WINDOW_LINES << COMM_WINDOW_LINES + 200;
        QTest::addRow("half full, overflowing") << 500 << 700;
        QTest::addRow("half full, fitting") << 500 << 500;
        QTest::addRow("empty, one") << 0 << 1;
    }

    void aGatheredBatchKeepsTheNewestThousandInOrder()
    {
        QFETCH(int, shown);
        QFETCH(int, batch);
        QPlainTextEdit view;
        CommWindowFeed feed(view);
        int number = 0;
        for (; number < shown; ++number) {
            feed.appendLine(QString::number(number), CommWindowFeed::Show::Gathered);
        }
        feed.flush();
        for (int i = 0; i < batch; ++i, ++number) {
            feed.appendLine(QString::number(number), CommWindowFeed::Show::Gathered);
        }
        feed.flush();
        const int kept = std::min(number, COMM_WINDOW_LINES);
        const QStringList lines = view.toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), kept);
        QCOMPARE(view.document()->blockCount(), kept);
        for (int i = 0; i < kept; ++i) {
            QCOMPARE(lines[i], QString::number(number - kept + i));
        }
    }

    // At x60, replaying a climb, the window as a user sees it: whenever the LCD is painted, the
    // communication window shows the newest sentence in the same paint, not one of a while ago.
    void atSixtyTimesTheNewestLineIsTheNewestSentenceAtEveryPaint()
    {
        f.open(true);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QString newest;
        connect(f.window.get(), &TForm1::sentenceSent, this, [&](const char* sentence) {
            newest = visible_sentence(sentence);
        });
        int paints = 0;
        int behind = 0;
        int most_feet_behind = 0;
        const PaintWatch watch(*f.lcd(), [&] {
            if (newest.isEmpty()) {
                return;
            }
            ++paints;
            const QString shown = f.memo()->document()->lastBlock().text();
            if (shown != newest) {
                ++behind;
                most_feet_behind = std::max(most_feet_behind, std::abs(altitude_of(newest) - altitude_of(shown)));
            }
        });
        QVERIFY(f.window->driver().setSpeed(60));
        QString error;
        QVERIFY2(f.window->sources().start(
                     SourceKind::Replay, QStringLiteral(ZR50_SOURCE_DIR "/docs/flights/climb-and-descent.csv"), error),
                 qPrintable(error));
        f.click("Button1");
        QTRY_VERIFY_WITH_TIMEOUT(paints >= 60, 20000);
        QVERIFY2(behind == 0,
                 qPrintable(QStringLiteral("%1 of %2 paints showed an older sentence, up to %3 ft behind")
                                .arg(behind)
                                .arg(paints)
                                .arg(most_feet_behind)));
    }

    // At x60 a screen reader is told of the text at most five times a second, and what it is told
    // builds the very text shown.
    void atSixtyTimesAScreenReaderIsToldOfTheTextFiveTimesASecondAndAllOfIt()
    {
        f.close();
        // As a screen reader's bus would: Qt's text boxes tell of their changes only then.
        QPlatformAccessibility* const platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform != nullptr);
        platform->setActive(true);
        QVERIFY(QAccessible::isActive());
        heard = Heard{};
        heard.next = QAccessible::installUpdateHandler(&hear);
        f.open(true);
        heard.view = f.memo();
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QVERIFY(f.window->driver().setSpeed(60));
        QString error;
        QVERIFY2(f.window->sources().start(
                     SourceKind::Replay, QStringLiteral(ZR50_SOURCE_DIR "/docs/flights/climb-and-descent.csv"), error),
                 qPrintable(error));
        QElapsedTimer clock;
        clock.start();
        f.click("Button1");
        QTest::qWait(3000);
        f.window->driver().pause();
        const qint64 ran = clock.elapsed();
        QTest::qWait(static_cast<int>(3 * CommWindowFeed::SPEECH_INTERVAL.count()));
        const int carets = heard.carets;
        const QString text = f.memo()->document()->toPlainText();
        const int caret = f.memo()->textCursor().position();
        const bool removalsMatched = heard.removalsMatched;
        const QString told = heard.text;
        f.close();
        QAccessible::installUpdateHandler(heard.next);
        platform->setActive(false);

        QVERIFY(carets > 0);
        QVERIFY2(carets <= ran / CommWindowFeed::SPEECH_INTERVAL.count() + 2,
                 qPrintable(QStringLiteral("told %1 times in %2 ms").arg(carets).arg(ran)));
        QVERIFY(removalsMatched);
        QVERIFY(!text.isEmpty());
        QCOMPARE(told, text);
        QCOMPARE(heard.caret, caret);
    }

    void readOnlyAndKeepsNoUndoHistory()
    {
        QVERIFY(f.memo()->isReadOnly());
        QVERIFY(!f.memo()->isUndoRedoEnabled());
        QCOMPARE(f.memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

private:
    WindowFixture f;
};

QTEST_MAIN(CommWindowTest)
#include "comm_window_test.moc"
