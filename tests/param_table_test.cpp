// Every plug-in type declares what it reads: the tables are whole, every lookup a type makes
// while its statements are built (every type of the default content, and the types, keys and
// switching modes it does not use) names a parameter its table declares, and every default
// number a type takes for an absent parameter is the one its row's fallback begins with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graph/failure.h"
#include "graph/factory.h"
#include "graph/param_table.h"
#include "graph/params.h"
#include "graph/plugin.h"
#include "program/plugin_types.h"
#include "support/script_fixture.h"
#include "support/stream_scene.h"
#include "tools/live/check.h"
#include "values/music_table.h"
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
            EXPECT_EQ(par_Find(table, par_Lookup(row, 7).text), &row) << row.name << ": the lookup name finds its row";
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

TEST(ParamTables, DefaultIsTheNumberTheFallbackBeginsWith) {
    struct Case { const char *why, *fallback; bool has; float k; } cases[] = {
        {"a plain number", "320", true, 320},
        {"a fraction, as strtof rounds it", "0.1", true, 0.1f},
        {"words after the number", "0 (never)", true, 0},
        {"sign and exponent", "-2.5e1 px", true, -25},
        {"sign and point first", "+.5", true, 0.5f},
        {"words only", "a blank canvas", false, 0},
        {"another parameter's name", "xres", false, 0},
        {"strtof's inf is no number here", "inf", false, 0},
        {"nor its nan", "nan", false, 0},
        {"nor a number after a blank", " 1", false, 0},
        {"a lone sign", "-", false, 0},
        {"a point before a word", ".x", false, 0},
        {"empty", "", false, 0},
    };
    for (const Case &c : cases) {
        ParamRow row = {"k", PARAM_VALUE, c.fallback, "any", "a number"};
        float k = -99;
        EXPECT_EQ(par_Default(row, &k), c.has) << c.why;
        if (c.has) {
            EXPECT_EQ(k, c.k) << c.why;
        }
    }
}

// Lookup name -> every default number a type's constructor took for it, absent.
std::multimap<std::string, float> defaults;

void RecordDefault(const PlugInEntry *, const char *name, float k) { defaults.emplace(name, k); }

// What a statement of a type needs to be built at all (the archive below holds the files), in
// the order of the statement: path's y= takes the rest of it. fork and selector switch by
// times, so that their t<n> are read too.
const std::map<std::string, std::vector<std::string>> needs = {
    {"texture", {"in=pic.png"}},
    {"screen", {"pal=pal"}},
    {"blender", {"ani=walk"}},
    {"path", {"num=2", "type=2", "y=1,2"}},
    {"fork", {"num=2", "type=3"}},
    {"selector", {"num=2", "type=3"}},
};

std::string Join(const std::vector<std::string> &words) {
    std::string text;
    for (const std::string &word : words) text += (text.empty() ? "" : ",") + word;
    return text;
}

// A number or value parameter whose fallback begins with its default (keys are left out).
bool IsNumeric(const ParamRow &row) {
    float k;
    return (row.kind == PARAM_VALUE || row.kind == PARAM_NUMBER) && par_Default(row, &k);
}

TEST(ParamTables, AnAbsentParameterTakesTheNumberItsRowSays) {
    TempDir dir;
    Bytes animation(9, 'n');
    for (uint8_t b : {1, 0, 1, 0}) animation.push_back(b);  // one frame, no sprites
    fx_OpenArchive(dir / "test.dat", {{"pal", Bytes(768)},
                                       {"pic.png", sfx_Png(1, 1, PNG_COLOR_TYPE_PALETTE, {1})},
                                       {"walk", animation}});
    mt_SetStandIn(std::make_shared<MusicTable>());
    lst_SetDefaultHook(RecordDefault);
    int count = 0;
    const PlugInType *types = typ_Table(&count);
    for (int t = 0; t < count; t++) {
        const PlugInType &type = types[t];
        SCOPED_TRACE(type.name);
        auto need = needs.find(type.name);
        std::vector<std::string> base = need == needs.end() ? std::vector<std::string>() : need->second;
        // The statement with what it needs, then without each of those that is a number with a
        // default of its own (its build may fail after that parameter is read).
        std::vector<std::vector<std::string>> statements = {base};
        for (size_t i = 0; i < base.size(); i++) {
            const ParamRow *row = par_Find(type.params, (" " + base[i].substr(0, base[i].find('=') + 1)).c_str());
            ASSERT_NE(row, nullptr) << base[i];
            if (!IsNumeric(*row)) continue;
            std::vector<std::string> without = base;
            without.erase(without.begin() + (long)i);
            statements.push_back(without);
        }
        defaults.clear();
        for (size_t i = 0; i < statements.size(); i++) {
            std::string params = Join(statements[i]);
            ScriptFile script("s\nt: " + std::string(type.name) + (params.empty() ? "" : "(" + params + ")") + ";\n}\n");
            PlugInEntry *list = script.Load("s");
            try {
                ScriptTrap trap;
                plg_Get(list, "t");
            } catch (const ScriptError &e) {
                EXPECT_NE(i, 0u) << params << ": what it needs builds it, yet: " << e.message;
            }
        }
        for (const auto &[name, k] : defaults) {
            const ParamRow *row = par_Find(type.params, name.c_str());
            ASSERT_NE(row, nullptr) << name;
            if (!IsNumeric(*row)) continue;  // screen's w= is its xres
            EXPECT_EQ(k, strtof(row->fallback, nullptr)) << name << " is \"" << row->fallback << "\" in the table";
        }
        for (int r = 0; r < type.params->count; r++) {
            const ParamRow &row = type.params->rows[r];
            if (!IsNumeric(row)) continue;
            bool taken = false;
            for (const auto &[name, k] : defaults) taken = taken || par_Find(type.params, name.c_str()) == &row;
            EXPECT_TRUE(taken) << row.name << ": absent, no default number was taken through the lookups";
        }
    }
    lst_SetDefaultHook(nullptr);
    mt_SetStandIn(nullptr);
}

}  // namespace
