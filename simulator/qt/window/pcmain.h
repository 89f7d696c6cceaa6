// The simulator window: the instrument's face with its live elements, ON and OFF, the three
// sensor sliders, the two check boxes and the communication window. The controls and their
// handlers carry the names of the window's original layout, so tests find them by object name.
// The window is also the Panel the firmware cycle talks to.
#pragma once

#include <QHash>
#include <QWidget>

#include <functional>

#include "core/instrument/panel.h"
#include "core/instrument/panel_input.h"
#include "ui/keys.h"
#include "window/firmware_driver.h"

class ClickArea;
class CommWindowFeed;
class CommWindowMenu;
class QAction;
class QMenu;
class QPlainTextEdit;
class LampShape;
class LcdPicture;
class LcdReadout;
class QCheckBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QSlider;
class QStatusBar;
class QTimer;
class InstrumentControls;
class PaceControls;
class RecordingControls;
class ReportControls;
class SensorsDialog;
class SourceControls;
class SessionScriptControls;
class SourceStrip;
class TimelineControls;

class TForm1 final : public QWidget, public Panel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    static constexpr int CLIENT_WIDTH = 621;
    // The instrument's layout is 404 high; the timeline's band under it adds TIMELINE_HEIGHT.
    static constexpr int TIMELINE_HEIGHT = 30;
    static constexpr int CLIENT_HEIGHT = 404 + TIMELINE_HEIGHT;
    // The face picture; the mouse wheel turns the knob while over it.
    static constexpr QRect FACE{0, 0, 310, 310};
    static constexpr int WHEEL_STEP = 120;  // one notch of a mouse wheel, in eighths of a degree
    static constexpr int BLINK_INTERVAL_MS = 100;
    // The window scales whole by these factors, as Qt's own scale factor scales it.
    static constexpr double ZOOMS[] = {1.0, 1.5, 2.0, 3.0};
    static bool isZoom(double zoom);

    // Asks where to save a picture; an empty answer cancels. The default is a file dialog. The
    // dialog runs its own event loop: the instrument keeps running while it is open.
    using SavePathChooser = std::function<QString(const QString& caption, const QString& filter)>;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    FirmwareDriver& driver() { return m_driver; }
    // Replays and the live feed as the inputs, with the strip that shows them.
    SourceControls& sources() { return *m_sources; }
    // Record LCD... and Stop recording: the LCD as an animated GIF.
    RecordingControls& recording() { return *m_recording; }
    // Save report...: the run report since the window opened.
    ReportControls& report() { return *m_report; }
    // The folder each save dialog last saved into, by its key (window_setup.h's dialog_folder).
    QHash<QString, QString> dialogFolders() const { return m_dialogFolders; }
    void setDialogFolders(const QHash<QString, QString>& folders) { m_dialogFolders = folders; }
    // The inputs in units and check-point profiles (the face menu's "Sensors...").
    SensorsDialog& sensors() { return *m_sensors; }
    // Zero VSI at rest and the instrument's memory.
    InstrumentControls& instrument() { return *m_instrument; }
    // The session's timeline under the instrument.
    TimelineControls& timeline() { return *m_timeline; }
    // Save session as script...: the session as a zr50-run script.
    SessionScriptControls& sessionScript() { return *m_sessionScript; }
    // "Quit" (Ctrl+Q): closes the window the form lies in.
    QAction* quitAction() const { return m_quit; }
    QAction* switchOnAction() const { return m_switchOn; }
    QAction* switchOffAction() const { return m_switchOff; }

    // False, changing nothing, for a factor not in ZOOMS or one at which the window would not lie
    // wholly in its screen's available area (1 is always taken).
    bool setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // The zoom entries: those that would not fit the screen are disabled, the one in force checked.
    void updateZoomChoices();
    // The face's context menu; every entry of it is added in setupFaceMenu().
    QMenu* faceMenu() const { return m_faceMenu; }
    void setSavePathChooser(SavePathChooser chooser) { m_chooseSavePath = std::move(chooser); }
    // The LCD as shown (2 x 2 blocks at zoom 1), made from the frame, not from the screen.
    QImage lcdImage() const;
    // By the file's extension: ".pbm" 1:1, anything else PNG at 2 x 2. False with `error` on failure.
    bool saveLcdPicture(const QString& path, QString& error) const;
    bool saveWindowPicture(const QString& path, QString& error);
    // Shows the communication window's gathered lines now (before a picture of the window).
    void flushCommWindow();
    // The communication window's context menu and the serial line it sends the sentences to.
    CommWindowMenu& commWindowMenu() { return *m_commMenu; }
    // Milliseconds from the program's start to the window's first paint; -1 before it.
    qint64 firstPaintMs() const { return m_firstPaintMs; }
    // The LCD read out for a screen reader (its accessible name and description).
    LcdReadout& lcdReadout() { return *m_lcdReadout; }
    // The lamp's colour as the instrument last set it.
    LampColour lamp() const { return m_lamp; }

    // Panel
    void append_serial_line(const char* sentence) override;
    bool calibrate_checked() const override;
    bool keyfast_checked() const override;
    void set_lamp(LampColour colour) override;
    void set_lcd_visible(bool visible) override;
    void present_lcd(const LcdFrame& frame) override;

