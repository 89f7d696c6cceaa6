// The field table that `dump` prints and `expect` and `wait` compare, in both programs: every
// field found by its name, the words of word fields, and what the program's view adds.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "core/inputs/input_sources.h"
#include "core/instrument/instrument.h"
#include "core/inputs/ramp.h"
#include "core/script/script_verdicts.h"
#include "core/script/state_fields.h"

namespace {

// ---- the table ----------------------------------------------------------------------------------

TEST(Fields, EveryFieldIsFoundByItsNameAsItsOwnNumber)
{
    // Inserting a name that is already there reports false, which is how a field listed twice is
    // caught.
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < field_count(); ++i) {
        const Field* field = field_at(i);
        // Stops the test before the pointer is used below.
        ASSERT_NE(field, nullptr) << i;
        EXPECT_TRUE(names.insert(field->name).second) << "twice: " << field->name;
        ScriptField found;
        ASSERT_TRUE(find_script_field(field->name, found)) << field->name;
        // A condition keeps only this number and not the name, so it must be the field's own place
        // in the table.
        EXPECT_EQ(found.index, i) << field->name;
        EXPECT_EQ(found.known_word, field->known_word) << field->name;
    }
    // One past the last field gives null, so a loop may also run until it meets null.
    EXPECT_EQ(field_at(field_count()), nullptr);
    ScriptField none;
    EXPECT_FALSE(find_script_field("splash_frames", none));
    EXPECT_FALSE(find_script_field("", none));
}

TEST(Fields, WordFieldsKnowTheWordsTheyTake)
{
    ScriptField field;
    ASSERT_TRUE(find_script_field("screen", field));
    ASSERT_NE(field.known_word, nullptr);
    EXPECT_TRUE(field.known_word("screen_flight"));
    EXPECT_TRUE(field.known_word("none"));
    // Misspelt on purpose: a typing error in a script is refused as the line is read, and does not
    // become a comparison that can never hold.
    EXPECT_FALSE(field.known_word("screen_flihgt"));
    ASSERT_TRUE(find_script_field("power", field));
    EXPECT_TRUE(field.known_word("splash"));
    EXPECT_FALSE(field.known_word("on"));
    ASSERT_TRUE(find_script_field("feed_kind", field));
    for (const char* kind : {"none", "flightgear", "xplane"}) {
        EXPECT_TRUE(field.known_word(kind)) << kind;
    }
    EXPECT_FALSE(field.known_word("x-plane"));
    ASSERT_TRUE(find_script_field("qnh", field));
    EXPECT_EQ(field.known_word, nullptr) << "a number";
}

// ---- the view ---------------------------------------------------------------------------------

std::string dump_line(const std::string& dump, std::string_view name)
{
    // The newline in front lets a name match only at the start of a line, and adding one to the
    // dump as well lets its first line be found too.
    const std::string lead = "\n" + std::string(name) + "=";
    const std::size_t at = ("\n" + dump).find(lead);
    if (at == std::string::npos) {
        return "(none)";
    }
    // `at` counts in the text with the added newline, so one is taken off. For "lamp=red\n" and
    // "lamp", at is 0 and the lead has 6 characters, so the value starts at 5 and ends before the
    // newline at 8: "red".
    const std::size_t from = at + lead.size() - 1;
    return dump.substr(from, dump.find('\n', from) - from);
}

TEST(Fields, TheLampAndTheSourcesComeFromTheProgramsView)
{
    // The instrument's state is global, so it is reset first to be free of what an earlier test
    // left behind.
    firmware_reset_all();
    std::string off;
    // A default view has a red lamp and no sources, and a field that needs the sources must still
    // print: ramp_ended gives 0.
    append_dump(off, StateView{});
    EXPECT_EQ(dump_line(off, "lamp"), "red");
    EXPECT_EQ(dump_line(off, "ramp_ended"), "0");
    // A dump ends with an empty line, which marks where one stops and the next begins.
    EXPECT_EQ(off.substr(off.size() - 2), "\n\n");

    InputSources sources;
    // A ramp already at its target holds there: ended from its first answer on.
    sources.choose_played(std::make_unique<Ramp>(0.0, 0.0, 500.0, 15.0));
    std::string on;
    append_dump(on, StateView{LampColour::Maroon, &sources});
    EXPECT_EQ(dump_line(on, "lamp"), "maroon");
    EXPECT_EQ(dump_line(on, "ramp_ended"), "1");
    EXPECT_EQ(dump_line(on, "feed"), "off");
    sources.clear();
}

TEST(Fields, AFailedExpectNamesWhatItFound)
{
    firmware_reset_all();
    ScriptCommand command;
    std::string error;
    // Here the reader works with the real field table, so reading and comparing are tested
    // together.
    const ScriptDialect dialect{ScriptProgram::Runner, find_script_field};
    ASSERT_EQ(read_script_line("expect lamp == maroon", dialect, command, error), ScriptLineKind::Command) << error;
    EXPECT_EQ(expect_failure(command.condition, StateView{}), "expected lamp == maroon, found red");
    // An empty string means that the condition was met.
    EXPECT_EQ(expect_failure(command.condition, StateView{LampColour::Maroon, nullptr}), "");
    // The 7 only goes into the message; nothing is waited for here.
    EXPECT_EQ(wait_failure(command.condition, 7, StateView{}),
              "wait lamp == maroon not met within 7 event points; last red");
}

// ---- sentences --------------------------------------------------------------------------------

TEST(SentenceWatch, KeepsTheNewestSentenceAndPrintsItEscaped)
{
    SentenceWatch watch;
    EXPECT_EQ(expect_serial_failure("x", watch), "expected serial x, found no sentence yet");
    // Split after \x02 because the digits would otherwise be read as part of the hex escape.
    watch.note(
        "\x02"
        "0123\r\x03");
    watch.note("ALT 100\\\r");
    // Both sentences are counted, though only the newest is kept.
    EXPECT_EQ(watch.count(), 2u);
    EXPECT_EQ(watch.newest(), "ALT 100\\\r");
    EXPECT_EQ(watch.newest_text(), "ALT 100\\\\\\r");
    std::string line;
    append_serial_output(line, watch.newest());
    EXPECT_EQ(line, "serial: ALT 100\\\\\\r\n");
    // The pattern is matched against the escaped text, so a script can copy it from what `serial`
    // prints.
    EXPECT_EQ(expect_serial_failure("ALT 100\\\\\\r", watch), "");
    EXPECT_EQ(expect_serial_failure("ALT 101", watch), "expected serial ALT 101, found ALT 100\\\\\\r");
    EXPECT_EQ(wait_serial_failure("^X", 3, watch), "wait serial ^X not met within 3 event points; last ALT 100\\\\\\r");
}

TEST(SentenceWatch, KeepsNoMoreThanASentenceLine)
{
    SentenceWatch watch;
    // Ten characters over the size, so the sentence must be cut to fit.
    const std::string long_one(SERIAL_LINE_SIZE + 10, 'A');
    watch.note(long_one.c_str());
    EXPECT_EQ(watch.newest().size(), static_cast<std::size_t>(SERIAL_LINE_SIZE));
}

}  // namespace
