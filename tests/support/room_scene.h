// Scenes and textures shared by the 3D renderer's tests and its benchmark: a room of textured
// walls seen from inside, and a texture with a few transparent texels. Header-only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/tds_writer.h"

namespace tw {

// 256 x 256 palette indices; texel 0 (transparent) where ((r ^ c) + 40 seed) & 127 is 0.
inline std::vector<uint8_t> RoomTexture(int seed) {
    std::vector<uint8_t> t(256 * 256);
    for (int r = 0; r < 256; r++)
        for (int c = 0; c < 256; c++)
            t[r * 256 + c] = (uint8_t)(((r ^ c) + seed * 40) & 127 ? ((r * 3 + c + seed) & 255) | 1 : 0);
    return t;
}

// A room seen from inside: six walls of grid x grid quads, two triangles each, every face
// turned inward, the camera near the middle looking into a corner; keys run over frames 0..100.
inline Bytes RoomScene(int grid) {
    std::vector<Bytes> editor = {Material("m0"), Material("m1"), Material("m2")};
    std::vector<Bytes> nodes;
    const float h = 10.0f;
    for (int wall = 0; wall < 6; wall++) {
        int axis = wall / 2;
        float sign = (wall & 1) ? 1.0f : -1.0f;
        std::vector<V3> vs;
        std::vector<UV> uvs;
        for (int i = 0; i <= grid; i++)
            for (int j = 0; j <= grid; j++) {
                float a = -h + 2 * h * i / grid, b = -h + 2 * h * j / grid;
                float p[3];
                p[axis] = sign * h;
                p[(axis + 1) % 3] = a;
                p[(axis + 2) % 3] = b;
                vs.push_back(V3{p[0], p[1], p[2]});
                uvs.push_back(UV{(float)i / grid * 4, (float)j / grid * 4});
            }
        std::vector<Tri> faces;
        for (int i = 0; i < grid; i++)
            for (int j = 0; j < grid; j++) {
                uint16_t v00 = (uint16_t)(i * (grid + 1) + j), v10 = (uint16_t)(v00 + grid + 1);
                uint16_t v01 = (uint16_t)(v00 + 1), v11 = (uint16_t)(v10 + 1);
                // Winding chosen per wall so that the inside sees the front.
                if (sign < 0) {
                    faces.push_back(Tri{v00, v10, v11});
                    faces.push_back(Tri{v00, v11, v01});
                } else {
                    faces.push_back(Tri{v00, v11, v10});
                    faces.push_back(Tri{v00, v01, v11});
                }
            }
        std::vector<uint16_t> list(faces.size());
        for (size_t i = 0; i < list.size(); i++) list[i] = (uint16_t)i;
        std::string name = "wall" + std::to_string(wall);
        editor.push_back(Mesh(
            name, {Vertices(vs), Mappings(uvs),
                   Faces(faces, {FaceMaterial("m" + std::to_string(wall % 3), list)}), IdentityMatrix()}));
        nodes.push_back(
            ObjectNode((uint16_t)wall, name, 0xFFFF, {PosKey(0, 0, 0, 0)}, {RotKey(0, 0, 0, 0, 1)}));
    }
    editor.push_back(Camera("cam"));
    nodes.push_back(CameraNode(0xB003, "cam", {PosKey(0, -2, -3, 1), PosKey(100, 2, -1, -1)}));
    nodes.push_back(
        CameraNode(0xB004, "cam", {PosKey(0, 8, 9, 6), PosKey(50, -8, 9, 3), PosKey(100, 8, 9, 6)}));
    return Main(editor, nodes);
}

}  // namespace tw
