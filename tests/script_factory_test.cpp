// The factory: shared and private statements, self-reference, the Calculator registered while a
// statement is built, and the messages of unknown labels and types and of requests of the
// wrong family.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/constant.h"
#include "graph/expr/calculator.h"
#include "graph/factory.h"
#include "graph/layer.h"
#include "graph/plugin.h"
#include "support/script_fixture.h"
#include "values/oscilator.h"

namespace {

TEST(ScriptFactory, TableMatchesLowerCaseNamesExactly) {
    EXPECT_NE(fac_Find("oscilator"), nullptr);
    EXPECT_NE(fac_Find("constant"), nullptr);
    for (const char *name : {"Constant", "constant ", "const", "", "calculator", "layer"}) {
        EXPECT_EQ(fac_Find(name), nullptr) << name;
    }
}

TEST(ScriptFactory, SharedIsBuiltOncePrivateForEveryReference) {
    ScriptFile script(
        "s\nsh = constant(k=1);\npr: constant(k=2);\nno constant;\n"
        "u1: oscilator(amp=sh,add=pr,freq=no);\nu2: oscilator(amp=sh,add=pr,freq=no);\n}\n");
    PlugInEntry *list = script.Load("s");
    auto *u1 = static_cast<Oscilator *>(plg_Get(list, "u1"));
    auto *u2 = static_cast<Oscilator *>(plg_Get(list, "u2"));
    EXPECT_EQ(u1->amp, u2->amp) << "shared";
    EXPECT_NE(u1->add, u2->add) << "private";
    EXPECT_NE(u1->freq, u2->freq) << "no mark is private too";
    PlugInEntry *pr = sc_Find(list, "pr");
    EXPECT_EQ(pr->instance, u2->add) << "the instance is the one built last";
    EXPECT_EQ(pr->instance->next, u1->add) << "earlier instances stay chained behind";
    EXPECT_EQ(u1->add->GetValue(), 2.0f);
    EXPECT_EQ(plg_Get(list, "sh"), u1->amp);
}

TEST(ScriptFactory, LaterStatementWithTheSameLabelWins) {
    ScriptFile script("s\na: constant(k=1);\na: constant(k=2);\n}\n");
    EXPECT_EQ(plg_Get(script.Load("s"), "a")->GetValue(), 2.0f);
}

TEST(ScriptFactory, ConstantReadsKWithZeroDefault) {
    ScriptFile script("s\nz: constant;\nk: constant(k=-3.25);\n}\n");
    PlugInEntry *list = script.Load("s");
    EXPECT_EQ(plg_Get(list, "z")->GetValue(), 0.0f);
    EXPECT_EQ(plg_Get(list, "k")->GetValue(), -3.25f);
}

TEST(ScriptFactory, SharedStatementReceivesItselfAsInput) {
    ScriptFile script("s\nloop = oscilator(amp=loop);\n}\n");
    PlugInEntry *list = script.Load("s");
    auto *o = static_cast<Oscilator *>(plg_Get(list, "loop"));
    EXPECT_EQ(o->amp, o);
    EXPECT_EQ(sc_Find(list, "loop")->instance, o);
    EXPECT_EQ(o->next, nullptr);
}

TEST(ScriptFactory, CalculatorIsTheInstanceWhileTheStatementIsBuilt) {
    // Lookup order: fce, amp, add, freq, phase, time.
    ScriptFile script("s\nme = oscilator(amp=[1],add=me,phase=[2],time=me);\n}\n");
    PlugInEntry *list = script.Load("s");
    auto *o = static_cast<Oscilator *>(plg_Get(list, "me"));
    ASSERT_NE(dynamic_cast<Calculator *>(o->amp), nullptr);
    ASSERT_NE(dynamic_cast<Calculator *>(o->phase), nullptr);
    EXPECT_EQ(o->add, o->amp) << "the reference received the Calculator";
    EXPECT_EQ(o->time, o->phase) << "and later the newer Calculator";
    PlugInEntry *me = sc_Find(list, "me");
    EXPECT_EQ(me->instance, o) << "the finished plug-in is stored";
    EXPECT_EQ(o->next, nullptr) << "the Calculators are in the inputs chain, not the instances";
    EXPECT_EQ(me->inputs, o->phase);
    EXPECT_EQ(me->inputs->next, o->freq);
    EXPECT_EQ(me->inputs->next->next, o->amp);
    EXPECT_EQ(me->inputs->next->next->next, o->fce);
}

TEST(ScriptFactory, UnreferencedStatementIsNeverBuilt) {
    ScriptFile script("s\nbad: Screen(in=nowhere);\nout: constant(k=1);\n}\n");
    PlugInEntry *list = script.Load("s");
    EXPECT_EQ(plg_Get(list, "out")->GetValue(), 1.0f);
    EXPECT_EQ(sc_Find(list, "bad")->instance, nullptr);
}

TEST(ScriptFactory, PrivateCycleThroughASharedStatementCloses) {
    ScriptFile script("s\np: oscilator(amp=sh);\nsh = oscilator(amp=p);\n}\n");
    PlugInEntry *list = script.Load("s");
    auto *p = static_cast<Oscilator *>(plg_Get(list, "p"));
    auto *sh = static_cast<Oscilator *>(p->amp);
    EXPECT_EQ(sh, sc_Find(list, "sh")->instance);
    auto *inner = static_cast<Oscilator *>(sh->amp);
    EXPECT_NE(inner, p) << "private: the shared one got its own copy";
    EXPECT_EQ(inner->amp, sh);
    EXPECT_EQ(sc_Find(list, "p")->instance, p) << "the outer build is stored last";
    EXPECT_EQ(p->next, inner) << "the inner build stays owned by the statement";
    EXPECT_EQ(inner->next, nullptr);
}

TEST(ScriptFactory, InnerBuildsBehindACalculatorAreChainedOnce) {
    // p's Calculator is p's instance when sh builds p again; the inner p is chained behind the
    // outer one, not behind the Calculator (which the inputs chain owns).
    ScriptFile script("s\nfirst: oscilator(amp=p);\np: oscilator(amp=[1],add=sh,phase=sh);\n"
                      "sh = oscilator(amp=p,add=p);\n}\n");
    PlugInEntry *list = script.Load("s");
    auto *first = static_cast<Oscilator *>(plg_Get(list, "first"));
    auto *p = static_cast<Oscilator *>(plg_Get(list, "p"));
    auto *sh = static_cast<Oscilator *>(sc_Find(list, "sh")->instance);
    EXPECT_EQ(p->add, sh);
    std::vector<PlugIn *> chain;
    for (PlugIn *q = sc_Find(list, "p")->instance; q; q = q->next) chain.push_back(q);
    // The build for first made sh, which built p twice inside it; the later build found sh.
    ASSERT_EQ(chain.size(), 4u) << "newest first: p, the build for first, its two inner ones";
    EXPECT_EQ(chain[0], p);
    EXPECT_EQ(chain[1], first->amp);
    EXPECT_EQ(chain[2], sh->add);
    EXPECT_EQ(chain[3], sh->amp);
}

TEST(ScriptFactory, RequestOfTheWrongFamilyFails) {
    ScriptFile script("s\nv: constant(k=1);\n}\n");
    PlugInEntry *list = script.Load("s");
    ChildResult value = sc_InChild([&] { plg_Get(list, "v")->GetStream(8, 8); });
    EXPECT_EQ(value.code, 1);
    EXPECT_EQ(value.out, "\n\n-> Error: stream request on value plugin !\n");
    ChildResult stream = sc_InChild([] { Layer(nullptr, nullptr).GetValue(); });
    EXPECT_EQ(stream.code, 1);
    EXPECT_EQ(stream.out, "\n\n-> Error: value request on stream plugin !\n");
    ChildResult fail = sc_InChild([] { plg_Fail(nullptr, "bad mode"); });
    EXPECT_EQ(fail.code, 1);
    EXPECT_EQ(fail.out, "\n\n-> Error: bad mode !\n");
}

TEST(ScriptFactory, ScriptErrorsNameTheLabelOrType) {
    struct Case { const char *why, *script, *label, *message; } cases[] = {
        {"label not in the scene", "s\na: constant;\n}\n", "output",
         "-> Error: plg_Get(): label 'output' doesn't exists !\n"},
        {"labels are case-sensitive", "s\nout: constant;\n}\n", "Out",
         "-> Error: plg_Get(): label 'Out' doesn't exists; did you mean 'out'? !\n"},
        {"type with a capital", "s\nout: Screen(xres=1);\n}\n", "out",
         "-> Error: plg_Get(): plugin 'Screen' doesn't exists; did you mean 'screen'? !\n"},
        {"misspelt type", "s\nout: mixr(op=1);\n}\n", "out",
         "-> Error: plg_Get(): plugin 'mixr' doesn't exists; did you mean 'mixer'? !\n"},
        {"misspelt input label, the nearest of the scene's",
         "s\nspin: constant;\nspeed: constant;\nout: oscilator(amp=sped);\n}\n", "out",
         "-> Error: plg_Get(): label 'sped' doesn't exists; did you mean 'speed'? !\n"},
        {"two letters swapped in a type", "s\nout: mxier(op=1);\n}\n", "out",
         "-> Error: plg_Get(): plugin 'mxier' doesn't exists; did you mean 'mixer'? !\n"},
        {"two letters swapped in a short label", "s\nneg: constant;\nout: oscilator(amp=nge);\n}\n", "out",
         "-> Error: plg_Get(): label 'nge' doesn't exists; did you mean 'neg'? !\n"},
        {"a statement is never its own hint", "s\nfx: oscilator(amp=x);\n}\n", "fx",
         "-> Error: plg_Get(): label 'x' doesn't exists !\n"},
        {"a type too far from every name", "s\nout: wobble;\n}\n", "out",
         "-> Error: plg_Get(): plugin 'wobble' doesn't exists !\n"},
        {"missing input label", "s\nout: oscilator(amp=ghost);\n}\n", "out",
         "-> Error: plg_Get(): label 'ghost' doesn't exists !\n"},
        {"private statement naming itself", "s\np: oscilator(amp=p);\n}\n", "p",
         "-> Error: plg_Get(): statement 'p' refers to itself !\n"},
        {"private cycle through another private", "s\na: oscilator(amp=b);\nb: oscilator(add=a);\n}\n",
         "a", "-> Error: plg_Get(): statement 'a' refers to itself !\n"},
        {"private cycle through an expression", "s\np: oscilator(amp=[1+p]);\n}\n", "p",
         "-> Error: plg_Get(): statement 'p' refers to itself !\n"},
        {"private cycle entered from a shared one",
         "s\nsh = oscilator(amp=a);\na: oscilator(amp=b);\nb: oscilator(amp=a);\n}\n", "sh",
         "-> Error: plg_Get(): statement 'a' refers to itself !\n"},
        {"empty scene", "s\n}\n", "output", "-> Error: plg_Get(): label 'output' doesn't exists !\n"},
    };
    for (const auto &c : cases) {
        ScriptFile script(c.script);
        ChildResult r = sc_InChild([&] { plg_Get(script.Load("s"), c.label); });
        EXPECT_EQ(r.code, 1) << c.why;
        EXPECT_EQ(r.out, c.message) << c.why;
    }
}

}  // namespace

