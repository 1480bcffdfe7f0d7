"""A small 3D Studio writer and the intro scene: a city of towers around a spinning sculpture,
seen from a camera that flies one closed loop in ten seconds (100 keyframes)."""
import math
import struct

import numpy as np

FRAMES = 100


def chunk(cid, data=b'', *subs):
    body = data + b''.join(subs)
    return struct.pack('<HI', cid, 6 + len(body)) + body


def cstr(s):
    return s.encode('ascii') + b'\0'


class Mesh:
    def __init__(self, name):
        self.name = name
        self.verts = []   # world positions (file coordinates, z up)
        self.uvs = []
        self.faces = []   # (a, b, c, material), counter-clockwise seen from outside
        self.pivot = (0.0, 0.0, 0.0)
        self.parent = None
        self.pos_keys = []   # (frame, (x, y, z)) relative to the parent's frame
        self.rot_keys = []   # (frame, angle, (ax, ay, az)) each relative to the previous key

    def quad(self, p0, p1, p2, p3, uv, mat):
        """Quad p0..p3 counter-clockwise seen from its front; uv as four (u, v) pairs."""
        base = len(self.verts)
        self.verts += [p0, p1, p2, p3]
        self.uvs += list(uv)
        self.faces.append((base, base + 1, base + 2, mat))
        self.faces.append((base, base + 2, base + 3, mat))

    def grid_quad(self, origin, du, dv, nu, nv, mat, uv_scale):
        """A subdivided quad spanned by du, dv from origin (front = du x dv)."""
        o, du, dv = np.array(origin, float), np.array(du, float), np.array(dv, float)
        for j in range(nv):
            for i in range(nu):
                a = o + du * i / nu + dv * j / nv
                b = o + du * (i + 1) / nu + dv * j / nv
                c = o + du * (i + 1) / nu + dv * (j + 1) / nv
                d = o + du * i / nu + dv * (j + 1) / nv
                u0, u1 = uv_scale[0] * i / nu, uv_scale[0] * (i + 1) / nu
                v0, v1 = uv_scale[1] * j / nv, uv_scale[1] * (j + 1) / nv
                self.quad(tuple(a), tuple(b), tuple(c), tuple(d),
                          [(u0, v0), (u1, v0), (u1, v1), (u0, v1)], mat)

    def box(self, lo, hi, mat_side, mat_top, sub=(1, 1, 1), uv=(1, 1, 1)):
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        sx, sy, sz = sub
        ux, uy, uz = uv
        # sides, outward normals -y, +x, +y, -x
        self.grid_quad((x0, y0, z0), (x1 - x0, 0, 0), (0, 0, z1 - z0), sx, sz, mat_side, (ux, uz))
        self.grid_quad((x1, y0, z0), (0, y1 - y0, 0), (0, 0, z1 - z0), sy, sz, mat_side, (uy, uz))
        self.grid_quad((x1, y1, z0), (x0 - x1, 0, 0), (0, 0, z1 - z0), sx, sz, mat_side, (ux, uz))
        self.grid_quad((x0, y1, z0), (0, y0 - y1, 0), (0, 0, z1 - z0), sy, sz, mat_side, (uy, uz))
        # top (+z) and bottom (-z)
        self.grid_quad((x0, y0, z1), (x1 - x0, 0, 0), (0, y1 - y0, 0), sx, sy, mat_top, (ux, uy))
        self.grid_quad((x0, y1, z0), (x1 - x0, 0, 0), (0, y0 - y1, 0), 1, 1, mat_top, (ux, uy))


def mesh_chunk(m, materials):
    verts = b''.join(struct.pack('<3f', *v) for v in m.verts)
    uvs = b''.join(struct.pack('<2f', *uv) for uv in m.uvs)
    faces = b''.join(struct.pack('<4H', a, b, c, 7) for a, b, c, _ in m.faces)
    subs = []
    for mi, name in enumerate(materials):
        idx = [i for i, f in enumerate(m.faces) if f[3] == mi]
        if idx:
            subs.append(chunk(0x4130, cstr(name) + struct.pack('<H', len(idx)) +
                              struct.pack('<%dH' % len(idx), *idx)))
    subs.append(chunk(0x4150, struct.pack('<%dI' % len(m.faces), *([1] * len(m.faces)))))
    matrix = struct.pack('<12f', 1, 0, 0, 0, 1, 0, 0, 0, 1, *m.pivot)
    tri = chunk(0x4100, b'',
                chunk(0x4110, struct.pack('<H', len(m.verts)) + verts),
                chunk(0x4140, struct.pack('<H', len(m.uvs)) + uvs),
                chunk(0x4120, struct.pack('<H', len(m.faces)) + faces, *subs),
                chunk(0x4160, matrix))
    return chunk(0x4000, cstr(m.name), tri)


