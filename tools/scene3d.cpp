// scene3d: shows what the intro's 3DS reader makes of a scene in the data archive, and renders
// one keyframe time of it with the intro's pipeline.
//
//   scene3d IN.dat NAME
//       frames START END
//       material NAME                                   (each material, in order)
//       mesh NAME vertices N faces N node ID parent ID poskeys N rotkeys N
//       camera NAME poskeys N targetkeys N
//   scene3d IN.dat NAME --render TIME OUT.ppm --pal PALNAME --tex A,B,C
//       draws the scene at TIME (in keyframes) into a 640 x 480 colour PPM; the palette and the
//       three 256 x 256 PNG textures come from the same archive.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/archive.h"
#include "base/image.h"
#include "base/screen_keys.h"
#include "intro3d/render.h"
#include "intro3d/scene.h"
#include "intro3d/tds_reader.h"
#include "png/png.h"
#include "tools/tool_name.h"

namespace {

// %1$s is the tool's name as it was run.
const char *usage =
    "Usage: %1$s IN.dat NAME\n"
    "  or:  %1$s IN.dat NAME --render TIME OUT.ppm --pal PALNAME --tex A,B,C\n"
    "Lists the frames, materials, meshes and cameras that the 3DS entry NAME of the archive\n"
    "holds, or renders it at keyframe TIME into a 640 x 480 colour PPM with the palette entry\n"
    "PALNAME and the 256 x 256 PNG entries A, B, C as the textures of materials 0, 1, 2.\n";
const char *toolName = "scene3d";

void Usage(FILE *to) { fprintf(to, usage, toolName); }

int Fail(const std::string &message) {
    fprintf(stderr, "%s: %s\n", toolName, message.c_str());
    return 1;
}

// The parent's object number from the object tree (65535 at the top); meshes outside the tree
// keep the parent id they were read with.
int ParentOf(const Scene3D *s, const SceneMesh *mesh) {
    for (int i = 0; i < s->meshCount && s->nodes; i++) {
        const HierarchyNode *n = &s->nodes[i];
        if (!n->mesh) continue;
        for (const HierarchyNode *c = n->firstChild; c; c = c->nextSibling)
            if (c->mesh == mesh) return n->mesh->nodeId;
    }
    for (const HierarchyNode *t = s->hierarchy; t; t = t->nextSibling)
        if (t->mesh == mesh) return SCN_TOP_PARENT;
    return mesh->parentId;
}

int List(const char *name) {
    Scene3D *s = tds_Read(name);
    if (!s) return Fail(std::string("'") + name + "' cannot be read as a 3DS scene");
    printf("frames %d %d\n", s->startFrame, s->endFrame);
    for (int i = 0; i < s->materialCount; i++) printf("material %s\n", s->materials[i].name);
    for (int i = 0; i < s->meshCount; i++) {
        const SceneMesh &m = s->meshes[i];
        printf("mesh %s vertices %d faces %d node %d parent %d poskeys %d rotkeys %d\n", m.name,
               m.vertexCount, m.faceCount, m.nodeId, ParentOf(s, &m), m.position.count, m.rotation.count);
    }
    for (int i = 0; i < s->cameraCount; i++) {
        const SceneCamera &c = s->cameras[i];
        printf("camera %s poskeys %d targetkeys %d\n", c.name, c.position.count, c.target.count);
    }
    scn_Free(s);
    return 0;
}

bool ReadPalette(const char *name, uint8_t rgb[768]) {
    FILE *f = dat_Open(name);
    if (!f) return false;
    bool ok = fread(rgb, 1, 768, f) == 768;
    fclose(f);
    return ok;
}

int Render(const char *name, float time, const char *outPath, const char *palName, const char *texList) {
    uint8_t rgb[768];
    if (!ReadPalette(palName, rgb))
        return Fail(std::string("no 768-byte palette '") + palName + "' in the archive");
    std::vector<std::string> texNames;
    std::string list = texList;
    for (size_t start = 0;;) {
        size_t comma = list.find(',', start);
        texNames.push_back(
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (texNames.size() != 3) return Fail("--tex needs three comma-separated names");
    IndexedImage *tex[3] = {nullptr, nullptr, nullptr};
    std::string failure;
    for (int i = 0; i < 3 && failure.empty(); i++) {
        tex[i] = png_LoadImage(texNames[i].c_str());
        if (!tex[i])
            failure = "texture '" + texNames[i] + "' cannot be read as a PNG picture";
        else if (tex[i]->width != 256 || tex[i]->height != 256)
            failure = "texture '" + texNames[i] + "' is not 256 x 256";
    }
    std::vector<uint8_t> frame(SCREEN_WIDTH * SCREEN_HEIGHT + IMG_SLACK, 0);
    if (failure.empty()) {
        R3dRenderer renderer = {};
        if (r3d_Load(&renderer, name, tex[0]->pixels, tex[1]->pixels, tex[2]->pixels, frame.data()))
            r3d_Render(&renderer, time);
        else
            failure = std::string("the 3D scene '") + name + "' cannot be used: " + r3d_Failure(&renderer);
        r3d_Free(&renderer);
    }
    for (IndexedImage *t : tex)
        if (t) img_Destroy(t);
    if (!failure.empty()) return Fail(failure);
    FILE *out = fopen(outPath, "wb");
    if (!out) return Fail(std::string("cannot write '") + outPath + "'");
    fprintf(out, "P6\n%d %d\n255\n", SCREEN_WIDTH, SCREEN_HEIGHT);
    std::vector<uint8_t> row(SCREEN_WIDTH * 3);
    bool ok = true;
    for (int y = 0; y < SCREEN_HEIGHT && ok; y++) {
        for (int x = 0; x < SCREEN_WIDTH; x++)
            for (int c = 0; c < 3; c++)
                row[x * 3 + c] = (uint8_t)(rgb[frame[y * SCREEN_WIDTH + x] * 3 + c] % 64 * 255 / 63);
        ok = fwrite(row.data(), 1, row.size(), out) == row.size();
    }
    if (fclose(out) != 0 || !ok) return Fail(std::string("cannot write '") + outPath + "'");
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    toolName = tool_Name(argv[0]);
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            Usage(stdout);
            return 0;
        }
        if (strcmp(argv[i], "--version") == 0) return tool_PrintVersion(toolName);
    }
    if (argc < 3) {
        Usage(stderr);
        return 2;
    }
    const char *timeText = nullptr, *outPath = nullptr, *palName = nullptr, *texList = nullptr;
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "--render") == 0 && i + 2 < argc) {
            timeText = argv[++i];
            outPath = argv[++i];
        } else if (strcmp(argv[i], "--pal") == 0 && i + 1 < argc) {
            palName = argv[++i];
        } else if (strcmp(argv[i], "--tex") == 0 && i + 1 < argc) {
            texList = argv[++i];
        } else {
            fprintf(stderr, "%s: unexpected argument '%s'\n", toolName, argv[i]);
            Usage(stderr);
            return 2;
        }
    }
    bool render = timeText || palName || texList;
    if (render && !(timeText && palName && texList)) {
        fprintf(stderr, "%s: --render needs --pal and --tex\n", toolName);
        Usage(stderr);
        return 2;
    }
    char *end = nullptr;
    float time = render ? strtof(timeText, &end) : 0.0f;
    if (render && (end == timeText || *end)) return Fail(std::string("'") + timeText + "' is not a time");
    if (!dat_Init(argv[1])) return Fail(std::string("cannot open the archive '") + argv[1] + "'");
    FILE *probe = dat_Open(argv[2]);
    if (!probe) return Fail(std::string("no entry '") + argv[2] + "' in the archive");
    fclose(probe);
    return render ? Render(argv[2], time, outPath, palName, texList) : List(argv[2]);
}
