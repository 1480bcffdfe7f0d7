#include "values/path.h"

#include "base/number.h"
#include "graph/params.h"

Path::Path(PlugInEntry *entry, PlugIn *next)
    : Value(entry, next), time(nullptr), org(nullptr), scale(nullptr), table(nullptr) {
    num = num_Trunc(lst_Float(entry, " num=", 0.0f));
    type = num_Trunc(lst_Value(entry, " type=", 0.0f)->GetValue());
    if (type < SPL_NATURAL || type > SPL_POLYGON) plg_Fail(this, "unknown spline type");
    if ((type == SPL_NATURAL || type == SPL_CLOSED) && num < 3) {
        plg_Fail(this, "minimum for num= of spline control points is 3");
    }
    if (num < 2) plg_Fail(this, "minimum for num= of control points is 2");
    table = spl_Build(num, type, lst_Parse(entry, " y="));
    if (!table) plg_Fail(this, "incorrect spline");
    // The destructor does not run for a constructor that a script error unwinds (a test's exit
    // hook), so the table is released here in that case.
    struct TableOwner {
        Path *path;
        ~TableOwner() {
            if (path) spl_Free(path->table, path->type);
        }
    } owner{this};
    time = lst_Value(entry, " time=", 0.0f);
    org = lst_Value(entry, " org=", 0.0f);
    scale = lst_Value(entry, " scale=", 1.0f);
    owner.path = nullptr;
}

Path::~Path() { spl_Free(table, type); }

float Path::GetValue() {
    ValueRequest request(this);
    float x = time->GetValue();
    float s = scale->GetValue();
    float o = org->GetValue();
    return o + s * spl_Eval(table, type, x);
}
