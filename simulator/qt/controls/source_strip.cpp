#include "controls/source_strip.h"

#include <QMouseEvent>
#include <QPainter>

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
    progress = progress < 0 ? -1.0 : std::min(progress, 1.0);
    const bool barMoved = (progress < 0) != (m_progress < 0) ||
                          std::lround(progress * barRect().width()) != std::lround(m_progress * barRect().width());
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
    update();
}

void SourceStrip::clear()
{
    setAccessibleDescription(QString());
    m_text.clear();
    m_progress = -1;
    m_tone = Tone::Normal;
    setToolTip(QString());
    updateVisibility();
    update();
}

void SourceStrip::setRecording(const QString& length)
{
    if (length == m_recording) {
        return;
    }
    m_recording = length;
    updateVisibility();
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
    update();
}

QRect SourceStrip::offerRect() const
{
    if (m_offer.isEmpty()) {
        return QRect();
    }
    const int right = m_recording.isEmpty() ? width() : recordingRect().left();
    const int w = fontMetrics().horizontalAdvance(m_offer) + height() / 4;
    return QRect(std::max(0, right - w - height() / 4), 0, w, height());
}

void SourceStrip::mousePressEvent(QMouseEvent* event)
{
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
    if (m_recording.isEmpty()) {
        return QRect();
    }
    // Room for the mark and "99:59:59" at the window's font.
    const int w = height() + fontMetrics().horizontalAdvance(QStringLiteral("00:00:00"));
    return QRect(width() - w - height() / 4, 0, w, height());
}

QRect SourceStrip::barRect() const
{
    const int h = std::max(3, static_cast<int>(std::lround(height() * BAR_HEIGHT_SHARE)));
    const int w = static_cast<int>(std::lround(width() * BAR_SHARE));
    return QRect(height() / 4, (height() - h) / 2, w, h);
}

int SourceStrip::barFill() const
{
    return m_progress < 0 ? 0 : static_cast<int>(std::lround(m_progress * barRect().width()));
}

void SourceStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    int textLeft = height() / 4;
    if (m_progress >= 0) {
        const QRect bar = barRect();
        painter.fillRect(bar, QColor(vcl::clScrollBar));
        painter.fillRect(QRect(bar.left(), bar.top(), barFill(), bar.height()), QColor(0, 0, 128));
        textLeft = bar.right() + height() / 2;
    }
    int textRight = width();
    if (!m_recording.isEmpty()) {
        // A red dot, as recorders mark it, and the length beside it.
        const QRect at = recordingRect();
        const int d = std::max(4, height() / 2);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(vcl::clRed));
        painter.drawEllipse(QRect(at.left(), (height() - d) / 2, d, d));
        painter.setPen(QColor(vcl::clBlack));
        painter.drawText(at.adjusted(d + height() / 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_recording);
        textRight = at.left() - height() / 4;
    }
    if (!m_offer.isEmpty()) {
        // A link, as dialogs show one: blue and underlined.
        const QRect at = offerRect();
        QFont link = font();
        link.setUnderline(true);
        painter.save();
        painter.setFont(link);
        painter.setPen(QColor(0, 0, 238));
        painter.drawText(at, Qt::AlignLeft | Qt::AlignVCenter, m_offer);
        painter.restore();
        textRight = at.left() - height() / 4;
    }
    painter.setPen(m_tone == Tone::Error ? QColor(vcl::clMaroon) : QColor(vcl::clBlack));
    const QRect area(textLeft, 0, std::max(0, textRight - textLeft), height());
    painter.drawText(
        area, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(m_text, Qt::ElideRight, area.width()));
}
