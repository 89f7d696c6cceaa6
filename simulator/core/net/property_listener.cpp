#include "core/net/property_listener.h"

#include <charconv>
#include <cmath>

#include "core/net/host_port.h"
#include "core/text/decimal.h"

namespace {

constexpr std::array<const char*, FLIGHTGEAR_PROPERTIES> PATHS = {
    "/environment/pressure-inhg",
    "/velocities/vertical-speed-fps",
    "/environment/temperature-degc",
    "/sim/time/elapsed-sec",
};

constexpr std::array<const char*, PUSH_REJECT_KINDS> REJECT_NAMES = {
    "too_long",
    "malformed",
    "unknown_path",
    "not_finite",
    "out_of_range",
};

// inHg to hPa: the protocol file's factor, so both feeds read the same pressure.
constexpr double HPA_PER_INHG = 33.8638866667;

// A member name or string value longer than this cannot be one we read; it is skipped whole.
constexpr std::size_t STRING_MAX = 64;
// More members than a property's JSON form has, with room for later additions.
constexpr std::size_t MEMBERS_MAX = 16;

// A bounded copy of a JSON string's characters, escapes decoded; `fits` false when it was longer.
struct ShortString {
    std::array<char, STRING_MAX> chars{};
    std::size_t size = 0;
    bool fits = true;

    std::string_view view() const { return fits ? std::string_view(chars.data(), size) : std::string_view(); }
    void add(char c)
    {
        if (size < chars.size()) {
            chars[size++] = c;
        } else {
            fits = false;
        }
    }
};

// What a member's value was.
struct JsonValue {
    enum class Kind : uint8_t { String, Number, NotFinite, Null, Other } kind = Kind::Other;
    ShortString text;  // a string's characters, or a number's token
};

class JsonCursor {
public:
    explicit JsonCursor(std::string_view text) : text_(text) {}

