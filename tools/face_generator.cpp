// Draws the instrument's front as the JPEG behind the window's controls, laid out in the window's
// 310 x 310 coordinates and rendered three times as large, so it stays sharp at zoom 3:
//   zr50-face-generator OUT.jpg      (QT_QPA_PLATFORM=offscreen where there is no display)
// and the application icon, the same front reduced to bezel, LCD and lamp:
//   zr50-face-generator --icon SIZE OUT.png
// The window reads no files, so the picture is committed and compiled in as a resource; run this
// again only after changing the drawing, and look at the result before committing it.
//
// Everything is placed under the window's live elements: the alarm lamp (145, 17, 22 x 23), the
// LCD panel (42, 92, 231 x 135) and the click areas of F1 (65, 234), the centre button
// (131, 247) and F2 (195, 235), each 49 x 49.
#include <QConicalGradient>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "window/vcl_colours.h"

namespace {

constexpr int SIZE = 310;
constexpr int RENDER_SCALE = 3;
const QPointF CENTRE(155.0, 155.0);
constexpr double BEZEL_OUTER = 154.0;
constexpr double BEZEL_INNER = 147.0;

const QPointF LED_CENTRE(156.0, 28.5);
const QRectF LCD_PANEL(42, 92, 231, 135);
const QPointF F1_CENTRE(89.5, 258.5);
const QPointF SELECT_CENTRE(155.5, 271.5);
const QPointF F2_CENTRE(219.5, 259.5);

QColor grey(int level, int alpha = 255)
{
    return QColor(level, level, level, alpha);
}

// The black round bezel: a satin ring lit from the upper left, chamfered on both edges.
void draw_bezel(QPainter& p)
{
    QConicalGradient satin(CENTRE, 135.0);
    satin.setColorAt(0.00, grey(92));
    satin.setColorAt(0.12, grey(38));
    satin.setColorAt(0.35, grey(10));
    satin.setColorAt(0.50, grey(30));
    satin.setColorAt(0.65, grey(8));
    satin.setColorAt(0.88, grey(36));
    satin.setColorAt(1.00, grey(92));
    p.setPen(Qt::NoPen);
    p.setBrush(satin);
    p.drawEllipse(CENTRE, BEZEL_OUTER, BEZEL_OUTER);

    // Outer chamfer: light above, shadow below.
    QLinearGradient outer_edge(0, 0, 0, SIZE);
    outer_edge.setColorAt(0.0, grey(150, 200));
    outer_edge.setColorAt(0.5, grey(40, 120));
    outer_edge.setColorAt(1.0, grey(0, 220));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(outer_edge), 1.6));
    p.drawEllipse(CENTRE, BEZEL_OUTER - 0.8, BEZEL_OUTER - 0.8);

    // Inner chamfer down to the face: shadow above, light below.
    QLinearGradient inner_edge(0, CENTRE.y() - BEZEL_INNER, 0, CENTRE.y() + BEZEL_INNER);
    inner_edge.setColorAt(0.0, grey(0, 255));
    inner_edge.setColorAt(0.6, grey(30, 200));
    inner_edge.setColorAt(1.0, grey(120, 220));
    p.setPen(QPen(QBrush(inner_edge), 2.0));
    p.drawEllipse(CENTRE, BEZEL_INNER + 1.0, BEZEL_INNER + 1.0);
}

// The face: matte black with a faint sheen towards the top.
void draw_face(QPainter& p)
{
    QRadialGradient sheen(QPointF(CENTRE.x() - 30, CENTRE.y() - 70), BEZEL_INNER * 1.5);
    sheen.setColorAt(0.0, grey(44));
    sheen.setColorAt(0.5, grey(24));
    sheen.setColorAt(1.0, grey(12));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawEllipse(CENTRE, BEZEL_INNER, BEZEL_INNER);

    // A fine grain, so the face reads as textured plastic and not as a flat fill.
    quint32 seed = 12345;
    for (int i = 0; i < 9000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double a = (seed >> 8) % 36000 / 36000.0 * 2 * M_PI;
        seed = seed * 1664525u + 1013904223u;
        const double r = std::sqrt(((seed >> 8) % 10000) / 10000.0) * (BEZEL_INNER - 2);
        seed = seed * 1664525u + 1013904223u;
        const int level = (seed >> 24) % 2 == 0 ? 0 : 70;
        p.setPen(QPen(grey(level, 28), 1.0));
        p.drawPoint(QPointF(CENTRE.x() + r * std::cos(a), CENTRE.y() + r * std::sin(a)));
    }
}

