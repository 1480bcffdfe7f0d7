"""Reads the scene script with the loader's rules and checks each scene against the archive
directory it will run in: sections, statement syntax, labels, type names, file names, and
which plug-in features the script uses as a whole."""
import os
import re
import sys

TYPES = ['loop', 'texture', 'screen', 'mirror', 'oscilator', 'constant', 'window', 'mixer',
         'path', 'key', 'fork', 'selector', 'blender', 'shift']
SCENES = [('scene02.plg', '02/'), ('scene03.plg', '03/'), ('scene06.plg', '06/'),
          ('scene07.plg', '07/'), ('scene08.plg', '08/'), ('scene09.plg', '09/'),
          ('scene10.plg', '10/'), ('scene11.plg', '11/'), ('scene13.plg', '13/'),
          ('scene14.plg', '14/'), ('scene17.plg', '17/')]
FILE_PARAMS = {'texture': ['in'], 'blender': ['ani'], 'screen': ['pal']}
STREAM_PARAMS = {'mixer': ['in', 'tex', 'bump'], 'mirror': ['in', 'tex'], 'shift': ['in', 'tex'],
                 'window': ['in', 'win'], 'loop': ['in'], 'blender': ['in'], 'screen': ['in'],
                 'fork': ['in'] + ['s%d' % i for i in range(1, 10)]}


def load(lines, name, depth=0):
    assert depth < 8, 'include cycle at ' + name
    i = 0
    while i < len(lines) and not lines[i][:255].startswith(name):
        i += 1
    assert i < len(lines), 'section %s not found' % name
    stmts, buf = [], ''
    for line in lines[i + 1:]:
        line = line.rstrip('\r\n ')
        if line.startswith('#'):
            continue
        buf += line
        if buf.startswith('}'):
            return stmts
        if buf.startswith('<'):
            stmts += load(lines, buf[1:-2], depth + 1)
            buf = ''
            continue
        if ';' in buf:
            assert len(buf) + 1 <= 255, 'statement too long: ' + buf
            stmts.append(split(buf))
            buf = ''
    raise AssertionError('section %s not closed' % name)


def split(text):
    m = re.match(r'^\s*(\w+)\s*([:=])\s*(\w+)\s*\((\S*)\)\s*;\s*$', text)
    assert m, 'bad statement: ' + text
    label, bind, typ, params = m.groups()
    assert typ in TYPES, 'unknown type ' + typ
    words = params.split(',') if params else []
    out = {}
    for w in words:
        assert '=' in w, 'bad parameter %r in %s' % (w, text)
        k, v = w.split('=', 1)
        if k == 'y' and typ == 'path':
            out['y'] = ','.join(words[words.index(w):])[2:]
            break
        assert k == k.lower() and k not in out, text
        out[k] = v
    return {'label': label, 'bind': bind, 'type': typ, 'params': out, 'text': text}


def idents(expr):
    return [t for t in re.findall(r'[A-Za-z][A-Za-z0-9]*', expr) if t not in ('sin', 'cos',
                                                                             'log', 'e', 'pi')]


def check(script, root, verbose=False):
    lines = open(script, encoding='ascii').read().split('\n')
    used = {'types': set(), 'ops': set(), 'levels': set(), 'shift': set(), 'fork': set(),
            'selector': set(), 'path': set(), 'expr': 0, 'loop': 0, 'window': 0, 'key': 0}
    for section, d in SCENES:
        stmts = load(lines, section)
        labels = {}
        for s in stmts:
            labels.setdefault(s['label'], s)   # the last one read wins: same set of names
        assert 'output' in labels and labels['output']['type'] == 'screen', section
        assert any(l.startswith('<') for l in lines), 'no include'
        for s in stmts:
            t, p = s['type'], s['params']
            for k, v in p.items():
                if k == 'y' and t == 'path':
                    continue
                if v.startswith('['):
                    used['expr'] += 1
                    for ident in idents(v):
                        assert ident in labels, '%s: %s unknown in %s' % (section, ident, s['text'])
                elif v and (v[0].isalpha() or v[0] == '_') and k not in ('in', 'ani', 'pal') \
                        or (k == 'in' and t != 'texture' and not v[0].isdigit()):
                    assert v in labels, '%s: label %s missing' % (section, v)
            for k in FILE_PARAMS.get(t, []):
                if k == 'in' and t != 'texture':
                    continue
                path = os.path.join(root, d + p[k].lower())
                assert os.path.exists(path), '%s: %s missing' % (section, path)
                assert len(d + p[k]) <= 15
            used['types'].add(t)
            if t == 'mixer':
                op = p.get('op', '2')
                if op.startswith('['):
                    used['ops'].update({0, 12} if '12*' in op else set())
                elif op in labels:
                    sel = labels[op]['params']
                    used['ops'].update(int(float(sel[k])) for k in sel if re.match(r'v\d', k))
                else:
                    used['ops'].add(int(float(op)))
            if t == 'mirror':
                lv = p.get('level', '2')
                if lv in labels:
                    sel = labels[lv]['params']
                    used['levels'].update(int(float(sel[k])) for k in sel if re.match(r'v\d', k))
                else:
                    used['levels'].add(int(float(lv)))
            if t == 'shift':
                used['shift'].add(int(float(p.get('type', '0'))))
            if t in ('fork', 'selector', 'path'):
                used[t].add(int(float(p.get('type', '0'))))
            if t == 'path':
                assert len(p['y'].split(',')) == int(p['num']), s['text']
            if t in ('loop', 'window', 'key'):
                used[t] += 1
            if t == 'screen':
                assert p['xres'] == '640' and p['yres'] == '480'
    for k, v in sorted(used.items()) if verbose else []:
        print('%-9s %s' % (k, sorted(v) if isinstance(v, set) else v))
    assert used['types'] == set(TYPES), set(TYPES) - used['types']
    assert used['ops'] >= {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 21}, used['ops']
    assert used['levels'] == {0, 1, 2, 3} and used['shift'] == {0, 1}
    assert used['path'] == {0, 1, 2, 3}
    assert len(used['fork']) >= 3 and len(used['selector']) >= 3


if __name__ == '__main__':
    check(sys.argv[1], sys.argv[2], True)
