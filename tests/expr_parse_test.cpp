// Expression values: precedence and associativity, the arithmetic and logic of every node, the
// binding of identifiers, and the "strange syntax" texts, none of which loops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graph/expr/calculator.h"
#include "graph/factory.h"
#include "graph/layer.h"
#include "graph/plugin.h"
#include "support/script_fixture.h"

namespace {

// The value of the expression written as the parameter v of a statement t of the scene.
float Value(const std::string &expression, const std::string &more = "") {
    ScriptFile script("s\n" + more + "t: c(v=" + expression + ");\n}\n");
    PlugInEntry *t = sc_Find(script.Load("s"), "t");
    return sc_Input(t, " v=")->GetValue();
}

const float kInf = INFINITY;

TEST(ExprParse, ExamplesGiveTheirValues) {
    struct Case { const char *text; float expect; } cases[] = {
        {"[1+2*3]", 7}, {"[(1+2)*3]", 9}, {"[10-4-3]", 3}, {"[2^3^2]", 64}, {"[2*3^2]", 36},
        {"[1<2|0]", 0}, {"[0|1<2]", 1}, {"[1.5.5]", 2}, {"[.25]", 0.25f}, {"[7.]", 7},
        {"[pi]", 3.1415927f}, {"[e]", 2.7182817f}, {"[1--2]", 3}, {"[!!5]", 1},
        {"[1+2]xyz", 3}, {"[1)+2]", 1}, {"[1,2]", 1}, {"[3<=3]", 1},
        {"[7%3]", 1}, {"[-7%3]", -1}, {"[7.9%2.5]", 1}, {"[7%-3]", 1}, {"[0^2]", 0},
        {"[0.5&1]", 0}, {"[0.5|0]", 0}, {"[!0.5]", 1}, {"[!2]", 0}, {"[1/0]", kInf},
        {"[3=3]", 1}, {"[0.1+0.2=0.3]", 1}, {"[42]", 42},
        // precedence and associativity
        {"[8/4/2]", 1}, {"[2+3<6]", 1}, {"[2<3<0.5]", 0}, {"[1|0&0]", 0}, {"[0&1+1]", 0},
        {"[-2+3]", 1}, {"[-(2+3)*2]", -10}, {"[sin(0)*2+1]", 1}, {"[cos(0)]", 1},
        {"[log(8)/log(2)]", 3}, {"[log(1)]", 0}, {"[log(0)]", -kInf}, {"[2^-1]", 0.5f},
        {"[0^-1]", kInf}, {"[-1/0]", -kInf}, {"[3>2]", 1}, {"[3>=4]", 0}, {"[-0.9|0]", 0},
        {"[-1.5&1]", 1}, {"[1e3]", 1},
        // Modulo never traps: a zero divisor, or operands outside 32 bits, give 0
        {"[7%0]", 0}, {"[7%0.5]", 0}, {"[5000000000%7]", 0}, {"[7%5000000000]", 0},
        {"[-65536*32768%(0-1)]", 0}, {"[-65536*32768%3]", -2}, {"[(0/0)%3]", 0},
        {"[3%(0/0)]", 0}, {"[(1/0)%3]", 0},
    };
    for (const auto &c : cases) {
        float v = Value(c.text);
        if (std::isinf(c.expect)) EXPECT_EQ(v, c.expect) << c.text;
        else EXPECT_NEAR(v, c.expect, 1e-5 * std::max(1.0f, std::fabs(c.expect))) << c.text;
    }
}

// An expression open up to the statement's end is read to there; one that runs into the
// parameters' own ')' lost its ']', which the loader names (tests/script_loader_test.cpp).
TEST(ExprParse, AnExpressionOpenToTheStatementsEndEndsThere) {
    ScriptFile script("s\nt: c(v=[1+2;\n}\n");
    PlugInEntry *t = sc_Find(script.Load("s"), "t");
    EXPECT_EQ(sc_Input(t, " v=")->GetValue(), 3);
}

TEST(ExprParse, NotANumberFlowsOn) {
    for (const char *text : {"[-2^2]", "[log(0-1)]", "[0/0]", "[(0/0)+1]"}) {
        EXPECT_TRUE(std::isnan(Value(text))) << text;
    }
}

TEST(ExprParse, IdentifiersBindToStatementsOfTheScene) {
    const std::string scene = "x2: constant(k=3);\na: constant(k=5);\nPI: constant(k=1);\n";
    struct Case { const char *text; float expect; } cases[] = {
        {"[x2*2]", 6}, {"[a_b]", 5}, {"[PI]", 1}, {"[a+x2*a]", 20}, {"[later]", 9},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Value(c.text, scene + "later: constant(k=9);\n"), c.expect) << c.text;
    }
}

TEST(ExprParse, DeepNestingIsParsed) {
    std::string open(100, '('), close(100, ')');
    EXPECT_EQ(Value("[" + open + "1" + close + "]"), 1.0f);
    EXPECT_EQ(Value("[" + std::string(200, '-') + "1]"), 1.0f);
    EXPECT_EQ(Value("[" + std::string(201, '!') + "0]"), 1.0f);
}

TEST(ExprParse, StrangeSyntaxEndsTheProgram) {
    for (const char *text : {"[]", "[1+]", "[-]", "[sin]", "[(]", "[(1+2]", "[+1]", "[3=<3]",
                             "[1*(2+3]", "[#]", "[1<]", "[!]", "[(((((]"}) {
        ChildResult r = sc_InChild([&] { Value(text); });
        EXPECT_EQ(r.code, 1) << text;
        EXPECT_EQ(r.out, "-> Error: strange syntax !\n") << text;
    }
    // A '[' that the parameters' own ')' follows unclosed is named by the loader first.
    for (const char *text : {"[", "[)"}) {
        ChildResult r = sc_InChild([&] { Value(text); });
        EXPECT_EQ(r.code, 1) << text;
        EXPECT_EQ(r.out, "-> Error: lst_Load(): '[' in statement 't' is never closed !\n") << text;
    }
}

TEST(ExprParse, UnknownIdentifierFailsInTheLookup) {
    ChildResult r = sc_InChild([] { Value("[PI]"); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "-> Error: plg_Get(): label 'PI' doesn't exists !\n");
}

TEST(ExprParse, WrongFamilyFailsAtTheFirstRequest) {
    ScriptFile script("s\nt: c(v=[1],w=[img+1]);\nimg: c;\n}\n");
    PlugInEntry *list = script.Load("s");
    sc_Share(list, "img", new Layer(nullptr, nullptr));
    PlugInEntry *t = sc_Find(list, "t");
    ChildResult calculator = sc_InChild([&] { sc_Input(t, " v=")->GetStream(2, 2); });
    EXPECT_EQ(calculator.code, 1);
    EXPECT_EQ(calculator.out, "\n\n-> Error: stream request on value plugin !\n");
    PlugIn *ident = sc_Input(t, " w=");
    ChildResult asked = sc_InChild([&] { ident->GetValue(); });
    EXPECT_EQ(asked.code, 1);
    EXPECT_EQ(asked.out, "\n\n-> Error: value request on stream plugin !\n");
}

}  // namespace
