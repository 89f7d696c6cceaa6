// The writer's `expect text` lines: a screen's first line, whatever it holds, is read back by the
// script reader as a pattern that matches that line at the start of the reading and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "core/script/script_reader.h"
#include "core/script/state_fields.h"
#include "core/session/journal_script.h"

namespace {

struct FirstLine {
    const char* name;
    const char* text;
    const char* near_miss;  // differs in one character, or one more at the front
};

class WrittenExpectation : public ::testing::TestWithParam<FirstLine> {
protected:
    // Takes the text through the writer and then the reader, so the two are tested against each
    // other and not against a fixed spelling. The check is an EXPECT because ASSERT needs a
    // function that returns void.
    ScriptPattern read_back(const std::string& text)
    {
        const std::string line = script_expect_screen(text);
        ScriptCommand command;
        std::string error;
        EXPECT_EQ(read_script_line(line, ScriptDialect{ScriptProgram::Runner, find_script_field}, command, error),
                  ScriptLineKind::Command)
            << line << ": " << error;
        return command.pattern;
    }
};

TEST_P(WrittenExpectation, MatchesTheLineAtTheStartAndNothingElse)
{
    const std::string text = GetParam().text;
    const ScriptPattern pattern = read_back(text);
    EXPECT_TRUE(pattern.search(text));
    EXPECT_TRUE(pattern.search(text + " / VSI: +0 ft/m / 2666 ft"));
    EXPECT_TRUE(pattern.search("> " + text + " / DONE")) << "selected";
    EXPECT_FALSE(pattern.search(GetParam().near_miss));
    // Here the right line does appear, but second, as in "MAIN MENUS / MAIN MENU", so a pattern
    // not tied to the start would match.
    EXPECT_FALSE(pattern.search(GetParam().near_miss + std::string(" / ") + text));
    EXPECT_FALSE(pattern.search(text + "X / 1013 mB")) << "the whole line, not a prefix of a longer one";
}

// Each near miss passes if its special character is left unescaped or loosened: "SENSOR?" as a
// regular expression also matches "SENSOR", and a bare dot lets "aXb" through. The hash case
// differs only after the #, so a line cut off there could not tell the two apart. The degree
// literals are split because C and F are hex digits and would join the escape before them.
INSTANTIATE_TEST_SUITE_P(Lines,
                         WrittenExpectation,
                         ::testing::Values(FirstLine{"Plain", "MAIN MENU", "MAIN MENUS"},
                                           FirstLine{"Degrees",
                                                     "TEMP UNIT: \xc2\xb0"
                                                     "C",
                                                     "TEMP UNIT: \xc2\xb0"
                                                     "F"},
                                           FirstLine{"Signs", "VSI: +798 ft/m", "VSI: 7798 ft/m"},
                                           FirstLine{"Question", "SENSOR?", "SENSOR"},
                                           FirstLine{"EveryMetaCharacter",
                                                     "a.b*c+d?e(f)g[h]i{j}k|l^m$n\\o",
                                                     "aXb*c+d?e(f)g[h]i{j}k|l^m$n\\o"},
                                           FirstLine{"HashAfterABlank", "LINE #2 OF 3", "LINE #3 OF 3"}),
                         [](const ::testing::TestParamInfo<FirstLine>& info) { return std::string(info.param.name); });

}  // namespace
