/*
 * Draws a session's journal as a slider over numbered event points and turns mouse and key input
 * into requests. Point p stands for (p - 1) * EVENT_POINT_MS of instrument time; xOf() and
 * pointAt() convert between points and pixels for painting, dragging and tooltips alike. Input
 * does not move the handle: it emits scrubbed, letGo, liveAsked or resumeAsked, and the handle
 * follows once setPosition() is called. That call clamps to the range given by setSpan(), so a new
 * end has to be set before a position in it. TimelineAccessible gives screen readers the value and
 * a way to scrub.
 */
#include "controls/timeline.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "core/instrument/event_pacer.h"
#include "window/vcl_colours.h"

namespace {

// The layout's height; everything inside scales with the widget's.
constexpr double LAYOUT_HEIGHT = 26.0;
// A tooltip names the marks this close to the cursor, in layout pixels.
constexpr int MARK_REACH = 3;
// A tooltip gives this many marks a line each and only counts the rest.
constexpr int MOST_LABELS = 3;

QString text_of(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A screen reader reads the timeline as a slider: its value in seconds of instrument time and
// the text of its value.
class TimelineAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TimelineAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast has to come before the conversion to void*: with two bases, the value interface
        // can lie at another address than the object, and Qt casts the result straight back to
        // QAccessibleValueInterface.
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            return timeline().valueText();
        }
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return seconds(timeline().position()); }
    void setCurrentValue(const QVariant& value) override
    {
        const Timeline& t = timeline();
        if (t.empty()) {
            return;
        }
        // The inverse of seconds(): were EVENT_POINT_MS 10, a value of 1.5 would give 150 + 1 =
        // point 151. It stays a double until it is clamped, because converting a negative or too
        // large double to uint64_t is undefined.
        const double wanted = std::round(value.toDouble() * 1000.0 / EVENT_POINT_MS) + 1;
        const auto point = static_cast<uint64_t>(std::clamp(wanted, double(t.first()), double(t.last())));
        // Asks, as a drag does, and leaves the position alone. The const_cast is there because
        // timeline() gives a const reference and a signal is not a const method.
        emit const_cast<Timeline&>(t).scrubbed(point);
    }
    QVariant maximumValue() const override { return seconds(timeline().last()); }
    QVariant minimumValue() const override { return seconds(timeline().first()); }
    QVariant minimumStepSize() const override { return EVENT_POINT_MS / 1000.0; }

private:
    const Timeline& timeline() const { return *static_cast<const Timeline*>(widget()); }
    // Point 1 is the start, at 0 s. Point 0 is caught first because the unsigned subtraction would
    // wrap around to a huge number.
    static double seconds(uint64_t point) { return point == 0 ? 0.0 : double(point - 1) * EVENT_POINT_MS / 1000.0; }
};

// The form's 3D edge: light above and left of a raised box, shadow below and right; a sunken one
// the other way round.
enum class Edge { Raised, Sunken };

// QRect's corners lie inside the box, so the edge stays within it. The second pair of lines paints
// over the bottom left and top right corners, which both pairs touch.
void draw_edge(QPainter& painter, const QRect& box, Edge edge)
{
    const QColor light(vcl::clBtnHighlight);
    const QColor shadow(vcl::clBtnShadow);
    painter.setPen(edge == Edge::Raised ? light : shadow);
    painter.drawLine(box.topLeft(), box.topRight());
    painter.drawLine(box.topLeft(), box.bottomLeft());
    painter.setPen(edge == Edge::Raised ? shadow : light);
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomRight());
}