signals:
    // Each sentence the cycle appends to the communication window, as the firmware wrote it.
    void sentenceSent(const char* sentence);

public slots:
    void Button1Click();
    void Button2Click();
    void Image3Click();
    void Image5Click();
    void Image6Click();
    void Button3Click();
    void Button4Click();
    void TrackBar1Change();
    void TrackBar2Change();
    void TrackBar3Change();
    void Timer1Timer();
    void copyLcdPicture();
    // The LCD's reading as text on the clipboard.
    void copyLcdText();
    void saveLcdPictureAs();
    void saveWindowPictureAs();

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupWindow();
    void setupControls();
    void setupTabOrder();
    void setupKeyboard();
    void connectHandlers();
    void setupFaceMenu();
    void setupSources();
    void setupPace();
    void setupRecording();
    void setupReport();
    void setupCommWindowMenu();
    void setupInstrument();
    void setupTimeline();
    QRect faceOnScreen() const;
    void showFacePicture();
    // `folder` names the dialog (dialog_folder::...): it opens beside the window where that
    // dialog last saved. `name`, when given, is offered in that folder (else in the user's
    // documents).
    QString chooseSavePath(const char* folder,
                           const QString& caption,
                           const QString& filter,
                           const QString& name = QString());
    void applyLcdVisibility();
    // A keyboard key bound to an instrument key: delivers it (unless it is a held key's repeat
    // of one that must not repeat) and returns true.
    bool instrumentKeyPressed(const QKeyEvent& event);
    void showLcdFocus(bool focused);
    void wheelTurnsKnob(int delta);
    void sliderMoved(QSlider* slider, QLabel* positionLabel, Slider which);

    QLabel* Image2 = nullptr;
    QLabel* Label13 = nullptr;
    LampShape* Shape1 = nullptr;
    ClickArea* Image3 = nullptr;
    ClickArea* Image5 = nullptr;
    ClickArea* Image6 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QSlider* TrackBar3 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QFrame* Panel1 = nullptr;
    LcdPicture* Image1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QSlider* TrackBar2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    CommWindowFeed* m_commFeed = nullptr;
    CommWindowMenu* m_commMenu = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QTimer* Timer1 = nullptr;

    FirmwareDriver m_driver;
    bool m_lcdVisibleRequest = true;
    int m_wheelDelta = 0;
    double m_zoom = 1.0;
    QMenu* m_faceMenu = nullptr;
    QAction* m_copyLcd = nullptr;
    QAction* m_copyLcdText = nullptr;
    QAction* m_readScreen = nullptr;
    LcdReadout* m_lcdReadout = nullptr;
    QAction* m_saveLcd = nullptr;
    SavePathChooser m_chooseSavePath;
    qint64 m_firstPaintMs = -1;
    LampColour m_lamp = LampColour::Red;  // the lamp's colour when the window opens
    SourceStrip* m_sourceStrip = nullptr;
    SourceControls* m_sources = nullptr;
    SensorsDialog* m_sensors = nullptr;
    PaceControls* m_pace = nullptr;
    RecordingControls* m_recording = nullptr;
    ReportControls* m_report = nullptr;
    InstrumentControls* m_instrument = nullptr;
    TimelineControls* m_timeline = nullptr;
    SessionScriptControls* m_sessionScript = nullptr;
    QAction* m_quit = nullptr;
    QAction* m_switchOn = nullptr;
    QAction* m_switchOff = nullptr;
    QHash<QString, QString> m_dialogFolders;
};
