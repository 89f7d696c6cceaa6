/*
 * Shows a text, a progress bar, a recording mark and a clickable offer in one row that may be too
 * narrow for them all. layout() alone decides what fits: painting, hit testing, the public rects
 * and the spill into the status bar each call it afresh, so they agree without stored geometry.
 * The setters store their state, then bring visibility, the spilled labels and the painting up to
 * date. The outcome also depends on the width and the font, so resizes and font changes rerun the
 * spill. A click on the offer gives the same signal from the strip as from the status bar.
 */
#include "controls/source_strip.h"

#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "window/vcl_colours.h"

namespace {

// The bar takes a third of the strip, the text the rest; both scale with the strip (zoom).
constexpr double BAR_SHARE = 0.3;
constexpr double BAR_HEIGHT_SHARE = 0.35;

}  // namespace

SourceStrip::SourceStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sourceStrip"));
    setFocusPolicy(Qt::NoFocus);
    setVisible(false);
}

void SourceStrip::display(const QString& text, double progress, Tone tone)
{
    // Each negative value becomes -1, so two calls that both mean no bar compare as equal. Above 1
    // the bar is simply full.
    progress = progress < 0 ? -1.0 : std::min(progress, 1.0);
    // The bar has moved only if it appears, goes or fills a different number of whole pixels: on a
    // bar 103 pixels wide, 0.500 and 0.504 both fill 52. barRect() still reflects the previous
    // call here, since the members are set further down.
    const bool barMoved = (progress < 0) != (m_progress < 0) ||
                          std::lround(progress * barRect().width()) != std::lround(m_progress * barRect().width());
    // A hidden strip must get past this even with the same values, for setVisible() below is what
    // brings it back.
    if (text == m_text && tone == m_tone && !barMoved && isVisibleTo(parentWidget())) {
        return;
    }
    if (text != m_text) {
        setAccessibleDescription(text);
    }
    m_text = text;
    m_progress = progress;
    m_tone = tone;
    setVisible(true);
    updateOverflow();
    update();
}

void SourceStrip::clear()
{
    setAccessibleDescription(QString());
    m_text.clear();
    m_progress = -1;
    m_tone = Tone::Normal;
    setToolTip(QString());
    // The strip may stay up: a recording or an offer keeps it visible without a text. The width
    // the text gave up can also bring either back from the status bar.
    updateVisibility();
    updateOverflow();
    update();
}

void SourceStrip::setRecording(const QString& length)
{
    if (length == m_recording) {
        return;
    }
    m_recording = length;
    updateVisibility();
    updateOverflow();
    update();
}

void SourceStrip::setOffer(const QString& offer)
{
    if (offer == m_offer) {
        return;
    }
    m_offer = offer;
    setCursor(offer.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    updateVisibility();
    updateOverflow();
    update();
}

QRect SourceStrip::offerRect() const
{
    return layout().offer;
}

QRect SourceStrip::textRect() const
{
    return layout().text;
}

QString SourceStrip::shownText() const
{
    // event() compares the result with m_text to tell whether the text was shortened, so a text
    // that fits has to come back unchanged.
    const int room = textRect().width();
    const QFontMetrics metrics = fontMetrics();
    if (metrics.horizontalAdvance(m_text) <= room) {
        return m_text;
    }
    // Qt's middle elision can come out a few pixels wider than asked: ask for less until it fits.
    QString shown = metrics.elidedText(m_text, Qt::ElideMiddle, room);
    // Stops at the first width whose result fits, or after 1 when none does, so it ends however
    // narrow the strip is.
    for (int w = room - 1; w > 0 && metrics.horizontalAdvance(shown) > room; --w) {
        shown = metrics.elidedText(m_text, Qt::ElideMiddle, w);
    }
    return shown;
}

// On a 344 x 18 strip the gap is 4 and the row runs from 4 to 340. A text 100 wide leaves 236
// spare. A mark 68 wide needs 72 with its gap, so it starts at 272 and 164 remain. The bar then
// gets its full 103 and the text starts at 115, with 153 pixels up to 268.
SourceStrip::Layout SourceStrip::layout() const
{
    Layout at;
    const int h = height();
    const int gap = h / 4;
    const QFontMetrics metrics = fontMetrics();
    const int textWidth = m_text.isEmpty() ? 0 : metrics.horizontalAdvance(m_text);
    int left = gap;
    int right = width() - gap;
    // The text's room is taken first; each part after it must fit beside it with its gap.
    int spare = std::max(0, right - left - textWidth);
    // Takes w pixels from the right end, or returns an empty rect and leaves spare and right as
    // they were, so that a smaller part asked for later may still fit. A part alone on the strip
    // is charged no gap.
    const auto take = [&](int w) {
        const int need = w + (textWidth > 0 || right < width() - gap ? gap : 0);
        if (need > spare) {
            return QRect();
        }
        spare -= need;
        right -= w;
        const QRect part(right, 0, w, h);
        right -= gap;
        return part;
    };
    if (!m_recording.isEmpty()) {
        // Room for the mark and "99:59:59" at the window's font.
        at.recording = take(h + metrics.horizontalAdvance(QStringLiteral("00:00:00")));
    }
    if (!m_offer.isEmpty()) {
        at.offer = take(metrics.horizontalAdvance(m_offer) + gap);
    }
    if (m_progress >= 0) {
        // A bar shorter than two heights says nothing; it then stands aside for the rest.
        const int w = std::min(static_cast<int>(std::lround(width() * BAR_SHARE)), spare - h / 2);
        if (w >= 2 * h) {
            const int bh = std::max(3, static_cast<int>(std::lround(h * BAR_HEIGHT_SHARE)));
            at.bar = QRect(left, (h - bh) / 2, w, bh);
            // right() is the last pixel inside the bar, so the text starts about half a height
            // beyond it; the h / 2 held back from spare above pays for this distance.
            left = at.bar.right() + h / 2;
        }
    }
    at.text = QRect(left, 0, std::max(0, right - left), h);
    return at;
}

void SourceStrip::setOverflow(QStatusBar* bar)
{
    // The labels of an earlier call go first, so that a second call replaces them instead of
    // doubling them. A null bar leaves the strip without overflow.
    delete m_overflowOffer;
    delete m_overflowRecording;
    m_overflowOffer = nullptr;
    m_overflowRecording = nullptr;
    if (bar == nullptr) {
        return;
    }
    m_overflowOffer = new QLabel(bar);
    m_overflowOffer->setObjectName(QStringLiteral("stripOffer"));
    m_overflowOffer->setTextFormat(Qt::RichText);
    // The mouse only: focus on it would take the instrument's keys.
    m_overflowOffer->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_overflowOffer->setFocusPolicy(Qt::NoFocus);
    // linkActivated passes the link's target, which offerClicked does not take; Qt drops the extra
    // argument.
    connect(m_overflowOffer, &QLabel::linkActivated, this, &SourceStrip::offerClicked);
    m_overflowRecording = new QLabel(bar);
    m_overflowRecording->setObjectName(QStringLiteral("stripRecording"));
    m_overflowRecording->setTextFormat(Qt::RichText);
    bar->addPermanentWidget(m_overflowOffer);
    bar->addPermanentWidget(m_overflowRecording);
    updateOverflow();
}

void SourceStrip::updateOverflow()
{
    // The two labels are made and deleted together, so one test stands for both.
    if (m_overflowOffer == nullptr) {
        return;
    }
    const Layout at = layout();
    // Spilled means wanted but given no rect by layout(), so the strip and the status bar do not
    // show the same part twice.
    const bool offerOut = !m_offer.isEmpty() && at.offer.isEmpty();
    if (offerOut) {
        // The label reads its text as rich text, so an offer containing < or & has to be escaped
        // to appear as written.
        m_overflowOffer->setText(QStringLiteral("<a href=\"offer\">%1</a>").arg(m_offer.toHtmlEscaped()));
        m_overflowOffer->setAccessibleName(m_offer);
    }
    m_overflowOffer->setVisible(offerOut);
    const bool recordingOut = !m_recording.isEmpty() && at.recording.isEmpty();
    if (recordingOut) {
        m_overflowRecording->setText(QStringLiteral("<span style=\"color:#ff0000\">\u25cf</span> %1").arg(m_recording));
        m_overflowRecording->setAccessibleName(QStringLiteral("Recording %1").arg(m_recording));
    }
    m_overflowRecording->setVisible(recordingOut);
}

void SourceStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateOverflow();
}

