// The painter's order against the binary depth tree it replaces, kept here as the reference:
// ties, signed zeros, infinities, subnormals, NaNs anywhere, and long runs of random depths
// drawn from few values so that most of them tie.
#include "intro3d/depth_order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// The tree as the renderer built it: each depth inserted in turn, to a node's farther side only
// when strictly deeper; drawn farther subtree, node, nearer subtree.
std::vector<int32_t> TreeOrder(const std::vector<float> &depth) {
    struct Node {
        float depth;
        Node *farther = nullptr, *nearer = nullptr;
        int32_t index;
    };
    std::vector<Node> nodes(depth.size());
    for (size_t i = 0; i < depth.size(); i++) {
        nodes[i].depth = depth[i];
        nodes[i].index = (int32_t)i;
        if (i == 0) continue;
        Node *node = &nodes[0];
        for (;;) {
            Node **next = nodes[i].depth > node->depth ? &node->farther : &node->nearer;
            if (!*next) {
                *next = &nodes[i];
                break;
            }
            node = *next;
        }
    }
    std::vector<int32_t> order;
    std::vector<Node *> stack;
    Node *node = nodes.empty() ? nullptr : &nodes[0];
    while (node || !stack.empty()) {
        while (node) {
            stack.push_back(node);
            node = node->farther;
        }
        node = stack.back();
        stack.pop_back();
        order.push_back(node->index);
        node = node->nearer;
    }
    return order;
}

std::vector<int32_t> Order(const std::vector<float> &depth) {
    DepthOrder d = {};
    EXPECT_EQ(dor_Reserve(&d, (int)depth.size()), 1);
    const int32_t *order = dor_Order(&d, depth.data(), (int)depth.size());
    std::vector<int32_t> out(order, order + depth.size());
    dor_Free(&d);
    return out;
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kTiny = std::numeric_limits<float>::denorm_min();
const float kMax = std::numeric_limits<float>::max();

TEST(DepthOrderTest, MatchesTheDepthTree) {
    struct Case {
        const char *why;
        std::vector<float> depth;
    } cases[] = {
        {"nothing", {}},
        {"one", {3}},
        {"all equal", {2, 2, 2, 2, 2}},
        {"ascending", {-3, -1, 0, 1, 2, 50}},
        {"descending", {50, 2, 1, 0, -1, -3}},
        {"ties among others", {5, 1, 5, 3, 1, 5, 3, 0}},
        {"signed zeros tie", {0.0f, -0.0f, 1, -0.0f, 0.0f, -1, -0.0f}},
        {"infinities", {kInf, 1, -kInf, kInf, -kInf, 0, kMax, -kMax}},
        {"subnormals", {kTiny, -kTiny, 0, -0.0f, kTiny, 2 * kTiny, -2 * kTiny}},
        {"bytes equal but the top", {1.0f, 1.0f + 1e-7f, 256.0f, 1.0f, 65536.0f, 1.0f + 1e-7f}},
        {"NaN first", {kNaN, 3, 1, 4, 1, 5}},
        {"NaN in the middle", {3, 1, kNaN, 4, 1, 5, 0.5f, 2}},
        {"NaN last", {3, 1, 4, 1, 5, kNaN}},
        {"NaNs of both signs and ties", {2, -kNaN, 2, 7, kNaN, 2, -1, kNaN, 7}},
        {"only NaNs", {kNaN, kNaN, -kNaN}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Order(c.depth), TreeOrder(c.depth));
    }
}

TEST(DepthOrderTest, MatchesTheDepthTreeOnManyRandomDepths) {
    std::mt19937 random(12345);
    struct Case {
        int count;
        int values;  // distinct depths to choose from: few values, many ties
        float scale;
        bool nan;
    } cases[] = {
        {3000, 7, 1.0f, false},   {3000, 500, 40.0f, false}, {4096, 100000, 1e6f, false},
        {2500, 30, -3.0f, false}, {1000, 10, 1.0f, true},    {3000, 400, 25.0f, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        std::uniform_int_distribution<int> pick(0, c.values - 1);
        std::uniform_int_distribution<int> rare(0, 99);
        std::vector<float> depth(c.count);
        for (float &d : depth) d = (pick(random) - c.values / 2) * c.scale / c.values;
        if (c.nan)
            for (float &d : depth)
                if (rare(random) == 0) d = kNaN;
        EXPECT_EQ(Order(depth), TreeOrder(depth));
    }
}

}  // namespace
