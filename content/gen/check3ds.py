"""Reads a 3DS file the way the intro's reader does (same chunk table, same sub-chunk flags)
and reports what it would find; used to check the generated scene."""
import struct
import sys

SUBS = {0xC23D, 0x3DAA, 0x4D4D, 0x3D3D, 0x1200, 0x2100, 0x4000, 0x4100, 0x4120, 0x4600,
        0x4F00, 0xAFFF, 0xA010, 0xA020, 0xA030, 0xA040, 0xA041, 0xA050, 0xA052, 0xA053,
        0xA084, 0xA200, 0xA220, 0xA230, 0xB000, 0xB001, 0xB002, 0xB003, 0xB004, 0xB005,
        0xB006, 0xB007}
KNOWN = SUBS | {0x0002, 0x0010, 0x0011, 0x0012, 0x0030, 0x0100, 0x3D3E, 0x4110, 0x4111,
                0x4130, 0x4140, 0x4150, 0x4160, 0x4165, 0x4170, 0x4190, 0x4610, 0x4700,
                0x7001, 0xA000, 0xA081, 0xA083, 0xA085, 0xA087, 0xA08C, 0xA100, 0xA300,
                0xA351, 0xA353, 0xA354, 0xA356, 0xA358, 0xA35A, 0xA35C, 0xB008, 0xB010,
                0xB011, 0xB013, 0xB020, 0xB025, 0xB021, 0xB022, 0xB026, 0xB029, 0xB030,
                0xB023, 0xB024}


def name_at(d, p):
    e = d.index(b'\0', p)
    return d[p:e].decode(), e + 1


def walk(d, pos, end, info, kind):
    while pos < end:
        cid, length = struct.unpack_from('<HI', d, pos)
        assert length >= 6 and pos + length <= len(d), hex(cid)
        cend = pos + length
        p = pos + 6
        if cid == 0x4000:
            info['obj'], p = name_at(d, p)
        elif cid == 0x4100:
            info['meshes'].append({'name': info['obj'], 'faces': 0, 'verts': 0, 'mat': {}})
        elif cid == 0x4700:
            info['cameras'].append(info['obj'])
        elif cid == 0xA000:
            nm, p = name_at(d, p)
            info['materials'].append(nm)
        elif cid == 0x4110:
            n, = struct.unpack_from('<H', d, p)
            assert p + 2 + 12 * n == cend
            info['meshes'][-1]['verts'] = n
            p = cend
        elif cid == 0x4140:
            n, = struct.unpack_from('<H', d, p)
            assert p + 2 + 8 * n == cend and n == info['meshes'][-1]['verts']
            p = cend
        elif cid == 0x4120:
            n, = struct.unpack_from('<H', d, p)
            m = info['meshes'][-1]
            m['faces'] = n
            for i in range(n):
                a, b, c, _ = struct.unpack_from('<4H', d, p + 2 + 8 * i)
                assert max(a, b, c) < m['verts']
            p += 2 + 8 * n
        elif cid == 0x4130:
            nm, p = name_at(d, p)
            n, = struct.unpack_from('<H', d, p)
            assert nm in info['materials'], nm
            info['meshes'][-1]['mat'][nm] = n
            p = cend
        elif cid in (0xB002, 0xB003, 0xB004):
            walk(d, p, cend, info, {0xB002: 0, 0xB003: 3, 0xB004: 2}[cid])
            p = cend
        elif cid == 0xB010:
            nm, p = name_at(d, p)
            _, _, parent = struct.unpack_from('<HHH', d, p)
            info['nodes'].append([kind, nm, parent, info['pending'], {}])
            p = cend
        elif cid == 0xB030:
            info['pending'], = struct.unpack_from('<H', d, p)
        elif cid in (0xB020, 0xB021):
            n = struct.unpack_from('<I', d, p + 10)[0] & 0xFFFF
            q = p + 14
            frames = []
            for i in range(n):
                f, _, flags = struct.unpack_from('<HHH', d, q)
                assert flags == 0
                q += 6 + (12 if cid == 0xB020 else 16)
                frames.append(f)
            assert q == cend
            info['nodes'][-1][4][cid] = frames
            p = cend
        elif cid == 0xB008:
            info['frames'] = struct.unpack_from('<II', d, p)
        if cid in SUBS and cid not in (0xB002, 0xB003, 0xB004):
            walk(d, p, cend, info, kind)
        if cid not in KNOWN:
            info['skipped'].add(hex(cid))
        pos = cend


def check(path, verbose=False):
    d = open(path, 'rb').read()
    info = {'meshes': [], 'cameras': [], 'materials': [], 'nodes': [], 'pending': 0,
            'skipped': set(), 'obj': ''}
    walk(d, 0, len(d), info, 0)
    faces = sum(m['faces'] for m in info['meshes'])
    for m in info['meshes']:
        assert sum(m['mat'].values()) == m['faces'], m['name']
    mesh_nodes = {n[1]: n for n in info['nodes'] if n[0] == 0}
    for m in info['meshes']:
        n = mesh_nodes[m['name']]
        assert n[4].get(0xB020) and n[4].get(0xB021), m['name']
    cams = [n for n in info['nodes'] if n[0] in (2, 3)]
    assert len(info['cameras']) == 1 and len(cams) == 2
    assert all(n[1] == info['cameras'][0] and len(n[4][0xB020]) >= 3 for n in cams)
    assert len(info['materials']) >= 3
    numbers = {n[3] for n in mesh_nodes.values()}
    parents = [n[2] for n in mesh_nodes.values()]
    assert all(p == 0xFFFF or p in numbers for p in parents)
    children = sum(1 for p in parents if p != 0xFFFF)
    if verbose:
        print('%s: %d bytes, %d meshes, %d faces, %d materials, camera %s, %d child nodes, '
          'frames %s, skipped %s' % (path, len(d), len(info['meshes']), faces,
                                     len(info['materials']), info['cameras'][0], children,
                                     info['frames'], sorted(info['skipped'])))
    return info


if __name__ == '__main__':
    check(sys.argv[1], True)