// Returning nullptr passes the object on, so other widgets keep their own interfaces. The class is
// compared as text: renaming Timeline or moving it into a namespace has to be followed here, or
// screen readers lose the slider.
QAccessibleInterface* timeline_accessible(const QString& class_name, QObject* object)
{
    if (class_name == QLatin1String("Timeline") && object != nullptr && object->isWidgetType()) {
        return new TimelineAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

}  // namespace

Timeline::Timeline(QWidget* parent) : QWidget(parent)
{
    // The static's initialiser runs once, so a second timeline does not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(timeline_accessible);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
}

void Timeline::setSpan(uint64_t first, uint64_t last, std::vector<JournalMark> marks)
{
    // Marks come at the end and go from the front: the ends and the count tell a change.
    const auto ends = [](const std::vector<JournalMark>& m) {
        return m.empty() ? std::pair<uint64_t, uint64_t>{0, 0} : std::pair{m.front().point, m.back().point};
    };
    if (first == m_first && last == m_last && marks.size() == m_marks.size() && ends(marks) == ends(m_marks)) {
        return;
    }
    m_first = first;
    m_last = last;
    m_marks = std::move(marks);
    // first must not exceed last, here and in the later clamps, as std::clamp is undefined
    // otherwise. A shown moment that fell off the front moves to the new first point.
    m_position = std::clamp(m_position, m_first, m_last);
    // The live end moving on is not told: a screen reader would speak it four times a second.
    update();
}

void Timeline::setPosition(uint64_t point, bool live)
{
    const uint64_t at = std::clamp(point, m_first, m_last);
    if (at == m_position && live == m_live) {
        return;
    }
    // m_live still holds the old state here. A move between shown moments is told, and so is the
    // change to or from live; steps while live stay silent.
    const bool told = !live || live != m_live;
    m_position = at;
    m_live = live;
    update();
    if (told) {
        tellValue();
    }
}

QString Timeline::timeText(uint64_t point)
{
    const uint64_t ms = point == 0 ? 0 : (point - 1) * EVENT_POINT_MS;
    // 754350 ms becomes "12:34.35": 12 whole minutes, 754 % 60 = 34 seconds and 350 / 10 = 35
    // hundredths. What is left is cut off, not rounded. Minutes run on past 59, so an hour reads
    // "60:00.00".
    const uint64_t minutes = ms / 60000;
    const uint64_t seconds = ms / 1000 % 60;
    const uint64_t hundredths = ms % 1000 / 10;
    return QStringLiteral("%1:%2.%3")
        .arg(minutes)
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(hundredths, 2, 10, QLatin1Char('0'));
}

QString Timeline::labelsAt(uint64_t point) const
{
    QStringList labels;
    for (const JournalMark& mark : m_marks) {
        // Several marks can share one point, so the search goes on after a hit.
        if (mark.point == point) {
            labels << text_of(mark.label);
        }
    }
    return labels.join(QStringLiteral(", "));
}

QString Timeline::valueText() const
{
    if (empty()) {
        return QStringLiteral("empty");
    }
    // The whole reads like "0:12.35 of 1:05.00, live, key F2", the last two parts only when they
    // apply.
    QString text = QStringLiteral("%1 of %2").arg(timeText(position()), timeText(m_last));
    if (m_live) {
        text += QStringLiteral(", live");
    }
    const QString labels = labelsAt(position());
    if (!labels.isEmpty()) {
        text += QStringLiteral(", ") + labels;
    }
    return text;
}

QRect Timeline::trackRect() const
{
    const double s = height() / LAYOUT_HEIGHT;
    // The inset keeps the handle inside the widget at both ends: at height 26 the track starts at
    // 5 and the handle reaches 4 to each side of its centre.
    const int inset = qRound(5 * s);
    return QRect(inset, 0, std::max(1, width() - 2 * inset), height());
}

int Timeline::xOf(uint64_t point) const
{
    const QRect track = trackRect();
    // A span of a single point has no length to divide by; the handle then stands at the right, as
    // it does at the last point of a longer span.
    if (m_last <= m_first) {
        return track.right();
    }
    // With points 1 to 101 on a track 201 wide that starts at 5, point 51 has share 0.5 and lands
    // at 5 + 100 = 105. Scaling by the width less one puts the last point on the track's last
    // pixel.
    const double share = double(std::clamp(point, m_first, m_last) - m_first) / double(m_last - m_first);
    return track.left() + qRound(share * (track.width() - 1));
}

uint64_t Timeline::pointAt(int x) const
{
    const QRect track = trackRect();
    if (m_last <= m_first || track.width() <= 1) {
        return m_last;
    }
    // Goes back the way xOf() came: x 105 in its example gives 100 / 200 = 0.5 and point 1 + 50 =
    // 51. A drag beyond either end of the track holds at that end. When there are more points than
    // pixels the mouse reaches only some of them; the arrow keys step to the others.
    const double share = std::clamp(double(x - track.left()) / double(track.width() - 1), 0.0, 1.0);
    return m_first + static_cast<uint64_t>(std::llround(share * double(m_last - m_first)));
}

QRect Timeline::handleRect() const
{
    const double s = height() / LAYOUT_HEIGHT;
    const int half = qRound(4 * s);
    // The odd width, 9 at height 26, puts the handle's middle pixel exactly on xOf().
    return QRect(xOf(position()) - half, qRound(4 * s), 2 * half + 1, qRound(18 * s));
}

std::optional<uint64_t> Timeline::markAfter(uint64_t point) const
{
    // Relies on the marks standing in ascending order of point, so that the first hit is the
    // nearest. The strict comparison lets repeated jumps move on from a mark instead of finding it
    // again.
    for (const JournalMark& mark : m_marks) {
        if (mark.point > point) {
            return mark.point;
        }
    }
    return std::nullopt;
}

std::optional<uint64_t> Timeline::markBefore(uint64_t point) const
{
    for (auto it = m_marks.rbegin(); it != m_marks.rend(); ++it) {
        if (it->point < point) {
            return it->point;
        }
    }
    return std::nullopt;
}

QColor Timeline::markColour(JournalMark::Kind kind)
{
    // With no default case, a compiler can warn when a kind is added without a colour; the return
    // after the switch serves values outside the enum.
    switch (kind) {
    case JournalMark::Kind::PowerOn:
        return QColor(vcl::clGreen);
    case JournalMark::Kind::Screen:
        return QColor(vcl::clNavy);
    case JournalMark::Kind::Alarm:
        return QColor(vcl::clRed);
    case JournalMark::Kind::Key:
        return QColor(vcl::clGray);
    }
    return QColor(vcl::clBlack);
}

// A sunken groove with the marks above it and a raised handle, in the form's own colours; the
// stretch after a moment shown (what "Resume from here" drops) is shaded.
void Timeline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double s = height() / LAYOUT_HEIGHT;
    const QRect track = trackRect();
    const QRect groove(track.left(), qRound(11 * s), track.width(), std::max(2, qRound(4 * s)));
    painter.fillRect(groove, isEnabled() && !empty() ? QColor(vcl::clWindow) : QColor(vcl::clBtnFace));
    if (!empty() && !m_live) {
        const int from = xOf(m_position);
        // right() is the last pixel inside the groove, hence the + 1 to shade that one too.
        painter.fillRect(QRect(from, groove.top(), groove.right() - from + 1, groove.height()),
                         QColor(vcl::clScrollBar));
    }
    draw_edge(painter, groove, Edge::Sunken);

    if (!empty()) {
        const int tick_width = std::max(1, qRound(s));
        for (const JournalMark& mark : m_marks) {
            // Keys are many: their ticks are short, the rarer marks stand taller.
            const int top = qRound((mark.kind == JournalMark::Kind::Key ? 6 : 2) * s);
            // In layout pixels the ticks end at 10, just above the groove at 11: a key's tick is 4
            // tall, the others 8.
            painter.fillRect(QRect(xOf(mark.point) - tick_width / 2, top, tick_width, qRound(10 * s) - top),
                             markColour(mark.kind));
        }
        // Drawn after the ticks, so that the handle covers those beneath it.
        const QRect handle = handleRect();
        painter.fillRect(handle, QColor(vcl::clBtnFace));
        draw_edge(painter, handle, Edge::Raised);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(0, 0, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

bool Timeline::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = tooltipAt(help->pos().x());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

// The marks under the cursor with their time ("key F2 at 0:12.35"), else the time there.
QString Timeline::tooltipAt(int x) const
{
    if (empty()) {
        return QStringLiteral("The session's journal begins at the first ON");
    }
    // The reach grows with the height: 3 pixels at 26, 6 at 52. It is measured in pixels, not in
    // points, so on a long session one tooltip can gather marks well apart in time.
    const int reach = qRound(MARK_REACH * height() / LAYOUT_HEIGHT);
    QStringList tips;
    int more = 0;
    for (const JournalMark& mark : m_marks) {
        if (std::abs(xOf(mark.point) - x) > reach) {
            continue;
        }
        if (tips.size() < MOST_LABELS) {
            tips << QStringLiteral("%1 at %2").arg(text_of(mark.label), timeText(mark.point));
        } else {
            ++more;
        }
    }
    if (more > 0) {
        // Five marks within reach give three lines and "and 2 more".
        tips << QStringLiteral("and %1 more").arg(more);
    }
    if (tips.isEmpty()) {
        return timeText(pointAt(x));
    }
    return tips.join(QLatin1Char('\n'));
}

void Timeline::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || empty()) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The handle is not hit-tested: a left press anywhere on the timeline asks for the point there
    // and begins a drag.
    m_dragging = true;
    ask(pointAt(event->position().toPoint().x()));
    event->accept();
}

void Timeline::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    ask(pointAt(event->position().toPoint().x()));
    event->accept();
}

