// The strip never cuts its key figure: in every state a source gives it (a replay playing, paused,
// ended or held, a ramp, a profile's step, a live feed), with the recording's mark, the VSI
// offer or both, at every zoom the window takes, the text is painted whole inside its rect by the
// font's metrics, and the mark and the offer stand beside it on the strip or in the status bar,
// never over it; the offer works from either place. A refusal's sentence, wider than the strip,
// keeps its start and its end there and is whole in the tooltip and the accessible description.
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <string>

#include "controls/instrument_controls.h"
#include "controls/sensors_dialog.h"
#include "controls/source_controls.h"
#include "controls/source_strip.h"
#include "core/inputs/feed_input.h"
#include "core/inputs/source_opening.h"
#include "core/net/feed.h"
#include "core/sensors/sensor_units.h"
#include "device/settings.h"
#include "window_fixture.h"

namespace {

const QString FLIGHT = QStringLiteral(ZR50_SOURCE_DIR "/docs/flights/climb-and-descent.csv");
const QString CHECKPOINTS = QStringLiteral(ZR50_SOURCE_DIR "/docs/profiles/checkpoints.profile");

enum class State { Playing, Paused, Ended, Held, Ramp, Profile, Feed };
enum Marks { NONE = 0, RECORDING = 1, OFFER = 2 };

}  // namespace

class StripFitTest final : public QObject {
    Q_OBJECT

    WindowFixture f;
    QTemporaryDir m_dir;

    SourceStrip* strip() const { return f.find<SourceStrip>("sourceStrip"); }
    SourceControls& sources() const { return f.window->sources(); }

    QString write(const char* name, const char* text) const
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

    void startReplay(const QString& path) const
    {
        QString error;
        if (!sources().start(SourceKind::Replay, path, error)) {
            qFatal("%s", qPrintable(error));
        }
    }

    void enter(State state)
    {
        QString error;
        switch (state) {
        case State::Playing:
            startReplay(FLIGHT);
            f.steps(20 * 75);
            break;
        case State::Paused:
            startReplay(FLIGHT);
            f.window->driver().pause();
            break;
        case State::Ended:
            startReplay(write("short.csv", "time_s,altitude_ft\n0,1000\n1,1000\n"));
            f.steps(40);
            f.window->driver().pause();
            break;
        case State::Held:
            startReplay(write("deep.csv", "time_s,altitude_ft\n0,-10000\n10,-10000\n"));
            f.window->driver().pause();
            break;
        case State::Ramp:
            // The longest a ramp says: metres at metres a second.
            QVERIFY(sources().start(opening_as<DrivingSource>(open_ramp(to_base(-1500.5, SensorUnit::Metres),
                                                                        to_base(-25.25, SensorUnit::MetresPerSecond),
                                                                        SensorUnit::Metres,
                                                                        SensorUnit::MetresPerSecond)),
                                    error));
            break;
        case State::Profile:
            if (!f.window->sensors().runProfile(CHECKPOINTS, error)) {
                qFatal("%s", qPrintable(error));
            }
            break;
        case State::Feed:
            if (!sources().start(opening_as<DrivingSource>(open_feed(FeedAddress{})), error)) {
                qFatal("%s", qPrintable(error));
            }
            break;
        }
        sources().refresh();
    }

