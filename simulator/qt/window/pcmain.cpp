#include "window/pcmain.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "controls/instrument_controls.h"
#include "controls/pace_controls.h"
#include "controls/recording_controls.h"
#include "controls/report_controls.h"
#include "controls/sensors_dialog.h"
#include "controls/session_script_controls.h"
#include "controls/source_controls.h"
#include "controls/source_strip.h"
#include "controls/timeline.h"
#include "controls/timeline_controls.h"
#include "core/instrument/instrument.h"
#include "core/instrument/panel_input.h"
#include "lcd/lcd_picture.h"
#include "lcd/lcd_readout.h"
#include "serial/comm_window.h"
#include "serial/comm_window_menu.h"
#include "serial/serial_output.h"
#include "ui/panel_state.h"
#include "window/accessible_names.h"
#include "window/dialog_places.h"
#include "window/key_bindings.h"
#include "window/panel_widgets.h"
#include "window/vcl_colours.h"
#include "window/window_setup.h"
#include "window/window_zoom.h"

// The front picture is compiled into the library; a static library must register it by hand.
static void init_front_picture_resource()
{
    Q_INIT_RESOURCE(front);
}

namespace {

constexpr double FONT_POINTS = 8.0;

template <typename W>
W* place(W* widget, const char* name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Labels size themselves to their text: the layout's sizes fit its original font, and a position
// label grows from "0" to "4096".
QLabel* label(QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height)
{
    auto* l = place(new QLabel(QString::fromLatin1(caption), parent), name, left, top, width, height);
    l->resize(l->sizeHint());
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height)
{
    auto* b = place(new QPushButton(QString::fromLatin1(caption), parent), name, left, top, width, height);
    // Keyboard focus on a button would take the arrow keys, Enter and Space from the instrument.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    return b;
}

TrackBar* track_bar(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* t = place(new TrackBar(parent), name, left, top, width, height);
    t->setRange(SLIDER_MIN, SLIDER_MAX);
    // Set before the handler is connected: the label shows "0" and the input stays 0 until the
    // slider is first moved, although it stands at 1.
    t->setValue(1);
    t->setTickInterval(100);
    t->setTickPosition(QSlider::NoTicks);
    t->setSingleStep(1);
    t->setPageStep(100);
    return t;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    init_front_picture_resource();
    install_accessible_roles();
    setupWindow();
    setupControls();
    setupTabOrder();
    setupKeyboard();
    connectHandlers();
    setupSources();
    setupInstrument();
    setupPace();
    setupRecording();
    setupFaceMenu();
    setupCommWindowMenu();
    setupReport();
    m_lcdReadout = new LcdReadout(*Image1, m_driver, this);
    setupTimeline();
    name_window_controls(*this);
    m_driver.session().attach(this);
    // The blink timer runs from the moment the window opens, whether the instrument is on or off.
    m_driver.restartBlink();
    Timer1->start();
}

TForm1::~TForm1()
{
    m_driver.shutdown();
    m_driver.session().attach(nullptr);
}

void TForm1::setupWindow()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Cloudwarden Orvanta ZR-40 / ZR-50"));
    // A fixed single border with system menu and minimise button, no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(FONT_POINTS);
    setFont(font);

    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(vcl::clBtnFace));
    colours.setColor(QPalette::Button, QColor(vcl::clBtnFace));
    setPalette(colours);
    setAutoFillBackground(true);

    if (const QScreen* s = screen()) {
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()));
    }
}

