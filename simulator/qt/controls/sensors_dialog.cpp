#include "controls/sensors_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "controls/source_controls.h"
#include "core/inputs/profile_source.h"
#include "core/instrument/instrument_memory.h"
#include "core/instrument/panel_input.h"
#include "measure/measurements.h"
#include "window/dialog_places.h"

namespace {

// What a box takes in each unit: far enough past the converter's ends that a value beyond them
// can be typed and seen held, and wide enough to show what any count stands for (count 0 of the
// OAT is -273 C; the VSI's ends reach about 91,000 ft/min at the highest altitudes). The places
// are the unit's own (unit_decimals), as the page shows them.
struct BoxRange {
    SensorUnit unit;
    double min;
    double max;
    double step;
};

constexpr BoxRange BOX_RANGES[] = {
    {SensorUnit::Feet, -10000, 100000, 100},
    {SensorUnit::Metres, -3000, 30000, 50},
    {SensorUnit::Hectopascal, 50, 1300, 1},
    {SensorUnit::InchOfMercury, 1.5, 38.5, 0.01},
    {SensorUnit::FeetPerMinute, -100000, 100000, 100},
    {SensorUnit::Celsius, -280, 300, 1},
    {SensorUnit::Fahrenheit, -472, 572, 1},
};

const BoxRange& range_of(SensorUnit unit)
{
    for (const BoxRange& range : BOX_RANGES) {
        if (range.unit == unit) {
            return range;
        }
    }
    return BOX_RANGES[0];
}

QString word_of(SensorUnit unit)
{
    const std::string_view word = unit_word(unit);
    return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}

QComboBox* unit_choice(QWidget* parent, const char* name, std::initializer_list<SensorUnit> units)
{
    auto* choice = new QComboBox(parent);
    choice->setObjectName(QString::fromLatin1(name));
    for (const SensorUnit unit : units) {
        choice->addItem(word_of(unit), static_cast<int>(unit));
    }
    return choice;
}

// The vertical speed against the instrument's zero: until ZERO VSI has captured one there is none
// to read against, and the box says so instead of a number. Its value, which a typed vertical
// speed replaces, stands against the sensor's rest meanwhile.
class VsiBox final : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    QString textFromValue(double value) const override
    {
        return instrument_vsi_zeroed() ? QDoubleSpinBox::textFromValue(value) : QStringLiteral("not zeroed");
    }
    // The zero came or went: the text again, whether or not the value changed.
    void showZero() { lineEdit()->setText(textFromValue(value())); }
};

// The channel's value in its own base unit (hPa, ft/min, C) as `unit` shows it: an altitude unit
// shows a pressure as its pressure altitude.
double shown_in(double channel_base, SensorUnit unit)
{
    if (unit_quantity(unit) == Quantity::Altitude) {
        return from_base(pressure_altitude_ft(channel_base), unit);
    }
    return from_base(channel_base, unit);
}

}  // namespace

SensorsDialog::SensorsDialog(SourceControls& sources, const std::array<QSlider*, 3>& sliders, QWidget* parent)
    : QDialog(parent), m_sources(sources)
{
    setObjectName(QStringLiteral("sensorsDialog"));
    setWindowTitle(QStringLiteral("Sensors"));
    setModal(false);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i].slider = sliders[i];
    }
    buildLayout();
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("sensorsRefreshTimer"));
    m_refreshTimer->setInterval(REFRESH_INTERVAL);
    connect(m_refreshTimer, &QTimer::timeout, this, &SensorsDialog::refresh);
    refresh();
}

