// Path: the four curve types at the sample points of their definitions, scale and offset, the
// reading of the y= list, and the construction failures in their order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graph/factory.h"
#include "graph/plugin.h"
#include "support/script_fixture.h"
#include "values/path.h"
#include "values/spline.h"

namespace {

// Builds a fresh path with x as its constant time and asks it once, so no sample depends on an
// earlier one.
float Sample(const std::string &params, float x) {
    ScriptFile script("s\np: path(time=" + std::to_string(x) + "," + params + ");\n}\n");
    return plg_Get(script.Load("s"), "p")->GetValue();
}

TEST(ValuesPath, CurvesAtTheirSamplePoints) {
    // Type 2 runs straight between points and holds the ends: at 1.25 it is 10 + 0.25 * 10 = 12.5.
    // Type 3 does the same on a loop of num units whose last stretch leads back to the first
    // point: 2.5 lies halfway from 20 to 0, giving 10, and -0.5 wraps to 2.5.
    struct Case { const char *params; float x, expect; } cases[] = {
        {"type=2,num=3,y=0,10,20", 0.5f, 5}, {"type=2,num=3,y=0,10,20", 1.25f, 12.5f},
        {"type=2,num=3,y=0,10,20", -3, 0}, {"type=2,num=3,y=0,10,20", 2, 20},
        {"type=2,num=3,y=0,10,20", 7, 20},
        {"type=3,num=3,y=0,10,20", 2.5f, 10}, {"type=3,num=3,y=0,10,20", 3, 0},
        {"type=3,num=3,y=0,10,20", -0.5f, 10}, {"type=3,num=3,y=0,10,20", 0, 0},
        {"type=3,num=3,y=0,10,20", -3, 0}, {"type=3,num=3,y=0,10,20", 4.5f, 15},
        {"type=0,num=3,y=0,1,0", 0.5f, 0.6875f}, {"type=0,num=3,y=0,1,0", 1, 1},
        {"type=0,num=3,y=0,1,0", 2, 0}, {"type=0,num=3,y=0,1,0", 9, 0},
        {"type=0,num=3,y=0,1,0", -1, 0}, {"num=3,y=0,1,0", 1.5f, 0.6875f},
        {"type=1,num=3,y=0,10,20", 0, 20}, {"type=1,num=3,y=0,10,20", 3, 20},
        {"type=1,num=3,y=0,10,20", 1, 0}, {"type=1,num=3,y=0,10,20", -1, 10},
        {"type=1,num=3,y=0,10,20", 2, 10}, {"type=1,num=3,y=0,10,20", 302, 10},
        {"type=1,num=4,y=1,2,3,4", 4, 4}, {"type=1,num=4,y=1,2,3,4", -2, 2},
        // scale and offset
        {"type=2,num=2,org=5,scale=2,y=0,10", 0.5f, 15},
        // the list: non-numbers are 0 at their place, missing values 0, extra ones ignored
        {"type=2,num=3,y=4,x,8", 1, 0}, {"type=2,num=3,y=4,x,8", 2, 8},
        {"type=2,num=4,y=4,8", 3, 0}, {"type=2,num=2,y=4,8,100", 1, 8},
        {"type=2,num=2,y=-1e1,+.5", 0, -10}, {"type=2,num=2,y=-1e1,+.5", 1, 0.5f},
    };
    // Type 1 is a loop read one point late: a whole x gives point (x - 1) modulo num, counted from
    // 0. With three points x = 0 gives the last, 20, and 302 gives 301 mod 3 = 1, so 10. For type
    // 0 the 0.6875 at 0.5 equals 1.5 * 0.5 - 0.5 * 0.125, where a straight line would give 0.5.
    for (const auto &c : cases) {
        EXPECT_NEAR(Sample(c.params, c.x), c.expect, 1e-4) << c.params << " at " << c.x;
    }
}

TEST(ValuesPath, NoTimeHoldsTheStart) {
    // Without time= the position is 0. That is the first point for types 0 and 2, but the last one
    // for type 1, whose loop is shifted by one point, hence 0 and not 7.
    struct Case { const char *params; float expect; } cases[] = {
        {"type=0,num=3,y=7,1,0", 7}, {"type=2,num=3,y=7,1,0", 7}, {"type=1,num=3,y=7,1,0", 0},
    };
    for (const auto &c : cases) {
        ScriptFile script(std::string("s\np: path(") + c.params + ");\n}\n");
        EXPECT_NEAR(plg_Get(script.Load("s"), "p")->GetValue(), c.expect, 1e-5) << c.params;
    }
}

TEST(ValuesPath, RequestsTimeScaleOrgAndTypeOnce) {
    ScriptFile script("s\np: path(type=T,time=X,org=O,scale=S,num=2,y=0,10);\nT: c;\nX: c;\nO: c;\nS: c;\n}\n");
    PlugInEntry *list = script.Load("s");
    std::string log;
    sc_Share(list, "T", new LoggingValue("T", &log, {2}));
    sc_Share(list, "X", new LoggingValue("X", &log, {0.5f}));
    sc_Share(list, "O", new LoggingValue("O", &log, {1}));
    sc_Share(list, "S", new LoggingValue("S", &log, {2}));
    PlugIn *p = plg_Get(list, "p");
    // The type is needed to build the table, so it is asked at construction and not again; the
    // other three inputs wait for the first request.
    EXPECT_EQ(log, "T");
    log.clear();
    // Halfway between 0 and 10 is 5, and org + scale * 5 = 1 + 2 * 5 = 11.
    EXPECT_EQ(p->GetValue(), 11.0f);
    EXPECT_EQ(log, "XSO");
}

TEST(ValuesPath, EvalStaysInsideTheTableForAnyPosition) {
    for (int type = 0; type < 4; type++) {
        SplineTable *table = spl_Build(3, type, "1 2 3");
        ASSERT_NE(table, nullptr);
        // None of these but -2^31 fits an int, and converting such a float to int is undefined in
        // C++. A position must therefore be brought into range before it becomes a table index.
        for (float x : {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 2147483648.0f, -2147483648.0f}) {
            float v = spl_Eval(table, type, x);
            (void)v;  // any value; the sanitizer build checks the reads
        }
        // The caller owns the table and passes the type it was built with.
        spl_Free(table, type);
    }
    // spl_Build reports a bad point count by returning null, here one point too many and, for type
    // 0, one fewer than its minimum of 3.
    EXPECT_EQ(spl_Build(SPL_MAX_POINTS + 1, 2, "1"), nullptr);
    EXPECT_EQ(spl_Build(2, 0, "1 2"), nullptr);
}

TEST(ValuesPath, ConstructionFailuresInTheirOrder) {
    // The rows with two faults show the order: type=4,num=1 reports the type, so the type is
    // checked before the count, and type=3 without num= or y= reports the count, so the count
    // comes before the list.
    struct Case { const char *params, *message; } cases[] = {
        {"type=0,num=2,y=1,2", "minimum for num= of spline control points is 3"},
        {"type=1,num=2,y=1,2", "minimum for num= of spline control points is 3"},
        {"type=2,num=1,y=1", "minimum for num= of control points is 2"},
        {"type=3", "minimum for num= of control points is 2"},
        {"type=4,num=1", "unknown spline type"},
        {"type=-1,num=5,y=1", "unknown spline type"},
        {"type=2,num=100000,y=1", "incorrect spline"},
    };
    for (const auto &c : cases) {
        ScriptFile script(std::string("s\np: path(") + c.params + ");\n}\n");
        PlugInEntry *list = script.Load("s");
        ChildResult r = sc_InChild([&] { plg_Get(list, "p"); });
        EXPECT_EQ(r.code, 1) << c.params;
        EXPECT_EQ(r.out, std::string("\n\n-> Error: ") + c.message + " !\n") << c.params;
    }
    // With a valid type and count the missing list is what fails, and its message comes from the
    // parameter parser in another form, without the leading blank lines.
    ScriptFile script("s\np: path(type=2,num=2);\n}\n");
    PlugInEntry *list = script.Load("s");
    ChildResult r = sc_InChild([&] { plg_Get(list, "p"); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "-> Error: lst_Parse(): parameter y= is compulsory !\n");
}

}  // namespace
