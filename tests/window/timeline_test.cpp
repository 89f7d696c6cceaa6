// The timeline under the instrument: a moment of the session shown whole (LCD, lamp, the
// communication window, the LCD's reading) while the instrument holds, live again as it was, and
// "Resume from here" going on as if the later inputs had never come; its keys and its mouse.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

#include <cstring>
#include <map>

#include "controls/timeline.h"
#include "controls/timeline_controls.h"
#include "core/instrument/lcd_reading.h"
#include "core/instrument/panel_input.h"
#include "lcd/lcd_readout.h"
#include "serial/comm_window.h"
#include "window_fixture.h"

namespace {

// What the window showed at one event point.
struct Shown {
    // Value-initialised so that a blank Shown has defined bytes: `shown[p]` on the map inserts one
    // for a point never recorded, and the comparison then runs against that blank entry.
    LcdFrame frame{};
    LampColour lamp = LampColour::Maroon;
    QString memo;
    // Kept beside the frame because verifyShows() does not compare it; the scrubbing test checks
    // it against the LCD's accessible description.
    QString reading;
};

// Compares raw bytes over the whole array, so `bytes` has to stay a true array member: with a
// pointer, sizeof would cover only the pointer's own size.
bool same_frame(const LcdFrame& a, const LcdFrame& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

}  // namespace

// Drives the real window through WindowFixture and checks what it displays against a recording
// made on the way. session() plays a fixed set of inputs while record() stores the window's state
// in `shown`, keyed by event point; a test then moves the timeline and hands the stored entry to
// verifyShows(). One event point stands for 0.05 s, so 200 points back reads as ten seconds.
class TimelineTest : public QObject {
    Q_OBJECT

private:
    // Looked up at each call, as are the accessors below, because f.open() replaces the window and
    // a kept pointer or reference would dangle.
    Timeline* track() const { return f.find<Timeline>("timeline"); }
    TimelineControls& timeline() const { return f.window->timeline(); }
    const Journal& journal() const { return f.window->driver().session().journal(); }
    uint64_t points() const { return f.window->driver().session().event_points(); }

    // Steps one event point at a time and keeps what the window shows at each.
    void record(int count)
    {
        for (int i = 0; i < count; ++i) {
            f.steps(1);
            // The text is flushed before it is read, so that the entry holds the lines of this
            // very step; verifyShows() flushes for the same reason.
            f.window->flushCommWindow();
            // Keyed by the count after the step, so shown[points()] is what the window displays
            // right now.
            shown[points()] = {
                f.lcd()->frame(), f.window->lamp(), f.memo()->toPlainText(), LcdReadout::currentReading()};
        }
    }

    // ON, keys, the knob and a slider: 28 s of a session with screens changing.
    void session()
    {
        f.click("Button1");
        record(SPLASH_FRAME_COUNT + 100);
        f.click("Image3");  // F1
        record(60);
        f.click("Button4");  // the knob clockwise
        record(60);
        f.find<QSlider>("TrackBar1")->setValue(3000);
        record(100);
        f.click("Image6");  // F2
        record(60);
        f.click("Image5");
        record(120);
        // The timeline is brought up to date with the journal once, after the last step; the tests
        // call show() and send their keys after that.
        timeline().refresh();
    }

    // Expects the caller to pass an entry that record() has filled. A failed check returns from
    // this helper only: the test counts as failed, but its caller runs on.
    void verifyShows(const Shown& expected, const char* what)
    {
        QVERIFY2(same_frame(f.lcd()->frame(), expected.frame), what);
        QCOMPARE(f.window->lamp(), expected.lamp);
        f.window->flushCommWindow();
        QCOMPARE(f.memo()->toPlainText(), expected.memo);
    }

private slots:
    void init()
    {
        f.open();
        // A blink between recording a moment and comparing it could alter the screen, so the steps
        // alone are left to move it.
        f.stopBlinkTimer();
        // The test object, and with it the map, lives through the whole run; entries of an earlier
        // test would share point numbers with this one.
        shown.clear();
        // Shown as a window is (on the X server a real one), so a drag is the real widget's.
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    }
    void cleanup() { f.close(); }

