#include "lcd/lcd_picture.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "window/vcl_colours.h"

namespace {

constexpr uint64_t LOW_BIT_OF_EACH_BYTE = 0x0101010101010101ull;
// A frame bit masked to 0 or 1 is the colour index itself.
static_assert(LCD_GROUND_INDEX == 0 && LCD_DARK_INDEX == 1);

// The low four bytes a, b, c, d of `bytes` as a a b b c c d d (lowest byte first).
constexpr uint64_t double_bytes(uint64_t bytes)
{
    bytes &= 0xFFFFFFFFull;
    bytes = (bytes | bytes << 16) & 0x0000FFFF0000FFFFull;
    bytes = (bytes | bytes << 8) & 0x00FF00FF00FF00FFull;
    return bytes | bytes << 8;
}
static_assert(double_bytes(0x04030201u) == 0x0404030302020101ull);

// One row `y` of the LCD as `block` device pixels a pixel, in RGB32. `Block` is the same number
// known when compiling (the usual zooms), 0 for any other.
template <int Block>
void write_device_row(QRgb* out, const LcdFrame& frame, int y, int block)
{
    constexpr QRgb COLOURS[2] = {vcl::clInactiveBorder, vcl::clBlack};
    static_assert(LCD_GROUND_INDEX == 0 && LCD_DARK_INDEX == 1);
    const int size = Block > 0 ? Block : block;
    const uint8_t* const page = frame.bytes + LCD_WIDTH * (y / 8);
    const int bit = y % 8;
    for (int x = 0; x < LCD_WIDTH; ++x) {
        const QRgb colour = COLOURS[(page[x] >> bit) & 1];
        for (int i = 0; i < size; ++i) {
            out[size * x + i] = colour;
        }
    }
}

}  // namespace

// Eight columns at a time: the eight column bytes of a page are read as one 64-bit word (lowest
// address in the lowest byte), each byte shifted down to this row's bit and masked to 0 or 1 (the
// picture's colour index), and each index doubled to the two picture pixels of its LCD pixel.
void lcd_picture_write(QImage& picture, const LcdFrame& frame)
{
    static_assert(std::endian::native == std::endian::little, "column bytes are read as little-endian words");
    const qsizetype stride = picture.bytesPerLine();
    uchar* const bits = picture.bits();
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        const uint8_t* const page = frame.bytes + LCD_WIDTH * (y / 8);
        const int bit = y % 8;
        uchar* const upper = bits + stride * (2 * y);
        const auto eight_columns = [&](int x) {
            uint64_t columns;
            std::memcpy(&columns, page + x, sizeof columns);
            const uint64_t on = (columns >> bit) & LOW_BIT_OF_EACH_BYTE;
            const uint64_t left = double_bytes(on);
            const uint64_t right = double_bytes(on >> 32);
            std::memcpy(upper + 2 * x, &left, sizeof left);
            std::memcpy(upper + 2 * x + 8, &right, sizeof right);
        };
        for (int x = 0; x + 8 <= LCD_WIDTH; x += 8) {
            eight_columns(x);
        }
        // 114 is not a multiple of 8: the last group overlaps the one before and ends at column 113.
        eight_columns(LCD_WIDTH - 8);
        // The lower row of the 2 x 2 blocks is the same scanline again.
        std::memcpy(upper + stride, upper, 2 * LCD_WIDTH);
    }
}

QImage lcd_picture_blank()
{
    QImage picture(LCD_PICTURE_WIDTH, LCD_PICTURE_HEIGHT, QImage::Format_Indexed8);
    picture.setColorTable({vcl::clInactiveBorder, vcl::clBlack});
    // The margin right of and below the 228 x 128 LCD shows the LCD's ground too, so the whole
    // window inside the panel reads as one glass.
    picture.fill(LCD_GROUND_INDEX);
    return picture;
}

bool lcd_picture_read(const QImage& picture, LcdFrame& frame, QString& error)
{
    return lcd_picture_read(picture, QPoint(0, 0), 2, frame, error);
}

bool lcd_picture_read(const QImage& picture, QPoint origin, int block, LcdFrame& frame, QString& error)
{
    frame = LcdFrame{};
    if (block < 1 || origin.x() < 0 || origin.y() < 0 || picture.width() < origin.x() + block * LCD_WIDTH ||
        picture.height() < origin.y() + block * LCD_HEIGHT) {
        error = QStringLiteral("picture of %1 x %2 is smaller than the LCD").arg(picture.width()).arg(picture.height());
        return false;
    }
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            const QPoint corner = origin + QPoint(block * x, block * y);
            const QRgb first = picture.pixel(corner) | 0xFF000000u;
            for (int dy = 0; dy < block; ++dy) {
                for (int dx = 0; dx < block; ++dx) {
                    if ((picture.pixel(corner + QPoint(dx, dy)) | 0xFF000000u) != first) {
                        error = QStringLiteral("LCD pixel (%1, %2) is not one %3 x %3 block").arg(x).arg(y).arg(block);
                        return false;
                    }
                }
            }
            if (first == vcl::clBlack) {
                frame.bytes[LCD_WIDTH * (y / 8) + x] |= pixel_bit_mask[y % 8];
            } else if (first != vcl::clInactiveBorder) {
                error = QStringLiteral("LCD pixel (%1, %2) has colour #%3, neither black nor the LCD ground")
                            .arg(x)
                            .arg(y)
                            .arg(first & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
                return false;
            }
        }
    }
    return true;
}