// In the order of creation: later controls lie above earlier ones.
void TForm1::setupControls()
{
    Image2 = place(new QLabel(this), "Image2", 0, 0, 310, 310);
    Image2->setScaledContents(true);
    showFacePicture();

    Label13 = label(this, "Label13", "0", 392, 16, 6, 13);
    Shape1 = place(new LampShape(QColor(vcl::clRed), this), "Shape1", 145, 17, 22, 23);
    Image3 = place(new ClickArea(this), "Image3", 65, 234, 49, 49);
    Image5 = place(new ClickArea(this), "Image5", 131, 247, 49, 49);
    Image6 = place(new ClickArea(this), "Image6", 195, 235, 49, 49);
    Label1 = label(this, "Label1", "Altitude", 344, 16, 35, 13);
    Label2 = label(this, "Label2", "OAT", 344, 80, 22, 13);
    Label3 = label(this, "Label3", "0", 392, 80, 6, 13);
    Label4 = label(this, "Label4", "VSI", 344, 48, 17, 13);
    Label5 = label(this, "Label5", "0", 392, 48, 6, 13);
    TrackBar1 = track_bar(this, "TrackBar1", 416, 8, 201, 45);
    TrackBar3 = track_bar(this, "TrackBar3", 416, 40, 201, 45);
    Button1 = button(this, "Button1", "ON", 24, 328, 129, 49);
    Button2 = button(this, "Button2", "OFF", 176, 328, 137, 49);

    StatusBar1 = place(new QStatusBar(this), "StatusBar1", 0, 385 + TIMELINE_HEIGHT, 621, 19);
    StatusBar1->setSizeGripEnabled(false);

    Panel1 = place(new QFrame(this), "Panel1", 42, 92, 231, 135);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    QPalette panel_colours = Panel1->palette();
    panel_colours.setColor(QPalette::Window, QColor(vcl::clScrollBar));
    Panel1->setPalette(panel_colours);
    Panel1->setAutoFillBackground(true);
    Image1 = place(new LcdPicture(Panel1), "Image1", 1, 1, LCD_PICTURE_WIDTH, LCD_PICTURE_HEIGHT);
    // A read-only display a screen reader's user can Tab to; a click on it keeps the focus where it is.
    Image1->setFocusPolicy(Qt::TabFocus);

    CheckBox2 = place(new QCheckBox(QStringLiteral("Calibrate"), this), "CheckBox2", 352, 125, 97, 17);
    CheckBox3 = place(new QCheckBox(QStringLiteral("KeyFast"), this), "CheckBox3", 432, 125, 97, 17);
    TrackBar2 = track_bar(this, "TrackBar2", 416, 72, 201, 45);

    GroupBox1 = place(new QGroupBox(QStringLiteral(" Communication Window "), this), "GroupBox1", 344, 157, 265, 220);
    Memo1 = place(new QPlainTextEdit(GroupBox1), "Memo1", 2, 15, 261, 203);
    m_commFeed = new CommWindowFeed(*Memo1, this);

    // In the face's lower corners, clear of the round bezel: AntiClockwise, the longer caption,
    // reaches into the free column beside the face.
    Button3 = button(this, "Button3", "AntiClockwise", 264, 285, 75, 25);
    Button4 = button(this, "Button4", "Clockwise", 1, 284, 61, 25);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(BLINK_INTERVAL_MS);
}

void TForm1::setupTabOrder()
{
    // The buttons take no focus (see button()), so Tab visits the others in this order.
    QWidget* const order[] = {Button1,
                              Button2,
                              Image1,
                              TrackBar1,
                              Panel1,
                              CheckBox2,
                              CheckBox3,
                              TrackBar2,
                              TrackBar3,
                              Memo1,
                              Button3,
                              Button4};
    QWidget* previous = nullptr;
    for (QWidget* widget : order) {
        if (widget->focusPolicy() == Qt::NoFocus) {
            continue;
        }
        if (previous != nullptr) {
            setTabOrder(previous, widget);
        }
        previous = widget;
    }
}

