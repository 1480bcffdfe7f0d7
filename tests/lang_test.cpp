// The language service: the script's map, its problems, completion, hover, definitions and
// highlights, on small scripts where '|' marks the editor's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "lang/assist.h"
#include "lang/diagnose.h"
#include "lang/script_map.h"

namespace {

// Eleven scenes, so that no case reports a missing one; the cases' text goes first.
std::string WithScenes(const std::string &text) {
    std::string script = text;
    for (const char *scene : {"scene02.plg", "scene03.plg", "scene06.plg", "scene07.plg", "scene08.plg", "scene09.plg",
                              "scene10.plg", "scene11.plg", "scene13.plg", "scene14.plg", "scene17.plg"}) {
        if (script.find(std::string(scene) + " {") == std::string::npos)
            script += std::string(scene) + " {\noutput = screen(xres=640,yres=480,pal=pal.pal);\n}\n";
    }
    return script;
}

// The script without its '|', and the offset where it stood.
int32_t Place(std::string *script) {
    size_t at = script->find('|');
    script->erase(at, 1);
    return (int32_t)at;
}

std::string SpanText(const LangScript &script, LangSpan span) {
    return script.text.substr((size_t)span.start, (size_t)span.length);
}

const char *const COMMON =
    "common.plg {\n"
    "clock = oscilator(fce=4,freq=1);\n"
    "}\n"
    "scene02.plg {\n"
    "<common.plg>\n"
    "# a comment line\n"
    "pic = texture(in=pl1.png);\n"
    "moved = shift(tex=pic,x1=[clock*80+sin(pi)],\n"
    "x2=[-clock]);\n"
    "output = screen(xres=640,yres=480,pal=pal.pal,in=moved);\n"
    "}\n";

TEST(LangMap, SectionsStatementsAndTheirSpans) {
    LangScript script;
    std::string text = WithScenes(COMMON);
    script.Map(text.data(), text.size());
    ASSERT_GE(script.sections.size(), 12u);
    EXPECT_EQ(script.sections[0].name, "common.plg");
    EXPECT_EQ(script.sections[0].scene, -1);
    EXPECT_EQ(script.sections[1].name, "scene02.plg");
    EXPECT_EQ(script.sections[1].scene, 0);
    ASSERT_EQ(script.includes.size(), 1u);
    EXPECT_EQ(script.includes[0].target, 0);
    EXPECT_EQ(SpanText(script, script.includes[0].name), "common.plg");

    const LangStatement &moved = script.statements[2];
    EXPECT_EQ(moved.labelText, "moved");
    EXPECT_EQ(moved.typeText, "shift");
    EXPECT_EQ(moved.line, 7);
    EXPECT_EQ(moved.lastLine, 8);
    EXPECT_EQ(SpanText(script, moved.type), "shift");
    // Names in the expressions are labels (not the function, not the constant); the second
    // line's expression is found at its own place.
    std::vector<std::string> refs;
    for (const LangRef &ref : moved.refs) refs.push_back(ref.name + "@" + std::to_string(ref.kind));
    EXPECT_EQ(refs, (std::vector<std::string>{"pic@0", "clock@2", "clock@2"}));
    EXPECT_EQ(SpanText(script, moved.refs[2].span), "clock");
    int32_t line, column;
    script.Position(moved.refs[2].span.start, &line, &column);
    EXPECT_EQ(line, 8);
    EXPECT_EQ(column, 5);

    // The scene reads the included statements first, in place of the line.
    std::vector<int> order;
    script.Expand(1, &order);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(script.statements[order[0]].labelText, "clock");
    EXPECT_EQ(script.Definition(1, "clock"), 0);
    EXPECT_EQ(script.Definition(0, "pic"), 1);  // a shared section sees what its scenes define
}

TEST(LangMap, AnInclusionReadsTheFirstLineThatBeginsWithItsName) {
    // "<intro.plg>" looks for lines that begin with "intro.pl": the first is intro.plg2's
    // header, though "intro.plg {" sorts before it.
    std::string text = WithScenes(
        "intro.plg2 {\na = constant(c=2);\n}\nintro.plg {\na = constant(c=1);\n}\nscene02.plg {\n<intro.plg>\n"
        "output = screen(pal=p.pal);\n}\n");
    LangScript script;
    script.Map(text.data(), text.size());
    ASSERT_EQ(script.includes.size(), 1u);
    EXPECT_EQ(script.includes[0].target, 0);
    EXPECT_EQ(script.FindSection("intro.plg {", 11), 1);
    EXPECT_EQ(script.FindSection("scene99", 7), -1);
}

TEST(LangMap, PositionsCountUtf16UnitsAndClampToTheText) {
    LangScript script;
    std::string text = "a = constant(c=1);\n# \xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xb5 x\nlast";
    script.Map(text.data(), text.size());
    struct Case {
        int32_t offset, line, column;
    } cases[] = {
        {0, 0, 0}, {19, 1, 0}, {21, 1, 2}, {23, 1, 3}, {26, 1, 5}, {31, 1, 8}, {34, 2, 0}, {38, 2, 4},
    };
    for (const Case &c : cases) {
        int32_t line, column;
        script.Position(c.offset, &line, &column);
        EXPECT_EQ(line, c.line) << c.offset;
        EXPECT_EQ(column, c.column) << c.offset;
        EXPECT_EQ(script.Offset(c.line, c.column), c.offset) << c.offset;
        EXPECT_EQ(lang_TextOffset(text, c.line, c.column), c.offset) << c.offset;
    }
    EXPECT_EQ(script.Offset(1, 999), 33);  // the line's end, before its break
    EXPECT_EQ(script.Offset(99, 0), (int32_t)text.size());
    EXPECT_EQ(script.Offset(-5, -5), 0);
}

TEST(LangCheck, ProblemsAtTheirSpansWithTheNearestName) {
    struct Case {
        const char *text;
        const char *message;  // the first problem's words
        const char *at;       // the text of its span
        const char *replacement;
    } cases[] = {
        {"scene02.plg {\nfx = mixer(in=pic,intt=3);\npic = texture(in=a.png);\noutput = screen(pal=p.pal,in=fx);\n}\n",
         "mixer has no parameter 'intt'; did you mean 'int'?", "intt", "int"},
        {"scene02.plg {\npic = texture(in=a.png);\noutput = screen(pal=p.pal,in=pix);\n}\n",
         "plg_Get(): label 'pix' doesn't exists; did you mean 'pic'?", "pix", "pic"},
        {"scene02.plg {\nosc = oscilator(freq=1);\nfx = shift(x1=[osk*2]);\noutput = screen(pal=p.pal,in=fx);\n}\n",
         "plg_Get(): label 'osk' doesn't exists; did you mean 'osc'?", "osk", "osc"},
        {"scene02.plg {\noutput = Screen(pal=p.pal);\n}\n", "plg_Get(): plugin 'Screen' doesn't exists; did you mean 'screen'?",
         "Screen", "screen"},
        {"scene02.plg {\nsway = constant(k=1);\nfx = shift(x1=swya);\noutput = screen(pal=p.pal,in=fx);\n}\n",
         "plg_Get(): label 'swya' doesn't exists; did you mean 'sway'?", "swya", "sway"},
        {"scene02.plg {\nfx = mixer(in=x);\noutput = screen(pal=p.pal,in=fx);\n}\n",
         "plg_Get(): label 'x' doesn't exists", "x", ""},
        {"scene02.plg {\noutput = screen(pal=p.pal);\nscene03.plg {\noutput = screen(pal=p.pal);\n}\n",
         "lst_Load(): section 'scene02.plg' has no '}' before section 'scene03.plg'", "scene03.plg {", ""},
        {"scene02.plg {\noutput = screen(pal=p.pal)\nscene03.plg {\noutput = screen(pal=p.pal);\n}\n",
         "lst_Load(): statement 'output' has no ';' before section 'scene03.plg'", "output = screen(pal=p.pal)", ""},
        {"scene02.plg {\nfx = shift(x1=[1+2,x2=3);\noutput = screen(pal=p.pal);\n}\n",
         "lst_Load(): '[' in statement 'fx' is never closed", "fx = shift(x1=[1+2,x2=3);", ""},
        {"common.plg {\nc = constant(c=1);\n}\nscene02.plg {\n<comon.plg>\noutput = screen(pal=p.pal);\n}\n",
         "section 'comon.plg' is not in the script, so this line includes nothing; did you mean 'common.plg'?",
         "comon.plg", "common.plg"},
        {"loop.plg {\n<loop.plg>\nc = constant(c=1);\n}\n", "lst_Load(): section 'loop.plg' includes itself", "loop.plg", ""},
    };
    for (const Case &c : cases) {
        LangScript script;
        std::string text = WithScenes(c.text);
        script.Map(text.data(), text.size());
        std::vector<LangIssue> issues = lang_Check(script);
        ASSERT_FALSE(issues.empty()) << c.text;
        EXPECT_EQ(issues[0].message, c.message) << c.text;
        EXPECT_EQ(SpanText(script, issues[0].span), c.at) << c.text;
        EXPECT_EQ(issues[0].replacement, c.replacement) << c.text;
    }
}

TEST(LangCheck, ASoundScriptHasNoProblemsAndMissingScenesAreNamed) {
    LangScript script;
    std::string text = WithScenes(COMMON);
    script.Map(text.data(), text.size());
    EXPECT_TRUE(lang_Check(script).empty());

    std::string partial = "scene02.plg {\noutput = screen(pal=p.pal);\n}\nscene03.plg {\n# only a comment\n}\n";
    script.Map(partial.data(), partial.size());
    std::vector<LangIssue> issues = lang_Check(script);
    ASSERT_EQ(issues.size(), 10u);
    EXPECT_EQ(issues[0].message, "section 'scene03.plg' is missing from the script or empty");
    EXPECT_EQ(SpanText(script, issues[0].span), "scene03.plg");
    EXPECT_EQ(issues[1].message, "section 'scene06.plg' is missing from the script or empty");
}

TEST(LangCheck, DefaultScriptHasNoProblems) {
    std::ifstream in(std::string(BRUM_BINARY_DIR) + "/brumtolin.plg", std::ios::binary);
    if (!in) GTEST_SKIP() << "content not built";
    std::stringstream text;
    text << in.rdbuf();
    LangScript script;
    script.Map(text.str().data(), text.str().size());
    for (const LangIssue &issue : lang_Check(script)) ADD_FAILURE() << issue.message;
}

std::vector<std::string> Labels(const LangCompletions &found) {
    std::vector<std::string> labels;
    for (const LangCompletion &item : found.items) labels.push_back(item.label);
    return labels;
}

TEST(LangComplete, OffersWhatTheStatementTakesAtThePlace) {
    LangArchive archive;
    archive.names = {"02/pl1.png", "02/pal.pal", "03/other.png", "music.tbl"};
    LangHelp help;
    help.archive = &archive;
    struct Case {
        const char *text;
        std::vector<std::string> includes, excludes;
        const char *replaced;  // the word the items replace
    } cases[] = {
        {"fx = mix|", {"mixer", "texture", "music"}, {}, "mix"},
        {"fx = mixer(|", {"in", "tex", "op", "int"}, {"freq"}, ""},
        {"fx = mixer(in=pic,i|", {"int", "tex"}, {"in"}, "i"},
        {"fx = mixer(in=|", {"pic", "moved"}, {"clock"}, ""},
        {"fx = mixer(in=pic,int=c|", {"clock"}, {"pic"}, "c"},
        {"fx = mixer(in=pic,op=|", {"0", "2", "13"}, {}, ""},
        {"fx = shift(x1=[clock*c|", {"clock", "sin"}, {"pic"}, "c"},
        {"fx = texture(in=p|", {"pl1.png", "pal.pal"}, {"other.png", "music.tbl"}, "p"},
        // a statement over two lines, the place on the second
        {"fx = mixer(in=pic,\nop=|", {"2"}, {}, ""},
        // nothing after the statement's end, nor while its label is written
        {"fx = mixer(in=pic);|", {}, {"in"}, ""},
        {"fx|", {}, {"mixer"}, "fx"},
    };
    for (const Case &c : cases) {
        std::string text = std::string(COMMON);
        text.insert(text.find("output ="), std::string(c.text) + "\n");
        int32_t at = Place(&text);
        LangScript script;
        script.Map(text.data(), text.size());
        LangCompletions found = lang_Complete(script, at, help);
        std::vector<std::string> labels = Labels(found);
        for (const std::string &wanted : c.includes)
            EXPECT_NE(std::find(labels.begin(), labels.end(), wanted), labels.end()) << c.text << " lacks " << wanted;
        for (const std::string &unwanted : c.excludes)
            EXPECT_EQ(std::find(labels.begin(), labels.end(), unwanted), labels.end()) << c.text << " has " << unwanted;
        if (!found.items.empty()) {
            EXPECT_EQ(SpanText(script, found.replace), c.replaced) << c.text;
        }
    }
}

TEST(LangComplete, ParametersComeWithTheirRowsAndSectionsAfterALessThan) {
    std::string text = std::string(COMMON);
    text.insert(text.find("output ="), "fx = mixer(|\n");
    int32_t at = Place(&text);
    LangScript script;
    script.Map(text.data(), text.size());
    LangCompletions found = lang_Complete(script, at, LangHelp());
    ASSERT_FALSE(found.items.empty());
    const LangCompletion &in = found.items[0];
    EXPECT_EQ(in.insert, "in=");
    EXPECT_NE(in.detail.find("stream"), std::string::npos);
    EXPECT_NE(in.documentation.find("the picture worked on"), std::string::npos);

    text = WithScenes(COMMON);
    text.insert(text.find("<common.plg>"), "<c|\n");
    at = Place(&text);
    script.Map(text.data(), text.size());
    std::vector<std::string> labels = Labels(lang_Complete(script, at, LangHelp()));
    EXPECT_NE(std::find(labels.begin(), labels.end(), "common.plg"), labels.end());
    EXPECT_EQ(std::find(labels.begin(), labels.end(), "scene02.plg"), labels.end());
}

TEST(LangAssist, HoverDefinitionAndHighlightsOfNames) {
    struct Case {
        const char *place;       // the script's text just after the editor's place
        const char *hoverHas;    // words the hover shows, nullptr: none
        const char *definition;  // the defining text, nullptr: none
        int highlights;
    } cases[] = {
        {"shift(tex", "**shift** (stream)", nullptr, 0},
        {"tex=pic", "**shift** `tex` (stream)", nullptr, 0},
        {"pic,x1", "texture(in=pl1.png);", "pic", 2},
        {"clock*80", "oscilator(fce=4,freq=1)", "clock", 3},
        {"common.plg>", "Reads section **common.plg**", "common.plg", 0},
        {"scene02.plg {", "the scene on key `1`", nullptr, 0},
        {"# a comment", nullptr, nullptr, 0},
    };
    LangScript script;
    std::string text = WithScenes(COMMON);
    script.Map(text.data(), text.size());
    for (const Case &c : cases) {
        int32_t at = (int32_t)text.find(c.place);
        LangHover hover = lang_Hover(script, at, LangHelp());
        EXPECT_EQ(hover.found, c.hoverHas != nullptr) << c.place;
        if (c.hoverHas) {
            EXPECT_NE(hover.markdown.find(c.hoverHas), std::string::npos) << c.place << ": " << hover.markdown;
        }
        LangTarget target = lang_Definition(script, at);
        EXPECT_EQ(target.found, c.definition != nullptr) << c.place;
        if (c.definition) {
            EXPECT_EQ(SpanText(script, target.span), c.definition) << c.place;
        }
        EXPECT_EQ((int)lang_Highlights(script, at).size(), c.highlights) << c.place;
    }
}

TEST(LangAssist, OutlineHoldsSectionsWithTheirStatementsAndInclusions) {
    LangScript script;
    std::string text = WithScenes(COMMON);
    script.Map(text.data(), text.size());
    std::vector<LangSymbol> symbols = lang_Symbols(script);
    ASSERT_GE(symbols.size(), 2u);
    EXPECT_EQ(symbols[1].name, "scene02.plg");
    std::vector<std::string> children;
    for (const LangSymbol &child : symbols[1].children) children.push_back(child.name + ":" + std::to_string(child.kind));
    EXPECT_EQ(children, (std::vector<std::string>{"<common.plg>:4", "pic:1", "moved:1", "output:1"}));
    EXPECT_EQ(symbols[0].children[0].kind, LangSymbol::VALUE);
}

TEST(LangMap, ManyInclusionsAndLinesStayBounded) {
    // Sections that include each other thousands of times, and thousands of lines that look
    // for sections: mapped and checked in bounded time, with the limit said.
    std::string text;
    for (int i = 0; i < 200; i++) {
        text += "s" + std::to_string(i) + " {\n";
        for (int j = 0; j < 20; j++) text += "<s" + std::to_string(i + 1) + ">\n";
        text += "v = shift(x1=[w]);\n}\n";
    }
    text += "big {\n";
    for (int i = 0; i < 20000; i++) text += "<x" + std::to_string(i) + ">\n";
    text += "}\n";
    LangScript script;
    script.Map(text.data(), text.size());
    std::vector<LangIssue> issues = lang_Check(script);
    EXPECT_TRUE(script.Exhausted());
    bool said = false;
    for (const LangIssue &issue : issues) said = said || issue.message.find("too often") != std::string::npos;
    EXPECT_TRUE(said);
}

}  // namespace
