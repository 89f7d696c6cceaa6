#include "lcd_picture.h"

#include <QPaintEvent>
#include <QPainter>

#include <bit>
#include <cstdint>
#include <cstring>

#include "vcl_colours.h"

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
    frame = LcdFrame{};
    if (picture.width() < 2 * LCD_WIDTH || picture.height() < 2 * LCD_HEIGHT) {
        error = QStringLiteral("picture of %1 x %2 is smaller than the LCD").arg(picture.width()).arg(picture.height());
        return false;
    }
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            const QRgb first = picture.pixel(2 * x, 2 * y) | 0xFF000000u;
            for (const QPoint& p : {QPoint(2 * x + 1, 2 * y), QPoint(2 * x, 2 * y + 1), QPoint(2 * x + 1, 2 * y + 1)}) {
                if ((picture.pixel(p) | 0xFF000000u) != first) {
                    error = QStringLiteral("LCD pixel (%1, %2) is not one 2 x 2 block").arg(x).arg(y);
                    return false;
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

LcdPicture::LcdPicture(QWidget* parent)
    : QWidget(parent), m_picture(lcd_picture_blank())
{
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
    lcd_picture_write(m_picture, frame);
    ++m_repaintsRequested;
    update();
}

void LcdPicture::paintEvent(QPaintEvent* event)
{
    if (!m_hasPicture) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(event->rect(), m_picture, event->rect());
}
