/*
 * Implements a click area that remembers a press until its release, a lamp that repaints only on a
 * new colour, and a slider whose drawing and hit tests use a shortened box.
 */
#include "window/panel_widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

ClickArea::ClickArea(QWidget* parent) : QWidget(parent)
{
    // Keyboard focus would let arrow keys move between controls instead of turning the knob.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void ClickArea::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickArea::mouseReleaseEvent(QMouseEvent* event)
{
    // The flag is cleared before any signal goes out, so a release outside the area also ends the
    // press.
    const bool was_pressed = m_pressed;
    m_pressed = false;
    event->accept();
    if (was_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

LampShape::LampShape(QColor colour, QWidget* parent) : QWidget(parent), m_colour(colour)
{
    // Clicks on the lamp go to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LampShape::setColour(QColor colour)
{
    if (colour == m_colour) {
        return;
    }
    m_colour = colour;
    ++m_repaintsRequested;
    update();
}

void LampShape::paintEvent(QPaintEvent*)
{
    // A circle as large as the shorter side, centred, with a one-pixel black outline.
    const int diameter = std::min(width(), height()) - 1;
    // The added half pixel centres the outline on whole pixels: a 22 x 23 lamp has diameter 21,
    // left 0.5 and top 1.0.
    const QRectF circle(
        (width() - 1 - diameter) / 2.0 + 0.5, (height() - 1 - diameter) / 2.0 + 0.5, diameter, diameter);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.0));
    painter.setBrush(m_colour);
    painter.drawEllipse(circle);
}

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TrackBar::initStyleOption(QStyleOptionSlider* option) const
{
    QSlider::initStyleOption(option);
    const int height = option->rect.height();
    // A 45-pixel box gives a band of 29 and a 90-pixel box gives 58; a box lower than 29 keeps its
    // own height.
    option->rect.setHeight(std::min(height, std::max(CHANNEL_BAND, height * CHANNEL_BAND / BOX_HEIGHT)));
}
