// Script loader: sections found by prefix, comments and continuation lines, inclusions with the
// two-character cut, statement splitting, and the script errors of over-long statements and
// inclusion cycles.
#include <gtest/gtest.h>

#include <vector>

#include <cstdlib>
#include <string>

#include "graph/entry.h"
#include "graph/failure.h"
#include "platform/process.h"
#include "support/script_fixture.h"

namespace {

struct LoadCase {
    const char *why;
    std::string script;
    const char *section;
    std::string expect;  // sc_Describe of the list
};

TEST(ScriptLoader, ReadsSectionsIntoStatements) {
    const std::string pad255(255, '#');
    const LoadCase cases[] = {
        {"the two examples", "scene1\npic: texture(in=a.png);\nout = screen(xres=320,in=pic);\n}\n",
         "scene1", "pic 1 texture [ in=a.png]\nout 2 screen [ xres=320 in=pic]\n"},
        {"empty lines and lines of spaces between statements",
         "s\n\n   \na:constant(k=1);\n\n \t\nb:constant(k=2);\n}\n", "s",
         "a 1 constant [ k=1]\nb 1 constant [ k=2]\n"},
        {"comment inside a multi-line statement is skipped",
         "s\na: constant(\n# a comment\nk=1,\n#another\nfce=2);\n}\n", "s",
         "a 1 constant [ k=1 fce=2]\n"},
        {"a space before # is no comment: it is joined",
         "s\nx: constant(\n #c\nk=1);\n}\n", "s", "x 1 constant [ #ck=1]\n"},
        {"lines joined after trailing spaces and CR are removed",
         "s\r\na: constant(k=1,   \r\nb=2)   ;  \r\n}\r\n", "s", "a 1 constant [ k=1 b=2]\n"},
        {"section header matches by prefix: scene1 stops at scene10",
         "scene10\na:constant(k=10);\n}\nscene1\nb:constant(k=1);\n}\n", "scene1",
         "a 1 constant [ k=10]\n"},
        {"what follows the section name on its line is ignored",
         "intro {\na:constant();\n}\n", "intro", "a 1 constant [ ]\n"},
        {"inclusion cuts two characters and finds the section by prefix, in place",
         "common\nc:constant(k=3);\n}\nmain\na:constant();\n<common>;\nb:constant();\n}\n", "main",
         "a 1 constant [ ]\nc 1 constant [ k=3]\nb 1 constant [ ]\n"},
        {"'<' common '>' asks for commo",
         "common\nc:constant();\n}\nmain\n<common>\n}\n", "main", "c 1 constant [ ]\n"},
        {"nested inclusions in reading order",
         "x\nx1:c();\n}\ny\n<x>;\ny1:c();\n}\nm\nm1:c();\n<y>;\nm2:c();\n}\n", "m",
         "m1 1 c [ ]\nx1 1 c [ ]\ny1 1 c [ ]\nm2 1 c [ ]\n"},
        {"two statements on one line form one; only the last ')' is dropped",
         "s\na: constant(k=1); b: constant(k=2);\n}\n", "s", "a 1 constant [ k=1)]\n"},
        {"statement without parentheses", "s\na: constant;\n}\n", "s", "a 1 constant [ ]\n"},
        {"only the first ':' or '=' is a binding mark; the last ')' is dropped",
         "s\na = mixer(in=[(x:1)],fce=2));\n}\n", "s", "a 2 mixer [ in=[(x:1)] fce=2)]\n"},
        {"no mark before the parameters: their '=' is taken", "s\na constant(k=1);\n}\n", "s",
         "a 2 constant [ k]\n"},
        {"anything after the third word is lost", "s\na: b c d;\n}\n", "s", "a 1 b [ c]\n"},
        {"a '}' while a statement is open is joined to it",
         "s\na: constant(\n}\nk=1);\n}\nb:c();\n", "s", "a 1 constant [ }k=1]\n"},
        {"a statement still open at the end of the file is dropped",
         "s\na: constant(k=1);\nb: constant(\n", "s", "a 1 constant [ k=1]\n"},
        {"the end of the file ends a section without '}'", "s\na:c();", "s", "a 1 c [ ]\n"},
        {"a comment line longer than 255 continues as statement text",
         "s\n" + pad255 + "a: constant(k=7);\n}\n", "s", "a 1 constant [ k=7]\n"},
        {"a text line longer than 255 is read in pieces: the second piece is a new statement",
         "s\na:c(k=1);" + std::string(246, ' ') + "b:c(k=2);\n}\n", "s",
         "a 1 c [ k=1]\nb 1 c [ k=2]\n"},
        {"absent section leaves the list empty", "s\na:c();\n}\n", "nothing", ""},
    };
    for (const LoadCase &c : cases) {
        ScriptFile script(c.script);
        EXPECT_EQ(sc_Describe(script.Load(c.section)), c.expect) << c.why;
    }
}

TEST(ScriptLoader, SetRootReachesEveryStatementAndIncludedOnes) {
    ScriptFile script("inc\ni:c();\n}\nmain\na:c();\n<inc>;\nb:c();\n}\n");
    PlugInEntry *list = script.Load("main");
    int count = 0;
    for (PlugInEntry *e = list; e; e = e->next, count++) {
        EXPECT_EQ(e->root, list);
        EXPECT_EQ(e->instance, nullptr);
        EXPECT_EQ(e->inputs, nullptr);
    }
    EXPECT_EQ(count, 3);
}

TEST(ScriptLoader, LoadPutsStatementsInFrontOfTheGivenList) {
    ScriptFile script("one\na:c();\n}\ntwo\nb:c();\n}\n");
    PlugInEntry *first = lst_Load("one", nullptr);
    PlugInEntry *both = lst_Load("two", first);
    EXPECT_EQ(sc_Describe(both), "a 1 c [ ]\nb 1 c [ ]\n");
    EXPECT_EQ(lst_Load("absent", both), both);
    lst_Free(both);
}

// The statement buffer holds 255 characters: the lines joined so far (trimmed) and the line being
// read with its line break. The statement made here needs total characters of it.
std::string StatementOfLength(size_t total) {
    std::string first = "a: constant(k=1,x=";  // 18 characters
    std::string second = std::string(total - first.size() - 1 - 2, 'y') + ");";
    return first + "   \n" + second + "\n";
}

struct FatalCase {
    const char *why;
    std::string script;
    const char *section;
    const char *message;
};

TEST(ScriptLoader, ScriptErrorsEndWithCodeOneAndName) {
    const FatalCase cases[] = {
        {"statement one character over the buffer", "s\n" + StatementOfLength(256) + "}\n", "s",
         "-> Error: lst_Load(): statement longer than 255 characters in section 's' !\n"},
        {"continuation lines that never end", "big\na: c(\n" + std::string(200, 'x') + "\n" +
             std::string(200, 'x') + ");\n}\n", "big",
         "-> Error: lst_Load(): statement longer than 255 characters in section 'big' !\n"},
        {"section including itself", "a\nx:c();\n<a>;\n}\n", "a",
         "-> Error: lst_Load(): section 'a' includes itself !\n"},
        {"cycle through another section", "a\n<b>;\n}\nb\n<a>;\n}\n", "a",
         "-> Error: lst_Load(): section 'a' includes itself !\n"},
        {"a name that finds the including header by prefix", "ab\n<a>x\n}\n", "ab",
         "-> Error: lst_Load(): section 'a' includes itself !\n"},
    };
    for (const FatalCase &c : cases) {
        ScriptFile script(c.script);
        ChildResult r = sc_InChild([&] { script.Load(c.section); });
        EXPECT_EQ(r.code, 1) << c.why;
        EXPECT_EQ(r.out, c.message) << c.why;
    }
}

// Each statement knows the line it begins on, in its own section or an included one, past
// comments and statements of several lines.
// Syntax errors name the line where the statement or the section breaks: the statement's first
// line for a bracket never closed, the next section's header for a section without its '}'.
TEST(ScriptLoader, SyntaxErrorsNameTheLineWhereTheScriptBreaks) {
    struct Case {
        const char *why;
        std::string script;
        const char *section;
        int line;
        const char *message;
    } cases[] = {
        {"a section without '}' runs into the next one",
         "one.plg {\na = c(k=1);\n\ntwo.plg {\nb = c(k=2);\n}\n", "one.plg", 4,
         "lst_Load(): section 'one.plg' has no '}' before section 'two.plg'"},
        {"an included section without '}', named as its header names it",
         "common.plg {\nclock = c();\n# scenes\nscene.plg {\n<common.plg>\nout = c();\n}\n", "scene.plg", 4,
         "lst_Load(): section 'common.plg' has no '}' before section 'scene.plg'"},
        {"')' missing before ';'", "s {\na = c(k=1);\nb = mixer(in=a,op=2;\n}\n", "s", 3,
         "lst_Load(): '(' in statement 'b' is never closed"},
        {"')' and ';' missing: the next statement is swallowed", "s {\nb = mixer(in=a\n\nc = c(k=1);\n}\n", "s", 2,
         "lst_Load(): '(' in statement 'b' is never closed"},
        {"an expression's ']' missing swallows the words after it, across lines",
         "s {\na = c();\nb = path(num=2,\ny=[a*2,\n3);\n}\n", "s", 3,
         "lst_Load(): '[' in statement 'b' is never closed"},
        {"an expression's ']' missing before the statement's ')'",
         "s {\na = c();\nm = mixer(tex=a,op=14,int=[a%99);\n}\n", "s", 3,
         "lst_Load(): '[' in statement 'm' is never closed"},
        {"an open statement runs into the next section",
         "one {\na = c(k=1\n}\ntwo {\nb = c();\n}\n", "one", 2,
         "lst_Load(): '(' in statement 'a' is never closed before section 'two'"},
        {"a statement without ';' runs into the next section", "one {\n# x\na = c(k=1)\n}\ntwo {\n}\n", "one", 3,
         "lst_Load(): statement 'a' has no ';' before section 'two'"},
    };
    for (const Case &c : cases) {
        ScriptFile script(c.script);
        ScriptTrap trap;
        try {
            lst_Free(lst_Load(c.section, nullptr));
            ADD_FAILURE() << c.why << ": no error";
        } catch (const ScriptError &e) {
            EXPECT_EQ(e.line, c.line) << c.why;
            EXPECT_STREQ(e.message, c.message) << c.why;
        }
    }
}

TEST(ScriptLoader, StatementsKnowTheirFirstLine) {
    ScriptFile script(
        "other\n"
        "x= constant(k=1);\n"
        "}\n"
        "s\n"
        "# a comment\n"
        "a= constant(k=1);\n"
        "b= mixer(op=3,\n"
        "  int=2);\n"
        "<other>;\n"
        "c= constant(k=2);\n"
        "}\n");
    std::vector<std::pair<std::string, int>> lines;
    for (PlugInEntry *e = script.Load("s"); e; e = e->next) lines.insert(lines.begin(), {e->label, e->line});
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, int>>{{"a", 6}, {"b", 7}, {"x", 2}, {"c", 10}}));
}

