// Every plug-in type declares what it reads: the tables are whole, and every lookup a type makes
// while its statements are built (every type of the default content, and the types, keys and
// switching modes it does not use) names a parameter its table declares.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "graph/factory.h"
#include "graph/param_table.h"
#include "graph/params.h"
#include "graph/plugin.h"
#include "program/plugin_types.h"
#include "support/script_fixture.h"
#include "tools/live/check.h"
#include "video/screen.h"

namespace {

std::set<std::pair<std::string, std::string>> lookups;  // (type, lookup name)

void Record(const PlugInEntry *entry, const char *name) {
    if (entry && entry->type) lookups.insert({entry->type, name});
}

TEST(ParamTables, EveryTypeDeclaresItsParametersWhole) {
    int count = 0;
    const PlugInType *types = typ_Table(&count);
    ASSERT_EQ(count, 17);
    for (int t = 0; t < count; t++) {
        SCOPED_TRACE(types[t].name);
        const ParamTable *table = types[t].params;
        ASSERT_NE(table, nullptr);
        EXPECT_GT(strlen(table->summary), 10u);
        ASSERT_GT(table->count, 0);
        std::set<std::string> names;
        for (int i = 0; i < table->count; i++) {
            const ParamRow &row = table->rows[i];
            EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
            for (const char *c = row.name; *c; c++) EXPECT_FALSE(*c >= 'A' && *c <= 'Z') << row.name;
            EXPECT_TRUE(*row.fallback && *row.range && *row.meaning) << row.name;
            std::string name = row.name;  // a family by one of its members
            if (name.size() > 3 && name.compare(name.size() - 3, 3, "<n>") == 0) name.replace(name.size() - 3, 3, "7");
            EXPECT_EQ(par_Find(table, (" " + name + "=").c_str()), &row) << row.name;
        }
    }
}

TEST(ParamTables, NumberedFamiliesAndCaseAreFound) {
    int count = 0;
    const PlugInType *types = typ_Table(&count);
    const PlugInType *fork = nullptr;
    for (int t = 0; t < count; t++)
        if (strcmp(types[t].name, "fork") == 0) fork = &types[t];
    ASSERT_NE(fork, nullptr);
    EXPECT_STREQ(par_Find(fork->params, " s12=")->name, "s<n>");
    EXPECT_STREQ(par_Find(fork->params, " K3=")->name, "k<n>");
    EXPECT_STREQ(par_Find(fork->params, " num=")->name, "num");
    EXPECT_EQ(par_Find(fork->params, " s="), nullptr);
    EXPECT_EQ(par_Find(fork->params, " s1x="), nullptr);
    EXPECT_EQ(par_Find(fork->params, " frq="), nullptr);
}

TEST(ParamTables, EveryLookupIsDeclared) {
    lookups.clear();
    lst_SetLookupHook(Record);
    // The modes the default content leaves out.
    ScriptFile script(
        "s\n"
        "a= selector(type=1,num=2,k1='a,k2='b,v1=1,v2=2);\n"
        "b= selector(type=2,num=2,key='c);\n"
        "c= selector(type=0,num=2,inc='d,dec='e);\n"
        "d= fork(type=1,num=2,k1='a,k2='b);\n"
        "e= fork(type=2,num=2,key='c);\n"
        "f= fork(type=3,num=2,time=1,t1=0,t2=1);\n"
        "g= key(inc='a,dec='b,min=0,max=2,start=1,step=0.5);\n"
        "h= constant(k=3);\n"
        "i= rotozoom(angle=j,zoom=2,x=1,y=2,dx=3,dy=4,edge=1);\n"
        "j= integral(in=2);\n"
        "}\n");
    PlugInEntry *list = script.Load("s");
    for (const char *label : {"a", "b", "c", "d", "e", "f", "g", "h", "i"}) plg_Get(list, label);
    // Every type, as the default content uses it.
    const std::string build = BRUM_BINARY_DIR;
    bool content = std::filesystem::exists(build + "/brumtolin.dat");
    if (content) {
        FILE *out = tmpfile();
        EXPECT_EQ(live_Check(build, out), 0);
        fclose(out);
    }
    lst_SetLookupHook(nullptr);
    int count = 0;
    const PlugInType *types = typ_Table(&count);
    std::set<std::string> seen;
    for (const auto &[type, name] : lookups) {
        seen.insert(type);
        const PlugInType *found = nullptr;
        for (int t = 0; t < count; t++)
            if (type == types[t].name) found = &types[t];
        ASSERT_NE(found, nullptr) << type;
        EXPECT_NE(par_Find(found->params, name.c_str()), nullptr) << type << " reads '" << name << "' undeclared";
    }
    if (content) {
        EXPECT_EQ(seen.size(), (size_t)count) << "the default content and the modes above use every type";
    }
}

}  // namespace
