// Parameter lookups: names matched with their leading space, the first occurrence, numbers read
// like "%f", inline numbers against labels, and the compulsory parameter error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "graph/constant.h"
#include "graph/expr/calculator.h"
#include "graph/factory.h"
#include "graph/failure.h"
#include "graph/inputs.h"
#include "graph/layer.h"
#include "graph/params.h"
#include "graph/plugin.h"
#include "support/script_fixture.h"

namespace {

// One statement "t: constant(<params>);" as the only statement of a scene.
struct OneStatement {
    // Must stay declared before entry: members are initialised in the order of their declaration,
    // and entry's initialiser calls script.Load.
    ScriptFile script;
    PlugInEntry *entry;
    // The statements in more go ahead of t, and the entry Load returns is still the one whose
    // parameters the tests read as t's.
    explicit OneStatement(const std::string &params, const std::string &more = "")
        : script("s\n" + more + "t: constant(" + params + ");\n}\n"), entry(script.Load("s")) {}
};

// Each word of a loaded parameter text has a blank before it, so a name given as " x=" can only
// match at the start of a word. Without the blank, "res=" would match inside "xres=320".
TEST(ScriptParams, FloatFindsNamesWithTheirLeadingSpace) {
    // Where a name is present but has no readable number, def is 9 and expect is 0. This tells the
    // two outcomes apart: the default stands in for an absent name only, never for an unreadable
    // value.
    struct Case { const char *why, *params, *name; float def, expect; } cases[] = {
        {"present", "xres=320,yres=240", " yres=", 0, 240},
        {"x= is not found inside xres=", "xres=320,yres=240", " x=", 5, 5},
        {"res= with its space is not found", "xres=320,yres=240", " res=", 7, 7},
        {"the caller's name is lowered", "xres=320", " XRES=", 0, 320},
        {"the script's name is not lowered", "XRES=320", " xres=", 1, 1},
        {"first occurrence wins", "k=1,k=2", " k=", 0, 1},
        {"12abc reads 12", "k=12abc", " k=", 0, 12},
        {"sign and exponent", "k=-1.5e2", " k=", 0, -150},
        {"point first", "k=.25", " k=", 0, 0.25f},
        {"exponent without digits stops before the e", "k=3e", " k=", 0, 3},
        {"empty value word reads 0", "k=,j=4", " k=", 9, 0},
        {"a lone sign reads 0", "k=-", " k=", 9, 0},
        {"a word without a number reads 0", "k=abc", " k=", 9, 0},
        {"no inf or nan words", "k=inf", " k=", 9, 0},
    };
    for (const auto &c : cases) {
        OneStatement s(c.params);
        // Exact comparison is sound because each expected value has an exact float form, for
        // example -1.5e2 = -150 and .25 = 1/4.
        EXPECT_EQ(lst_Float(s.entry, c.name, c.def), c.expect) << c.why;
    }
}

TEST(ScriptParams, StringAndParseGiveTheValueWord) {
    OneStatement s("in=pic.png,mode=,name=x");
    EXPECT_STREQ(lst_String(s.entry, " in="), "pic.png");
    // Asked straight after a successful lookup, so text left over from " in=" would show up here
    // instead of the empty string.
    EXPECT_STREQ(lst_String(s.entry, " absent="), "") << "absent, right after a found one";
    EXPECT_STREQ(lst_String(s.entry, " mode="), "") << "empty value word";
    // lst_String stops at the end of the word, while lst_Parse gives the text from the value to
    // the end of the parameters. The commas of the script have become blanks by then.
    EXPECT_STREQ(lst_Parse(s.entry, " in="), "pic.png mode= name=x") << "the rest follows";
    EXPECT_STREQ(lst_Parse(s.entry, " name="), "x");
}

TEST(ScriptParams, LongestValueWordFitsTheStringBuffer) {
    std::string word(235, 'w');  // the longest the statement buffer allows
    OneStatement s("n=" + word);
    // The whole word is compared, so a cut at its end fails the test; the result needs room for
    // 235 characters and the NUL.
    EXPECT_EQ(std::string(lst_String(s.entry, " n=")), word);
}

TEST(ScriptParams, InputMakesNumbersConstantsAndLooksLabelsUp) {
    // One parameter for each way a value can be read: a signed number, a number with trailing text
    // (7x gives 7), a label and a bracketed expression. The statement "later" exists only so that
    // d has something to refer to.
    OneStatement s("a=-0.5,b=+2,c=7x,d=later,e=[1+1]", "later: constant(k=3);\n");
    PlugIn *a = lst_Input(s.entry, " a=");
    ASSERT_NE(dynamic_cast<Constant *>(a), nullptr);
    EXPECT_EQ(a->entry, nullptr) << "inline numbers are anonymous";
    EXPECT_EQ(a->GetValue(), -0.5f);
    // Checked before b is read, because each new inline input becomes the head of the inputs chain
    // and would take a's place.
    EXPECT_EQ(s.entry->inputs, a);
    EXPECT_EQ(lst_Input(s.entry, " b=")->GetValue(), 2.0f);
    EXPECT_EQ(lst_Input(s.entry, " c=")->GetValue(), 7.0f);
    PlugIn *d = lst_Input(s.entry, " d=");
    EXPECT_EQ(d, sc_Find(s.entry, "later")->instance) << "a label builds that statement";
    EXPECT_EQ(d->GetValue(), 3.0f);
    PlugIn *e = sc_Input(s.entry, " e=");
    ASSERT_NE(dynamic_cast<Calculator *>(e), nullptr);
    // Unlike the anonymous constant above, the calculator made from [1+1] carries the entry of the
    // statement it was written in.
    EXPECT_EQ(e->entry, s.entry);
    EXPECT_EQ(e->GetValue(), 2.0f);
    EXPECT_EQ(s.entry->inputs, e);
    // An absent parameter gives null here and is no error, so callers must check before use;
    // lst_Parse treats the same situation as fatal.
    EXPECT_EQ(lst_Input(s.entry, " none="), nullptr);
}

// Lookups are not cached: reading the same parameter twice makes two objects, and each is linked
// in front of the chain. A caller that needs one object has to keep the pointer from its first
// lookup.
TEST(ScriptParams, EveryInlineNumberIsItsOwnConstantNewestFirst) {
    OneStatement s("k=1");
    PlugIn *first = lst_Input(s.entry, " k=");
    PlugIn *second = lst_Input(s.entry, " k=");
    EXPECT_NE(first, second);
    EXPECT_EQ(s.entry->inputs, second);
    EXPECT_EQ(second->next, first);
}

TEST(ScriptParams, DefaultsAreAConstantAndABlankLayer) {
    // No parameters at all, so both lookups below have to fall back to a default.
    OneStatement s("");
    PlugIn *v = lst_Value(s.entry, " amp=", 2.5f);
    ASSERT_NE(dynamic_cast<Constant *>(v), nullptr);
    EXPECT_EQ(v->GetValue(), 2.5f);
    EXPECT_EQ(s.entry->inputs, v);
    PlugIn *in = lst_Stream(s.entry, " in=");
    ASSERT_NE(dynamic_cast<Layer *>(in), nullptr);
    EXPECT_EQ(in->entry, nullptr);
    // The default layer joins the same chain as the default constant: made later, it stands at the
    // head and its next is v.
    EXPECT_EQ(in->next, v);
    // The blank layer takes its size from the request: 4 x 3 gives the 12 pixels checked below,
    // all of colour 0.
    IndexedImage *image = in->GetStream(4, 3);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 3);
    for (int i = 0; i < 12; i++) EXPECT_EQ(image->pixels[i], 0);
}

