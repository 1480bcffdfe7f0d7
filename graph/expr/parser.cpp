/*
 * Turns the tokens of one bracketed expression into a tree by recursive descent, one function per
 * precedence level. A level takes its left operand from the next tighter level, then loops while
 * the current token is one of its own operators, so the tree built so far becomes the left child
 * of the next node. Parentheses lead back to the loosest level. Each function expects its first
 * token to be current already and leaves the first token it did not use to its caller.
 */
#include "graph/expr/parser.h"

#include <memory>

#include "graph/expr/token.h"
#include "graph/factory.h"
#include "graph/failure.h"

// Subtrees are held by unique_ptr while they are built, so that a script error unwinding through
// the parser (a test's exit hook) leaves nothing behind.
typedef std::unique_ptr<Expression> Node;

static Node ParseExpression(ExpressionReader *r);

[[noreturn]] static void Fail(ExpressionReader *r) { lst_Fatal(r->statement, "strange syntax"); }

// Both operands are released into the new node, which owns them from then on. left has to be empty
// before the caller assigns the result to it, or that assignment would delete the subtree the new
// node holds.
template <class T>
static Node MakeBinary(Node &left, Node &right) {
    Expression *l = left.release();
    return Node(new T(l, right.release()));
}

// A prefix operator takes just the one operand after it, so it binds tighter than any binary
// operator: -2^2 is (-2)^2, and sin x+1 is (sin x)+1.
static Node ParseOperand(ExpressionReader *r) {
    ExpressionToken *t = &r->token;
    switch (t->kind) {
    case EXP_MINUS:
    case EXP_NOT:
    case EXP_SINE:
    case EXP_COSINE:
    case EXP_LOGARITHM: {
        // t points at the reader's own token, which the next read overwrites, so the operator is
        // kept first.
        ExpressionTokenKind kind = t->kind;
        exp_NextToken(r);
        Node operand = ParseOperand(r);
        Expression *o = operand.release();
        switch (kind) {
        case EXP_MINUS: return Node(new UnMinus(o));
        case EXP_NOT: return Node(new Not(o));
        case EXP_SINE: return Node(new Sinus(o));
        case EXP_COSINE: return Node(new Cosinus(o));
        default: return Node(new Logarithm(o));
        }
    }
    case EXP_OPEN: {
        exp_NextToken(r);
        Node inner = ParseExpression(r);
        if (t->kind != EXP_CLOSE) Fail(r);
        exp_NextToken(r);
        return inner;
    }
    case EXP_NUMBER: {
        Node number(new Const(t->number));
        exp_NextToken(r);
        return number;
    }
    case EXP_IDENTIFIER: {
        // Building the named plug-in may parse further expressions, each with its own reader.
        Node ident(new Ident(plg_Get(r->statement->root, t->name)));
        exp_NextToken(r);
        return ident;
    }
    default:
        Fail(r);
    }
}

static Node ParseProduct(ExpressionReader *r) {
    Node left = ParseOperand(r);
    for (;;) {
        ExpressionTokenKind kind = r->token.kind;
        if (kind != EXP_TIMES && kind != EXP_DIVIDE && kind != EXP_MODULO && kind != EXP_POWER) {
            return left;
        }
        exp_NextToken(r);
        Node right = ParseOperand(r);
        if (kind == EXP_TIMES) left = MakeBinary<Multiply>(left, right);
        else if (kind == EXP_DIVIDE) left = MakeBinary<Divide>(left, right);
        else if (kind == EXP_MODULO) left = MakeBinary<Modulo>(left, right);
        else left = MakeBinary<Power>(left, right);
    }
}

static Node ParseSum(ExpressionReader *r) {
    Node left = ParseProduct(r);
    // 10-4-3 goes round twice: left becomes 10-4, then (10-4)-3, which is 3.
    for (;;) {
        ExpressionTokenKind kind = r->token.kind;
        if (kind != EXP_PLUS && kind != EXP_MINUS) return left;
        exp_NextToken(r);
        Node right = ParseProduct(r);
        if (kind == EXP_PLUS) left = MakeBinary<Plus>(left, right);
        else left = MakeBinary<Minus>(left, right);
    }
}

static Node ParseLogic(ExpressionReader *r) {
    Node left = ParseSum(r);
    for (;;) {
        ExpressionTokenKind kind = r->token.kind;
        if (kind != EXP_OR && kind != EXP_AND) return left;
        exp_NextToken(r);
        Node right = ParseSum(r);
        if (kind == EXP_OR) left = MakeBinary<Or>(left, right);
        else left = MakeBinary<And>(left, right);
    }
}

// A comparison yields 1 or 0, and a chain compares that result: 3>2>1 is (3>2)>1, that is 1>1,
// which gives 0.
static Node ParseExpression(ExpressionReader *r) {
    Node left = ParseLogic(r);
    for (;;) {
        ExpressionTokenKind kind = r->token.kind;
        switch (kind) {
        case EXP_LESS:
        case EXP_GREATER:
        case EXP_LESS_EQUAL:
        case EXP_GREATER_EQUAL:
        case EXP_EQUAL:
            break;
        default:
            return left;
        }
        exp_NextToken(r);
        Node right = ParseLogic(r);
        if (kind == EXP_LESS) left = MakeBinary<Less>(left, right);
        else if (kind == EXP_GREATER) left = MakeBinary<High>(left, right);
        else if (kind == EXP_LESS_EQUAL) left = MakeBinary<LEqual>(left, right);
        else if (kind == EXP_GREATER_EQUAL) left = MakeBinary<HEqual>(left, right);
        else left = MakeBinary<Equal>(left, right);
    }
}

Expression *exp_Parse(const char *parameterText, PlugInEntry *statement) {
    ExpressionReader reader;
    exp_StartReader(&reader, parameterText, statement);
    exp_NextToken(&reader);
    return ParseExpression(&reader).release();
}