void SensorsDialog::buildLayout()
{
    auto* inputs = new QGroupBox(QStringLiteral("Inputs"), this);
    auto* grid = new QGridLayout(inputs);
    const auto add_row =
        [&](RowIndex index, const QString& label, const char* box_name, QWidget* unit, const char* count_name) {
            Row& row = m_rows[index];
            row.box = index == VSI ? new VsiBox(inputs) : new QDoubleSpinBox(inputs);
            row.box->setObjectName(QString::fromLatin1(box_name));
            // A value is set when it is entered (Enter, an arrow step, leaving the box), not per key.
            row.box->setKeyboardTracking(false);
            row.box->setAccelerated(true);
            row.count = new QLabel(inputs);
            row.count->setObjectName(QString::fromLatin1(count_name));
            row.count->setMinimumWidth(row.count->fontMetrics().horizontalAdvance(QStringLiteral("count 4096, held")));
            auto* caption = new QLabel(label, inputs);
            // The caption names the box for a screen reader, as the page's labels do.
            caption->setBuddy(row.box);
            row.box->setAccessibleName(label);
            row.count->setAccessibleDescription(label + QStringLiteral(": the converter count it makes"));
            grid->addWidget(caption, index, 0);
            grid->addWidget(row.box, index, 1);
            grid->addWidget(unit, index, 2);
            grid->addWidget(row.count, index, 3);
            connect(row.box, &QDoubleSpinBox::valueChanged, this, [this, index] { boxEdited(index); });
        };
    m_rows[ALTITUDE].units =
        unit_choice(inputs,
                    "altitudeUnit",
                    {SensorUnit::Feet, SensorUnit::Metres, SensorUnit::Hectopascal, SensorUnit::InchOfMercury});
    m_rows[OAT].units = unit_choice(inputs, "oatUnit", {SensorUnit::Celsius, SensorUnit::Fahrenheit});
    // Qt on Linux names a combo box by its value ("ft") and gives it the name of the label whose
    // buddy it is: a caption that is never shown names each for a screen reader, as the row's
    // own caption names its box.
    for (const auto& [index, name] : {std::pair{ALTITUDE, "Altitude unit"}, std::pair{OAT, "Temperature unit"}}) {
        auto* caption = new QLabel(QString::fromLatin1(name), inputs);
        caption->setBuddy(m_rows[index].units);
        caption->hide();
        m_rows[index].units->setAccessibleName(QString::fromLatin1(name));
        m_rows[index].units->setAccessibleDescription(QString::fromLatin1(name));
    }
    auto* vsi_unit = new QLabel(QStringLiteral("ft/min"), inputs);
    add_row(ALTITUDE, QStringLiteral("Altitude"), "altitudeBox", m_rows[ALTITUDE].units, "altitudeCount");
    add_row(VSI, QStringLiteral("Vertical speed"), "vsiBox", vsi_unit, "vsiCount");
    add_row(OAT, QStringLiteral("Temperature"), "oatBox", m_rows[OAT].units, "oatCount");
    for (const RowIndex index : {ALTITUDE, OAT}) {
        connect(m_rows[index].units, &QComboBox::currentIndexChanged, this, [this, index] { unitChanged(index); });
    }
    for (const RowIndex index : {ALTITUDE, VSI, OAT}) {
        const BoxRange& range = range_of(unitOf(index));
        m_rows[index].box->setRange(range.min, range.max);
        m_rows[index].box->setDecimals(unit_decimals(range.unit));
        m_rows[index].box->setSingleStep(range.step);
    }
    m_drivenBy = new QLabel(inputs);
    m_drivenBy->setObjectName(QStringLiteral("drivenBy"));
    m_drivenBy->setAccessibleDescription(QStringLiteral("What drives the inputs"));
    grid->addWidget(m_drivenBy, 3, 0, 1, 4);
    m_inputsGrid = grid;

    auto* profile = new QGroupBox(QStringLiteral("Check-point profile"), this);
    auto* buttons = new QHBoxLayout;
    m_runProfile = new QPushButton(QStringLiteral("Run profile..."), profile);
    m_runProfile->setObjectName(QStringLiteral("runProfile"));
    m_stopProfile = new QPushButton(QStringLiteral("Stop profile"), profile);
    m_stopProfile->setObjectName(QStringLiteral("stopProfile"));
    // Enter in a box sets its value; it must not press a button as well.
    for (QPushButton* button : {m_runProfile, m_stopProfile}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    m_profileStatus = new QLabel(profile);
    m_profileStatus->setObjectName(QStringLiteral("profileStatus"));
    m_profileStatus->setAccessibleDescription(QStringLiteral("The profile's state"));
    auto* profile_layout = new QVBoxLayout(profile);
    profile_layout->addLayout(buttons);
    profile_layout->addWidget(m_profileStatus);
    m_runProfileAction = new QAction(QStringLiteral("Run &profile..."), this);
    m_runProfileAction->setObjectName(QStringLiteral("runProfileAction"));
    m_runProfileAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(m_runProfileAction, &QAction::triggered, this, &SensorsDialog::chooseAndRunProfile);
    connect(m_runProfile, &QPushButton::clicked, this, &SensorsDialog::chooseAndRunProfile);
    connect(m_stopProfile, &QPushButton::clicked, this, [this] {
        m_sources.stop(SourceKind::Profile);
        refresh();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(inputs);
    layout->addWidget(profile);
}

void SensorsDialog::addZeroVsiButton(QAction& action)
{
    auto* button = new QPushButton(QStringLiteral("Zero VSI at rest"), m_drivenBy->parentWidget());
    button->setObjectName(QStringLiteral("zeroVsiButton"));
    button->setToolTip(action.toolTip());
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, &action, &QAction::trigger);
    m_inputsGrid->addWidget(button, 4, 0, 1, 4, Qt::AlignLeft);
}

void SensorsDialog::addMenuEntries(QMenu& menu)
{
    menu.addSeparator();
    QAction* open = menu.addAction(QStringLiteral("Sensors..."), this, [this] {
        if (!isVisible()) {
            adjustSize();
            place_beside(*this, *parentWidget());
        }
        show();
        raise();
        activateWindow();
    });
    open->setObjectName(QStringLiteral("sensors"));
}

SensorUnit SensorsDialog::unitOf(RowIndex index) const
{
    const QComboBox* units = m_rows[index].units;
    return units == nullptr ? SensorUnit::FeetPerMinute : static_cast<SensorUnit>(units->currentData().toInt());
}

SetPoint SensorsDialog::setInput(double value, SensorUnit unit, std::string* held)
{
    const Quantity quantity = unit_quantity(unit);
    const RowIndex index = quantity == Quantity::VerticalSpeed ? VSI
                           : quantity == Quantity::Temperature ? OAT
                                                               : ALTITUDE;
    Row& row = m_rows[index];
    // A vertical speed's count scales with the pressure count it will be read with.
    const SetPoint point = set_point(value, unit, measurements.adc_input_pressure, instrument_sensor_model());
    if (quantity == Quantity::Duration) {
        return point;
    }
    if (row.units != nullptr && unitOf(index) != unit) {
        const QSignalBlocker quiet(row.units);
        row.units->setCurrentIndex(row.units->findData(static_cast<int>(unit)));
    }
    row.typed = true;
    row.typed_base = quantity == Quantity::Altitude ? pressure_at_altitude_hpa(point.base) : point.base;
    row.typed_count = point.count.count;
    const std::string message =
        set_point_held_message(value, unit, point, measurements.adc_input_pressure, instrument_sensor_model());
    if (held != nullptr) {
        *held = message;
    }
    showValue(row, unit, shown_in(row.typed_base, unit));
    showCount(row, point.count, QString::fromStdString(message));
    // The slider's own handler hands the count to the instrument; a slider that stands there
    // already (ON clears the pressure input, not the slider) gets no change to hand on.
    row.slider->setValue(point.count.count);
    const Slider which = index == ALTITUDE ? Slider::Pressure : index == VSI ? Slider::Vsi : Slider::Oat;
    const int32_t inputs[] = {measurements.adc_input_pressure, measurements.adc_input_vsi, measurements.adc_input_oat};
    if (inputs[index] != point.count.count) {
        panel_slider(which, point.count.count);
    }
    return point;
}

void SensorsDialog::boxEdited(RowIndex index)
{
    Row& row = m_rows[index];
    if (row.box->isReadOnly()) {
        return;
    }
    setInput(row.box->value(), unitOf(index));
}

void SensorsDialog::unitChanged(RowIndex index)
{
    Row& row = m_rows[index];
    const SensorUnit unit = unitOf(index);
    showValue(row, unit, row.typed ? shown_in(row.typed_base, unit) : present_input_in(unit));
}

void SensorsDialog::showValue(Row& row, SensorUnit unit, double value)
{
    const QSignalBlocker quiet(row.box);
    const BoxRange& range = range_of(unit);
    row.box->setRange(range.min, range.max);
    row.box->setDecimals(unit_decimals(unit));
    row.box->setSingleStep(range.step);
    row.box->setValue(value);
}

void SensorsDialog::showCount(Row& row, const ChannelCount& count, const QString& held)
{
    const QString text =
        count.held ? QStringLiteral("count %1, held").arg(count.count) : QStringLiteral("count %1").arg(count.count);
    if (row.count->text() != text) {
        row.count->setText(text);
    }
    row.count->setToolTip(held);
}

bool SensorsDialog::runProfile(const QString& path, QString& error)
{
    const bool ok = m_sources.start(SourceKind::Profile, path, error);
    m_profileMessage = ok ? QString() : error;
    refresh();
    return ok;
}

void SensorsDialog::chooseAndRunProfile()
{
    const QString path = m_chooseProfile ? m_chooseProfile()
                                         : open_file_beside(*parentWidget(),
                                                            QStringLiteral("Run profile"),
                                                            examples_folder(QStringLiteral("docs/profiles")),
                                                            QStringLiteral("Profiles (*.profile);;All files (*)"));
    if (path.isEmpty()) {
        return;
    }
    QString error;
    runProfile(path, error);
}

void SensorsDialog::refresh()
{
    const InputSources& inputs = m_sources.inputs();
    const InputSources::Driver driver = inputs.driver();
    const bool driven = driver != InputSources::Driver::Sliders && inputs.attached();
    // The held flags of what drives; a typed value keeps its own.
    SensorReading reading;
    if (driver == InputSources::Driver::Played && inputs.played() != nullptr) {
        reading = inputs.played()->last_reading();
    } else if (driver == InputSources::Driver::Feed && inputs.feed() != nullptr && inputs.feed()->has_sample()) {
        reading = inputs.feed()->last_reading();
    }
    const int32_t counts[] = {measurements.adc_input_pressure, measurements.adc_input_vsi, measurements.adc_input_oat};
    const bool held[] = {reading.pressure_held, reading.vsi_held, reading.oat_held};
    for (const RowIndex index : {ALTITUDE, VSI, OAT}) {
        Row& row = m_rows[index];
        row.box->setReadOnly(driven);
        // A slider moved, or a source set the input since: the value typed is no longer it.
        if (driven || row.typed_count != counts[index]) {
            row.typed = false;
        }
        if (row.typed) {
            continue;
        }
        // Never under the user's hands while typing.
        if (!row.box->hasFocus() || driven) {
            const SensorUnit unit = unitOf(index);
            showValue(row, unit, present_input_in(unit));
        }
        showCount(row, {counts[index], held[index]}, QString());
    }
    static const char* const DRIVERS[] = {
        "Set here or with the sliders", "Following the %1 (read-only)", "Following the live feed (read-only)"};
    QString by = QString::fromLatin1(DRIVERS[static_cast<int>(driven ? driver : InputSources::Driver::Sliders)]);
    if (driven && driver == InputSources::Driver::Played) {
        by = by.arg(QLatin1String(inputs.played()->kind_name()));
    }
    m_drivenBy->setText(by);
    if (const bool zeroed = instrument_vsi_zeroed(); zeroed != m_vsiZeroShown) {
        m_vsiZeroShown = zeroed;
        static_cast<VsiBox*>(m_rows[VSI].box)->showZero();
    }

    const ProfileSource* playing = m_sources.played<ProfileSource>();
    m_stopProfile->setEnabled(playing != nullptr);
    if (playing != nullptr) {
        m_profileMessage.clear();
        m_profileStatus->setText(QString::fromStdString(playing->status_text()));
        m_profileStatus->setToolTip(QFile::decodeName(QByteArray::fromStdString(playing->origin())));
    } else {
        m_profileStatus->setText(m_profileMessage.isEmpty() ? QStringLiteral("No profile runs") : m_profileMessage);
        m_profileStatus->setToolTip(QString());
    }
}

void SensorsDialog::showEvent(QShowEvent* event)
{
    refresh();
    m_refreshTimer->start();
    QDialog::showEvent(event);
}

void SensorsDialog::hideEvent(QHideEvent* event)
{
    m_refreshTimer->stop();
    QDialog::hideEvent(event);
}