void TForm1::setupKeyboard()
{
    Image3->setToolTip(key_tooltip(KEY_F1));
    Image5->setToolTip(key_tooltip(KEY_SELECT));
    Image6->setToolTip(key_tooltip(KEY_F2));
    Button4->setToolTip(key_tooltip(KEY_KNOB_CW));
    Button3->setToolTip(key_tooltip(KEY_KNOB_CCW));
    // The instrument's keys work wherever the focus is: a focused slider or check box must not
    // take the arrow keys or Space first.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

void TForm1::connectHandlers()
{
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Image3, &ClickArea::clicked, this, &TForm1::Image3Click);
    connect(Image5, &ClickArea::clicked, this, &TForm1::Image5Click);
    connect(Image6, &ClickArea::clicked, this, &TForm1::Image6Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(TrackBar1, &QSlider::valueChanged, this, &TForm1::TrackBar1Change);
    connect(TrackBar2, &QSlider::valueChanged, this, &TForm1::TrackBar2Change);
    connect(TrackBar3, &QSlider::valueChanged, this, &TForm1::TrackBar3Change);
    // Each wake-up runs the ticks due by the window's clock, so a late timer catches up and a stall
    // gives one tick, as in zr50-run --paced and the page.
    connect(Timer1, &QTimer::timeout, &m_driver, &FirmwareDriver::blinkWake);
    connect(&m_driver, &FirmwareDriver::eventPoint, this, &TForm1::applyLcdVisibility);
}

// One place for the face's context menu: what it offers, in order.
void TForm1::setupFaceMenu()
{
    m_faceMenu = new QMenu(this);
    m_faceMenu->setObjectName(QStringLiteral("faceMenu"));

    QMenu* zoom_menu = m_faceMenu->addMenu(QStringLiteral("Zoom"));
    zoom_menu->setObjectName(QStringLiteral("zoomMenu"));
    auto* zooms = new QActionGroup(zoom_menu);
    for (const double factor : ZOOMS) {
        QAction* action = zoom_menu->addAction(QStringLiteral("%1 x").arg(factor));
        action->setCheckable(true);
        action->setData(factor);
        action->setChecked(factor == m_zoom);
        zooms->addAction(action);
        // After the menu has closed: the zoom makes the windows anew.
        connect(action, &QAction::triggered, this, [this, factor] {
            QMetaObject::invokeMethod(
                this, [this, factor] { setZoom(factor); }, Qt::QueuedConnection);
        });
    }
    // The screen's free room may have changed since (another screen, a panel).
    connect(zoom_menu, &QMenu::aboutToShow, this, &TForm1::updateZoomChoices);
    m_faceMenu->addSeparator();

    // The shortcuts work anywhere in the window, menu open or not.
    m_copyLcd = m_faceMenu->addAction(QStringLiteral("Copy LCD picture"), this, &TForm1::copyLcdPicture);
    m_copyLcd->setObjectName(QStringLiteral("copyLcd"));
    m_copyLcd->setShortcut(QKeySequence::Copy);
    m_copyLcdText = m_faceMenu->addAction(QStringLiteral("Copy LCD text"), this, &TForm1::copyLcdText);
    m_copyLcdText->setObjectName(QStringLiteral("copyLcdText"));
    m_copyLcdText->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    m_readScreen =
        m_faceMenu->addAction(QStringLiteral("Read the screen"), this, [this] { m_lcdReadout->readScreen(); });
    m_readScreen->setObjectName(QStringLiteral("readScreen"));
    m_readScreen->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    m_readScreen->setToolTip(QStringLiteral("Tells a screen reader the whole LCD now"));
    m_saveLcd = m_faceMenu->addAction(QStringLiteral("Save LCD picture..."), this, &TForm1::saveLcdPictureAs);
    m_saveLcd->setObjectName(QStringLiteral("saveLcd"));
    m_saveLcd->setShortcut(QKeySequence::Save);
    QAction* save_window =
        m_faceMenu->addAction(QStringLiteral("Save window picture..."), this, &TForm1::saveWindowPictureAs);
    save_window->setObjectName(QStringLiteral("saveWindowPicture"));
    m_recording->addMenuEntries(*m_faceMenu);
    for (QAction* action : {m_copyLcd, m_copyLcdText, m_readScreen, m_saveLcd}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    m_sources->addMenuEntries(*m_faceMenu);
    m_sensors->addMenuEntries(*m_faceMenu);
    m_instrument->addMenuEntries(*m_faceMenu);
    m_pace->addMenuEntries(*m_faceMenu);
}

// Zeroing holds the VSI slider at rest and speaks through the strip and the status bar; the Sensors
// dialog has the action too.
void TForm1::setupInstrument()
{
    m_instrument = new InstrumentControls(
        m_driver, *m_sources, *m_sourceStrip, *m_sensors, {TrackBar1, TrackBar3, TrackBar2}, *StatusBar1, this);
    m_sensors->addZeroVsiButton(*m_instrument->zeroVsiAction());
    // The ON and OFF buttons take no focus: from the keyboard, they are these.
    m_switchOn = new QAction(QStringLiteral("Switch on"), this);
    m_switchOn->setObjectName(QStringLiteral("switchOn"));
    m_switchOn->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    m_switchOn->setToolTip(QStringLiteral("The ON button: switches the instrument on; while it runs, starts it again"));
    connect(m_switchOn, &QAction::triggered, this, &TForm1::Button1Click);
    m_switchOff = new QAction(QStringLiteral("Switch off"), this);
    m_switchOff->setObjectName(QStringLiteral("switchOff"));
    m_switchOff->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    m_switchOff->setToolTip(QStringLiteral("The OFF button"));
    connect(m_switchOff, &QAction::triggered, this, &TForm1::Button2Click);
    m_quit = new QAction(QStringLiteral("&Quit"), this);
    m_quit->setObjectName(QStringLiteral("quit"));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_quit, &QAction::triggered, this, [this] { window()->close(); });
}

// The strip lies in the free band between the face and ON/OFF (see source_strip.h).
void TForm1::setupSources()
{
    const QRect at = SourceStrip::LAYOUT;
    m_sourceStrip = place(new SourceStrip(this), "sourceStrip", at.x(), at.y(), at.width(), at.height());
    m_sourceStrip->setOverflow(StatusBar1);
    m_sources = new SourceControls(
        *this, m_driver, *m_sourceStrip, {{{TrackBar1, Label13}, {TrackBar3, Label5}, {TrackBar2, Label3}}}, this);
    m_sensors = new SensorsDialog(*m_sources, {TrackBar1, TrackBar3, TrackBar2}, this);
}

// Pause, step and speed work on the driver; the strip says "paused" at once.
void TForm1::setupPace()
{
    m_pace = new PaceControls(m_driver, this);
    connect(m_pace, &PaceControls::paceChanged, m_sources, &SourceControls::refresh);
}

// The recording's mark shares the strip with the source's state.
void TForm1::setupRecording()
{
    m_recording = new RecordingControls(
        *this,
        m_driver,
        *m_sourceStrip,
        [this] {
            return chooseSavePath(
                dialog_folder::RECORDING,
                QStringLiteral("Record LCD"),
                QStringLiteral("GIF animation (*.gif)"),
                timestamped_name(QStringLiteral("zr50"), QStringLiteral("gif"), QDateTime::currentDateTime()));
        },
        this);
}

// Made after setupKeyboard(): the instrument's keys must not take the arrow keys from its menu.
void TForm1::setupCommWindowMenu()
{
    m_commMenu = new CommWindowMenu(
        *GroupBox1,
        *Memo1,
        *m_commFeed,
        [this](const QString& caption, const QString& filter) {
            return chooseSavePath(dialog_folder::COMM_LOG, caption, filter);
        },
        this);
}

// After the communication window's menu: the report names the line settings of its output.
void TForm1::setupReport()
{
    m_report = new ReportControls(
        *this,
        m_driver,
        m_commMenu->output(),
        [this] {
            return chooseSavePath(
                dialog_folder::REPORT, QStringLiteral("Save report"), QStringLiteral("Web page (*.html *.htm)"));
        },
        this);
}

// The band between the instrument and the status bar: the track under ON and OFF, the time at the
// sliders' captions, the buttons ending with the communication window. Made after setupKeyboard():
// the timeline's arrow keys are its own while it has focus.
void TForm1::setupTimeline()
{
    auto* track = place(new Timeline(this), "timeline", 24, 387, 289, 26);
    QLabel* time = label(this, "timelineTime", "", 344, 393, 60, 13);
    QPushButton* resume = button(this, "resumeHere", "Resume from here", 449, 388, 104, 23);
    QPushButton* live = button(this, "goLive", "Live", 559, 388, 50, 23);
    m_sessionScript = new SessionScriptControls(
        *this,
        m_driver,
        *StatusBar1,
        [this](const QString& name) {
            return chooseSavePath(dialog_folder::SESSION_SCRIPT,
                                  QStringLiteral("Save session as script"),
                                  QStringLiteral("zr50-run script (*.zr50)"),
                                  name);
        },
        this);
    m_timeline = new TimelineControls(*this,
                                      m_driver,
                                      *m_sources,
                                      {track, time, resume, live, StatusBar1, Image1, m_lcdReadout, Memo1, m_commFeed},
                                      this);
}

bool TForm1::isZoom(double zoom)
{
    return std::ranges::find(ZOOMS, zoom) != std::end(ZOOMS);
}

// The zoom is Qt's own scale factor (window_zoom.h): the layout stays in its 621 x 434
// coordinates and every control, font and menu is drawn larger, as under QT_SCALE_FACTOR. A zoom
// whose window would not lie wholly in the screen's available area is refused.
bool TForm1::setZoom(double zoom)
{
    if (!isZoom(zoom) || (zoom != 1.0 && !window_zoom_fits(*window(), zoom))) {
        updateZoomChoices();
        return false;
    }
    m_zoom = zoom;
    apply_window_zoom(zoom, *window());
    // The face picture is made for the screen pixels it covers.
    showFacePicture();
    updateZoomChoices();
    return true;
}

void TForm1::updateZoomChoices()
{
    if (m_faceMenu == nullptr) {
        return;
    }
    for (QAction* action : m_faceMenu->findChild<QMenu*>(QStringLiteral("zoomMenu"))->actions()) {
        const double factor = action->data().toDouble();
        action->setChecked(factor == m_zoom);
        action->setEnabled(factor == 1.0 || factor == m_zoom || window_zoom_fits(*window(), factor));
    }
}

// The picture is drawn three times as large as the layout's 310 x 310 so it stays sharp at zoom 3;
// it is scaled once, smoothly, to the face's size in device pixels, and the large decoded source
// is not kept (3.6 MB).
void TForm1::showFacePicture()
{
    const qreal ratio = devicePixelRatioF();
    const QSize device_size = Image2->size() * ratio;
    QImage face(QStringLiteral(":/front.jpg"));
    if (face.size() != device_size) {
        face = face.scaled(device_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPixmap picture = QPixmap::fromImage(face);
    picture.setDevicePixelRatio(ratio);
    Image2->setPixmap(picture);
}

QRect TForm1::faceOnScreen() const
{
    return FACE;
}

void TForm1::flushCommWindow()
{
    m_commFeed->flush();
}
