#include "graph/expr/expression.h"

#include <cmath>

#include "base/number.h"
#include "graph/plugin.h"

// A value is true when its truncation toward zero is not 0: 0.5 and -0.9 are false.
static bool IsTrue(float value) { return num_Trunc(value) != 0; }

Unary::~Unary() { delete operand; }

Binary::~Binary() {
    delete left;
    delete right;
}

float Const::Evaluate() { return number; }
float Ident::Evaluate() { return plg_Value(plugin); }

float Not::Evaluate() { return IsTrue(operand->Evaluate()) ? 0.0f : 1.0f; }
float Sinus::Evaluate() { return (float)sin((double)operand->Evaluate()); }
float Cosinus::Evaluate() { return (float)cos((double)operand->Evaluate()); }
float UnMinus::Evaluate() { return -operand->Evaluate(); }
float Logarithm::Evaluate() { return (float)log((double)operand->Evaluate()); }

// Each binary node names its operands l and r in the order it requests them.
float Plus::Evaluate() {
    float l = left->Evaluate();
    float r = right->Evaluate();
    return l + r;
}

float Minus::Evaluate() {
    float l = left->Evaluate();
    float r = right->Evaluate();
    return l - r;
}

float Multiply::Evaluate() {
    float l = left->Evaluate();
    float r = right->Evaluate();
    return l * r;
}

float Divide::Evaluate() {
    float l = left->Evaluate();
    float r = right->Evaluate();
    return l / r;
}

static bool FitsInt32(float v) { return v >= -2147483648.0f && v < 2147483648.0f; }

// Both operands are truncated to 32-bit integers first. A divisor that truncates to 0, or an
// operand whose integer part does not fit 32 bits, gives 0 rather than a trap; so does
// INT_MIN % -1, whose true remainder is 0 but whose division overflows. Not-a-number truncates
// to 0 like every other conversion.
float Modulo::Evaluate() {
    float l = left->Evaluate();
    float r = right->Evaluate();
    if ((l == l && !FitsInt32(l)) || (r == r && !FitsInt32(r))) return 0.0f;
    int a = num_Trunc(l);
    int b = num_Trunc(r);
    if (b == 0 || b == -1) return 0.0f;
    return (float)(a % b);
}

// exp(R ln L), not a general power: a negative base gives not-a-number. The right operand is
// requested first.
float Power::Evaluate() {
    float r = right->Evaluate();
    float l = left->Evaluate();
    return (float)exp((double)r * log((double)l));
}

float Or::Evaluate() {
    if (IsTrue(left->Evaluate())) return 1.0f;
    return IsTrue(right->Evaluate()) ? 1.0f : 0.0f;
}

float And::Evaluate() {
    if (!IsTrue(left->Evaluate())) return 0.0f;
    return IsTrue(right->Evaluate()) ? 1.0f : 0.0f;
}

float Less::Evaluate() {
    float l = left->Evaluate();
    float r = right->Evaluate();
    return l < r ? 1.0f : 0.0f;
}

float High::Evaluate() {
    float l = left->Evaluate();
    float r = right->Evaluate();
    return l > r ? 1.0f : 0.0f;
}

float LEqual::Evaluate() {
    float l = left->Evaluate();
    float r = right->Evaluate();
    return l <= r ? 1.0f : 0.0f;
}

float HEqual::Evaluate() {
    float l = left->Evaluate();
    float r = right->Evaluate();
    return l >= r ? 1.0f : 0.0f;
}

float Equal::Evaluate() {
    float l = left->Evaluate();
    float r = right->Evaluate();
    return l == r ? 1.0f : 0.0f;
}
