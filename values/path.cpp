/*
 * Reads a curve at a moving position and returns the sample scaled and shifted. The constructor
 * settles the shape once: count, type and control values go into a spline table that GetValue only
 * samples. The type is stored beside the table because sampling needs the same type the table was
 * built with.
 */
#include "values/path.h"

#include "base/number.h"
#include "graph/inputs.h"
#include "graph/params.h"

static const ParamChoice pathTypes[] = {
    {0, "smooth curve"}, {1, "closed smooth curve"}, {2, "straight lines"}, {3, "closed straight lines"},
};
enum { PATH_ROW_NUM, PATH_ROW_TYPE, PATH_ROW_Y, PATH_ROW_TIME, PATH_ROW_ORG, PATH_ROW_SCALE };  // pathRows
static const ParamRow pathRows[] = {
    {"num", PARAM_NUMBER, "0", "2..65536 (3 for the curves)", "how many control values y= lists", {true, 2, 65536}},
    {"type", PARAM_VALUE, "0", "0..3", "0 a smooth curve, 1 a closed smooth curve, 2 straight lines, 3 closed straight lines", {true, 0, 3, PAR_CHOICES(pathTypes)}},
    {"y", PARAM_TEXT, "none (required)", "num numbers separated by commas", "the control values; the rest of the statement after y="},
    {"time", PARAM_VALUE, "0", "any", "the position, in control values"},
    {"org", PARAM_VALUE, "0", "any", "added to the curve's value"},
    {"scale", PARAM_VALUE, "1", "any", "the curve's value is multiplied by this"},
};
const ParamTable Path::params = {
    "A curve through control values, read at a position and scaled.",
    pathRows, (int)(sizeof pathRows / sizeof pathRows[0])};

Path::Path(PlugInEntry *entry, PlugIn *next)
    : Value(entry, next), time(nullptr), org(nullptr), scale(nullptr), table(nullptr) {
    num = num_Trunc(lst_Float(entry, pathRows[PATH_ROW_NUM]));
    type = num_Trunc(lst_Value(entry, pathRows[PATH_ROW_TYPE])->GetValue());
    // The type is checked first because the smallest allowed num depends on it: 3 for the two
    // cubic types, 2 for the straight ones.
    if (type < SPL_NATURAL || type > SPL_POLYGON) plg_Fail(this, "unknown spline type");
    if ((type == SPL_NATURAL || type == SPL_CLOSED) && num < 3) {
        plg_Fail(this, "minimum for num= of spline control points is 3");
    }
    if (num < 2) plg_Fail(this, "minimum for num= of control points is 2");
    table = spl_Build(num, type, lst_Parse(entry, pathRows[PATH_ROW_Y]));
    if (!table) plg_Fail(this, "incorrect spline");
    // The destructor does not run for a constructor that a script error unwinds (a test's exit
    // hook), so the table is released here in that case.
    struct TableOwner {
        Path *path;
        ~TableOwner() {
            if (path) spl_Free(path->table, path->type);
        }
    } owner{this};
    time = lst_Value(entry, pathRows[PATH_ROW_TIME]);
    org = lst_Value(entry, pathRows[PATH_ROW_ORG]);
    scale = lst_Value(entry, pathRows[PATH_ROW_SCALE]);
    // Every lookup has succeeded, so the destructor takes over the table. Left set, owner would
    // free it at the end of this constructor and the object would keep a dangling pointer.
    owner.path = nullptr;
}

Path::~Path() { spl_Free(table, type); }

float Path::GetValue() {
    ValueRequest request(this);
    float x = plg_Value(time);
    float s = plg_Value(scale);
    float o = plg_Value(org);
    // With straight lines through 0, 10, 20, time 1.5, scale 2 and org 1, the sample is 15 and the
    // result 31.
    return o + s * spl_Eval(table, type, x);
}
