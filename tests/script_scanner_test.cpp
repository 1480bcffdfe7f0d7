// The statement scanner: lines joined into a statement, a statement split into its parts, a
// parameter text into words with their spans, identifiers inside expressions. Spans are checked
// as the text they cover, and every reader is held to the length it was given.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graph/scanner.h"

namespace {

// A span is an offset and a length into the scanned text, with no NUL at its end, so it means
// nothing without the text it was taken from.
std::string Text(const char *text, ScanSpan span) { return std::string(text + span.start, (size_t)span.length); }

// The binding is 2 when the first mark is '=', 1 when it is ':' and 0 without a mark. That mark
// then separates words like a blank: in "a mixer(x=1);" it is the '=' after x, so the words are a,
// mixer and x, and the parameter text ends at x. Later marks are ordinary characters, which is why
// "=:();" has the label ":".
TEST(ScriptScanner, StatementSplitsIntoLabelBindingTypeAndParameters) {
    struct Case {
        const char *why, *text;
        int binding;
        const char *label, *type, *params;
    } cases[] = {
        {"shared, blanks around the mark", "a = shift(x=12,y=3);", 2, "a", "shift", "x=12,y=3"},
        {"private, no blanks", "k:key(inc='a);", 1, "k", "key", "inc='a"},
        {"the first mark binds, wherever it is", "a mixer(x=1);", 2, "a", "mixer", "x"},
        {"only the first '(' and the last ')' split", "h = shift(a=[f(t,x=2)],x=4);", 2, "h", "shift",
         "a=[f(t,x=2)],x=4"},
        {"no parameters", "o=oscilator();", 2, "o", "oscilator", ""},
        {"tabs and line breaks are blanks", "a\t=\tb(\nx=1);", 2, "a", "b", "x=1"},
        {"a fourth word is not read", "a = b(x=1) junk;", 2, "a", "b", "x=1"},
        {"';' ends a word", "a=b(x=1);y=2", 2, "a", "b", "x=1"},
        {"no parenthesis", "a = b x=1;", 2, "a", "b", "x=1"},
        {"a blank after a comma ends the parameter text", "a = b(x=1, y=2);", 2, "a", "b", "x=1,"},
        {"empty", "", 0, "", "", ""},
        {"blanks only", "  \t ", 0, "", "", ""},
        {"marks only", "=:();", 2, ":", "", ""},
    };
    // Missing parts are compared too: they must come back as empty spans, not be left unset.
    for (const Case &c : cases) {
        ScanStatement s;
        scn_Statement(c.text, strlen(c.text), &s);
        EXPECT_EQ(s.binding, c.binding) << c.why;
        EXPECT_EQ(Text(c.text, s.label), c.label) << c.why;
        EXPECT_EQ(Text(c.text, s.type), c.type) << c.why;
        EXPECT_EQ(Text(c.text, s.params), c.params) << c.why;
    }

    // The length given is the end: nothing past it is read, NUL or not.
    const char buffer[] = {'a', '=', 'b', '(', 'x', '=', '1', 'y', 'y', 'y'};
    // Seven characters end at the 1, before any ')'. The y's behind it are characters that would
    // continue the word, so reading on would give "x=1yyy".
    ScanStatement s;
    scn_Statement(buffer, 7, &s);
    EXPECT_EQ(Text(buffer, s.params), "x=1");
}

// Each word as "name|value", "-|value" without a name, with " [" when it begins inside an
// expression.
std::vector<std::string> Words(const char *text) {
    std::vector<std::string> out;
    ScanParams scan;
    scn_StartParams(&scan, text, strlen(text));
    ScanParam p;
    while (scn_NextParam(&scan, &p)) {
        // The value always runs to the end of its word, whether or not a name precedes it; a
        // caller can take either end.
        EXPECT_EQ(p.word.start + p.word.length, p.value.start + p.value.length) << text;
        out.push_back((p.named ? Text(text, p.name) : "-") + "|" + Text(text, p.value) + (p.inExpression ? " [" : ""));
    }
    return out;
}

// The mark tells whether a word begins inside brackets. In " a=[f(t x=2)] x=4" the word a=[f(t
// begins outside and opens the bracket, x=2)] begins inside and closes it, and x=4 is outside
// again. So the x of the expression can be told from the statement's own x.
TEST(ScriptScanner, ParametersAreWordsWithNamesValuesAndExpressionDepth) {
    struct Case {
        const char *why, *text;
        std::vector<std::string> expect;
    } cases[] = {
        {"as the loader keeps them", " x=1 y=2", {"x|1", "y|2"}},
        {"as the script writes them", "x=1,y=2", {"x|1", "y|2"}},
        {"a list after its name", " y=0 1 2", {"y|0", "-|1", "-|2"}},
        {"words inside an expression are marked", " a=[f(t x=2)] x=4", {"a|[f(t", "x|2)] [", "x|4"}},
        {"nested brackets", " [[a] b] c=1", {"-|[[a]", "-|b] [", "c|1"}},
        {"a stray ']' opens nothing", " ]x=1 y=2", {"]x|1", "y|2"}},
        {"an unclosed '[' marks the rest", " a=[b c=1", {"a|[b", "c|1 ["}},
        {"only the first '=' names", " a==b", {"a|=b"}},
        {"an empty name", " =5", {"|5"}},
        {"an empty value", " k= j=4", {"k|", "j|4"}},
        {"separators only", "  ,, ", {}},
        {"nothing", "", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(Words(c.text), c.expect) << c.why;
}

// A name directly followed by '(' is a function and is passed over. A number is consumed together
// with its exponent, so the e of 2e3 is never reported, while digits inside a name, as in x1_y,
// belong to it.
TEST(ScriptScanner, ExpressionIdentifiersLeaveOutFunctionsAndNumbers) {
    struct Case {
        const char *why, *text;
        std::vector<std::string> expect;
    } cases[] = {
        {"names and a function", "clock*sw+sin(clock)", {"clock", "sw", "clock"}},
        {"an exponent is no name", "2e3*a", {"a"}},
        {"a point starts a number", ".5e2+x1_y", {"x1_y"}},
        {"underscore first", "_a-b", {"_a", "b"}},
        {"a function at the end", "sin(", {}},
        {"a name at the very end", "a", {"a"}},
        {"brackets are no names", "]", {}},
        {"nothing", "", {}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> found;
        // The cursor is the scanner's only state between calls; it starts at 0 and each call moves
        // it on.
        int32_t at = 0;
        ScanSpan name;
        while (scn_NextIdentifier(c.text, (int32_t)strlen(c.text), &at, &name)) found.push_back(Text(c.text, name));
        EXPECT_EQ(found, c.expect) << c.why;
        // The last call, which finds nothing, must still carry the cursor to the end of the text.
        EXPECT_EQ(at, (int32_t)strlen(c.text)) << c.why;
    }
    // The end given is the end: "abc" cut after two characters is "ab".
    int32_t at = 0;
    ScanSpan name;
    ASSERT_TRUE(scn_NextIdentifier("abc", 2, &at, &name));
    EXPECT_EQ(name.length, 2);
}

TEST(ScriptScanner, LinesJoinWithoutCommentsAndTrailingBlanksKeepingTheirPlaces) {
    // The first piece ends in blanks and a carriage return, a comment line stands in the middle,
    // and "next" lies after the statement and must not be joined.
    const std::string source = "l = selector(type=3,  \r\n# v1=9;\nv1=2);\nnext";
    ScanJoin join;
    scn_StartJoin(&join);
    size_t at = 0;
    int32_t line = 7;
    while (!scn_Complete(&join)) {
        // The piece includes its line break, as a line read from a file would.
        size_t next = source.find('\n', at) + 1;
        // Comment lines are dropped before joining, so their ';' cannot complete the statement: "#
        // v1=9;" would otherwise end it too early. They still count as lines and as source
        // positions.
        if (!scn_IsComment(source.data() + at, next - at)) {
            ASSERT_TRUE(scn_JoinLine(&join, source.data() + at, next - at, line, (int32_t)at));
        }
        at = next, line++;
    }
    EXPECT_STREQ(join.text, "l = selector(type=3,v1=2);");
    EXPECT_EQ(join.length, (int32_t)strlen(join.text));
    EXPECT_EQ(join.line, 7);
    // Every character says where it stands in the source.
    for (int32_t i = 0; i < join.length; i++) EXPECT_EQ(source[(size_t)join.source[i]], join.text[i]) << i;
    // Character 20 of the joined text is the v at place 32 of the source: the 12 places between
    // are two blanks, the line break of two characters and the comment line of eight.
    EXPECT_EQ(join.source[strlen("l = selector(type=3,")], (int32_t)source.find("v1=2"));

    // A blank line before the statement is no part of it: the line is that of the first piece
    // with text.
    scn_StartJoin(&join);
    // Joining a blank piece succeeds but adds no text, so the statement counts as not yet begun.
    ASSERT_TRUE(scn_JoinLine(&join, "  \n", 3, 1, 0));
    ASSERT_TRUE(scn_JoinLine(&join, "a=b();\n", 7, 2, 3));
    EXPECT_EQ(join.line, 2);
    // Only a '#' in the very first place makes a comment line; a blank before it is enough to make
    // it text.
    EXPECT_FALSE(scn_IsComment(" # not one", 10));
    // With length 0 the character must not be looked at, although a '#' stands there.
    EXPECT_FALSE(scn_IsComment("#", 0));
}

TEST(ScriptScanner, JoinRefusesAPieceThatDoesNotFitWithItsLineBreak) {
    ScanJoin join;
    scn_StartJoin(&join);
    // 254 characters: with the line break they make 255, the most that fits.
    const std::string longest(SCN_STATEMENT_SIZE - 2, 'x');
    ASSERT_TRUE(scn_JoinLine(&join, (longest + "\n").c_str(), longest.size() + 1, 1, 0));
    EXPECT_EQ(join.length, (int32_t)longest.size());
    // The room is checked with the line break counted, although it would be trimmed afterwards.
    // The same ';' without its break makes 255 and is accepted below.
    EXPECT_FALSE(scn_JoinLine(&join, ";\n", 2, 2, 0)) << "254 + 2 characters do not fit 255";
    EXPECT_EQ(join.length, (int32_t)longest.size()) << "unchanged";
    EXPECT_TRUE(scn_JoinLine(&join, ";", 1, 2, 0));
    EXPECT_TRUE(scn_Complete(&join));

    scn_StartJoin(&join);
    const std::string tooLong(SCN_STATEMENT_SIZE, 'x');
    // The limit also holds for the first piece: 256 characters are refused whole, not cut to fit.
    EXPECT_FALSE(scn_JoinLine(&join, tooLong.c_str(), tooLong.size(), 1, 0));
    EXPECT_EQ(join.length, 0);
}

// Damaged text of every kind: each reader ends, and every span lies inside the text.
TEST(ScriptScanner, AnyTextEndsAndStaysInside) {
    // Weighted towards characters with a meaning to the scanners: marks, brackets, separators, and
    // e and digits for exponents.
    const char alphabet[] = "ab_9.=:;,()[] \t\n#e'";
    // A fixed seed gives the same texts in each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int round = 0; round < 3000; round++) {
        std::string text;
        // The shift binds tighter than the mask, so this takes seven of the upper bits: lengths 0
        // to 127, the empty text included.
        size_t length = (seed = seed * 1103515245u + 12345u) >> 16 & 0x7F;
        // One less than the array size keeps the literal's closing NUL out of the texts.
        for (size_t i = 0; i < length; i++) text += alphabet[((seed = seed * 1103515245u + 12345u) >> 16) % (sizeof alphabet - 1)];
        // A copy without its NUL, so that a read past the end shows in the sanitizer build.
        std::vector<char> bytes(text.begin(), text.end());
        const int32_t n = (int32_t)bytes.size();
        auto inside = [&](ScanSpan s) { return s.start >= 0 && s.length >= 0 && s.start + s.length <= n; };

        ScanStatement st;
        scn_Statement(bytes.data(), bytes.size(), &st);
        ASSERT_TRUE(inside(st.label) && inside(st.type) && inside(st.params)) << text;

        ScanParams scan;
        scn_StartParams(&scan, bytes.data(), bytes.size());
        ScanParam p;
        int words = 0;
        while (scn_NextParam(&scan, &p)) {
            // Words are not empty and do not overlap, so there can be no more of them than
            // characters. The bound turns a scanner that stands still into a failure instead of an
            // endless loop.
            ASSERT_LE(++words, n) << text;
            // The name span is checked for unnamed words as well, so it must be a valid span even
            // then.
            ASSERT_TRUE(inside(p.word) && inside(p.name) && inside(p.value)) << text;
            ASSERT_GT(p.word.length, 0) << text;
        }
        int32_t at = 0;
        ScanSpan name;
        int names = 0;
        while (scn_NextIdentifier(bytes.data(), n, &at, &name)) {
            ASSERT_LE(++names, n) << text;
            ASSERT_TRUE(inside(name)) << text;
        }
    }
}

}  // namespace
