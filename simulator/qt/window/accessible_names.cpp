#include "window/accessible_names.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QScrollBar>

#include <cstddef>
#include <iterator>

#include "window/key_bindings.h"
#include "window/panel_widgets.h"
#include "window/pcmain.h"

namespace {

// A click area over a key acts as a button: a screen reader lists it as one and can press it.
class AccessibleClickArea final : public QAccessibleWidget {
public:
    explicit AccessibleClickArea(ClickArea* area) : QAccessibleWidget(area, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            static_cast<ClickArea*>(widget())->click();
        }
    }
};

QAccessibleInterface* painted_control(const QString& class_name, QObject* object)
{
    if (!object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (class_name == QLatin1String("ClickArea")) {
        return new AccessibleClickArea(static_cast<ClickArea*>(widget));
    }
    if (class_name == QLatin1String("LampShape") || class_name == QLatin1String("LcdPicture")) {
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    }
    if (class_name == QLatin1String("ScreenNote")) {
        return new QAccessibleWidget(widget, QAccessible::Notification);
    }
    if (class_name == QLatin1String("SourceStrip")) {
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
    }
    return nullptr;
}

struct ControlName {
    const char* object;  // the control's object name in the window
    const char* name;    // null: the control's own text names it
    QString description;
};

// What moving each slider right does, first: the Altitude slider is a pressure input, so it lowers
// the altitude. In the order of CAPTIONS.
QString slider_hint(std::size_t index)
{
    static const char* const HINTS[] = {
        "Pressure: right = more pressure, lower altitude. The pressure sensor's converter count, 0 to 4096",
        "Vertical speed: right = descent, left = climb, at rest near the middle. The vertical speed sensor's "
        "converter count, 0 to 4096",
        "Temperature: right = warmer. The outside air temperature sensor's converter count, 0 to 4096",
    };
    return index < std::size(HINTS) ? QString::fromLatin1(HINTS[index]) : QString();
}

// The names the page gives the same controls; descriptions say what a control does to the
// instrument, and the keyboard keys of the face's keys (the tooltips' text).
QList<ControlName> control_names()
{
    return {
        {"Image2",
         "Instrument face",
         QStringLiteral("Right-click for the face's menu: zoom, LCD pictures and recordings, inputs, sensors, pace")},
        {"Image1", "LCD", QString()},
        {"Image3", "F1", key_tooltip(KEY_F1)},
        {"Image5", "Centre", key_tooltip(KEY_SELECT)},
        {"Image6", "F2", key_tooltip(KEY_F2)},
        {"Button4", "Clockwise", key_tooltip(KEY_KNOB_CW)},
        {"Button3", "AntiClockwise", key_tooltip(KEY_KNOB_CCW)},
        {"Button1", "ON", QStringLiteral("Switches the instrument on; while it runs, starts it again")},
        {"Button2", "OFF", QStringLiteral("Switches the instrument off")},
        {"TrackBar1", "Altitude", slider_hint(0)},
        {"TrackBar3", "VSI", slider_hint(1)},
        {"TrackBar2", "OAT", slider_hint(2)},
        // The counts beside the sliders are named by their number; said what they are.
        {"Label13", nullptr, QStringLiteral("Where the Altitude slider stands")},
        {"Label5", nullptr, QStringLiteral("Where the VSI slider stands")},
        {"Label3", nullptr, QStringLiteral("Where the OAT slider stands")},
        {"CheckBox2",
         "Calibrate",
         QStringLiteral("Unlocks the ADC values and calibration items of the instrument's main menu")},
        {"CheckBox3", "KeyFast", QStringLiteral("One knob click turns the knob ten steps")},
        {"GroupBox1", "Communication Window", QString()},
        {"Memo1",
         "Communication Window",
         QStringLiteral("The sentences the instrument sends, newest last. Right-click to copy, save or send them")},
        {"Panel1", "LCD panel", QString()},
        {"StatusBar1", "Status", QString()},
        // Its description is the state it shows (SourceStrip::display).
        {"sourceStrip", "Input source", QString()},
        {"timeline",
         "Timeline",
         QStringLiteral("This session from its first ON: Left and Right go one event point, Ctrl+Left and Ctrl+Right "
                        "one mark, End back to live, Enter resumes from the moment shown")},
        {"timelineTime", nullptr, QStringLiteral("The moment the timeline shows")},
        {"resumeHere",
         "Resume from here",
         QStringLiteral("The instrument goes on from the moment shown; what came after it is dropped")},
        {"goLive", "Live", QStringLiteral("Back to the instrument as it runs")},
    };
}

// The sliders' captions name them (a screen reader reads the caption with the slider).
constexpr struct {
    const char* label;
    const char* control;
} CAPTIONS[] = {{"Label1", "TrackBar1"}, {"Label4", "TrackBar3"}, {"Label2", "TrackBar2"}};

}  // namespace

void install_accessible_roles()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(painted_control);
        installed = true;
    }
}

void name_window_controls(TForm1& window)
{
    for (const ControlName& control : control_names()) {
        if (auto* widget = window.findChild<QWidget*>(QString::fromLatin1(control.object))) {
            if (control.name != nullptr) {
                widget->setAccessibleName(QString::fromLatin1(control.name));
            }
            if (!control.description.isEmpty()) {
                widget->setAccessibleDescription(control.description);
            }
        }
    }
    for (const auto& caption : CAPTIONS) {
        auto* label = window.findChild<QLabel*>(QString::fromLatin1(caption.label));
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(caption.control));
        if (label != nullptr && control != nullptr) {
            label->setBuddy(control);
            // Hovering over the caption or the slider tells which way is which.
            label->setToolTip(control->accessibleDescription());
            control->setToolTip(control->accessibleDescription());
        }
    }
    // A text view's scroll bars are objects of their own to a screen reader: named for what they move.
    if (auto* memo = window.findChild<QAbstractScrollArea*>(QStringLiteral("Memo1"))) {
        memo->verticalScrollBar()->setAccessibleName(QStringLiteral("Communication Window: older and newer lines"));
        memo->horizontalScrollBar()->setAccessibleName(QStringLiteral("Communication Window: along the lines"));
    }
    if (auto* lamp = window.findChild<LampShape*>(QStringLiteral("Shape1"))) {
        lamp->setAccessibleName(lamp_accessible_name(window.lamp()));
    }
}

QString lamp_accessible_name(LampColour colour)
{
    return colour == LampColour::Red ? QStringLiteral("Alarm lamp: red") : QStringLiteral("Alarm lamp: maroon");
}