// The alarm LED: a red dome in a chrome collar, with a highlight.
void draw_led(QPainter& p)
{
    QLinearGradient collar(LED_CENTRE.x(), LED_CENTRE.y() - 12, LED_CENTRE.x(), LED_CENTRE.y() + 12);
    collar.setColorAt(0.0, grey(210));
    collar.setColorAt(0.5, grey(90));
    collar.setColorAt(1.0, grey(180));
    p.setPen(QPen(grey(0), 1.0));
    p.setBrush(collar);
    p.drawEllipse(LED_CENTRE, 12.5, 12.5);

    QRadialGradient dome(LED_CENTRE + QPointF(-3, -3), 11);
    dome.setColorAt(0.0, QColor(255, 150, 140));
    dome.setColorAt(0.35, QColor(225, 20, 20));
    dome.setColorAt(1.0, QColor(90, 0, 0));
    p.setPen(QPen(QColor(40, 0, 0), 1.0));
    p.setBrush(dome);
    p.drawEllipse(LED_CENTRE, 9.5, 9.5);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawEllipse(LED_CENTRE + QPointF(-3.5, -4), 2.6, 1.8);
}

// Engraved, paint-filled lettering: a dark cut along the upper edge, the fill, and a catch of
// light along the lower edge.
void draw_engraved(QPainter& p, const QString& text, const QFont& font, double centre_x, double baseline, QColor fill)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    path.translate(centre_x - bounds.center().x(), baseline);

    p.setPen(Qt::NoPen);
    p.setBrush(grey(0, 230));
    p.drawPath(path.translated(-0.6, -0.8));
    p.setBrush(grey(150, 110));
    p.drawPath(path.translated(0.5, 0.7));
    QLinearGradient paint(0, baseline - bounds.height(), 0, baseline);
    paint.setColorAt(0.0, fill.lighter(112));
    paint.setColorAt(1.0, fill.darker(118));
    p.setBrush(paint);
    p.drawPath(path);
}

void draw_lettering(QPainter& p)
{
    QFont maker(QStringLiteral("DejaVu Sans"));
    maker.setPixelSize(19);
    maker.setBold(true);
    maker.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    draw_engraved(p, QStringLiteral("Cloudwarden"), maker, 155.5, 64, grey(228));

    QFont model(QStringLiteral("DejaVu Sans"));
    model.setPixelSize(12);
    model.setLetterSpacing(QFont::AbsoluteSpacing, 4.0);
    draw_engraved(p, QStringLiteral("Orvanta"), model, 155.5, 82, QColor(200, 170, 90));
}

// The LCD window: a recess with a dark chamfer, the light grey glass behind it.
void draw_lcd_window(QPainter& p)
{
    const QRectF recess = LCD_PANEL.adjusted(-5, -5, 5, 5);
    QLinearGradient chamfer(0, recess.top(), 0, recess.bottom());
    chamfer.setColorAt(0.0, grey(0));
    chamfer.setColorAt(1.0, grey(95));
    p.setPen(Qt::NoPen);
    p.setBrush(chamfer);
    p.drawRoundedRect(recess, 6, 6);

    p.setBrush(grey(6));
    p.drawRoundedRect(recess.adjusted(2, 2, -2, -1.5), 4.5, 4.5);

    QLinearGradient glass(LCD_PANEL.topLeft(), LCD_PANEL.bottomRight());
    glass.setColorAt(0.0, QColor(212, 216, 210));
    glass.setColorAt(1.0, QColor(180, 186, 180));
    p.setBrush(glass);
    p.drawRect(LCD_PANEL.adjusted(-1, -1, 1, 1));
}