def track(cid, keys, value_fmt):
    body = struct.pack('<HIII', 0, 0, 0, len(keys))
    for frame, value in keys:
        body += struct.pack('<IH', frame, 0) + struct.pack(value_fmt, *value)
    return chunk(cid, body)


def node(kind, number, name, parent, pos_keys, rot_keys=None):
    subs = [chunk(0xB030, struct.pack('<H', number)),
            chunk(0xB010, cstr(name) + struct.pack('<HHH', 0x4000, 0, parent)),
            chunk(0xB013, struct.pack('<3f', 0, 0, 0)),
            track(0xB020, pos_keys, '<3f')]
    if rot_keys is not None:
        subs.append(track(0xB021, [(f, (a,) + tuple(ax)) for f, a, ax in rot_keys], '<4f'))
        subs.append(track(0xB022, [(0, (1.0, 1.0, 1.0))], '<3f'))
    return chunk(kind, b'', *subs)


def write_3ds(path, meshes, materials, camera_name, cam_keys, tgt_keys):
    mats = b''.join(
        chunk(0xAFFF, b'', chunk(0xA000, cstr(name)),
              chunk(0xA020, b'', chunk(0x0011, bytes(col))),
              chunk(0xA200, b'', chunk(0x0030, struct.pack('<H', 100)),
                    chunk(0xA300, cstr(tex))))
        for name, col, tex in materials)
    names = [m[0] for m in materials]
    objects = b''.join(mesh_chunk(m, names) for m in meshes)
    p0, t0 = cam_keys[0][1], tgt_keys[0][1]
    cam = chunk(0x4000, cstr(camera_name),
                chunk(0x4700, struct.pack('<8f', *p0, *t0, 0.0, 35.0)))
    editor = chunk(0x3D3D, b'', chunk(0x3D3E, struct.pack('<I', 3)), mats,
                   chunk(0x0100, struct.pack('<f', 1.0)), objects, cam)
    number = {m.name: i for i, m in enumerate(meshes)}
    nodes = b''
    for m in meshes:
        parent = 0xFFFF if m.parent is None else number[m.parent]
        nodes += node(0xB002, number[m.name], m.name, parent, m.pos_keys, m.rot_keys)
    n = len(meshes)
    nodes += node(0xB003, n, camera_name, 0xFFFF, cam_keys)
    nodes += node(0xB004, n + 1, camera_name, 0xFFFF, tgt_keys)
    kf = chunk(0xB000, b'', chunk(0xB008, struct.pack('<II', 0, FRAMES)), nodes)
    data = chunk(0x4D4D, b'', chunk(0x0002, struct.pack('<I', 3)), editor, kf)
    with open(path, 'wb') as f:
        f.write(data)
    return data