QImage lcd_picture_of(const LcdFrame& frame)
{
    QImage picture = lcd_picture_blank();
    lcd_picture_write(picture, frame);
    return picture.copy(0, 0, 2 * LCD_WIDTH, 2 * LCD_HEIGHT).convertToFormat(QImage::Format_RGB32);
}

LcdPicture::LcdPicture(QWidget* parent) : QWidget(parent), m_picture(lcd_picture_blank())
{
    m_paintDelay.setSingleShot(true);
    connect(&m_paintDelay, &QTimer::timeout, this, &LcdPicture::paintNow);
}

void LcdPicture::present(const LcdFrame& frame)
{
    if (m_hasPicture && std::memcmp(frame.bytes, m_shown.bytes, sizeof frame.bytes) == 0) {
        return;
    }
    m_shown = frame;
    if (!m_hasPicture) {
        m_hasPicture = true;
        // From now on the picture covers the whole widget: no need to paint the panel below it.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    m_pictureStale = true;
    m_scaledStale = true;
    ++m_repaintsRequested;
    schedulePaint();
}

void LcdPicture::schedulePaint()
{
    if (m_paintDelay.isActive()) {
        return;  // the paint already waiting shows the newest frame
    }
    const std::chrono::milliseconds since{m_sincePaint.isValid() ? m_sincePaint.elapsed() : SHORTEST_PAINT_GAP.count()};
    if (since >= SHORTEST_PAINT_GAP) {
        paintNow();
    } else {
        m_paintDelay.start(SHORTEST_PAINT_GAP - since);
    }
}

void LcdPicture::paintNow()
{
    m_sincePaint.start();
    ++m_paintsAsked;
    update();
}

const QImage& LcdPicture::picture() const
{
    if (m_pictureStale) {
        lcd_picture_write(m_picture, m_shown);
        m_pictureStale = false;
    }
    return m_picture;
}

void LcdPicture::paintEvent(QPaintEvent*)
{
    if (!m_hasPicture) {
        return;
    }
    QPainter painter(this);
    const QImage& shown = devicePicture(blockSize());
    // The margin beyond the 114 x 64 blocks, then the blocks 1:1 onto device pixels.
    const QSize blocks = (QSizeF(shown.size()) / shown.devicePixelRatio()).toSize();
    painter.fillRect(QRect(blocks.width(), 0, width() - blocks.width(), height()), QColor(vcl::clInactiveBorder));
    painter.fillRect(QRect(0, blocks.height(), blocks.width(), height() - blocks.height()),
                     QColor(vcl::clInactiveBorder));
    painter.drawImage(QPointF(0, 0), shown);
}

int LcdPicture::blockSize() const
{
    return std::max(1, qRound(2.0 * devicePixelRatioF()));
}

// Written from the frame in the screen's own kind of pixel: an indexed picture would go through
// the painter's generic conversion on every paint, which at x60 (a new frame every paint) cost
// more than the instrument's cycles. Written by hand, too, because Qt's fast scaling steps in
// fixed point and at some factors (6) lets a block come out a pixel narrower or wider.
const QImage& LcdPicture::devicePicture(int block)
{
    if (m_scaledStale || m_scaled.width() != block * LCD_WIDTH || m_scaled.devicePixelRatio() != devicePixelRatioF()) {
        if (m_scaled.width() != block * LCD_WIDTH) {
            m_scaled = QImage(block * LCD_WIDTH, block * LCD_HEIGHT, QImage::Format_RGB32);
        }
        const auto row_bytes = static_cast<std::size_t>(block * LCD_WIDTH) * sizeof(QRgb);
        for (int y = 0; y < LCD_HEIGHT; ++y) {
            auto* const first = reinterpret_cast<QRgb*>(m_scaled.scanLine(block * y));
            switch (block) {
            case 2:
                write_device_row<2>(first, m_shown, y, block);
                break;
            case 3:
                write_device_row<3>(first, m_shown, y, block);
                break;
            case 4:
                write_device_row<4>(first, m_shown, y, block);
                break;
            default:
                write_device_row<0>(first, m_shown, y, block);
                break;
            }
            for (int row = 1; row < block; ++row) {
                std::memcpy(m_scaled.scanLine(block * y + row), first, row_bytes);
            }
        }
        m_scaled.setDevicePixelRatio(devicePixelRatioF());
        m_scaledStale = false;
    }
    return m_scaled;
}
