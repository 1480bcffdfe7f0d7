#include "values/keycode.h"

#include "base/number.h"
#include "graph/inputs.h"
#include "graph/params.h"

int val_KeyCode(PlugIn *plugin, PlugInEntry *entry, const ParamRow &row, int member) {
    const char *word = lst_String(entry, row, member);
    if (word[0] == '\'') return (unsigned char)word[1];
    int code = num_Trunc(lst_Value(entry, row, member)->GetValue());
    if (code < 0 || code >= KEY_CODE_COUNT) plg_Fail(plugin, "scan code out of range");
    return code;
}