// A row holds the bare name, and the lookup supplies the leading blank and the '='. For a family,
// <n> is replaced by the member number, so row v with member 2 looks for " v2=".
TEST(ScriptParams, RowsGiveTheirNameAndTheirDefault) {
    const ParamRow amp = {"amp", PARAM_VALUE, "2.5", "any", "a value"};
    const ParamRow slow = {"slow", PARAM_NUMBER, "0.01 (seconds)", "any", "a number"};
    const ParamRow v = {"v<n>", PARAM_VALUE, "0", "any", "a family of values"};
    const ParamRow s = {"s<n>", PARAM_STREAM, "a blank canvas", "any stream", "a family of streams"};
    OneStatement present("amp=3,slow=4,v2=7,s3=pic.png,v12=5");
    EXPECT_EQ(lst_Value(present.entry, amp)->GetValue(), 3.0f);
    EXPECT_EQ(lst_Float(present.entry, slow), 4.0f);
    EXPECT_EQ(lst_Value(present.entry, v, 2)->GetValue(), 7.0f) << "member 2 of the family";
    // The text holds " v12=5" but the name looked for is " v1=". They differ where '2' meets '=',
    // so member 1 is absent and gets the row's default 0.
    EXPECT_EQ(lst_Value(present.entry, v, 1)->GetValue(), 0.0f) << "v12= is no v1=";
    EXPECT_STREQ(lst_String(present.entry, s, 3), "pic.png");
    OneStatement absent("");
    PlugIn *a = lst_Value(absent.entry, amp);
    ASSERT_NE(dynamic_cast<Constant *>(a), nullptr);
    EXPECT_EQ(a->GetValue(), 2.5f);
    EXPECT_EQ(absent.entry->inputs, a) << "a default is a Constant of the inputs chain";
    // The fallback is text for a reader as well: from "0.01 (seconds)" the leading 0.01 is read
    // and the rest ignored.
    EXPECT_EQ(lst_Float(absent.entry, slow), 0.01f) << "the number the fallback begins with";
    EXPECT_NE(dynamic_cast<Layer *>(lst_Stream(absent.entry, s, 1)), nullptr);
}

