// Scenes built and asked for one frame as the program's start-up does: one that cannot run ends
// with a script error and exit code 1 instead of overflowing the stack, looping for ever or
// taking all memory (streams that ask for themselves, a fork of too many streams, a Screen of a
// size no scene can show), while feedback and long chains are still served. Each scene runs in
// a child process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "graph/factory.h"
#include "graph/plugin.h"
#include "support/fixtures.h"
#include "support/script_fixture.h"

namespace {

enum { SERVED = 99 };  // the child's code when the frame was made

struct StartUpCase {
    const char *why;
    std::string statements;  // the body of the scene's section
    int code;
    std::string out;  // what the child printed
};

std::string Error(const std::string &message) { return "\n\n-> Error: " + message + " !\n"; }
std::string ScriptError(const std::string &message) { return "-> Error: " + message + " !\n"; }

// o1 = mixer(in=o2) ... down to a blank canvas: a chain of n streams below the output.
std::string Chain(int n) {
    std::string text = "output = mixer(in=o1,op=12);\n";
    for (int i = 1; i < n; i++)
        text += "o" + std::to_string(i) + " = mixer(in=o" + std::to_string(i + 1) + ",op=12);\n";
    return text + "o" + std::to_string(n) + " = mixer(op=12);\n";
}

TEST(ScriptStartUp, ScenesThatCannotRunEndWithAScriptError) {
    const std::string nested = "stream requests nested too deep at ";
    const std::string size = "screen size ";
    const std::string sides = " not usable: each side must be 1 to 4096";
    const StartUpCase cases[] = {
        {"mixer asking for itself", "output = mixer(in=output,op=2);\n", 1, Error(nested + "'output'")},
        {"mixer and shift asking for each other",
         "a = mixer(in=b,op=2);\nb = shift(tex=a,type=0);\noutput = mixer(in=a,op=2);\n", 1, Error(nested + "'b'")},
        {"shift asking for itself", "output = shift(in=output,type=0);\n", 1, Error(nested + "'output'")},
        {"mirror asking for itself", "output = mirror(in=output);\n", 1, Error(nested + "'output'")},
        {"blender asking for itself", "output = blender(in=output,ani=a.ani);\n", 1, Error(nested + "'output'")},
        {"fork that is its own input", "output = fork(num=2,s1=output);\n", 1, Error(nested + "'output'")},
        {"fork of 10^8 streams", "a = mixer();\noutput = fork(num=100000000,in=a);\n", 1,
         Error("number of forked streams above 4096")},
        {"fork of one stream too many", "output = fork(num=4097);\n", 1, Error("number of forked streams above 4096")},
        {"fork of the most streams", "output = fork(num=4096);\n", SERVED, ""},
        {"screen width past a float", "output = screen(xres=1e39,pal=pal);\n", 1, ScriptError(size + "inf x 240" + sides)},
        {"screen width minus zero", "output = screen(xres=-0,pal=pal);\n", 1, ScriptError(size + "-0 x 240" + sides)},
        {"screen width below one", "output = screen(xres=0.5,pal=pal);\n", 1, ScriptError(size + "0.5 x 240" + sides)},
        {"negative screen height", "output = screen(yres=-640,pal=pal);\n", 1, ScriptError(size + "320 x -640" + sides)},
        {"screen of 10^10 pixels", "output = screen(xres=100000,yres=100000,pal=pal);\n", 1,
         ScriptError(size + "100000 x 100000" + sides)},
        {"screen one pixel too wide", "output = screen(xres=4097,yres=1,pal=pal);\n", 1,
         ScriptError(size + "4097 x 1" + sides)},
        {"screen of the widest and the lowest size", "output = screen(xres=4096,yres=1,pal=pal);\n", SERVED, ""},
        {"feedback through a loop", "output = loop(in=m);\nm = mixer(in=output,op=12);\n", SERVED, ""},
        {"feedback through a window", "output = window(in=m,win=output,w=8,h=8);\nm = mixer(op=12);\n", SERVED, ""},
        {"a chain of 200 streams", Chain(200), SERVED, ""},
    };
    TempDir dir;
    const Bytes palette(768, 1);
    const Bytes animation = {'a', 'n', 'i', 0, 0, 0, 0, 0, 0, 1, 0, 1, 0};  // one frame, no layers
    for (const StartUpCase &c : cases) {
        ScriptFile script("s\n" + c.statements + "}\n");
        ChildResult r = sc_InChild([&] {
            alarm(60);  // a request that loops for ever ends the child, not the test
            fx_OpenArchive(dir / "test.dat", {{"pal", palette}, {"a.ani", animation}});
            plg_Get(script.Load("s"), "output")->GetStream(0, 0);
        });
        EXPECT_EQ(r.code, c.code) << c.why;
        EXPECT_EQ(r.out, c.out) << c.why;
    }
}

}  // namespace
