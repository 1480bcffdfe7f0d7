// Names in statements that their type does not read are warned about, with the declared name
// nearest to them; names the type reads, list items and expressions are not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/failure.h"
#include "graph/param_check.h"
#include "support/script_fixture.h"

namespace {

// Runs small scripts through par_CheckNames and compares the warnings it raises, as text, with
// those listed for each case. The hook is a plain function without a context argument, so Collect
// hands its results to the test through this shared list, which must be emptied before each case.
std::vector<std::string> warnings;

void Collect(const PlugInEntry *where, const char *message) {
    warnings.push_back(std::to_string(where ? where->line : 0) + ": " + message);
}

TEST(ParamCheck, UnreadNamesAreWarnedWithTheNearest) {
    struct Case {
        const char *statement;
        // Compared whole, so an empty list demands silence.
        std::vector<std::string> expect;
    } cases[] = {
        {"a= oscilator(fce=4,frq=1);", {"2: oscilator has no parameter 'frq'; did you mean 'freq'?"}},
        {"a= oscilator(fce=4,freq=1,phase=0,amp=2,add=1,time=0);", {}},
        {"a= mixer(op=3,Int=3);", {"2: mixer has no parameter 'Int'; did you mean 'int'?"}},
        {"a= window(W=3,h=2);", {"2: window has no parameter 'W'; did you mean 'w'?"}},
        {"a= fork(type=1,num=2,k1='a,k2='b,s1=x,s2=y);", {}},
        {"a= selector(type=3,num=2,t1=0,t2=1,v1=1,v2=[x=2]);", {}},
        {"a= path(num=4,type=2,y=0,1,2,3,time=1);", {}},
        {"a= screen(pal=p,zzzzzz=1);", {"2: screen has no parameter 'zzzzzz'"}},
        {"a= nosuchtype(x=1);", {}},
        {"a= constant(k=1,\nkk=2);", {"2: constant has no parameter 'kk'; did you mean 'k'?"}},
    };
    err_SetWarningHook(Collect);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        ScriptFile script(std::string("s\n") + c.statement + "\n}\n");
        warnings.clear();
        par_CheckNames(script.Load("s"));
        EXPECT_EQ(warnings, c.expect);
    }
    err_SetWarningHook(nullptr);
}

}  // namespace