    void scrubbingBackShowsThatMomentAndLiveShowsTheInstrumentAgain()
    {
        session();
        const uint64_t live = points();
        const Shown now = shown[live];
        // Ten seconds back: 200 event points.
        const uint64_t back = live - 200;
        // These two checks make the rest meaningful: if the moment ten seconds ago looked like the
        // present one, a timeline that did nothing would pass too.
        QVERIFY(shown[back].memo != now.memo);
        QVERIFY(!same_frame(shown[back].frame, now.frame));
        QVERIFY(timeline().show(back));
        QVERIFY(timeline().isHeld());
        verifyShows(shown[back], "the frame of ten seconds ago");
        QCOMPARE(f.lcd()->accessibleDescription(), shown[back].reading);
        QVERIFY(f.lcd()->accessibleName().startsWith(QStringLiteral("LCD: ")));
        // The label gives the shown time and its distance from live: 200 points times 0.05 s is
        // 10.00 s, written with the Unicode minus sign U+2212, not a hyphen.
        QCOMPARE(f.find<QLabel>("timelineTime")->text(), Timeline::timeText(back) + QStringLiteral("  \u221210.00 s"));
        QVERIFY(f.find<QPushButton>("resumeHere")->isEnabled());
        // The live instrument did not move meanwhile.
        QCOMPARE(points(), live);

        // A step further on shows the next moment.
        QVERIFY(timeline().show(back + 1));
        verifyShows(shown[back + 1], "the frame after it");

        f.click("goLive");
        QVERIFY(!timeline().isHeld());
        // The hold exists in two places, the timeline and the driver, and going live has to
        // release both.
        QVERIFY(!f.window->driver().isHeld());
        verifyShows(now, "the live frame");
        QCOMPARE(f.lcd()->accessibleDescription(), LcdReadout::currentReading());
        QCOMPARE(f.find<QLabel>("timelineTime")->text(), Timeline::timeText(live) + QStringLiteral("  live"));
        QVERIFY(!f.find<QPushButton>("resumeHere")->isEnabled());
        QCOMPARE(points(), live);
    }

    void heldInstrumentTakesNoEventPointAndNoBlink()
    {
        // Here the driver runs by itself from the event loop, without pacing, so the waits below
        // both let time pass and let it step.
        f.window->driver().setFreeRunning(true);
        f.window->driver().setPaced(false);
        f.click("Button1");
        // More than 200 points also keeps the later `last_point() - 20` well above the start of
        // the journal.
        QTRY_VERIFY(points() > 200);
        timeline().refresh();
        QVERIFY(timeline().show(journal().last_point() - 20));
        // Read after show() has taken hold, since the driver may go on counting until then. The
        // 300 ms wait that follows processes events, which would raise the count if the driver
        // were still running.
        const uint64_t held = points();
        QTest::qWait(300);
        QCOMPARE(points(), held);
        QCOMPARE(f.window->driver().blinkWake(), 0);
        timeline().goLive();
        // A margin of 20 points shows that it is running again, not that one late step slipped
        // through.
        QTRY_VERIFY(points() > held + 20);

        // Paused by the user, it stays paused after a moment was shown.
        f.window->driver().pause();
        // The journal has grown since the last refresh(), so the timeline is updated again before
        // a point near the new end is requested.
        timeline().refresh();
        QVERIFY(timeline().show(journal().last_point() - 20));
        timeline().goLive();
        QVERIFY(f.window->driver().isPaused());
        QVERIFY(!f.window->driver().cycleTimer().isActive());
    }