// A soft key, turned to follow the round bezel, with its legend and arrow.
void draw_soft_key(QPainter& p, QPointF centre, double turn, const QString& legend, bool arrow_up)
{
    p.save();
    p.translate(centre);
    p.rotate(turn);
    const QRectF key(-19, -19, 38, 38);

    p.setPen(Qt::NoPen);
    p.setBrush(grey(0, 150));
    p.drawRoundedRect(key.translated(1.2, 2.2).adjusted(-1, -1, 1, 1), 9, 9);

    QLinearGradient body(0, key.top(), 0, key.bottom());
    body.setColorAt(0.0, grey(112));
    body.setColorAt(0.45, grey(70));
    body.setColorAt(1.0, grey(38));
    p.setPen(QPen(grey(14), 1.2));
    p.setBrush(body);
    p.drawRoundedRect(key, 8, 8);

    QLinearGradient top(0, key.top() + 3, 0, key.bottom() - 3);
    top.setColorAt(0.0, grey(92));
    top.setColorAt(1.0, grey(58));
    p.setPen(QPen(grey(140, 120), 0.8));
    p.setBrush(top);
    p.drawRoundedRect(key.adjusted(3.5, 3, -3.5, -4.5), 6, 6);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    QPainterPath text;
    text.addText(0, 0, font, legend);
    text.translate(-text.boundingRect().center().x(), -3.0);
    p.setPen(Qt::NoPen);
    p.setBrush(grey(0, 160));
    p.drawPath(text.translated(0.6, 0.8));
    p.setBrush(grey(235));
    p.drawPath(text);

    const double dir = arrow_up ? -1.0 : 1.0;
    QPolygonF arrow;
    arrow << QPointF(0, 8 + 3.5 * dir) << QPointF(-5.5, 8 - 3.5 * dir) << QPointF(5.5, 8 - 3.5 * dir);
    p.setBrush(grey(0, 160));
    p.drawPolygon(arrow.translated(0.6, 0.8));
    p.setBrush(grey(235));
    p.drawPolygon(arrow);
    p.restore();
}

// The round centre button: a knurled grey collar around a dished metal cap.
void draw_centre_button(QPainter& p)
{
    const QPointF c = SELECT_CENTRE;
    p.setPen(Qt::NoPen);
    p.setBrush(grey(0, 150));
    p.drawEllipse(c + QPointF(1.2, 2.2), 21.5, 21.5);

    QConicalGradient collar(c, 120);
    collar.setColorAt(0.0, grey(200));
    collar.setColorAt(0.25, grey(110));
    collar.setColorAt(0.5, grey(70));
    collar.setColorAt(0.75, grey(120));
    collar.setColorAt(1.0, grey(200));
    p.setPen(QPen(grey(20), 1.0));
    p.setBrush(collar);
    p.drawEllipse(c, 20.5, 20.5);

    p.setPen(QPen(grey(40, 150), 0.9));
    for (int i = 0; i < 48; ++i) {
        const double a = i * 2 * M_PI / 48;
        p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * 15.5, c + QPointF(std::cos(a), std::sin(a)) * 20.0);
    }

    QRadialGradient cap(c + QPointF(-4, -5), 17);
    cap.setColorAt(0.0, grey(215));
    cap.setColorAt(0.6, grey(150));
    cap.setColorAt(1.0, grey(95));
    p.setPen(QPen(grey(60), 1.0));
    p.setBrush(cap);
    p.drawEllipse(c, 14.5, 14.5);

    QRadialGradient dish(c + QPointF(3, 4), 12);
    dish.setColorAt(0.0, grey(180, 0));
    dish.setColorAt(1.0, grey(80, 90));
    p.setPen(Qt::NoPen);
    p.setBrush(dish);
    p.drawEllipse(c, 11, 11);
}

double turn_towards_centre(QPointF key)
{
    // Turn a key so that its lower edge lies along the bezel.
    const QPointF d = key - CENTRE;
    return qRadiansToDegrees(std::atan2(d.y(), d.x())) - 90.0;
}

QImage draw_front()
{
    QImage picture(SIZE * RENDER_SCALE, SIZE * RENDER_SCALE, QImage::Format_ARGB32_Premultiplied);
    // Outside the round bezel the window's own face colour shows, so the round instrument sits on
    // the form rather than on a white square (the page's ground is the same colour).
    picture.fill(QColor(vcl::clBtnFace));
    QPainter p(&picture);
    p.scale(RENDER_SCALE, RENDER_SCALE);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    draw_bezel(p);
    draw_face(p);
    draw_led(p);
    draw_lettering(p);
    draw_lcd_window(p);
    draw_soft_key(p, F1_CENTRE, turn_towards_centre(F1_CENTRE), QStringLiteral("F1"), true);
    draw_centre_button(p);
    draw_soft_key(p, F2_CENTRE, turn_towards_centre(F2_CENTRE), QStringLiteral("F2"), false);
    p.end();
    return picture.convertToFormat(QImage::Format_RGB32);
}

