// The LCD picture (Image1): the 114 x 64 frame shown at twice its size, dark pixels black on the
// LCD's light ground.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>

#include "display/lcd.h"

constexpr int LCD_PICTURE_WIDTH = 229;
constexpr int LCD_PICTURE_HEIGHT = 133;
// The picture holds one byte a pixel, an index into its two colours: the LCD ground and black.
constexpr uint LCD_GROUND_INDEX = 0;
constexpr uint LCD_DARK_INDEX = 1;

// Writes `frame` into the top-left 228 x 128 pixels of `picture` (Format_Indexed8 with the two
// colours above, at least that large): LCD pixel (x, y) becomes the 2 x 2 block at (2x, 2y).
// Nothing else is touched. Writes whole scanlines, eight LCD pixels at a time; one setPixel per
// picture pixel costs about a hundred times as much (bench/qt/present_bench.cpp).
void lcd_picture_write(QImage& picture, const LcdFrame& frame);

// A 229 x 133 picture of that kind, all LCD ground.
QImage lcd_picture_blank();

// Reads a frame back from a picture written by lcd_picture_write (or from a grab of the widget
// showing it): every 2 x 2 block must be all black or all LCD ground. Returns false on any other
// picture, with the first offending LCD pixel in `error`.
bool lcd_picture_read(const QImage& picture, LcdFrame& frame, QString& error);
// The same for an LCD shown at `block` x `block` image pixels a pixel with its top-left corner at
// `origin` (a screenshot of a zoomed window, say): every block must be one solid colour.
bool lcd_picture_read(const QImage& picture, QPoint origin, int block, LcdFrame& frame, QString& error);

// The frame as the window shows it at zoom 1: 228 x 128, black 2 x 2 blocks on the LCD ground.
QImage lcd_picture_of(const LcdFrame& frame);

class LcdPicture final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LcdPicture)

public:
    explicit LcdPicture(QWidget* parent = nullptr);

    // Paints come at least this far apart, about 30 a second. At x1 every frame (20 a second)
    // is painted as it comes. At x60 a new frame comes with every wake-up of the cycle timer,
    // about 60 a second, and each paint costs more in the display server's round trip than in
    // the picture: half as many read the same and cost half.
    static constexpr std::chrono::milliseconds SHORTEST_PAINT_GAP{30};

    // Shows `frame`. An unchanged frame costs a comparison and no repaint; a changed one is kept
    // and written into the picture when it is next painted or read, so of a burst of frames
    // between two paints (x60) only the last is written, and it is always the one seen. A frame
    // that comes sooner than SHORTEST_PAINT_GAP after the last paint is painted when the gap ends.
    void present(const LcdFrame& frame);

    const QImage& picture() const;
    const LcdFrame& frame() const { return m_shown; }
    // Device pixels a side of one LCD pixel: 2 x the window's pixel ratio (the screen's times the
    // zoom), rounded to a whole number so every LCD pixel is a solid block (at 1.5 that is 3, at
    // 3 on a doubled screen 12). The picture is drawn 1:1 onto device pixels, never smoothed.
    int blockSize() const;
    // False until the first frame: till then the panel's colour shows through.
    bool hasPicture() const { return m_hasPicture; }
    // How many presented frames changed the picture (each asks for one repaint).
    int repaintsRequested() const { return m_repaintsRequested; }
    // How many paints the changed frames asked for (fewer when frames come faster than the gap).
    int paintsAsked() const { return m_paintsAsked; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& devicePicture(int block);
    void schedulePaint();
    void paintNow();

    // Written from m_shown when read after a change.
    mutable QImage m_picture;
    mutable bool m_pictureStale = false;
    // What is painted: the frame at blockSize() in RGB32, made again only when frame or size change.
    QImage m_scaled;
    bool m_scaledStale = true;
    LcdFrame m_shown{};
    bool m_hasPicture = false;
    int m_repaintsRequested = 0;
    int m_paintsAsked = 0;
    QElapsedTimer m_sincePaint;
    QTimer m_paintDelay;
};
