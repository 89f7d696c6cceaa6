// The simulator window: the instrument's face with its live elements, ON and OFF, the three
// sensor sliders, the two check boxes and the communication window. The controls and their
// handlers carry the names of the window's original layout, so tests find them by object name.
// The window is also the Panel the firmware cycle talks to.
#pragma once

#include <QWidget>

#include "core/panel.h"
#include "core/panel_input.h"
#include "firmware_driver.h"
#include "ui/keys.h"

class ClickArea;
class LampShape;
class LcdPicture;
class QCheckBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QStatusBar;
class QTimer;

class TForm1 final : public QWidget, public Panel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    static constexpr int CLIENT_WIDTH = 621;
    static constexpr int CLIENT_HEIGHT = 404;
    // The face picture; the mouse wheel turns the knob while over it.
    static constexpr QRect FACE{0, 0, 310, 310};
    static constexpr int WHEEL_STEP = 120;  // one notch of a mouse wheel, in eighths of a degree
    static constexpr int BLINK_INTERVAL_MS = 100;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    FirmwareDriver& driver() { return m_driver; }

    // Panel
    void append_serial_line(const char* sentence) override;
    bool calibrate_checked() const override;
    bool keyfast_checked() const override;
    void set_lamp(LampColour colour) override;
    void set_lcd_visible(bool visible) override;
    void present_lcd(const LcdFrame& frame) override;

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

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupWindow();
    void setupControls();
    void setupTabOrder();
    void setupKeyboard();
    void connectHandlers();
    void applyLcdVisibility();
    // A keyboard key bound to an instrument key: delivers it (unless it is a held key's repeat
    // of one that must not repeat) and returns true.
    bool instrumentKeyPressed(const QKeyEvent& event);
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
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QTimer* Timer1 = nullptr;

    FirmwareDriver m_driver;
    bool m_lcdVisibleRequest = true;
    int m_wheelDelta = 0;
};
