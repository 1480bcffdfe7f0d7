// A tiny 3D Studio writer for fixtures: chunks with ids and lengths, names, vertex, face and
// mapping lists, matrices and key tracks with spline flags, and a small complete scene.
// Header-only so that benchmarks and fuzz seeds can use it as well.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace tw {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes &out, const Bytes &more) { out.insert(out.end(), more.begin(), more.end()); }

inline Bytes U16(uint32_t v) { return Bytes{(uint8_t)v, (uint8_t)(v >> 8)}; }
inline Bytes U32(uint32_t v) {
    return Bytes{(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
}
inline Bytes F32(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return U32(bits);
}
inline Bytes Floats(std::initializer_list<float> values) {
    Bytes out;
    for (float f : values) Append(out, F32(f));
    return out;
}
inline Bytes Name(const std::string &s) {
    Bytes out(s.begin(), s.end());
    out.push_back(0);
    return out;
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) Append(out, p);
    return out;
}

// A chunk: header with the length of everything, the data, then the sub-chunks.
inline Bytes Chunk(uint16_t id, const Bytes &data, std::initializer_list<Bytes> subs = {}) {
    Bytes body = data;
    for (const Bytes &s : subs) Append(body, s);
    Bytes out = Cat({U16(id), U32((uint32_t)(body.size() + 6))});
    Append(out, body);
    return out;
}
inline Bytes Chunk(uint16_t id, const Bytes &data, const std::vector<Bytes> &subs) {
    Bytes body = data;
    for (const Bytes &s : subs) Append(body, s);
    Bytes out = Cat({U16(id), U32((uint32_t)(body.size() + 6))});
    Append(out, body);
    return out;
}

struct V3 {
    float x, y, z;
};
struct Tri {
    uint16_t a, b, c;
};
struct UV {
    float u, v;
};

inline Bytes Vertices(const std::vector<V3> &vs) {
    Bytes out = U16((uint32_t)vs.size());
    for (const V3 &v : vs) Append(out, Floats({v.x, v.y, v.z}));
    return Chunk(0x4110, out);
}
inline Bytes FaceMaterial(const std::string &name, const std::vector<uint16_t> &faces) {
    Bytes out = Name(name);
    Append(out, U16((uint32_t)faces.size()));
    for (uint16_t f : faces) Append(out, U16(f));
    return Chunk(0x4130, out);
}
inline Bytes Faces(const std::vector<Tri> &fs, const std::vector<Bytes> &subs = {}) {
    Bytes out = U16((uint32_t)fs.size());
    for (const Tri &f : fs) Append(out, Cat({U16(f.a), U16(f.b), U16(f.c), U16(7)}));
    return Chunk(0x4120, out, subs);
}
inline Bytes Mappings(const std::vector<UV> &uvs) {
    Bytes out = U16((uint32_t)uvs.size());
    for (const UV &m : uvs) Append(out, Floats({m.u, m.v}));
    return Chunk(0x4140, out);
}
// Local axes (file order x, y, z per axis) and origin.
inline Bytes Matrix(const float m[12]) {
    Bytes out;
    for (int i = 0; i < 12; i++) Append(out, F32(m[i]));
    return Chunk(0x4160, out);
}
inline Bytes IdentityMatrix() {
    const float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    return Matrix(m);
}
inline Bytes Mesh(const std::string &name, const std::vector<Bytes> &meshChunks) {
    return Chunk(0x4000, Name(name), {Chunk(0x4100, {}, meshChunks)});
}
inline Bytes Camera(const std::string &name) {
    return Chunk(0x4000, Name(name), {Chunk(0x4700, Bytes(32, 0))});
}
inline Bytes Material(const std::string &name) {
    return Chunk(0xAFFF, {}, {Chunk(0xA000, Name(name))});
}

// One key: 32-bit frame number, spline flags, the extra floats the flags announce, the value.
struct Key {
    uint32_t frame;
    uint16_t flags;
    std::vector<float> extras;
    std::vector<float> value;
};
inline Bytes Track(uint16_t id, const std::vector<Key> &keys, int64_t count = -1, size_t padding = 0) {
    Bytes out = Cat({U16(0), U32(0), U32(0), U32(count < 0 ? (uint32_t)keys.size() : (uint32_t)count)});
    for (const Key &k : keys) {
        Append(out, Cat({U16(k.frame & 0xFFFF), U16(k.frame >> 16), U16(k.flags)}));
        for (float f : k.extras) Append(out, F32(f));
        for (float f : k.value) Append(out, F32(f));
    }
    out.resize(out.size() + padding, 0);
    return Chunk(id, out);
}
inline Key PosKey(uint32_t frame, float x, float y, float z) { return Key{frame, 0, {}, {x, y, z}}; }
inline Key RotKey(uint32_t frame, float angle, float ax, float ay, float az) {
    return Key{frame, 0, {}, {angle, ax, ay, az}};
}

inline Bytes NodeHeader(const std::string &name, uint16_t parent) {
    return Chunk(0xB010, Cat({Name(name), U16(0), U16(0), U16(parent)}));
}
// An object node: number, header, position and rotation keys.
inline Bytes ObjectNode(uint16_t number, const std::string &name, uint16_t parent,
                        const std::vector<Key> &pos, const std::vector<Key> &rot) {
    return Chunk(0xB002, {}, {Chunk(0xB030, U16(number)), NodeHeader(name, parent),
                              Track(0xB020, pos), Track(0xB021, rot)});
}
inline Bytes CameraNode(uint16_t id, const std::string &name, const std::vector<Key> &pos) {
    return Chunk(id, {}, {Chunk(0xB030, U16(0)), NodeHeader(name, 0xFFFF), Track(0xB020, pos)});
}
inline Bytes Frames(uint32_t start, uint32_t end) { return Chunk(0xB008, Cat({U32(start), U32(end)})); }

inline Bytes Main(const std::vector<Bytes> &editor, const std::vector<Bytes> &keyframer) {
    return Chunk(0x4D4D, {}, {Chunk(0x3D3D, {}, editor), Chunk(0xB000, {}, keyframer)});
}

// Three materials, one camera "cam" at (0, -d, 0) in file coordinates looking at the origin
// (+y in the file, +z after the swap), and the given meshes with their nodes.
inline Bytes SimpleScene(const std::vector<Bytes> &meshes, const std::vector<Bytes> &nodes, float d = 10.0f) {
    std::vector<Bytes> editor = {Material("m0"), Material("m1"), Material("m2")};
    editor.insert(editor.end(), meshes.begin(), meshes.end());
    editor.push_back(Camera("cam"));
    std::vector<Bytes> keyframer = {Frames(0, 100)};
    keyframer.insert(keyframer.end(), nodes.begin(), nodes.end());
    keyframer.push_back(CameraNode(0xB003, "cam", {PosKey(0, 0, -d, 0)}));
    keyframer.push_back(CameraNode(0xB004, "cam", {PosKey(0, 0, 0, 0)}));
    return Main(editor, keyframer);
}

}  // namespace tw