// The application icon: the round bezel, the LCD with a reading and the alarm lamp, on a
// transparent ground. Drawn on a 64-unit grid and scaled, with the small details left out below
// 32 px so that 16 px still reads as a round black dial with a light window and a red dot.
QImage draw_icon(int size)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    const bool detailed = size >= 32;
    const QPointF centre(32, 32);

    QConicalGradient satin(centre, 135.0);
    satin.setColorAt(0.00, grey(120));
    satin.setColorAt(0.25, grey(40));
    satin.setColorAt(0.50, grey(25));
    satin.setColorAt(0.75, grey(40));
    satin.setColorAt(1.00, grey(120));
    p.setPen(QPen(grey(0), detailed ? 1.0 : 1.6));
    p.setBrush(satin);
    p.drawEllipse(centre, 31, 31);

    p.setPen(Qt::NoPen);
    p.setBrush(grey(detailed ? 18 : 10));
    p.drawEllipse(centre, 27, 27);

    // The lamp sits large enough to stay a red dot at 16 px.
    const QPointF lamp(32, 12.5);
    QRadialGradient dome(lamp + QPointF(-1, -1), 5);
    dome.setColorAt(0.0, QColor(255, 150, 140));
    dome.setColorAt(0.4, QColor(230, 25, 25));
    dome.setColorAt(1.0, QColor(120, 0, 0));
    p.setBrush(dome);
    p.drawEllipse(lamp, 4.5, 4.5);

    // The LCD: light glass in a dark recess, a big reading and a bar under it.
    const QRectF glass(13, 21, 38, 22);
    p.setBrush(grey(0));
    p.drawRoundedRect(glass.adjusted(-1.5, -1.5, 1.5, 1.5), 2, 2);
    p.setBrush(QColor(206, 212, 204));
    p.drawRect(glass);
    p.setBrush(QColor(30, 34, 30));
    if (detailed) {
        // "1013" in seven segments; bit 0 is the top bar, then clockwise, bit 6 the middle bar.
        constexpr int READING[4] = {0x06, 0x3f, 0x06, 0x4f};
        const QRectF segments[7] = {{0, 0, 6, 1.6},
                                    {4.4, 0, 1.6, 6.5},
                                    {4.4, 6.5, 1.6, 6.5},
                                    {0, 11.4, 6, 1.6},
                                    {0, 6.5, 1.6, 6.5},
                                    {0, 0, 1.6, 6.5},
                                    {0, 5.7, 6, 1.6}};
        for (int digit = 0; digit < 4; ++digit) {
            const QPointF origin(glass.left() + 5 + digit * 8, glass.top() + 3);
            for (int segment = 0; segment < 7; ++segment) {
                if (READING[digit] & (1 << segment)) {
                    p.drawRect(segments[segment].translated(origin));
                }
            }
        }
        p.drawRect(QRectF(glass.left() + 5, glass.bottom() - 4.5, 29, 1.6));
    } else {
        p.drawRect(QRectF(glass.left() + 4, glass.top() + 5, 30, 7));
        p.drawRect(QRectF(glass.left() + 4, glass.bottom() - 6, 18, 3));
    }

    if (detailed) {
        // F1, the centre button and F2 under the LCD, as on the front.
        p.setBrush(grey(95));
        p.drawRoundedRect(QRectF(17, 47, 7, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(40, 47, 7, 7), 1.5, 1.5);
        p.setBrush(grey(170));
        p.drawEllipse(QPointF(32, 52), 4, 4);
    }
    p.end();
    return icon;
}

int draw_icon_file(const char* size_text, const char* path)
{
    char* end = nullptr;
    const long size = std::strtol(size_text, &end, 10);
    if (end == size_text || *end != '\0' || size < 16 || size > 1024) {
        std::fprintf(stderr, "zr50-face-generator: icon size must be 16..1024, not %s\n", size_text);
        return 2;
    }
    if (!draw_icon(static_cast<int>(size)).save(QString::fromLocal8Bit(path), "PNG")) {
        std::fprintf(stderr, "zr50-face-generator: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--icon") == 0) {
        return draw_icon_file(argv[2], argv[3]);
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: zr50-face-generator OUT.jpg\n       zr50-face-generator --icon SIZE OUT.png\n");
        return 2;
    }
    if (!draw_front().save(QString::fromLocal8Bit(argv[1]), "JPEG", 92)) {
        std::fprintf(stderr, "zr50-face-generator: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