void Timeline::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button during a drag does not end it.
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    // Comes once, after the drag's scrubbed signals, with the point under the release; pointAt()
    // has already held it within the span.
    emit letGo(pointAt(event->position().toPoint().x()));
    event->accept();
}

void Timeline::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    if (empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        ctrl ? toMark(false) : stepBy(-1);
        break;
    case Qt::Key_Right:
        ctrl ? toMark(true) : stepBy(+1);
        break;
    case Qt::Key_PageUp:
        toMark(false);
        break;
    case Qt::Key_PageDown:
        toMark(true);
        break;
    case Qt::Key_Home:
        ask(m_first);
        break;
    case Qt::Key_End:
        // Asks for the live state, not for m_last: that point can also be shown as a past moment,
        // and the timeline is then not live.
        emit liveAsked();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Live, Enter is the instrument's: it goes on to the window.
        if (m_live) {
            QWidget::keyPressEvent(event);
            return;
        }
        emit resumeAsked();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Reached even by a key that moves nothing, such as Left at the first point, so that the
    // parent does not act on it as well.
    event->accept();
}

// Backwards works from live too; forwards does nothing while live. On a shown moment in a span of
// 1 to 500, Right at 499 asks for 500, and Right at 500 asks for live.
void Timeline::stepBy(int direction)
{
    const uint64_t at = position();
    if (direction < 0) {
        if (at > m_first) {
            ask(at - 1);
        }
    } else if (!m_live) {
        if (at < m_last) {
            ask(at + 1);
        } else {
            emit liveAsked();
        }
    }
}

void Timeline::toMark(bool forward)
{
    const uint64_t at = position();
    if (forward) {
        if (m_live) {
            return;
        }
        const std::optional<uint64_t> next = markAfter(at);
        // A next mark beyond the span counts as none, and forward then leads to live. Backward has
        // no such way out: without an earlier mark in the span nothing is asked.
        if (next && *next <= m_last) {
            ask(*next);
        } else {
            emit liveAsked();
        }
        return;
    }
    if (const std::optional<uint64_t> previous = markBefore(at); previous && *previous >= m_first) {
        ask(*previous);
    }
}

void Timeline::ask(uint64_t point)
{
    // Clamped here, so that whoever receives scrubbed gets a point within the current span.
    emit scrubbed(std::clamp(point, m_first, m_last));
}

void Timeline::tellValue()
{
    // The same formula as TimelineAccessible's seconds(), so the value told here and the one a
    // screen reader asks for later are on one scale.
    QAccessibleValueChangeEvent changed(this, double(position() == 0 ? 0 : position() - 1) * EVENT_POINT_MS / 1000.0);
    QAccessible::updateAccessibility(&changed);
}
