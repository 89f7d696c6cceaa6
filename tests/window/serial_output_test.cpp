// The window's serial line: every cycle's sentence reaches a pseudo-terminal byte for byte,
// a reader that stops reading costs whole sentences (counted in the caption), never torn ones,
// and a port that is missing or unplugged stops the sending but not the instrument.
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTextBlock>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "device/settings.h"
#include "pty_receiver.h"
#include "serial/comm_window_menu.h"
#include "serial/sentences.h"
#include "serial/serial_output.h"
#include "window_fixture.h"

namespace {

// The system's messages in German while it lives, from a locale built for the tests (LOCPATH);
// only the messages: numbers and character classes stay as they were.
class MessagesInGerman {
public:
    MessagesInGerman() : m_previous(std::setlocale(LC_MESSAGES, nullptr))
    {
#ifdef ZR50_TEST_LOCPATH
        qputenv("LOCPATH", ZR50_TEST_LOCPATH);
        std::setlocale(LC_MESSAGES, "de_DE.UTF-8");
#endif
    }
    ~MessagesInGerman()
    {
        std::setlocale(LC_MESSAGES, m_previous.c_str());
        qunsetenv("LOCPATH");
    }
    MessagesInGerman(const MessagesInGerman&) = delete;
    MessagesInGerman& operator=(const MessagesInGerman&) = delete;

private:
    std::string m_previous;
};

const QString TITLE = QString::fromLatin1(SerialOutput::TITLE);

// The sentences the line was handed, in order, whether sent or dropped: one more each time
// sent + dropped grows, read from the firmware's buffer at that event point.
class SentenceRecorder {
public:
    explicit SentenceRecorder(TForm1& window) : m_output(window.commWindowMenu().output())
    {
        QObject::connect(&window.driver(), &FirmwareDriver::eventPoint, &m_context, [this] { record(); });
    }
    void record()
    {
        const uint64_t handed = m_output.line().sent() + m_output.line().dropped();
        if (handed != m_handed) {
            QVERIFY(handed == m_handed + 1);
            m_handed = handed;
            sentences.emplace_back(serial_line);
        }
    }
    std::vector<QByteArray> sentences;

private:
    SerialOutput& m_output;
    QObject m_context;
    uint64_t m_handed = 0;
};

// How the received bytes break into the recorded sentences: each one arrives whole or not at all.
struct Reception {
    int whole = 0;
    int missing = 0;
    bool accountedFor = false;  // every byte received belongs to a whole sentence
};

Reception receive(const QByteArray& bytes, const std::vector<QByteArray>& sentences)
{
    Reception r;
    qsizetype at = 0;
    for (const QByteArray& sentence : sentences) {
        if (QByteArrayView(bytes).sliced(at).startsWith(sentence)) {
            at += sentence.size();
            ++r.whole;
        } else {
            ++r.missing;
        }
    }
    r.accountedFor = at == bytes.size();
    return r;
}

}  // namespace

class SerialOutputTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        f.open();
        f.stopBlinkTimer();
    }
    void cleanup() { f.close(); }

    void pseudoTerminalGetsEachCycleByteForByte_data()
    {
        QTest::addColumn<int>("protocol");
        for (int protocol = 0; protocol < SERIAL_PROTOCOL_COUNT; ++protocol) {
            QTest::addRow("protocol %d", protocol) << protocol;
        }
    }

    void pseudoTerminalGetsEachCycleByteForByte()
    {
        QFETCH(int, protocol);
        QString error;
        QVERIFY2(output().openPseudoTerminal(error), qPrintable(error));
        const QString path = QString::fromStdString(output().line().device_path());
        QVERIFY(path.startsWith(QLatin1String("/dev/pts/")));
        const QString shown = TITLE + QStringLiteral(" \u2192 ") + path.mid(5) + QLatin1Char(' ');
        QCOMPARE(box()->title(), shown);
        PtyReceiver receiver(path);
        QVERIFY(receiver.isOpen());

        f.switchOnAndRunFirstCycle();
        QByteArray expected(serial_line);
        settings.serial_protocol = static_cast<uint8_t>(protocol);
        f.find<QSlider>("TrackBar1")->setValue(2400);
        for (int cycle = 0; cycle < 12; ++cycle) {
            f.steps(1);
            expected += serial_line;
        }
        QCOMPARE(f.memo()->document()->blockCount(), 13);
        if (protocol == SERIAL_MICROAIR) {
            QVERIFY(expected.contains('\x02') && expected.contains('\x03'));
        }
        QCOMPARE(receiver.read(expected.size()), expected);
        // Nothing more went out: the next bytes are the next cycle's.
        f.steps(1);
        const QByteArray next(serial_line);
        QCOMPARE(receiver.read(next.size()), next);
        QCOMPARE(output().line().sent(), uint64_t(14));
        QCOMPARE(output().line().dropped(), uint64_t(0));
        QCOMPARE(box()->title(), shown);
        QVERIFY(box()->toolTip().contains(path + QStringLiteral(" (pseudo-terminal), 9600,8N1")));
    }

    void stalledReaderCostsWholeSentencesCountedInTheCaption()
    {
        QString error;
        QVERIFY2(output().openPseudoTerminal(error), qPrintable(error));
        const QString path = QString::fromStdString(output().line().device_path());
        PtyReceiver receiver(path);
        QVERIFY(receiver.isOpen());
        SentenceRecorder recorder(*f.window);
        f.find<QSlider>("TrackBar1")->setValue(2400);
        f.switchOnAndRunFirstCycle();

        // Nobody reads while 3000 cycles run as fast as they go: the pty's queue fills.
        QSignalSpy done(&f.window->driver(), &FirmwareDriver::advanceDone);
        f.window->driver().setPaced(false);
        f.window->driver().advance(3000);
        QVERIFY(done.wait(60000));
        const uint64_t dropped = output().line().dropped();
        QVERIFY2(dropped > 1000, qPrintable(QString::number(dropped)));
        // The long form where it fits the box, else the short one; the tooltip says it in words.
        const QString name = path.mid(5);
        const QString full = TITLE + QStringLiteral(" \u2192 %1 \u00B7 %2 dropped ").arg(name).arg(dropped);
        const QString brief = TITLE + QStringLiteral(" \u2192 %1 \u00B7 \u2212%2 ").arg(name).arg(dropped);
        QTRY_VERIFY2(box()->title() == full || box()->title() == brief, qPrintable(box()->title()));
        QVERIFY(QFontMetrics(box()->font()).horizontalAdvance(box()->title()) < box()->width());
        QVERIFY(box()->toolTip().contains(QStringLiteral("%1 dropped").arg(dropped)));

        // The sentences sent are the first ones, before the queue filled; the last of them may
        // have gone in only in part. Reading gets at least into that one...
        const uint64_t sent = output().line().sent();
        QCOMPARE(sent + dropped, uint64_t(recorder.sentences.size()));
        qsizetype before_last = 0;
        for (uint64_t i = 0; i + 1 < sent; ++i) {
            before_last += recorder.sentences[i].size();
        }
        QByteArray got = receiver.readUntil([&](const QByteArray& bytes) { return bytes.size() > before_last; });
        QVERIFY(got.size() > before_last);
        // ...and once the reader reads again, its tail goes out before the next sentences.
        f.steps(20);
        got += receiver.readUntil([&](const QByteArray& bytes) {
            const Reception r = receive(got + bytes, recorder.sentences);
            return r.accountedFor && uint64_t(r.whole) == output().line().sent();
        });
        const Reception r = receive(got, recorder.sentences);
        QVERIFY2(r.accountedFor, "a sentence arrived torn");
        QCOMPARE(uint64_t(r.whole), output().line().sent());
        QCOMPARE(uint64_t(r.missing), output().line().dropped());
        QCOMPARE(output().line().dropped(), dropped);  // the 20 new ones all went out
        QCOMPARE(output().line().sent(), sent + 20);
    }

    void missingDeviceIsShownAndTheInstrumentRunsOn()
    {
        QString error;
        QVERIFY(!output().openDevice(QStringLiteral("/dev/ttyZR50-missing"), error));
        QCOMPARE(error, QStringLiteral("cannot open /dev/ttyZR50-missing: No such file or directory"));
        QCOMPARE(box()->title(), TITLE + QStringLiteral(" \u2715 not found "));
        QCOMPARE(output().captionForms().first(), TITLE + QStringLiteral(" \u2715 ttyZR50-missing: not found "));
        QVERIFY(QFontMetrics(box()->font()).horizontalAdvance(box()->title()) < box()->width());
        QVERIFY(box()->toolTip().contains(error));
        QCOMPARE(output().destination(), SerialOutput::Destination::Device);

        f.switchOnAndRunFirstCycle();
        f.steps(10);
        QCOMPARE(f.memo()->document()->blockCount(), 11);
        QCOMPARE(output().line().sent() + output().line().dropped(), uint64_t(0));
        QCOMPARE(output().log().size(), 11);
    }

    // The window takes its language from the environment, and the system's messages with it;
    // the caption says the cause in its own words whatever the wording of the message.
    void faultCaptionIsTheSameInAnotherLanguage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("errorNumber");
        QTest::addColumn<QString>("words");
        QTest::newRow("missing") << QStringLiteral("/dev/ttyZR50-missing") << ENOENT << QStringLiteral("not found");
        QTest::newRow("below a file") << QStringLiteral("/dev/null/ttyS0") << ENOTDIR << QStringLiteral("not found");
    }

    void faultCaptionIsTheSameInAnotherLanguage()
    {
        QFETCH(QString, path);
        QFETCH(int, errorNumber);
        QFETCH(QString, words);
        const QString english = QString::fromLocal8Bit(std::strerror(errorNumber));
        const MessagesInGerman german;
        const QString translated = QString::fromLocal8Bit(std::strerror(errorNumber));
        if (translated == english) {
            QSKIP("no German locale or no German system messages here (packages locales, libc-l10n)");
        }
        QString error;
        QVERIFY(!output().openDevice(path, error));
        QCOMPARE(error, QStringLiteral("cannot open %1: %2").arg(path, translated));
        QCOMPARE(output().captionForms().first(),
                 TITLE + QStringLiteral(" \u2715 ") + path.mid(5) + QStringLiteral(": ") + words + QLatin1Char(' '));
        QVERIFY(box()->toolTip().contains(translated));
    }

    // A pseudo-terminal's slave opened as a device stands in for a USB adapter: closing the
    // master hangs it up as pulling the adapter out does.
    void unpluggedPortStopsSendingAndChoosingItAgainReopens()
    {
        int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const QString port = QString::fromLocal8Bit(::ptsname(master));
        QString error;
        QVERIFY2(output().openDevice(port, error), qPrintable(error));
        QCOMPARE(box()->title(), TITLE + QStringLiteral(" \u2192 ") + port.mid(5) + QLatin1Char(' '));
        QVERIFY(box()->toolTip().contains(port + QStringLiteral(" (serial port), 9600,8N1")));
        f.switchOnAndRunFirstCycle();

        ::close(master);
        f.steps(3);
        QCOMPARE(output().line().state(), SerialLine::State::Failed);
        QTRY_COMPARE(box()->title(), TITLE + QStringLiteral(" \u2715 unplugged? "));
        QCOMPARE(output().captionForms().first(),
                 TITLE + QStringLiteral(" \u2715 ") + port.mid(5) + QStringLiteral(": unplugged? "));
        QVERIFY(box()->toolTip().contains(QStringLiteral("Input/output error (device unplugged?)")));
        f.steps(3);
        QCOMPARE(f.memo()->document()->blockCount(), 7);

        // Plugged in again: the same port, chosen again, works.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const QString again = QString::fromLocal8Bit(::ptsname(master));
        QVERIFY2(output().openDevice(again, error), qPrintable(error));
        f.steps(1);
        const QByteArray sentence(serial_line);
        PtyReceiver receiver(master);
        QCOMPARE(receiver.read(sentence.size()), sentence);
        QCOMPARE(output().line().state(), SerialLine::State::Open);
    }

    void lineSettingsReopenTheDestinationWithThem()
    {
        QString error;
        QVERIFY2(output().openPseudoTerminal(error), qPrintable(error));
        const LineSettings slow{1200, 7, 'E', 2};
        int asked = 0;
        f.window->commWindowMenu().setSettingsChooser([&](const LineSettings& current) -> std::optional<LineSettings> {
            ++asked;
            if (asked == 1) {
                return std::nullopt;  // cancelled
            }
            return current.baud == 9600 ? std::optional(slow) : std::nullopt;
        });
        f.switchOnAndRunFirstCycle();
        settingsAction()->trigger();
        QCOMPARE(output().line().sent(), uint64_t(1));  // cancelled: the line stayed open as it was

        settingsAction()->trigger();
        QCOMPARE(asked, 2);
        QCOMPARE(output().line().state(), SerialLine::State::Open);
        QCOMPARE(output().line().sent(), uint64_t(0));
        QCOMPARE(format_line_settings(output().line().settings()), std::string("1200,7E2"));
        const QString path = QString::fromStdString(output().line().device_path());
        QVERIFY(box()->toolTip().contains(QStringLiteral("1200,7E2")));
        PtyReceiver receiver(path);
        termios options{};
        QVERIFY(::tcgetattr(receiver.fd(), &options) == 0);
        QCOMPARE(::cfgetospeed(&options), speed_t(B1200));
        QVERIFY(options.c_cflag & CSTOPB);
        f.steps(1);
        const QByteArray sentence(serial_line);
        QCOMPARE(receiver.read(sentence.size()), sentence);
    }

    void lineSettingsDialogOffersTheLinesChoices()
    {
        LineSettingsDialog dialog(LineSettings{4800, 7, 'O', 2});
        const LineSettings shown = dialog.settings();
        QCOMPARE(format_line_settings(shown), std::string("4800,7O2"));
        QStringList bauds;
        auto* baud = dialog.findChild<QComboBox*>(QStringLiteral("baudRate"));
        for (int i = 0; i < baud->count(); ++i) {
            bauds << baud->itemText(i);
        }
        QCOMPARE(bauds, QStringList({"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
        baud->setCurrentIndex(baud->count() - 1);
        dialog.findChild<QComboBox*>(QStringLiteral("dataBits"))->setCurrentText(QStringLiteral("8"));
        dialog.findChild<QComboBox*>(QStringLiteral("parity"))->setCurrentText(QStringLiteral("None"));
        dialog.findChild<QComboBox*>(QStringLiteral("stopBits"))->setCurrentText(QStringLiteral("1"));
        QCOMPARE(format_line_settings(dialog.settings()), std::string("115200,8N1"));
        QCOMPARE(format_line_settings(LineSettingsDialog(LineSettings{}).settings()), std::string("9600,8N1"));
    }

private:
    QAction* settingsAction()
    {
        for (QAction* action : f.window->commWindowMenu().menu()->actions()) {
            if (action->text() == QLatin1String("Line settings...")) {
                return action;
            }
        }
        qFatal("no Line settings... entry");
    }
    SerialOutput& output() { return f.window->commWindowMenu().output(); }
    QGroupBox* box() { return f.find<QGroupBox>("GroupBox1"); }

    WindowFixture f;
};

QTEST_MAIN(SerialOutputTest)
#include "serial_output_test.moc"
