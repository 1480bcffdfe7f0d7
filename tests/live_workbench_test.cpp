// The live workbench's parts that need no window: writing a changed number back into the script
// at its place, the tree of a scene's statements from its output, which values can be asked
// ahead of time, the music's loudness folded into buckets, the timeline's blocks against the
// demo's own timeline.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graph/factory.h"
#include "graph/param_table.h"
#include "program/plugin_types.h"
#include "program/sequencer.h"
#include "program/timeline.h"
#include "support/fixtures.h"
#include "support/script_fixture.h"
#include "tools/live/envelope.h"
#include "tools/live/panel_blocks.h"
#include "tools/live/panel_layout.h"
#include "tools/live/panel_problems.h"
#include "tools/live/panel_timeline.h"
#include "tools/live/panel_values.h"
#include "tools/live/key_taps.h"
#include "tools/live/panel_tree.h"
#include "tools/live/write_back.h"

namespace {

TEST(WorkbenchWriteBack, ReplacesOnlyTheNamedParametersNumber) {
    struct Case {
        const char *why, *text;
        int line;
        const char *name;
        float value;
        const char *expect;  // nullptr: refused, text unchanged
        int item = 0;
    } cases[] = {
        {"whole number", "a = shift(x=12,y=3);\n", 1, "x=", 7, "a = shift(x=7,y=3);\n"},
        {"negative with a point", "o = oscilator(amp=-3.5,freq=1);", 1, "amp=", 2, "o = oscilator(amp=2,freq=1);"},
        {"signed exponent, all of it", "c = constant(k=+1e3);", 1, "k=", 0.25f, "c = constant(k=0.25);"},
        {"fraction to negative", "o = oscilator(freq=0.25);", 1, "freq=", -1.5f, "o = oscilator(freq=-1.5);"},
        {"label bound without blanks is no parameter", "k=constant(k=4);", 1, "k=", 5, "k=constant(k=5);"},
        {"x= is not the end of xres=", "w = window(xres=640,x=5);", 1, "x=", 9, "w = window(xres=640,x=9);"},
        {"xres= is found after x=", "w = window(x=5,xres=640);", 1, "xres=", 320, "w = window(x=5,xres=320);"},
        {"a name ending another is no match", "w = window(ax=5,x=6);", 1, "x=", 1, "w = window(ax=5,x=1);"},
        {"statement over two lines", "l = selector(type=3,num=2,t1=-1,\nv1=2,v2=1);\n", 1, "v1=", 8,
         "l = selector(type=3,num=2,t1=-1,\nv1=8,v2=1);\n"},
        {"trailing blanks of the first line", "l = selector(num=2,   \r\nv1=2);\n", 1, "v1=", 3,
         "l = selector(num=2,   \r\nv1=3);\n"},
        {"comment line inside the statement", "p = path(num=2,\n# y=9\ny=1);", 1, "y=", 4, "p = path(num=2,\n# y=9\ny=4);"},
        {"the statement's own line", "# first\nh = shift(x1=1);\ng = shift(x1=2);\n", 3, "x1=", 6,
         "# first\nh = shift(x1=1);\ng = shift(x1=6);\n"},
        {"inside an expression it is untouched", "h = shift(a=[f(t,x=2)],x=4);", 1, "x=", 5,
         "h = shift(a=[f(t,x=2)],x=5);"},
        {"a value that is an expression", "h = shift(x1=[clock*2]);", 1, "x1=", 5, nullptr},
        {"only inside an expression", "h = shift(a=[g(t,x=2)]);", 1, "x=", 5, nullptr},
        {"a value that is a label", "h = shift(x1=clock);", 1, "x1=", 5, nullptr},
        {"name absent", "h = shift(x1=1);", 1, "x2=", 5, nullptr},
        {"the next statement is not searched", "a = k(x=1);\nb = k(y=2);\n", 1, "y=", 5, nullptr},
        {"line past the end", "a = k(x=1);\n", 3, "x=", 5, nullptr},
        {"a comment line is no statement's start", "# x=1;\na = k(x=2);\n", 1, "x=", 5, nullptr},
        {"a blank line is no statement's start", "\na = k(x=2);\n", 1, "x=", 5, nullptr},
        {"not finite", "a = k(x=1);", 1, "x=", INFINITY, nullptr},
        // The later numbers of a list, as a path's y=.
        {"a list's third number", "p = path(num=4,y=0,20,-40,60);", 1, "y=", 5, "p = path(num=4,y=0,20,5,60);", 2},
        {"a list across lines", "p = path(y=0,20,\n-40,60);", 1, "y=", 7, "p = path(y=0,20,\n7,60);", 2},
        {"a list's first number is item 0", "p = path(y=0,20);", 1, "y=", 3, "p = path(y=3,20);", 0},
        {"past the list's end", "p = path(y=0,20);", 1, "y=", 3, nullptr, 2},
        {"past the list into a named parameter", "p = path(y=0,num=2);", 1, "y=", 3, nullptr, 1},
        {"a negative item", "p = path(y=0,20);", 1, "y=", 3, nullptr, -1},
    };
    for (const Case &c : cases) {
        std::string text = c.text;
        bool ok = wb_ReplaceNumber(&text, c.line, c.name, c.value, c.item);
        EXPECT_EQ(ok, c.expect != nullptr) << c.why;
        EXPECT_EQ(text, c.expect ? c.expect : c.text) << c.why;
    }
}

TEST(WorkbenchWriteBack, NumbersAreShortAndReadBackExactly) {
    struct Case {
        float value;
        const char *expect;  // nullptr: only the round trip is checked
    } cases[] = {
        {0.25f, "0.25"}, {-3.5f, "-3.5"}, {1000, "1000"}, {0.1f, "0.1"}, {1e6f, "1000000"}, {320, "320"}, {1.5e9f, "1.5e+09"}, {-1e-7f, "-1e-07"}, {16777215, "16777215"},
        {1.0f / 3, nullptr}, {3.14159274f, nullptr}, {123456.789f, nullptr}, {NAN, ""},
    };
    for (const Case &c : cases) {
        std::string text = wb_FormatNumber(c.value);
        if (c.expect) {
            EXPECT_EQ(text, c.expect) << c.value;
        }
        if (std::isfinite(c.value)) {
            EXPECT_EQ(strtof(text.c_str(), nullptr), c.value) << text;
        }
    }
}

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> Names(const std::string &path) {
    std::vector<std::string> names;
    DIR *folder = opendir(path.c_str());
    if (!folder) return names;
    while (dirent *d = readdir(folder))
        if (strcmp(d->d_name, ".") != 0 && strcmp(d->d_name, "..") != 0) names.push_back(d->d_name);
    closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WorkbenchWriteBack, ScriptIsReplacedWholeWithItsPermissions) {
    TempDir dir;
    std::string path = dir / "brumtolin.plg";
    const std::string before = "s {\na = oscilator(amp=1,\nfreq=2);\nb = constant(k=3);\n}\n";
    fx_WriteFile(path, fx_Text(before));
    chmod(path.c_str(), 0640);

    std::string written, why;
    ASSERT_TRUE(wb_WriteScript(path, {{2, "freq=", 0.5f}, {4, "k=", -7}}, &before, &written, &why)) << why;
    const std::string after = "s {\na = oscilator(amp=1,\nfreq=0.5);\nb = constant(k=-7);\n}\n";
    EXPECT_EQ(written, after);
    Bytes onDisk = fx_ReadFile(path);
    EXPECT_EQ(std::string(onDisk.begin(), onDisk.end()), after);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // One tweak that finds no number: nothing is written, no temporary file stays behind.
    EXPECT_FALSE(wb_WriteScript(path, {{2, "amp=", 4}, {4, "q=", 1}}, nullptr, &written, &why));
    EXPECT_TRUE(written.empty());
    EXPECT_NE(why.find("q="), std::string::npos) << why;
    onDisk = fx_ReadFile(path);
    EXPECT_EQ(std::string(onDisk.begin(), onDisk.end()), after);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"brumtolin.plg"});
}

