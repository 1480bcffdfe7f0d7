// Expression tokens: operator pairs, numbers with repeated points, identifiers and the names
// that are numbers or functions, and the end at ']' or the end of the text.
#include <gtest/gtest.h>

#include <string>

#include "graph/expr/token.h"

namespace {

// Every token up to and including the first end, written compactly: numbers as N<value>,
// identifiers as I<name>, the others by their text.
std::string Tokens(const char *parameterText) {
    static const char *const names[] = {"+", "-", "*", "/", "%", "^", "(", ")", "sin", "cos", "log",
                                        "<", ">", "<=", ">=", "=", "!", "|", "&", "N", "I", "end", "?"};
    ExpressionReader reader;
    exp_StartReader(&reader, parameterText, nullptr);
    std::string out;
    for (int guard = 0; guard < 100; guard++) {
        exp_NextToken(&reader);
        if (!out.empty()) out += " ";
        out += names[reader.token.kind];
        if (reader.token.kind == EXP_NUMBER) {
            char number[32];
            snprintf(number, sizeof number, "%.9g", reader.token.number);
            out += number;
        }
        if (reader.token.kind == EXP_IDENTIFIER) out += reader.token.name;
        if (reader.token.kind == EXP_END) break;
    }
    return out;
}

TEST(ExprToken, ReadsTheTokenSet) {
    struct Case { const char *text, *expect; } cases[] = {
        {"[+-*/%^()", "+ - * / % ^ ( ) end"},
        {"[<=<>=>]", "<= < >= > end"},
        {"[==!=&&||", "= = ! = & & | | end"},
        {"[=<", "= < end"},
        {"[< =", "< = end"},
        {"[ 1 +  2 ", "N1 + N2 end"},
        {"[1.5.5]", "N2 end"},
        {"[.25", "N0.25 end"},
        {"[7.", "N7 end"},
        {"[.", "N0 end"},
        {"[0.123456789", "N0.123456791 end"},
        {"[16777217", "N16777216 end"},
        {"[1e5", "N1 Ie5 end"},
        {"[e pi", "N2.71828175 N3.14159274 end"},
        {"[PI E", "IPI IE end"},
        {"[sin cos log sinx Sin", "sin cos log Isinx ISin end"},
        {"[a_b", "Ia I_b end"},
        {"[x2*2", "Ix2 * N2 end"},
        {"[_9", "I_9 end"},
        {"[#,\t$", "? ? ? ? end"},
        {"[1]+2", "N1 end"},
        {"[]", "end"},
        {"[", "end"},
        {"", "end"},
    };
    for (const auto &c : cases) EXPECT_EQ(Tokens(c.text), c.expect) << c.text;
}

TEST(ExprToken, EndRepeatsAtTheEnd) {
    ExpressionReader reader;
    exp_StartReader(&reader, "[1]2", nullptr);
    exp_NextToken(&reader);
    for (int i = 0; i < 3; i++) {
        exp_NextToken(&reader);
        EXPECT_EQ(reader.token.kind, EXP_END);
    }
}

TEST(ExprToken, LongIdentifierKeeps255Characters) {
    std::string text = "[" + std::string(300, 'a') + "+1";
    ExpressionReader reader;
    exp_StartReader(&reader, text.c_str(), nullptr);
    exp_NextToken(&reader);
    EXPECT_EQ(reader.token.kind, EXP_IDENTIFIER);
    EXPECT_EQ(std::string(reader.token.name), std::string(255, 'a'));
    exp_NextToken(&reader);
    EXPECT_EQ(reader.token.kind, EXP_PLUS) << "the dropped characters were read";
}

}  // namespace