def spin_keys(turns, axis, steps=10):
    """Relative quarter-step keys: the reader accumulates each key onto the previous one."""
    keys = [(0, 0.0, (0.0, 0.0, 1.0))]
    step = 2 * math.pi * turns / steps
    for i in range(1, steps + 1):
        keys.append((i * FRAMES // steps, step, axis))
    return keys


def intro_scene(rng):
    BRICK, FLOOR, METAL = 0, 1, 2   # the renderer gives materials tb, tf, tm in file order
    meshes = []
    floor = Mesh('floor')
    floor.grid_quad((-480, -480, 0), (960, 0, 0), (0, 960, 0), 36, 36, FLOOR, (12, 12))
    floor.pos_keys = [(0, (0, 0, 0))]
    floor.rot_keys = [(0, 0.0, (0, 0, 1))]
    meshes.append(floor)
    # Towers in three rings around a plaza, lower inside, taller outside.
    towers = 0
    for ring_r, count, lo, hi in ((260, 14, 40, 80), (340, 18, 70, 130), (420, 22, 110, 200)):
        for k in range(count):
            a = 2 * math.pi * (k + 0.5 * (ring_r == 340)) / count + rng.uniform(-0.05, 0.05)
            cx, cy = ring_r * math.cos(a), ring_r * math.sin(a)
            w = rng.uniform(14, 22) * ring_r / 300
            h = rng.uniform(lo, hi)
            t = Mesh('tower%02d' % towers)
            levels = max(2, int(h / 30))
            t.box((cx - w, cy - w, 0), (cx + w, cy + w, h), BRICK, METAL,
                  sub=(2, 2, levels), uv=(1, 1, levels))
            t.pivot = (cx, cy, 0)
            t.pos_keys = [(0, (cx, cy, 0))]
            t.rot_keys = [(0, 0.0, (0, 0, 1))]
            meshes.append(t)
            towers += 1
    # The sculpture: a pillar, a ring spinning on it, and blocks orbiting with the ring.
    pillar = Mesh('pillar')
    pillar.box((-12, -12, 0), (12, 12, 90), METAL, METAL, sub=(2, 2, 6), uv=(1, 1, 4))
    pillar.pos_keys = [(0, (0, 0, 0))]
    pillar.rot_keys = [(0, 0.0, (0, 0, 1))]
    meshes.append(pillar)
    ring = Mesh('ring')
    seg, r_in, r_out, hh = 32, 55, 70, 6
    for i in range(seg):
        a0, a1 = 2 * math.pi * i / seg, 2 * math.pi * (i + 1) / seg
        c0, s0, c1, s1 = math.cos(a0), math.sin(a0), math.cos(a1), math.sin(a1)
        z = 70
        po0, po1 = (r_out * c0, r_out * s0), (r_out * c1, r_out * s1)
        pi0, pi1 = (r_in * c0, r_in * s0), (r_in * c1, r_in * s1)
        u0, u1 = 4 * i / seg, 4 * (i + 1) / seg
        uv = [(u0, 0), (u1, 0), (u1, 1), (u0, 1)]
        ring.quad((*po0, z - hh), (*po1, z - hh), (*po1, z + hh), (*po0, z + hh), uv, METAL)
        ring.quad((*pi1, z - hh), (*pi0, z - hh), (*pi0, z + hh), (*pi1, z + hh), uv, METAL)
        ring.quad((*po0, z + hh), (*po1, z + hh), (*pi1, z + hh), (*pi0, z + hh), uv, BRICK)
        ring.quad((*pi0, z - hh), (*pi1, z - hh), (*po1, z - hh), (*po0, z - hh), uv, BRICK)
    ring.pivot = (0, 0, 70)
    ring.parent = 'pillar'
    ring.pos_keys = [(0, (0, 0, 70))]
    ring.rot_keys = spin_keys(1, (0, 0, 1))
    meshes.append(ring)
    for k in range(4):
        a = k * math.pi / 2
        cx, cy = 62 * math.cos(a), 62 * math.sin(a)
        b = Mesh('orb%d' % k)
        b.box((cx - 8, cy - 8, 70 + 8), (cx + 8, cy + 8, 70 + 24), BRICK, FLOOR)
        b.pivot = (cx, cy, 86)
        b.parent = 'ring'
        b.pos_keys = [(0, (cx, cy, 16))]
        b.rot_keys = spin_keys(2, (1, 0, 0) if k % 2 == 0 else (0, 1, 0))
        meshes.append(b)
    # Camera: one closed loop above the plaza, swooping low and high, looking down at the
    # sculpture with the far towers behind it. The renderer darkens faces seen at a slant,
    # so the floor only shows when looked down on.
    cam_keys, tgt_keys = [], []
    n = 20
    for i in range(n + 1):
        a = 2 * math.pi * i / n
        r = 185 + 30 * math.sin(2 * a)
        cam = (r * math.cos(a), r * math.sin(a), 150 + 45 * math.sin(3 * a + 0.5))
        tgt = (30 * math.cos(a + 1.2), 30 * math.sin(a + 1.2), 45 + 15 * math.sin(a))
        f = i * FRAMES // n
        cam_keys.append((f, cam))
        tgt_keys.append((f, tgt))
    materials = [('brick', (200, 120, 90), 'tb.png'), ('floor', (90, 110, 160), 'tf.png'),
                 ('metal', (160, 160, 180), 'tm.png')]
    return meshes, materials, cam_keys, tgt_keys


def build(root, rng):
    meshes, materials, cam, tgt = intro_scene(rng)
    return write_3ds(root + '/01/lepo1.3ds', meshes, materials, 'camera01', cam, tgt)