// Write-back through symbolic links (the link stays, its target gets the text and keeps its
// mode) and never over a script saved since the numbers were read.
TEST(WorkbenchWriteBack, FollowsLinksKeepsTheModeAndNeverOverwritesAnEdit) {
    const std::string read = "s {\na = constant(k=3);\n}\n";
    const std::string edited = "s {\na = constant(k=3);\nb = constant(k=4);\n}\n";
    struct Case {
        const char *why;
        int links;            // brumtolin.plg is a plain file (0), a link to it (1), a link to a link (2)
        mode_t mode;          // of the file itself
        const std::string &onDisk;
        bool check;           // the text read is passed
        bool writes;
    } cases[] = {
        {"plain file as read", 0, 0600, read, true, true},
        {"link to a file in another folder", 1, 0640, read, true, true},
        {"link to a link", 2, 0604, read, true, true},
        {"saved since it was read", 0, 0644, edited, true, false},
        {"saved since it was read, through a link", 1, 0644, edited, true, false},
        {"no check asked: the edit is written over", 0, 0644, edited, false, true},
    };
    for (const Case &c : cases) {
        TempDir dir;
        ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
        const std::string file = c.links ? dir / "real/script.plg" : dir / "brumtolin.plg";
        fx_WriteFile(file, fx_Text(c.onDisk));
        chmod(file.c_str(), c.mode);
        if (c.links == 2) {
            ASSERT_EQ(symlink("real/script.plg", (dir / "middle.plg").c_str()), 0);
        }
        if (c.links) {
            ASSERT_EQ(symlink(c.links == 2 ? "middle.plg" : "real/script.plg", (dir / "brumtolin.plg").c_str()), 0);
        }

        std::string written, why;
        bool ok = wb_WriteScript(dir / "brumtolin.plg", {{2, "k=", 5}}, c.check ? &read : nullptr, &written, &why);
        EXPECT_EQ(ok, c.writes) << c.why << ": " << why;
        std::string expect = c.onDisk;
        if (c.writes) {
            expect.replace(expect.find("k=3"), 3, "k=5");
        } else {
            EXPECT_NE(why.find("changed on disk"), std::string::npos) << c.why << ": " << why;
        }
        EXPECT_EQ(written, c.writes ? expect : "") << c.why;
        Bytes onDisk = fx_ReadFile(file);
        EXPECT_EQ(std::string(onDisk.begin(), onDisk.end()), expect) << c.why;
        struct stat info;
        ASSERT_EQ(lstat(file.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << c.why;
        EXPECT_EQ(info.st_mode & 07777, c.mode) << c.why;
        ASSERT_EQ(lstat((dir / "brumtolin.plg").c_str(), &info), 0);
        EXPECT_EQ(S_ISLNK(info.st_mode), c.links > 0) << c.why;
        // No temporary file stays behind in either folder.
        EXPECT_EQ(Names(dir / "real"), c.links ? std::vector<std::string>{"script.plg"} : std::vector<std::string>{})
            << c.why;
        EXPECT_EQ(Names(dir.path()).size(), c.links == 2 ? 3u : 2u) << c.why;
    }
}

// "depth label" per row, with " =" for a row that refers to an earlier one and " ..." for one
// whose children were left out.
std::string Describe(const std::vector<WbTreeRow> &rows) {
    std::string out;
    for (const WbTreeRow &r : rows)
        out += std::to_string(r.depth) + " " + r.entry->label + (r.firstRow >= 0 ? " =" : "") + (r.cut ? " ..." : "") + "\n";
    return out;
}

TEST(WorkbenchTree, FollowsParametersAndExpressionsOnceEach) {
    ScriptFile script(
        "s\n"
        "clock = oscilator(freq=1);\n"
        "sin = constant(k=1);\n"
        "a = texture(in=p.png);\n"
        "sw = path(num=2,time=[clock*2e3],y=0,1);\n"
        "h = shift(tex=a,x1=[clock*sw+sin(clock)],x2=sw);\n"
        "fb = loop(in=mix,type=0);\n"
        "mix = mixer(in=h,tex=fb,op=3);\n"
        "unused = texture(in=q.png);\n"
        "output = screen(in=mix,pal=p.pal);\n"
        "}\n");
    PlugInEntry *list = script.Load("s");
    std::vector<WbTreeRow> rows;
    wb_BuildTree(list, "output", &rows);
    // sin( is a function, not the statement; 2e3 is a number; the loop through fb ends at mix.
    EXPECT_EQ(Describe(rows),
              "0 output\n1 mix\n2 h\n3 a\n3 clock\n3 sw\n4 clock =\n2 fb\n3 mix =\n");
    EXPECT_EQ(rows[6].firstRow, 4);
    EXPECT_EQ(rows[8].firstRow, 1);

    wb_BuildTree(list, "nothing", &rows);
    EXPECT_TRUE(rows.empty());
}

TEST(WorkbenchTree, DepthIsBounded) {
    std::string text = "s\n";
    const int chain = WB_TREE_MAX_DEPTH + 10;
    for (int i = 0; i < chain; i++) text += "s" + std::to_string(i) + " = mixer(in=s" + std::to_string(i + 1) + ");\n";
    text += "s" + std::to_string(chain) + " = texture(in=p.png);\noutput = screen(in=s0);\n}\n";
    ScriptFile script(text);
    std::vector<WbTreeRow> rows;
    wb_BuildTree(script.Load("s"), "output", &rows);
    ASSERT_EQ(rows.size(), (size_t)WB_TREE_MAX_DEPTH + 1);
    EXPECT_EQ(rows.back().depth, WB_TREE_MAX_DEPTH);
    EXPECT_TRUE(rows.back().cut);
    EXPECT_FALSE(rows[rows.size() - 2].cut);
}

TEST(WorkbenchTree, StatelessValuesAreThoseOfTimeAlone) {
    ScriptFile script(
        "s\n"
        "clock = oscilator(freq=1);\n"
        "k = constant(k=2);\n"
        "p = path(num=2,time=[clock*k],y=0,1);\n"
        "press = key(inc='a,dec='z);\n"
        "pk = path(num=2,time=press,y=0,1);\n"
        "deep = oscilator(amp=[pk+1]);\n"
        "pick = selector(type=1,num=2,k1='q,k2='w,v1=1,v2=2);\n"
        "self = oscilator(amp=[self*0.5]);\n"
        "pic = texture(in=p.png);\n"
        "fromPicture = oscilator(amp=pic);\n"
        "}\n");
    PlugInEntry *list = script.Load("s");
    struct Case {
        const char *label;
        bool stateless;
    } cases[] = {
        {"clock", true}, {"k", true}, {"p", true},
        {"press", false},        // a key keeps its count
        {"pk", false},           // reads a key
        {"deep", false},         // reads a key two statements down
        {"pick", false},         // a selector keeps its choice
        {"self", false},         // a loop of values
        {"pic", false},          // a stream
        {"fromPicture", false},  // reads a stream
    };
    for (const Case &c : cases) EXPECT_EQ(wb_Stateless(sc_Find(list, c.label), list), c.stateless) << c.label;
}

TEST(WorkbenchEnvelope, BucketsHoldPeakAndRootMeanSquare) {
    // 100 frames a second: 5 frames a bucket. Stereo: 10 samples a bucket.
    std::vector<int16_t> samples;
    for (int i = 0; i < 10; i++) samples.push_back(16384);               // steady half level
    for (int i = 0; i < 10; i++) samples.push_back(0);                   // silence
    for (int i = 0; i < 10; i++) samples.push_back(i % 2 ? -32768 : 0);  // one channel full
    for (int i = 0; i < 4; i++) samples.push_back(-8192);                // two frames: partial bucket
    struct Expect {
        float peak, rms;
    } expect[] = {{0.5f, 0.5f}, {0, 0}, {1, std::sqrt(0.5f)}, {0.25f, 0.25f}};

    // Whole, and sample by sample (blocks ending inside a frame): the same buckets.
    for (size_t step : {samples.size(), (size_t)1, (size_t)3}) {
        EnvelopeFold fold = env_Begin(100, 2);
        float peaks[8], rms[8];
        size_t filled = 0;
        for (size_t at = 0; at < samples.size(); at += step)
            env_Fold(&fold, samples.data() + at, std::min(step, samples.size() - at), peaks, rms, 8, &filled);
        EXPECT_EQ(filled, 3u) << step;
        env_Finish(&fold, peaks, rms, 8, &filled);
        ASSERT_EQ(filled, 4u) << step;
        for (size_t i = 0; i < 4; i++) {
            EXPECT_NEAR(peaks[i], expect[i].peak, 1e-6) << "bucket " << i << " step " << step;
            EXPECT_NEAR(rms[i], expect[i].rms, 1e-6) << "bucket " << i << " step " << step;
        }
    }
    // Past the capacity buckets are counted out, never written.
    EnvelopeFold fold = env_Begin(100, 2);
    float peaks[2] = {}, rms[2] = {};
    size_t filled = 0;
    env_Fold(&fold, samples.data(), samples.size(), peaks, rms, 2, &filled);
    EXPECT_EQ(filled, 2u);
}

TEST(WorkbenchEnvelope, DecodesTheDemosMusicWithoutBlocking) {
    std::string music = std::string(BRUM_BINARY_DIR) + "/brumtolin.mp3";
    struct stat info;
    if (stat(music.c_str(), &info) != 0) GTEST_SKIP() << "no " << music;
    MusicEnvelope envelope;
    envelope.Start(music);
    envelope.Stop();  // at once: ends within a block
    envelope.Start(music);
    for (int i = 0; i < 2000 && !envelope.Done(); i++) usleep(10000);
    ASSERT_TRUE(envelope.Done());
    EXPECT_FALSE(envelope.Failed());
    // The demo's music lasts at least until its last position.
    EXPECT_GE(envelope.Count(), (size_t)(SEQ_END_POSITION / 176400.0 * ENV_BUCKETS_PER_SECOND) - 1);
    float loudest = 0;
    for (size_t i = 0; i < envelope.Count(); i++) loudest = std::max(loudest, envelope.Peaks()[i]);
    EXPECT_GT(loudest, 0.05f);
    EXPECT_LE(loudest, 1.0f);

    MusicEnvelope missing;
    missing.Start("/nonexistent/brumtolin.mp3");
    missing.Stop();
    EXPECT_TRUE(missing.Failed());
}

TEST(WorkbenchTimeline, BlocksFollowTheDemosTimeline) {
    for (int bps : {176400, 88200, 44100}) {
        std::vector<WbBlock> blocks = wb_Blocks(bps);
        ASSERT_EQ(blocks.size(), (size_t)SEQ_SCENES + 4);
        EXPECT_EQ(blocks.front().phase, DEMO_TITLE);
        EXPECT_DOUBLE_EQ(blocks.front().from, -tml_TitleSeconds());
        EXPECT_EQ(blocks.back().phase, DEMO_END);
        EXPECT_NEAR(blocks.back().to - blocks.front().from, tml_DemoSeconds(bps), 1e-9);
        std::string keys;
        for (size_t i = 0; i < blocks.size(); i++) {
            const WbBlock &b = blocks[i];
            EXPECT_LT(b.from, b.to) << i;
            if (i > 0) {
                EXPECT_DOUBLE_EQ(b.from, blocks[i - 1].to) << i;
            }
            if (b.phase == DEMO_TITLE) continue;
            // The demo's own timeline shows the block's phase and scene in its middle.
            DemoPoint point = tml_AtPosition((int64_t)((b.from + b.to) / 2 * bps), bps);
            EXPECT_EQ(point.phase, b.phase) << i;
            EXPECT_EQ(point.scene, b.key) << i;
            if (b.phase == DEMO_SCENES) keys += (char)b.key;
        }
        EXPECT_EQ(keys, "1234567890T");
    }
}

// The fields of the graph panel give only numbers the parameter's table allows.
TEST(WorkbenchTimeline, SnapsToTheNearestBeat) {
    MusicTable table;
    table.beats = {1000000, 1500000, 2100000};
    const struct {
        double t, expect;
    } cases[] = {{0, 1.0}, {1.2, 1.0}, {1.3, 1.5}, {1.79, 1.5}, {1.81, 2.1}, {99, 2.1}, {-5, 1.0}};
    for (const auto &c : cases) EXPECT_DOUBLE_EQ(wb_SnapToBeat(&table, c.t), c.expect) << c.t;
    EXPECT_EQ(wb_SnapToBeat(nullptr, 1.3), 1.3);  // no table: where it was
    MusicTable none;
    EXPECT_EQ(wb_SnapToBeat(&none, 1.3), 1.3);
    EXPECT_TRUE(std::isnan(wb_SnapToBeat(&table, NAN)));
}

// A seek snapped to a beat lands where the beat has begun: at 44.1 kHz stereo a beat at 1.5 s
// is byte 264600, and 1.000001 s lies between two sample frames.
TEST(WorkbenchTimeline, ASnappedSeekLandsOnItsBeat) {
    const int bps = 176400;
    const struct {
        double t;
        bool snapped;
        int64_t bytes;
    } cases[] = {{1.5, true, 264600}, {1.5, false, 264600}, {1.000001, true, 176404}, {1.000001, false, 176400},
                 {-1, true, 0}, {NAN, true, 0}};
    for (const auto &c : cases) EXPECT_EQ(wb_SeekBytes(c.t, bps, c.snapped), c.bytes) << c.t << " " << c.snapped;
    // Every beat of a table snapped to lands at or after it.
    for (uint32_t micros : {1000001u, 2345679u, 99999999u}) {
        double t = micros / 1e6;
        EXPECT_GE((double)wb_SeekBytes(t, bps, true) / bps, t) << micros;
    }
}

TEST(WorkbenchFields, NumbersFitTheirParameter) {
    static const ParamChoice ops[] = {{0, "in"}, {2, "copy"}, {7, "clear"}, {14, "mosaic"}, {17, "subtract"}};
    const ParamLimits choices = {true, 0, 17, PAR_CHOICES(ops)}, whole = {true, 0, 256}, any = {};
    const ParamLimits fraction = {false, -1, 1};
    struct Case {
        const char *why;
        const ParamLimits &limits;
        float k, expect;
    } cases[] = {
        {"a dragged operation is the nearest one", choices, 6.84288f, 7},
        {"between two, the nearer", choices, 15.4f, 14},
        {"past the last", choices, 40, 17},
        {"below the first", choices, -3, 0},
        {"whole numbers snap", whole, 12.6f, 13},
        {"and stay in range", whole, 300, 256},
        {"below the range", whole, -3.2f, 0},
        {"a fraction in range stays", fraction, 0.375f, 0.375f},
        {"a fraction clamps", fraction, -2.5f, -1},
        {"any number stays", any, -1234.5f, -1234.5f},
        {"not a number: the range's start", whole, NAN, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(par_Fit(c.limits, c.k), c.expect) << c.why;
    EXPECT_EQ(par_NearestChoice(any, 3), -1);
}

// Every named choice lies in its parameter's range, once, and is the name the row's meaning
// gives it; the parameters that name their numbers offer them as choices.
TEST(WorkbenchFields, TablesNameTheirChoices) {
    typ_Register();
    int count = 0;
    const PlugInType *types = typ_Table(&count);
    std::vector<std::string> withChoices;
    for (int t = 0; t < count; t++) {
        const ParamTable *table = types[t].params;
        for (int r = 0; r < table->count; r++) {
            const ParamRow &row = table->rows[r];
            const ParamLimits &l = row.limits;
            std::string where = std::string(types[t].name) + "." + row.name;
            if (row.kind == PARAM_KEY) {
                EXPECT_TRUE(l.whole && l.min == 0 && l.max == 255) << where;
            }
            if (!l.choices) continue;
            withChoices.push_back(where);
            EXPECT_TRUE(l.whole) << where;
            for (int i = 0; i < l.choiceCount; i++) {
                EXPECT_GE(l.choices[i].value, l.min) << where;
                EXPECT_LE(l.choices[i].value, l.max) << where;
                EXPECT_TRUE(i == 0 || l.choices[i].value > l.choices[i - 1].value) << where;
                EXPECT_NE(strstr(row.meaning, l.choices[i].name), nullptr) << where << ": " << l.choices[i].name;
                EXPECT_EQ(par_Fit(l, (float)l.choices[i].value), (float)l.choices[i].value) << where;
            }
        }
    }
    std::sort(withChoices.begin(), withChoices.end());
    EXPECT_EQ(withChoices, (std::vector<std::string>{"fork.type", "loop.type", "mirror.level", "mixer.op",
                                                      "music.what", "oscilator.fce", "path.type", "rotozoom.edge",
                                                      "selector.type", "shift.type"}));
}

bool Inside(const WbBox &b, int width, int height) {
    return b.x >= 0 && b.y >= 0 && b.w > 0 && b.h > 0 && b.x + b.w <= width + 0.01f && b.y + b.h <= height + 0.01f;
}

// The panels follow the window: every panel inside it at any size, the same boxes relative to
// the window after a full-screen switch, and a tiny window's pile never taken as the layout.
TEST(WorkbenchLayout, PanelsFollowTheWindow) {
    WbLayout layout;
    wb_LayoutReset(&layout);
    const int sizes[][2] = {{1280, 960}, {1920, 1080}, {640, 480}, {200, 150}, {3840, 2160}, {1280, 960}};
    for (const auto &size : sizes) {
        wb_LayoutResize(&layout, size[0], size[1]);
        EXPECT_TRUE(layout.place) << size[0];
        for (int i = 0; i < WB_PANEL_COUNT; i++) {
            WbBox b = wb_LayoutPlace(layout, i, 160, 60);
            EXPECT_TRUE(Inside(b, size[0], size[1])) << wb_PanelName(i) << " at " << size[0] << "x" << size[1];
            wb_LayoutNote(&layout, i, b);  // placed this drawing: not taken
        }
        layout.place = false;
    }
    // The scene maker moves the graph in a large window: kept as fractions, followed at full screen.
    wb_LayoutResize(&layout, 1280, 960);
    wb_LayoutNote(&layout, WB_PANEL_GRAPH, {128, 96, 640, 480});
    wb_LayoutResize(&layout, 1920, 1080);
    WbBox big = wb_LayoutPlace(layout, WB_PANEL_GRAPH, 160, 60);
    EXPECT_FLOAT_EQ(big.x, 192);
    EXPECT_FLOAT_EQ(big.w, 960);
    EXPECT_FLOAT_EQ(big.h, 540);
    // Shrunk to a tiny window the panels pile up; what they show there is not kept.
    layout.place = false;
    wb_LayoutResize(&layout, 200, 150);
    layout.place = false;
    wb_LayoutNote(&layout, WB_PANEL_GRAPH, {0, 0, 160, 60});
    wb_LayoutResize(&layout, 1920, 1080);
    WbBox back = wb_LayoutPlace(layout, WB_PANEL_GRAPH, 160, 60);
    EXPECT_FLOAT_EQ(back.x, big.x);
    EXPECT_FLOAT_EQ(back.w, big.w);

    // Saved and read back; reset brings the defaults.
    char line[96];
    wb_LayoutWrite(layout, WB_PANEL_GRAPH, line, sizeof line);
    WbLayout read;
    wb_LayoutReset(&read);
    EXPECT_TRUE(wb_LayoutRead(&read, line)) << line;
    EXPECT_NEAR(read.boxes[WB_PANEL_GRAPH].x, 0.1f, 1e-4);
    EXPECT_FALSE(wb_LayoutRead(&read, "Graph 0 0 0.001 0.001")) << "a box too small to find";
    EXPECT_FALSE(wb_LayoutRead(&read, "Nothing 0 0 0.5 0.5"));
    WbLayout fresh;
    wb_LayoutReset(&fresh);
    wb_LayoutReset(&layout);
    EXPECT_TRUE(layout.place);
    EXPECT_EQ(memcmp(layout.boxes, fresh.boxes, sizeof fresh.boxes), 0);
}

TEST(WorkbenchProblems, TitleCountsErrorsAndWarnings) {
    struct Case {
        std::vector<LiveProblem> problems;
        const char *expect;
    } cases[] = {
        {{}, "Problems (0)###Problems"},
        {{{false, 3, "intt=256"}}, "Problems: 1 warning###Problems"},
        {{{false, 3, "a"}, {false, 4, "b"}}, "Problems: 2 warnings###Problems"},
        {{{true, 1, "e"}, {false, 4, "b"}}, "Error (2)###Problems"},
    };
    for (const Case &c : cases) {
        char title[64];
        wb_ProblemsTitle(c.problems, title, sizeof title);
        EXPECT_STREQ(title, c.expect);
    }
}

// The Values panel keeps each scene's choice: back in a scene, its value is chosen again.
TEST(WorkbenchValues, ChoiceIsKeptPerScene) {
    static ValuesPanel panel;
    snprintf(panel.label, sizeof panel.label, "wave");
    wb_ValuesSceneChange(&panel, '1', '2');
    EXPECT_STREQ(panel.label, "wave") << "a scene not chosen in keeps the label";
    snprintf(panel.label, sizeof panel.label, "speed");
    wb_ValuesSceneChange(&panel, '2', '1');
    EXPECT_STREQ(panel.label, "wave");
    wb_ValuesSceneChange(&panel, '1', '2');
    EXPECT_STREQ(panel.label, "speed");
}

// A quick tap (press and release before the next frame) reaches the interface as a press in
// one frame and a release after it; held keys, repeats and other keys pass as they come.
TEST(WorkbenchKeys, AQuickTapIsSeenDownForOneFrame) {
    auto key = [](Uint32 type, SDL_Keycode sym, int repeat = 0) {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = (Uint8)repeat;
        return e;
    };
    WbKeyTaps taps;
    std::vector<SDL_Keycode> released;
    auto flush = [&] { taps.Flush([&](const SDL_Event &e) { released.push_back(e.key.keysym.sym); }); };
    EXPECT_TRUE(taps.Pass(key(SDL_KEYDOWN, SDLK_RETURN)));
    EXPECT_FALSE(taps.Pass(key(SDL_KEYUP, SDLK_RETURN)));  // the same frame: held back
    EXPECT_TRUE(taps.Pass(key(SDL_KEYUP, SDLK_a)));         // pressed in an earlier frame
    EXPECT_TRUE(released.empty());
    flush();
    EXPECT_EQ(released, std::vector<SDL_Keycode>{SDLK_RETURN});
    EXPECT_TRUE(taps.Pass(key(SDL_KEYUP, SDLK_RETURN)));  // a new frame: nothing held
    EXPECT_TRUE(taps.Pass(key(SDL_KEYDOWN, SDLK_b, 1)));  // a repeat is no new press
    EXPECT_TRUE(taps.Pass(key(SDL_KEYUP, SDLK_b)));
    released.clear();
    flush();
    EXPECT_TRUE(released.empty());
}

}  // namespace
