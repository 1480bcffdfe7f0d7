// The parser of inline expressions. Precedence, loosest first: comparisons (< > <= >= =), then
// logic (| &), then sum (+ -), then product (* / % ^); every level is left-associative, so
// 2^3^2 is (2^3)^2 and a<b|c is a<(b|c). Identifiers are bound once, here, to the plug-in of the
// statement with that label in the scene.
#pragma once

#include "graph/statement.h"
#include "graph/expr/expression.h"

// Parses the parameter text (starting with '[') of statement; whatever follows the first complete
// expression is ignored. A token that cannot start an operand, or a missing ')', is the script
// error "strange syntax".
Expression *exp_Parse(const char *parameterText, PlugInEntry *statement);
