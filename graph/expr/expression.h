// The nodes of an expression tree. Each node requests each operand at most once per evaluation,
// in a fixed order, because operands may be stateful plug-ins; Or and And skip their right
// operand when the left one decides.
#pragma once

class PlugIn;

class Expression {
public:
    virtual ~Expression() {}
    virtual float Evaluate() = 0;
};

class Const : public Expression {
public:
    float number;
    explicit Const(float number) : number(number) {}
    float Evaluate() override;
};

class Ident : public Expression {
public:
    PlugIn *plugin;  // bound at parse time, not owned
    explicit Ident(PlugIn *plugin) : plugin(plugin) {}
    float Evaluate() override;
};

class Unary : public Expression {
public:
    Expression *operand;  // owned
    explicit Unary(Expression *operand) : operand(operand) {}
    ~Unary() override;
};

class Binary : public Expression {
public:
    Expression *left;   // owned
    Expression *right;  // owned
    Binary(Expression *left, Expression *right) : left(left), right(right) {}
    ~Binary() override;
};

#define EXP_NODE(Name, Base)                 \
    class Name : public Base {               \
    public:                                  \
        using Base::Base;                    \
        float Evaluate() override;           \
    };

EXP_NODE(Not, Unary)
EXP_NODE(Sinus, Unary)
EXP_NODE(Cosinus, Unary)
EXP_NODE(UnMinus, Unary)
EXP_NODE(Logarithm, Unary)

EXP_NODE(Or, Binary)
EXP_NODE(And, Binary)
EXP_NODE(High, Binary)
EXP_NODE(Less, Binary)
EXP_NODE(Plus, Binary)
EXP_NODE(Minus, Binary)
EXP_NODE(Multiply, Binary)
EXP_NODE(Divide, Binary)
EXP_NODE(Modulo, Binary)
EXP_NODE(Power, Binary)
EXP_NODE(Equal, Binary)
EXP_NODE(LEqual, Binary)
EXP_NODE(HEqual, Binary)

#undef EXP_NODE