    void resumeGoesOnAsIfTheLaterInputsNeverCame()
    {
        // The shared beginning of both runs. It must stay free of anything that varies, because
        // the second run has to arrive at the same event point with the same state.
        const auto before = [this] {
            f.click("Button1");
            f.steps(SPLASH_FRAME_COUNT + 100);
            f.find<QSlider>("TrackBar1")->setValue(3000);
            f.click("Image3");
            f.steps(50);
        };
        // Takes 200 steps and collects each frame and each sentence sent. The connection is cut at
        // the end because its lambda holds a reference to the caller's list.
        const auto after = [this](std::vector<LcdFrame>& frames, QStringList& sentences) {
            const QMetaObject::Connection sent =
                QObject::connect(f.window.get(), &TForm1::sentenceSent, [&sentences](const char* s) {
                    sentences << QString::fromLatin1(s);
                });
            for (int i = 0; i < 200; ++i) {
                f.steps(1);
                frames.push_back(f.lcd()->frame());
            }
            QObject::disconnect(sent);
        };

        // Straight on, without the later inputs.
        before();
        const uint64_t here = points();
        std::vector<LcdFrame> straight;
        QStringList straight_sent;
        after(straight, straight_sent);

        // Opening again destroys the first window and resets the firmware before the new window is
        // built, so the second run starts from the same state as the first.
        f.open();
        f.stopBlinkTimer();
        before();
        QCOMPARE(points(), here);
        // The inputs that the resume has to undo: F2, the slider moved from 3000 to 500, a box
        // ticked, and 100 further steps.
        f.click("Image6");
        f.find<QSlider>("TrackBar1")->setValue(500);
        f.find<QCheckBox>("CheckBox2")->setChecked(true);
        f.steps(100);
        timeline().refresh();
        QVERIFY(timeline().show(here));
        QString error;
        QVERIFY2(timeline().resumeHere(error), qPrintable(error));
        QVERIFY(!timeline().isHeld());
        // The journal is cut at the resumed point: the 100 points recorded after `here` are gone,
        // and the instrument's own count agrees.
        QCOMPARE(journal().last_point(), here);
        QCOMPARE(points(), here);
        // The controls stand as they stood then.
        QCOMPARE(f.find<QSlider>("TrackBar1")->value(), 3000);
        QCOMPARE(f.find<QLabel>("Label13")->text(), QStringLiteral("3000"));
        QVERIFY(!f.find<QCheckBox>("CheckBox2")->isChecked());
        QVERIFY(f.find<QSlider>("TrackBar1")->isEnabled());
        std::vector<LcdFrame> resumed;
        QStringList resumed_sent;
        after(resumed, resumed_sent);
        // Checked before the loop, which indexes `resumed` by the size of `straight`.
        QCOMPARE(resumed.size(), straight.size());
        for (std::size_t i = 0; i < straight.size(); ++i) {
            QVERIFY2(same_frame(resumed[i], straight[i]),
                     qPrintable(QStringLiteral("frame %1 after the resume").arg(i)));
        }
        QCOMPARE(resumed_sent, straight_sent);
        // Without this, two empty lists would compare equal and the sentence check would prove
        // nothing.
        QVERIFY(!straight_sent.isEmpty());
    }

