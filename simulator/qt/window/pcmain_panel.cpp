// The window as the instrument's panel: the lamp, the LCD, the serial lines it shows, and the
// buttons and sliders the user works.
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
#include "controls/source_controls.h"
#include "controls/source_strip.h"
#include "core/instrument/instrument.h"
#include "core/instrument/panel_input.h"
#include "lcd/lcd_picture.h"
#include "lcd/lcd_readout.h"
#include "serial/comm_window.h"
#include "serial/comm_window_menu.h"
#include "serial/serial_output.h"
#include "ui/panel_state.h"
#include "window/accessible_names.h"
#include "window/key_bindings.h"
#include "window/panel_widgets.h"
#include "window/vcl_colours.h"
#include "window/window_setup.h"

// ---- Panel ----

// While the timer carries the instrument on, lines are gathered and shown at the screen's pace;
// a step from outside (a test, a script's tick) sees its line at once.
void TForm1::append_serial_line(const char* sentence)
{
    m_commMenu->output().send(sentence);
    m_commFeed->appendLine(visible_sentence(sentence),
                           m_driver.isRunningOnTimer() ? CommWindowFeed::Show::Gathered : CommWindowFeed::Show::Now);
    emit sentenceSent(sentence);
}

bool TForm1::calibrate_checked() const
{
    return CheckBox2->isChecked();
}

bool TForm1::keyfast_checked() const
{
    return CheckBox3->isChecked();
}

void TForm1::set_lamp(LampColour colour)
{
    // Set every cycle; a screen reader hears of a change only.
    if (colour != m_lamp) {
        Shape1->setAccessibleName(lamp_accessible_name(colour));
    }
    m_lamp = colour;
    Shape1->setColour(QColor(colour == LampColour::Red ? vcl::clRed : vcl::clMaroon));
}

// The firmware hides the picture while it paints so that a half-drawn frame is never seen. Qt
// paints only from its event loop, never in the middle of a cycle, so hiding would only cost two
// repaints a cycle; the request is applied at the next event point, where it is "shown" again.
void TForm1::set_lcd_visible(bool visible)
{
    m_lcdVisibleRequest = visible;
}

void TForm1::present_lcd(const LcdFrame& frame)
{
    Image1->present(frame);
}

void TForm1::applyLcdVisibility()
{
    if (Image1->isVisibleTo(Panel1) != m_lcdVisibleRequest) {
        Image1->setVisible(m_lcdVisibleRequest);
    }
}

// ---- Handlers: each only stores a value, except ON, which starts the instrument ----

void TForm1::Button1Click()
{
    m_driver.powerOn();
}

void TForm1::Button2Click()
{
    m_driver.powerOff();
}

void TForm1::Image3Click()
{
    panel_key(KEY_F1);
}

void TForm1::Image5Click()
{
    panel_key(KEY_SELECT);
}

void TForm1::Image6Click()
{
    panel_key(KEY_F2);
}

void TForm1::Button3Click()
{
    panel_key(KEY_KNOB_CCW);
}

void TForm1::Button4Click()
{
    panel_key(KEY_KNOB_CW);
}

void TForm1::TrackBar1Change()
{
    sliderMoved(TrackBar1, Label13, Slider::Pressure);
}

void TForm1::TrackBar2Change()
{
    sliderMoved(TrackBar2, Label3, Slider::Oat);
}

void TForm1::TrackBar3Change()
{
    sliderMoved(TrackBar3, Label5, Slider::Vsi);
}

void TForm1::Timer1Timer()
{
    m_driver.session().blink_tick();
}

void TForm1::sliderMoved(QSlider* slider, QLabel* positionLabel, Slider which)
{
    panel_slider(which, slider->value());
    positionLabel->setText(QString::number(slider->value()));
    positionLabel->resize(positionLabel->sizeHint());
}