void SourceStrip::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateOverflow();
    }
}

bool SourceStrip::event(QEvent* event)
{
    // A text shortened on the strip is said whole over it, before what the source adds.
    if (event->type() == QEvent::ToolTip && shownText() != m_text) {
        const QString more = toolTip();
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                           more.isEmpty() ? m_text : m_text + QLatin1Char('\n') + more,
                           this);
        // Handled here: passing the event on would let QWidget show its own tooltip, without the
        // text.
        return true;
    }
    return QWidget::event(event);
}

void SourceStrip::mousePressEvent(QMouseEvent* event)
{
    // An offer that is absent or spilled has an empty rect, which contains no point, so the click
    // goes on to QWidget.
    if (event->button() == Qt::LeftButton && offerRect().contains(event->position().toPoint())) {
        event->accept();
        emit offerClicked();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SourceStrip::updateVisibility()
{
    setVisible(!m_text.isEmpty() || m_progress >= 0 || !m_recording.isEmpty() || !m_offer.isEmpty());
}

QRect SourceStrip::recordingRect() const
{
    return layout().recording;
}

QRect SourceStrip::barRect() const
{
    return layout().bar;
}

int SourceStrip::barFill() const
{
    return m_progress < 0 ? 0 : static_cast<int>(std::lround(m_progress * barRect().width()));
}

void SourceStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Layout at = layout();
    if (!at.bar.isEmpty()) {
        painter.fillRect(at.bar, QColor(vcl::clScrollBar));
        painter.fillRect(QRect(at.bar.left(), at.bar.top(), barFill(), at.bar.height()), QColor(0, 0, 128));
    }
    if (!at.recording.isEmpty()) {
        // A red dot, as recorders mark it, and the length beside it.
        const int d = std::max(4, height() / 2);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(vcl::clRed));
        painter.drawEllipse(QRect(at.recording.left(), (height() - d) / 2, d, d));
        painter.restore();
        painter.setPen(QColor(vcl::clBlack));
        // At height 18 the dot is 9 wide and the text starts 13 pixels in; layout() reserves the
        // full 18 for this.
        painter.drawText(
            at.recording.adjusted(d + height() / 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_recording);
    }
    if (!at.offer.isEmpty()) {
        // A link, as dialogs show one: blue and underlined.
        QFont link = font();
        // Only the underline differs from the font that layout() measured, so the width reserved
        // there still holds.
        link.setUnderline(true);
        painter.save();
        painter.setFont(link);
        painter.setPen(QColor(0, 0, 238));
        painter.drawText(at.offer, Qt::AlignLeft | Qt::AlignVCenter, m_offer);
        painter.restore();
    }
    painter.setPen(m_tone == Tone::Error ? QColor(vcl::clMaroon) : QColor(vcl::clBlack));
    painter.drawText(at.text, Qt::AlignLeft | Qt::AlignVCenter, shownText());
}