TEST(ScriptLoader, StatementFillingTheBufferExactlyIsRead) {
    ScriptFile script("s\n" + StatementOfLength(255) + "}\n");
    PlugInEntry *list = script.Load("s");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list->params).size(), 1 + 6 + 234u);
}

TEST(ScriptLoader, MissingScriptShowsMessageAndEndsAsAStartUpFailure) {
    ChildResult r = sc_InChild([] {
        setenv("BRUMTOLIN_DIALOGS", "0", 1);
        lst_SetScript("/nonexistent/brumtolin.plg");
        lst_Load("s", nullptr);
    });
    EXPECT_EQ(r.code, SYS_END_START_FAILED);
    EXPECT_EQ(r.out, "");
}

}  // namespace

namespace {

TEST(ScriptLoader, DoublingInclusionsAreBounded) {
    // Each section includes the next one twice: 2^14 inclusions of the last one.
    std::string text;
    for (int i = 0; i < 14; i++) {
        text += "x" + std::to_string(i) + "\n<x" + std::to_string(i + 1) + ">;\n<x" +
                std::to_string(i + 1) + ">;\n}\n";
    }
    text += "x14\na: c();\n}\n";
    ScriptFile script(text);
    ChildResult r = sc_InChild([&] { script.Load("x0"); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "-> Error: lst_Load(): more than 4096 inclusions reading section 'x0' !\n");
    int count = 0;
    for (PlugInEntry *e = script.Load("x4"); e; e = e->next) count++;
    EXPECT_EQ(count, 1024) << "1022 inclusions are read";
}

// Each inclusion reads the script from its start to the included section: 4 000 inclusions of a
// section behind a megabyte of comments would read 4 GB (a minute); the read is bounded.
TEST(ScriptLoader, InclusionsOfALargeScriptStopAtTheReadBound) {
    std::string text = "s\n";
    for (int i = 0; i < 4000; i++) text += "<b>;\n";
    text += "}\n";
    while (text.size() < 1000000) text += "#" + std::string(200, 'x') + "\n";
    text += "b\nx= constant(value=1);\n}\n";
    ScriptFile script(text);
    ChildResult r = sc_InChild([&] { script.Load("s"); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "-> Error: lst_Load(): more than 16 MiB of the script read for section 's' !\n");
    // A few inclusions of the same section are read as ever.
    ScriptFile few("s\n<b>;\n<b>;\n}\n" + text.substr(text.find("#")));
    int count = 0;
    for (PlugInEntry *e = few.Load("s"); e; e = e->next) count++;
    EXPECT_EQ(count, 2);
}

}  // namespace
