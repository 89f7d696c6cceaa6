// Small controls of the window that Qt has no exact class for: the invisible click areas over the
// face's keys (a picture without an image), the round alarm lamp (a circle shape) and the sensor
// sliders (track bars).
#pragma once

#include <QColor>
#include <QSlider>
#include <QWidget>

class ClickArea final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClickArea)

public:
    explicit ClickArea(QWidget* parent = nullptr);

    // As if clicked with the mouse.
    void click() { emit clicked(); }

signals:
    // A left press and release both inside the area, like a button's click.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

class LampShape final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LampShape)

public:
    explicit LampShape(QColor colour, QWidget* parent = nullptr);

    QColor colour() const { return m_colour; }
    // The cycle sets the colour every time; only a different one asks for a repaint.
    void setColour(QColor colour);
    int repaintsRequested() const { return m_repaintsRequested; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
    int m_repaintsRequested = 0;
};

// A horizontal slider laid out like a track bar: its box is 45 pixels tall to leave room for tick
// marks below the channel, and the channel lies in the upper part, level with the label beside it.
// Qt would centre it in the box, 8 pixels below the label, with the boxes of the three sliders
// overlapping.
class TrackBar final : public QSlider {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrackBar)

public:
    static constexpr int CHANNEL_BAND = 29;  // height of the part that holds channel and thumb
    static constexpr int BOX_HEIGHT = 45;    // at zoom 1; the band grows with a zoomed box

    explicit TrackBar(QWidget* parent = nullptr);

protected:
    // Painting and mouse hit tests both take their geometry from here.
    void initStyleOption(QStyleOptionSlider* option) const override;
};
