// Evaluation order: every node requests each operand once, left before right except Power, and
// Or and And skip the right operand when the left one decides.
#include <gtest/gtest.h>

#include <string>

#include "graph/plugin.h"
#include "support/script_fixture.h"

namespace {

struct Case {
    const char *text;
    float a, b;          // values the logging plug-ins a and b return
    const char *log;     // their requests during one evaluation
    float expect;
};

TEST(ExprOrder, OperandsAreRequestedInTheirOrder) {
    const Case cases[] = {
        {"[a+b]", 1, 2, "ab", 3}, {"[a-b]", 1, 2, "ab", -1}, {"[a*b]", 1, 2, "ab", 2},
        {"[a/b]", 1, 2, "ab", 0.5f}, {"[a%b]", 5, 3, "ab", 2}, {"[a^b]", 2, 3, "ba", 8},
        {"[a<b]", 1, 2, "ab", 1}, {"[a>b]", 1, 2, "ab", 0}, {"[a<=b]", 1, 2, "ab", 1},
        {"[a>=b]", 1, 2, "ab", 0}, {"[a=b]", 2, 2, "ab", 1},
        {"[a|b]", 1, 0, "a", 1}, {"[a|b]", 0.5f, 1, "ab", 1}, {"[a|b]", 0, 0, "ab", 0},
        {"[a&b]", 0, 1, "a", 0}, {"[a&b]", 0.9f, 1, "a", 0}, {"[a&b]", 1, 0, "ab", 0},
        {"[a&b]", -1, 2, "ab", 1},
        {"[0&a]", 1, 1, "", 0}, {"[1|a]", 1, 1, "", 1}, {"[1&a]", 1, 1, "a", 1},
        {"[a+a]", 3, 0, "aa", 6}, {"[b^a*a]", 2, 3, "aba", 18},
        {"[-a]", 1, 0, "a", -1}, {"[!a]", 0, 0, "a", 1}, {"[sin(a)]", 0, 0, "a", 0},
        {"[(a+b)*(b-a)]", 1, 2, "abba", 3}, {"[a<b|a]", 0, 0, "aba", 0},
    };
    for (const Case &c : cases) {
        ScriptFile script(std::string("s\nt: c(v=") + c.text + ");\na: c;\nb: c;\n}\n");
        PlugInEntry *list = script.Load("s");
        std::string log;
        sc_Share(list, "a", new LoggingValue("a", &log, {c.a}));
        sc_Share(list, "b", new LoggingValue("b", &log, {c.b}));
        PlugIn *calculator = sc_Input(sc_Find(list, "t"), " v=");
        EXPECT_EQ(log, "") << "binding requests nothing: " << c.text;
        EXPECT_FLOAT_EQ(calculator->GetValue(), c.expect) << c.text;
        EXPECT_EQ(log, c.log) << c.text;
        log.clear();
        calculator->GetValue();
        EXPECT_EQ(log, c.log) << "nothing cached: " << c.text;
    }
}

TEST(ExprOrder, IdentifierIsBoundOnceToItsInstance) {
    ScriptFile script("s\nt: c(v=[p+p]);\np: constant(k=2);\n}\n");
    PlugInEntry *list = script.Load("s");
    PlugIn *calculator = sc_Input(sc_Find(list, "t"), " v=");
    PlugInEntry *p = sc_Find(list, "p");
    ASSERT_NE(p->instance, nullptr);
    EXPECT_NE(p->instance->next, nullptr) << "a private label is built for each occurrence";
    EXPECT_EQ(calculator->GetValue(), 4.0f);
}

}  // namespace
