// What is wrong in a script, found from its map alone, as an editor shows it while one types:
// the map's own issues (sections, brackets, inclusions), scenes the demo needs that the script
// lacks, type names no type has, parameter names a type does not read and labels no statement
// defines, each at the span of the text it concerns and with the nearest right name when one is
// near. The messages are the loader's, the factory's and the name check's own words.
#pragma once
#include <vector>

#include "lang/script_map.h"

std::vector<LangIssue> lang_Check(const LangScript &script);