    void keysStepByEventPointAndByMark()
    {
        session();
        const uint64_t last = journal().last_point();
        Timeline* t = track();
        t->setFocus();
        // The count of panel keys is the witness that the instrument received none of the
        // keystrokes sent to the timeline.
        const uint32_t keys = panel_key_count();

        QTest::keyClick(t, Qt::Key_Left);
        QVERIFY(timeline().isHeld());
        QCOMPARE(timeline().shownPoint(), last - 1);
        verifyShows(shown[last - 1], "one event point back");
        QTest::keyClick(t, Qt::Key_Right);
        QCOMPARE(timeline().shownPoint(), last);
        // Standing on the last point is still a hold; it takes one more Right from there to go
        // live. So Left, Right, Right passes through last - 1, last and live.
        QVERIFY(timeline().isHeld());
        QTest::keyClick(t, Qt::Key_Right);
        QVERIFY(!timeline().isHeld());
        // The arrows were the timeline's, not the knob's.
        QCOMPARE(panel_key_count(), keys);

        // The expected targets come from the journal itself, so the test does not depend on where
        // session() happens to leave its marks.
        const std::optional<JournalMark> mark = journal().previous_mark(last);
        QVERIFY(mark.has_value());
        QTest::keyClick(t, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(timeline().shownPoint(), mark->point);
        verifyShows(shown[mark->point], "the last mark");
        const std::optional<JournalMark> earlier = journal().previous_mark(mark->point);
        QVERIFY(earlier.has_value());
        QTest::keyClick(t, Qt::Key_PageUp);
        QCOMPARE(timeline().shownPoint(), earlier->point);
        QTest::keyClick(t, Qt::Key_PageDown);
        QCOMPARE(timeline().shownPoint(), mark->point);
        QTest::keyClick(t, Qt::Key_Home);
        QCOMPARE(timeline().shownPoint(), journal().first_point());
        QTest::keyClick(t, Qt::Key_End);
        // End differs from Right here: it goes straight to live instead of first holding the last
        // point.
        QVERIFY(!timeline().isHeld());
        verifyShows(shown[last], "live after End");

        // Return resumes from the moment shown, so the journal ends at the mark afterwards. `mark`
        // is a copy held in the optional and stays valid when the journal is shortened.
        QTest::keyClick(t, Qt::Key_Left, Qt::ControlModifier);
        QTest::keyClick(t, Qt::Key_Return);
        QVERIFY(!timeline().isHeld());
        QCOMPARE(journal().last_point(), mark->point);
        QCOMPARE(panel_key_count(), keys);
    }

    void theInstrumentsOwnControlsGoBackToLiveBeforeTheyAct()
    {
        session();
        const uint64_t live = points();
        QVERIFY(timeline().show(live - 100));
        const uint32_t keys = panel_key_count();
        f.click("Image3");
        QVERIFY(!timeline().isHeld());
        // The click does both things at once: it leaves the hold and still counts as one key
        // press, so it is not swallowed. The counts below build on this one, up to keys + 3.
        QCOMPARE(panel_key_count(), keys + 1);
        // No step has run since session(), so the entry recorded at `live` is still the right one
        // to expect.
        verifyShows(shown[live], "live after F1");

        // A keyboard key of the instrument, wherever the focus is.
        QVERIFY(timeline().show(live - 100));
        QTest::keyClick(f.find<QWidget>("Memo1"), Qt::Key_F2);
        QVERIFY(!timeline().isHeld());
        QCOMPARE(panel_key_count(), keys + 2);

        // The wheel over the communication window scrolls the lines shown; over the face it is the knob's.
        QVERIFY(timeline().show(live - 100));
        // Sends one wheel notch, an angle delta of 120, to the middle of the widget. sendEvent()
        // delivers before it returns, so the event can live on the stack.
        const auto wheel = [](QWidget* over) {
            const QPointF at(over->width() / 2.0, over->height() / 2.0);
            QWheelEvent turn(at,
                             over->mapToGlobal(at),
                             QPoint(),
                             QPoint(0, 120),
                             Qt::NoButton,
                             Qt::NoModifier,
                             Qt::NoScrollPhase,
                             false);
            QApplication::sendEvent(over, &turn);
        };
        // A scroll area gets its wheel events on the viewport, so the event goes there and not to
        // the memo itself.
        wheel(f.memo()->viewport());
        QVERIFY(timeline().isHeld());
        wheel(f.find<QWidget>("Image2"));
        QVERIFY(!timeline().isHeld());
        QCOMPARE(panel_key_count(), keys + 3);

        // A step while a moment is shown: the live lines come back with the step's sentence after them.
        f.window->flushCommWindow();
        // Taken while live; the held moment replaces the memo's text, and this is what must return
        // before the new sentence is appended.
        const QString before = f.memo()->toPlainText();
        QVERIFY(timeline().show(live - 100));
        QString sent;
        // The sentence is turned into its visible form inside the slot, as that is how the memo
        // shows it.
        const QMetaObject::Connection spy = QObject::connect(
            f.window.get(), &TForm1::sentenceSent, [&sent](const char* s) { sent = visible_sentence(s); });
        f.steps(1);
        QObject::disconnect(spy);
        QVERIFY(!timeline().isHeld());
        QVERIFY(!sent.isEmpty());
        f.window->flushCommWindow();
        QCOMPARE(f.memo()->toPlainText(), before + QLatin1Char('\n') + sent);

        // ON through its menu entry: the new power-on's frame is shown, not the one held.
        QVERIFY(timeline().show(live - 100));
        f.window->switchOnAction()->trigger();
        QVERIFY(!timeline().isHeld());
        // Compared with the firmware's own frame, because no recorded entry exists for the new
        // power-on; the next check rules out the old live frame.
        QVERIFY(same_frame(f.lcd()->frame(), lcd_frame));
        QVERIFY(!same_frame(f.lcd()->frame(), shown[live].frame));
    }

    void dragShowsThePointUnderTheMouseAndLettingGoAtTheEndIsLive()
    {
        session();
        Timeline* t = track();
        const int y = t->height() / 2;
        const int x = t->xOf(journal().last_point() - 200);
        QTest::mousePress(t, Qt::LeftButton, {}, QPoint(x, y));
        QVERIFY(timeline().isHeld());
        // The expected point is asked back from the pixel, since one pixel may stand for several
        // points and x need not map to last - 200 exactly.
        QCOMPARE(timeline().shownPoint(), t->pointAt(x));
        verifyShows(shown[t->pointAt(x)], "the point under the mouse");
        QTest::mouseMove(t, QPoint(x + 20, y));
        QTest::mouseRelease(t, Qt::LeftButton, {}, QPoint(x + 20, y));
        QVERIFY(timeline().isHeld());
        QCOMPARE(timeline().shownPoint(), t->pointAt(x + 20));

        QTest::mousePress(t, Qt::LeftButton, {}, QPoint(x, y));
        // Released on the last pixel column, width - 1, with no move before it: the release
        // position alone decides that the timeline goes live.
        QTest::mouseRelease(t, Qt::LeftButton, {}, QPoint(t->width() - 1, y));
        QVERIFY(!timeline().isHeld());
        verifyShows(shown[journal().last_point()], "live after letting go at the end");
    }

    void screenReaderHearsTheTimeAndTheMark()
    {
        session();
        const std::optional<JournalMark> mark = journal().previous_mark(journal().last_point());
        QVERIFY(mark.has_value());
        QVERIFY(timeline().show(mark->point));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(track());
        QVERIFY(a != nullptr);
        QCOMPARE(a->role(), QAccessible::Slider);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Timeline"));
        const QString value = a->text(QAccessible::Value);
        QVERIFY2(value.startsWith(Timeline::timeText(mark->point) + QStringLiteral(" of ")), qPrintable(value));
        QVERIFY2(value.contains(QString::fromStdString(mark->label)), qPrintable(value));
        QAccessibleValueInterface* v = a->valueInterface();
        QVERIFY(v != nullptr);
        // Point 1 is time zero, hence the minus one: point 201 would read as 200 * 0.05 = 10.0
        // seconds.
        QCOMPARE(v->currentValue().toDouble(), double(mark->point - 1) * 0.05);
        // Setting the value moves to that moment.
        v->setCurrentValue(double(mark->point - 21) * 0.05);
        QCOMPARE(timeline().shownPoint(), mark->point - 20);
    }

    void emptyJournalOffersNothing()
    {
        // No step has been taken, so the journal holds nothing. Even point 1 is refused, and
        // resumeHere() has to report failure with a text for the user.
        timeline().refresh();
        QVERIFY(track()->empty());
        QVERIFY(!track()->isEnabled());
        QVERIFY(!timeline().show(1));
        QVERIFY(!f.find<QPushButton>("goLive")->isEnabled());
        QString error;
        QVERIFY(!timeline().resumeHere(error));
        QVERIFY(!error.isEmpty());
    }

private:
    WindowFixture f;
    std::map<uint64_t, Shown> shown;
};

// These tests need real widgets, so this main builds a QApplication.
QTEST_MAIN(TimelineTest)
#include "timeline_test.moc"