namespace {

TEST(ScriptFactory, ValueAskedWhileItIsBuiltFails) {
    struct Case { const char *why, *scene, *label; } cases[] = {
        {"a key's start reaches the shared path that builds it",
         "s\np = path(type=2,num=2,time=k,y=1,2);\nk: key(start=p);\n}\n", "p"},
        {"through the Calculator registered as the instance",
         "s\nsh = oscilator(amp=[k]);\nk: key(start=sh);\n}\n", "sh"},
        {"a selector's type", "s\nsh = oscilator(amp=q);\nq: selector(num=2,type=sh);\n}\n", "sh"},
    };
    for (const auto &c : cases) {
        ScriptFile script(c.scene);
        PlugInEntry *list = script.Load("s");
        ChildResult r = sc_InChild([&] { plg_Get(list, c.label); });
        EXPECT_EQ(r.code, 1) << c.why;
        EXPECT_EQ(r.out, "\n\n-> Error: value request on a plugin under construction !\n") << c.why;
    }
}

}  // namespace

namespace {

TEST(ScriptFactory, InputsMadeByAnInnerBuildStayInTheChain) {
    // Parsing p's expression builds sh, which builds p again; that inner build adds its own
    // Calculator and defaults to p's inputs chain before the outer Calculator is in it.
    ScriptFile script("s\nfirst: oscilator(amp=p);\np: oscilator(amp=[sh]);\nsh = oscilator(amp=p);\n}\n");
    PlugInEntry *list = script.Load("s");
    auto *outer = static_cast<Oscilator *>(plg_Get(list, "first"))->amp;
    PlugInEntry *p = sc_Find(list, "p");
    int count = 0;
    bool outerCalculator = false;
    for (PlugIn *q = p->inputs; q; q = q->next, count++) {
        if (q == static_cast<Oscilator *>(outer)->amp) outerCalculator = true;
    }
    EXPECT_TRUE(outerCalculator);
    EXPECT_EQ(count, 12) << "two Calculators and five defaults for each build";
}

}  // namespace

namespace {

TEST(ScriptFactory, DoublingPrivateGraphIsBounded) {
    // Each statement names the next one twice: 2^20 copies of the last one.
    std::string scene = "s\n";
    for (int i = 0; i < 20; i++) {
        scene += "o" + std::to_string(i) + ": oscilator(amp=o" + std::to_string(i + 1) + ",add=o" +
                 std::to_string(i + 1) + ");\n";
    }
    scene += "o20: constant;\n}\n";
    ScriptFile script(scene);
    PlugInEntry *list = script.Load("s");
    ChildResult r = sc_InChild([&] { plg_Get(list, "o0"); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.substr(0, 44), "-> Error: plg_Get(): more than 65536 plugins");
    // Ten levels are 2047 builds, well inside the bound.
    EXPECT_EQ(plg_Get(list, "o10")->GetValue(), plg_Get(list, "o10")->GetValue());
}

}  // namespace