    void skip_blanks()
    {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    bool take(char c)
    {
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool at_end()
    {
        skip_blanks();
        return at_ == text_.size();
    }

    // A string after its opening quote has been taken.
    bool read_string(ShortString& out)
    {
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out.add(c);
                continue;
            }
            if (at_ >= text_.size()) {
                return false;
            }
            const char escape = text_[at_++];
            switch (escape) {
            case '"':
                out.add('"');
                break;
            case '\\':
                out.add('\\');
                break;
            case '/':
                out.add('/');
                break;
            case 'b':
                out.add('\b');
                break;
            case 'f':
                out.add('\f');
                break;
            case 'n':
                out.add('\n');
                break;
            case 'r':
                out.add('\r');
                break;
            case 't':
                out.add('\t');
                break;
            case 'u': {
                unsigned code = 0;
                if (at_ + 4 > text_.size()) {
                    return false;
                }
                const auto [end, ec] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
                if (ec != std::errc() || end != text_.data() + at_ + 4) {
                    return false;
                }
                at_ += 4;
                // No path we read holds anything beyond ASCII: a wider character only has to differ.
                out.add(code < 0x80 ? static_cast<char>(code) : '\x7f');
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    // A JSON number as its grammar has it, or the bare words some writers use for NaN and infinity.
    bool read_scalar(JsonValue& value)
    {
        const std::size_t start = at_;
        while (at_ < text_.size() && is_scalar_char(text_[at_])) {
            ++at_;
        }
        const std::string_view token = text_.substr(start, at_ - start);
        if (token == "true" || token == "false") {
            value.kind = JsonValue::Kind::Other;
            return true;
        }
        // FlightGear writes a number property holding NaN as null.
        if (token == "null") {
            value.kind = JsonValue::Kind::Null;
            return true;
        }
        if (is_not_finite_word(token)) {
            value.kind = JsonValue::Kind::NotFinite;
            return true;
        }
        if (!is_json_number(token)) {
            return false;
        }
        value.kind = JsonValue::Kind::Number;
        for (const char c : token) {
            value.text.add(c);
        }
        return true;
    }

    bool read_value(JsonValue& value)
    {
        skip_blanks();
        if (take('"')) {
            value.kind = JsonValue::Kind::String;
            return read_string(value.text);
        }
        return read_scalar(value);
    }

private:
    static bool is_scalar_char(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' ||
               c == '.';
    }
    static bool is_not_finite_word(std::string_view token)
    {
        if (!token.empty() && (token.front() == '-' || token.front() == '+')) {
            token.remove_prefix(1);
        }
        for (const std::string_view word : {"nan", "inf", "infinity"}) {
            if (token.size() == word.size()) {
                bool same = true;
                for (std::size_t i = 0; i < word.size(); ++i) {
                    same = same && (token[i] | 0x20) == word[i];
                }
                if (same) {
                    return true;
                }
            }
        }
        return false;
    }
    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    static bool is_json_number(std::string_view t)
    {
        std::size_t i = 0;
        const auto digits = [&] {
            const std::size_t from = i;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
                ++i;
            }
            return i - from;
        };
        if (i < t.size() && t[i] == '-') {
            ++i;
        }
        const std::size_t first = i;
        const std::size_t whole = digits();
        if (whole == 0 || (whole > 1 && t[first] == '0')) {
            return false;
        }
        if (i < t.size() && t[i] == '.') {
            ++i;
            if (digits() == 0) {
                return false;
            }
        }
        if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
            ++i;
            if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
                ++i;
            }
            if (digits() == 0) {
                return false;
            }
        }
        return i == t.size();
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// The value's number, or why there is none. A string must hold a JSON number or a NaN word.
bool value_number(const JsonValue& value, double& number, PushReject& reject)
{
    if (value.kind == JsonValue::Kind::NotFinite || value.kind == JsonValue::Kind::Null) {
        reject = PushReject::NotFinite;
        return false;
    }
    if ((value.kind != JsonValue::Kind::Number && value.kind != JsonValue::Kind::String) || !value.text.fits) {
        reject = PushReject::Malformed;
        return false;
    }
    const std::string_view text = value.text.view();
    double parsed = 0;
    const DecimalStatus status = parse_decimal(text, parsed);
    if (status == DecimalStatus::OutOfRange) {
        // 1e999 would be infinite; 1e-999 is below a double's smallest step: no sensor reads that.
        reject = text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos
                     ? PushReject::OutOfRange
                     : PushReject::NotFinite;
        return false;
    }
    if (status != DecimalStatus::Ok) {
        reject = PushReject::Malformed;
        return false;
    }
    if (!std::isfinite(parsed)) {
        reject = PushReject::NotFinite;
        return false;
    }
    number = parsed;
    return true;
}

bool in_range(FlightgearProperty property, double value)
{
    switch (property) {
    case FlightgearProperty::PressureInhg: {
        const double hpa = flightgear_pressure_hpa(value);
        return hpa >= FEED_PRESSURE_MIN_HPA && hpa <= FEED_PRESSURE_MAX_HPA;
    }
    case FlightgearProperty::VerticalSpeed:
        return std::fabs(flightgear_vsi_fpm(value)) <= FEED_VSI_LIMIT_FPM;
    case FlightgearProperty::TemperatureDegc:
        return value >= FEED_OAT_MIN_C && value <= FEED_OAT_MAX_C;
    case FlightgearProperty::ElapsedSec:
        return true;
    }
    return false;
}

}  // namespace

const char* flightgear_property_path(FlightgearProperty property)
{
    const auto index = static_cast<std::size_t>(property);
    return index < PATHS.size() ? PATHS[index] : "";
}

std::string flightgear_subscription(FlightgearProperty property)
{
    return std::string(R"({"command":"addListener","node":")") + flightgear_property_path(property) + "\"}";
}

std::string flightgear_value_request(FlightgearProperty property)
{
    return std::string(R"({"command":"get","node":")") + flightgear_property_path(property) + "\"}";
}

std::vector<std::string> flightgear_opening_messages()
{
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < FLIGHTGEAR_PROPERTIES; ++i) {
        messages.push_back(flightgear_subscription(static_cast<FlightgearProperty>(i)));
    }
    for (const FlightgearProperty input :
         {FlightgearProperty::PressureInhg, FlightgearProperty::VerticalSpeed, FlightgearProperty::TemperatureDegc}) {
        messages.push_back(flightgear_value_request(input));
    }
    return messages;
}

const char* push_reject_name(PushReject reject)
{
    const auto index = static_cast<std::size_t>(reject);
    return index < REJECT_NAMES.size() ? REJECT_NAMES[index] : "unknown";
}

double flightgear_pressure_hpa(double inhg)
{
    return inhg * HPA_PER_INHG;
}

double flightgear_vsi_fpm(double fps)
{
    return fps * 60.0;
}

bool read_property_push(std::string_view text, PropertyPush& push, PushReject& reject)
{
    if (text.size() > FLIGHTGEAR_PUSH_MAX) {
        reject = PushReject::TooLong;
        return false;
    }
    JsonCursor cursor(text);
    reject = PushReject::Malformed;
    if (!cursor.take('{')) {
        return false;
    }
    ShortString path;
    bool have_path = false;
    JsonValue value;
    bool have_value = false;
    std::size_t members = 0;
    if (!cursor.take('}')) {
        do {
            if (++members > MEMBERS_MAX || !cursor.take('"')) {
                return false;
            }
            ShortString name;
            if (!cursor.read_string(name) || !cursor.take(':')) {
                return false;
            }
            JsonValue member;
            if (!cursor.read_value(member)) {
                return false;
            }
            if (name.view() == "path") {
                if (member.kind != JsonValue::Kind::String) {
                    return false;
                }
                path = member.text;
                have_path = true;
            } else if (name.view() == "value") {
                value = member;
                have_value = true;
            }
        } while (cursor.take(','));
        if (!cursor.take('}')) {
            return false;
        }
    }
    if (!cursor.at_end() || !have_path || !have_value) {
        return false;
    }
    std::size_t found = PATHS.size();
    for (std::size_t i = 0; i < PATHS.size(); ++i) {
        if (path.view() == PATHS[i]) {
            found = i;
        }
    }
    if (found == PATHS.size()) {
        reject = PushReject::UnknownPath;
        return false;
    }
    double number = 0;
    if (!value_number(value, number, reject)) {
        return false;
    }
    const auto property = static_cast<FlightgearProperty>(found);
    if (!in_range(property, number)) {
        reject = PushReject::OutOfRange;
        return false;
    }
    push.property = property;
    push.value = number;
    return true;
}

bool parse_flightgear_web_host(std::string_view text, FlightgearWebHost& host, std::string& error)
{
    const FlightgearWebHost defaults;
    HostPort parsed;
    if (!parse_host_port(text, {defaults.host, defaults.port}, "127.0.0.1:5400 or sim.local", parsed, error)) {
        return false;
    }
    host = {parsed.host, parsed.port};
    return true;
}

std::string flightgear_web_host_text(const FlightgearWebHost& host)
{
    return host_port_text({host.host, host.port});
}

bool PropertyListenerState::take(std::string_view text)
{
    PropertyPush push;
    PushReject reject = PushReject::Malformed;
    if (!read_property_push(text, push, reject)) {
        ++rejected_total_;
        ++rejected_[static_cast<std::size_t>(reject)];
        return false;
    }
    const auto index = static_cast<std::size_t>(push.property);
    values_[index] = push.value;
    have_[index] = true;
    ++updates_total_;
    if (push.property != FlightgearProperty::ElapsedSec) {
        fresh_ = have_[0] && have_[1] && have_[2];
    }
    return true;
}

bool PropertyListenerState::take_sample(FeedSample& sample)
{
    if (!fresh_) {
        return false;
    }
    fresh_ = false;
    sample.pressure_hpa = flightgear_pressure_hpa(values_[0]);
    sample.vsi_fpm = flightgear_vsi_fpm(values_[1]);
    sample.oat_c = values_[2];
    return true;
}

void PropertyListenerState::forget_values()
{
    values_ = {};
    have_ = {};
    fresh_ = false;
}

void PropertyListenerState::clear()
{
    forget_values();
    updates_total_ = 0;
    rejected_total_ = 0;
    rejected_ = {};
}

uint64_t PropertyListenerState::rejected(PushReject reject) const
{
    const auto index = static_cast<std::size_t>(reject);
    return index < rejected_.size() ? rejected_[index] : 0;
}
