#include "tools/live/panel_blocks.h"

#include <algorithm>

#include "program/sequencer.h"

std::vector<WbBlock> wb_Blocks(int bytesPerSecond) {
    double bps = bytesPerSecond > 0 ? bytesPerSecond : 1;
    double intro = DEMO_BLANK_SECONDS, scenes = DEMO_BLANK_SECONDS + DEMO_INTRO_SECONDS;
    double end = SEQ_END_POSITION / bps;
    std::vector<WbBlock> blocks = {
        {DEMO_TITLE, 0, "", -tml_TitleSeconds(), 0},
        {DEMO_BLANK, 0, "", 0, intro},
        {DEMO_INTRO, 0, "", intro, scenes},
    };
    size_t first = blocks.size();
    for (const SceneRow &row : seq_SceneTable) {
        int64_t start = tml_SceneStart(row.key, bytesPerSecond);
        if (start >= 0 && start / bps < end) blocks.push_back({DEMO_SCENES, row.key, row.section, start / bps, end});
    }
    std::sort(blocks.begin() + first, blocks.end(), [](const WbBlock &a, const WbBlock &b) { return a.from < b.from; });
    for (size_t i = first; i + 1 < blocks.size(); i++) blocks[i].to = blocks[i + 1].from;
    blocks.push_back({DEMO_END, 0, "", end, end + tml_EndSeconds()});
    return blocks;
}
