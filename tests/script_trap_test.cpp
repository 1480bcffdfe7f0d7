// Script errors under a trap: thrown with the program's message and the statement named,
// nothing closed or printed, nothing left of the failed load or build; without a trap the
// program's own end is unchanged (the other script tests run it in child processes).
#include <gtest/gtest.h>

#include "graph/entry.h"
#include "graph/factory.h"
#include "graph/failure.h"
#include "graph/plugin.h"
#include "platform/music.h"
#include "support/fakes.h"
#include "support/script_fixture.h"

namespace {

// The label is the statement at fault, not the one first asked for: output needs p, but the spline
// error names p. A missing label is charged to the statement that refers to it.
TEST(ScriptTrap, ErrorsThrowTheMessageAndTheStatement) {
    struct Case {
        const char *why;
        const char *body;
        const char *message;
        const char *label;
    } cases[] = {
        {"unknown label", "output= oscilator(amp=nothing);", "plg_Get(): label 'nothing' doesn't exists", "output"},
        {"unknown type", "output= wobble;", "plg_Get(): plugin 'wobble' doesn't exists", "output"},
        {"private statement that needs itself", "output: oscilator(amp=output);",
         "plg_Get(): statement 'output' refers to itself", "output"},
        {"plug-in failure while built", "p: path(type=9);\noutput= mixer(in=p);", "unknown spline type", "p"},
        {"stream asked of a value", "c: constant(k=1);\noutput= mirror(in=c);", "stream request on value plugin",
         "c"},
    };
    // The music is opened on a fake player so that its closed count shows whether an error has
    // shut the program's devices.
    FakePlayer player;
    mus_SetPlayer(&player);
    mus_Open("x.mp3");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ScriptFile script(std::string("s\n") + c.body + "\n}\n");
        PlugInEntry *list = script.Load("s");
        // Set after the load, which must succeed in each case, and declared after script, so it
        // ends before the script does.
        ScriptTrap trap;
        try {
            PlugIn *output = plg_Get(list, "output");
            // The frame is asked for as well, so a case may fail either while it is built or when
            // its stream is requested.
            output->GetStream(8, 8);
            ADD_FAILURE() << "no error";
        } catch (const ScriptError &e) {
            // The thrown message is bare: the "-> Error: " and " !" of the printed form are
            // absent.
            EXPECT_STREQ(e.message, c.message);
            EXPECT_STREQ(e.label, c.label);
        }
    }
    // Read before mus_Close below, so that the test's own closing cannot count.
    EXPECT_EQ(player.closed, 0);  // the music plays on
    mus_Close();
    mus_SetPlayer(nullptr);
}

TEST(ScriptTrap, MissingScriptAndSectionErrorsThrow) {
    // Section inc takes in s, which is allowed, and then itself, which is the error.
    ScriptFile script("s\nx: constant(k=1);\n}\ninc\n<s>;\n<inc>;\n}\n");
    // One trap serves both errors: it stays in force after the first throw.
    ScriptTrap trap;
    try {
        script.Load("inc");
        ADD_FAILURE() << "no error";
    } catch (const ScriptError &e) {
        EXPECT_STREQ(e.message, "lst_Load(): section 'inc' includes itself");
    }
    lst_SetScript("/nonexistent/brumtolin.plg");
    try {
        lst_Load("s", nullptr);
        ADD_FAILURE() << "no error";
    } catch (const ScriptError &e) {
        EXPECT_STREQ(e.message, "Can't load brumtolin.plg! /nonexistent/brumtolin.plg does not exist.");
    }
    // The script path is a global setting, so the missing one must not outlast this test.
    lst_SetScript(script.path().c_str());
}

TEST(ScriptTrap, TrapsNestAndCloseInOrder) {
    EXPECT_FALSE(err_Trapped());
    {
        ScriptTrap outer;
        {
            ScriptTrap inner;
            EXPECT_TRUE(err_Trapped());
        }
        // Closing the inner trap must give back the outer one rather than switch trapping off.
        EXPECT_TRUE(err_Trapped());
    }
    EXPECT_FALSE(err_Trapped());
}

}  // namespace
