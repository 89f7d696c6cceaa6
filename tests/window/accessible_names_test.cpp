// What a screen reader finds in the window, read through Qt's accessibility as one would: every
// control a user can reach or work has a name, the names of one window tell its controls apart,
// the face's keys are buttons that can be pressed, and the names are the page's.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <map>

#include "controls/sensors_dialog.h"
#include "serial/comm_window_menu.h"
#include "ui/keys.h"
#include "ui/panel_state.h"
#include "window/accessible_names.h"
#include "window_fixture.h"

namespace {

// Parts of a composite control (a spin box's line edit, a text view's scroll bars) are announced
// with the control, not on their own.
bool part_of_a_control(const QWidget* widget, const QWidget* top)
{
    for (const QWidget* w = widget; w != nullptr && w != top; w = w->parentWidget()) {
        if (w->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<const QScrollBar*>(w) != nullptr) {
            return true;
        }
        if (w != widget &&
            (qobject_cast<const QAbstractSpinBox*>(w) != nullptr || qobject_cast<const QComboBox*>(w) != nullptr ||
             qobject_cast<const QAbstractScrollArea*>(w) != nullptr)) {
            return true;
        }
    }
    return false;
}

// A control a user can reach with the keyboard or work with the mouse.
bool interactive(const QWidget* widget)
{
    return widget->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(widget) != nullptr ||
           qobject_cast<const ClickArea*>(widget) != nullptr || qobject_cast<const LcdPicture*>(widget) != nullptr;
}

QString accessible_text(QWidget* widget, QAccessible::Text which)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface != nullptr ? iface->text(which) : QString();
}

// What a screen reader says a control is. Qt on Linux names a combo box by its value and leaves
// its name to a label relation: a caption whose buddy it is.
QString announced_name(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (iface == nullptr) {
        return {};
    }
    if (qobject_cast<QComboBox*>(widget) == nullptr) {
        return iface->text(QAccessible::Name);
    }
    for (const auto& relation : iface->relations(QAccessible::Label)) {
        // A caption whose buddy it is (a group box's title labels all it holds).
        const auto* caption = qobject_cast<const QLabel*>(relation.first->object());
        if (caption != nullptr && caption->buddy() == widget) {
            return relation.first->text(QAccessible::Name);
        }
    }
    return {};
}

// Every interactive control of `top` and the windows it holds: a name each, unique within its window.
void check_names(QWidget* top, int& checked)
{
    std::map<QWidget*, std::map<QString, QString>> names_by_window;  // window -> name -> object
    const QList<QWidget*> widgets = top->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!interactive(widget) || part_of_a_control(widget, widget->window())) {
            continue;
        }
        const QString what = QStringLiteral("%1 (%2) in %3")
                                 .arg(widget->objectName(),
                                      QString::fromLatin1(widget->metaObject()->className()),
                                      widget->window()->objectName());
        const QString name = announced_name(widget).trimmed();
        QVERIFY2(!name.isEmpty(), qPrintable(what + QStringLiteral(" has no accessible name")));
        auto& names = names_by_window[widget->window()];
        const auto [at, added] = names.emplace(name, what);
        QVERIFY2(added, qPrintable(QStringLiteral("'%1' names both %2 and %3").arg(name, at->second, what)));
        ++checked;
    }
}

}  // namespace

class AccessibleNamesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { f.open(); }
    void cleanup() { f.close(); }

    void everyControlHasANameOfItsOwn()
    {
        int checked = 0;
        check_names(f.window.get(), checked);
        // The sliders, boxes, keys, knob buttons, ON, OFF, the LCD, the communication window and
        // the Sensors dialog's boxes and buttons at least.
        QVERIFY2(checked >= 20, qPrintable(QString::number(checked)));

        LineSettingsDialog line_settings(LineSettings{});
        int in_dialog = 0;
        check_names(&line_settings, in_dialog);
        QVERIFY2(in_dialog >= 6, qPrintable(QString::number(in_dialog)));
    }

    // A screen reader lists a text view's scroll bars on their own.
    void everyScrollBarIsNamedForWhatItMoves()
    {
        const QList<QScrollBar*> bars = f.window->findChildren<QScrollBar*>();
        QVERIFY(bars.size() >= 2);
        QSet<QString> names;
        for (QScrollBar* bar : bars) {
            const QString name = accessible_text(bar, QAccessible::Name);
            QVERIFY2(!name.isEmpty(), qPrintable(bar->parentWidget()->objectName()));
            names.insert(name);
        }
        QCOMPARE(names.size(), bars.size());
    }

    void theControlsHaveThePagesNames_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("described");
        const struct {
            const char* control;
            const char* name;
            bool described;
        } rows[] = {
            {"Image3", "F1", true},
            {"Image5", "Centre", true},
            {"Image6", "F2", true},
            {"Button4", "Clockwise", true},
            {"Button3", "AntiClockwise", true},
            {"Button1", "ON", true},
            {"Button2", "OFF", true},
            {"TrackBar1", "Altitude", true},
            {"TrackBar3", "VSI", true},
            {"TrackBar2", "OAT", true},
            {"CheckBox2", "Calibrate", true},
            {"CheckBox3", "KeyFast", true},
            {"Image1", "LCD", false},
            {"Memo1", "Communication Window", true},
            {"Shape1", "Alarm lamp: red", false},
            {"altitudeBox", "Altitude", false},
            {"altitudeUnit", "Altitude unit", false},
            {"oatUnit", "Temperature unit", false},
            {"runProfile", "Run profile...", false},
        };
        for (const auto& row : rows) {
            QTest::newRow(row.control) << QString::fromLatin1(row.control) << QString::fromLatin1(row.name)
                                       << row.described;
        }
    }

    void theControlsHaveThePagesNames()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(bool, described);
        QWidget* widget = f.window->findChild<QWidget*>(control);
        QVERIFY(widget != nullptr);
        QCOMPARE(announced_name(widget), name);
        if (described) {
            QVERIFY(!accessible_text(widget, QAccessible::Description).isEmpty());
        }
    }

    void theFacesKeysAreButtonsThatPress_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("key");
        QTest::newRow("F1") << QStringLiteral("Image3") << int{KEY_F1};
        QTest::newRow("Centre") << QStringLiteral("Image5") << int{KEY_SELECT};
        QTest::newRow("F2") << QStringLiteral("Image6") << int{KEY_F2};
    }

    void theFacesKeysAreButtonsThatPress()
    {
        QFETCH(QString, area);
        QFETCH(int, key);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f.window->findChild<ClickArea*>(area));
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->role(), QAccessible::Button);
        QAccessibleActionInterface* actions = iface->actionInterface();
        QVERIFY(actions != nullptr);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QCOMPARE(key_pending, uint8_t{0});
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(int{key_pending}, key);
    }

    void theLcdAndTheLampArePictures()
    {
        for (const char* name : {"Image1", "Shape1"}) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f.find<QWidget>(name));
            QVERIFY(iface != nullptr);
            QCOMPARE(iface->role(), QAccessible::Graphic);
        }
    }

    void theLampsNameSaysItsColour()
    {
        QWidget* lamp = f.find<QWidget>("Shape1");
        QCOMPARE(accessible_text(lamp, QAccessible::Name), QStringLiteral("Alarm lamp: red"));
        f.window->set_lamp(LampColour::Maroon);
        QCOMPARE(accessible_text(lamp, QAccessible::Name), QStringLiteral("Alarm lamp: maroon"));
        f.window->set_lamp(LampColour::Red);
        QCOMPARE(accessible_text(lamp, QAccessible::Name), QStringLiteral("Alarm lamp: red"));
    }

    void eachSliderIsLabelledByItsCaption_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Altitude") << QStringLiteral("TrackBar1") << QStringLiteral("Label1");
        QTest::newRow("VSI") << QStringLiteral("TrackBar3") << QStringLiteral("Label4");
        QTest::newRow("OAT") << QStringLiteral("TrackBar2") << QStringLiteral("Label2");
    }

    void eachSliderIsLabelledByItsCaption()
    {
        QFETCH(QString, slider);
        QFETCH(QString, caption);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f.window->findChild<QWidget*>(slider));
        QAccessibleInterface* label = QAccessible::queryAccessibleInterface(f.window->findChild<QWidget*>(caption));
        QVERIFY(iface != nullptr && label != nullptr);
        bool labelled = false;
        for (const auto& relation : iface->relations(QAccessible::Label)) {
            labelled = labelled || relation.first == label;
        }
        QVERIFY(labelled);
    }

private:
    WindowFixture f;
};

QTEST_MAIN(AccessibleNamesTest)
#include "accessible_names_test.moc"