    // Every part inside the strip, none over another; what is not on the strip is in the status bar.
    void checkFits(int marks) const
    {
        SourceStrip* s = strip();
        const QRect whole = s->rect();
        const QRect text = s->textRect();
        QVERIFY(!s->text().isEmpty());
        QCOMPARE(s->shownText(), s->text());
        QVERIFY2(s->fontMetrics().horizontalAdvance(s->text()) <= text.width(),
                 qPrintable(QStringLiteral("'%1' in %2 px").arg(s->text()).arg(text.width())));
        QVERIFY(whole.contains(text));
        const QRect parts[] = {s->barRect(), s->recordingRect(), s->offerRect()};
        for (const QRect& part : parts) {
            if (!part.isEmpty()) {
                QVERIFY(whole.contains(part));
                QVERIFY(!part.intersects(text));
            }
        }
        QVERIFY(s->recordingRect().isEmpty() || !s->recordingRect().intersects(s->offerRect()));
        const bool recording = (marks & RECORDING) != 0;
        const bool offer = (marks & OFFER) != 0;
        QCOMPARE(!s->recordingRect().isEmpty() || s->overflowRecording()->isVisibleTo(f.window.get()), recording);
        QCOMPARE(s->recordingRect().isEmpty() && recording, s->overflowRecording()->isVisibleTo(f.window.get()));
        QCOMPARE(!s->offerRect().isEmpty() || s->overflowOffer()->isVisibleTo(f.window.get()), offer);
        QCOMPARE(s->offerRect().isEmpty() && offer, s->overflowOffer()->isVisibleTo(f.window.get()));
        // The status bar's own message keeps its place beside them.
        auto* bar = f.find<QStatusBar>("StatusBar1");
        for (QLabel* label : {s->overflowOffer(), s->overflowRecording()}) {
            if (label->isVisibleTo(f.window.get())) {
                QVERIFY(bar->rect().contains(label->geometry()));
            }
        }
        // Whatever the strip shows, a screen reader hears the source's whole text.
        QCOMPARE(s->accessibleDescription(), s->text());
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init()
    {
        f.open();
        f.stopBlinkTimer();
    }
    void cleanup() { f.close(); }

    void theTextIsWholeInEveryState_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("marks");
        const std::pair<const char*, State> states[] = {{"playing", State::Playing},
                                                        {"paused", State::Paused},
                                                        {"ended", State::Ended},
                                                        {"held", State::Held},
                                                        {"ramp", State::Ramp},
                                                        {"profile", State::Profile},
                                                        {"feed", State::Feed}};
        const std::pair<const char*, int> marks[] = {
            {"alone", NONE}, {"recording", RECORDING}, {"offer", OFFER}, {"both", RECORDING | OFFER}};
        for (const double zoom : TForm1::ZOOMS) {
            for (const auto& [state_name, state] : states) {
                for (const auto& [marks_name, mark] : marks) {
                    QTest::addRow("%gx_%s_%s", zoom, state_name, marks_name) << zoom << static_cast<int>(state) << mark;
                }
            }
        }
    }

    void theTextIsWholeInEveryState()
    {
        QFETCH(double, zoom);
        QFETCH(int, state);
        QFETCH(int, marks);
        f.window->setZoom(zoom);
        if (f.window->zoom() != zoom) {
            QSKIP("this screen does not take the zoom");
        }
        // An unzeroed instrument is offered the zero while a source drives; a zeroed one is not.
        settings.vsi_zero_count = (marks & OFFER) != 0 ? 0 : 2048;
        f.switchOnAndRunFirstCycle();
        enter(static_cast<State>(state));
        if ((marks & RECORDING) != 0) {
            strip()->setRecording(QStringLiteral("1:23:45"));
        }
        if ((marks & OFFER) != 0) {
            QTRY_COMPARE(strip()->offer(), InstrumentControls::offerText());
        } else {
            QTRY_COMPARE(strip()->offer(), QString());
        }
        checkFits(marks);
    }

    void anOfferInTheStatusBarWorksAsOnTheStrip()
    {
        settings.vsi_zero_count = 0;
        f.switchOnAndRunFirstCycle();
        enter(State::Paused);
        strip()->setRecording(QStringLiteral("1:23:45"));
        QTRY_COMPARE(strip()->offer(), InstrumentControls::offerText());
        f.window->driver().resume();
        QLabel* spilled = strip()->overflowOffer();
        if (!strip()->offerRect().isEmpty()) {
            QSKIP("the strip has room for the offer at this font");
        }
        QVERIFY(spilled->isVisibleTo(f.window.get()));
        QVERIFY(spilled->text().contains(InstrumentControls::offerText()));
        emit spilled->linkActivated(QStringLiteral("offer"));
        QVERIFY(f.window->instrument().isZeroing());
    }

    // A text wider than the whole strip keeps its start and its end, and is whole over it.
    void onlyATextWiderThanTheStripIsShortenedInItsMiddle()
    {
        QString error;
        // A folder is no flight log.
        QVERIFY(!sources().start(SourceKind::Replay, m_dir.path(), error));
        const QString text = strip()->text();
        QCOMPARE(text, error);
        const QString shown = strip()->shownText();
        QVERIFY(shown != text);
        QVERIFY2(shown.startsWith(QStringLiteral("Cannot replay ")) && shown.endsWith(QStringLiteral("Is a directory")),
                 qPrintable(shown));
        QVERIFY2(strip()->fontMetrics().horizontalAdvance(shown) <= strip()->textRect().width(),
                 qPrintable(QStringLiteral("%1 %2 %3 %4")
                                .arg(shown)
                                .arg(strip()->fontMetrics().horizontalAdvance(shown))
                                .arg(strip()->textRect().width())
                                .arg(strip()->width())));
        QCOMPARE(strip()->accessibleDescription(), text);
        QVERIFY2(strip()->toolTip().contains(text), qPrintable(strip()->toolTip()));
    }
};

QTEST_MAIN(StripFitTest)
#include "strip_fit_test.moc"