TEST(ScriptParams, ErrorsNameTheParameterOrLabel) {
    struct Case { const char *why, *params; std::function<void(PlugInEntry *)> call; const char *message; };
    // lst_Input is stricter than lst_Float about what a number is: ".25" reads as 0.25 there, but
    // ".5" is taken for a label here and must be written 0.5.
    const Case cases[] = {
        {"compulsory parameter", "x=1", [](PlugInEntry *e) { lst_Parse(e, " in="); },
         "-> Error: lst_Parse(): parameter in= is compulsory !\n"},
        {"a point first is a label", "k=.5", [](PlugInEntry *e) { lst_Input(e, " k="); },
         "-> Error: plg_Get(): label '.5' doesn't exists !\n"},
        {"missing label", "in=pic", [](PlugInEntry *e) { lst_Stream(e, " in="); },
         "-> Error: plg_Get(): label 'pic' doesn't exists !\n"},
        {"formatted message", "x=1", [](PlugInEntry *e) { lst_Fatal(e, "bad %d '%s'", 3, "y"); },
         "-> Error: bad 3 'y' !\n"},
        {"a row whose fallback is no number has no default", "x=1",
         [](PlugInEntry *e) {
             // The fallback names another parameter instead of starting with a number. As the
             // statement has no w=, the default is needed and cannot be read.
             const ParamRow w = {"w", PARAM_NUMBER, "xres", "0..xres", "a width"};
             lst_Float(e, w);
         },
         "-> Error: parameter w= has no default number (it stands for xres) !\n"},
    };
    for (const Case &c : cases) {
        OneStatement s(c.params);
        // The error ends the process with code 1, so only the call runs in the child; the
        // statement is already loaded before that.
        ChildResult r = sc_InChild([&] { c.call(s.entry); });
        EXPECT_EQ(r.code, 1) << c.why;
        EXPECT_EQ(r.out, c.message) << c.why;
    }
}

}  // namespace
