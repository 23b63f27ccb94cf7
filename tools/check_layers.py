#!/usr/bin/env python3
"""Checks that every #include in src/ stays inside the allowed layering.

Usage: check_layers.py [--root DIR] [--layers FILE] [--doc [--check]]

The layers, the directories each one holds and the layers each one may include are kept
in one file (tools/layers.txt by default; its header explains the format). A file may
include files of its own layer and of every layer below it; any other include, a file
that belongs to no layer, or a layer graph that is not a DAG fails the check with one
line per fault (file:line: what is wrong) and exit status 1.

With --doc it writes the layer tables of src/README.md and src/engine/README.md from the
layers file instead (with --check, fails while either differs from what it would write).

Quoted includes are read relative to the including file first, then relative to src/
(the include root of every target); an include in angle brackets counts only when it
names a file of src/. Generated headers need not exist: their path alone places them.
"""
import argparse
import collections
import os
import re
import sys

SOURCE_SUFFIXES = ('.cpp', '.hpp', '.h', '.cc', '.inc', '.def')
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LAYER_RE = re.compile(r'^([A-Za-z0-9_.]+)(!?)\s*:\s*([^>]*?)\s*(?:->\s*(.*))?$')

# One line of the layers file; namespaces and purpose are empty where the line gives none.
Layer = collections.namedtuple('Layer', 'name paths deps number sealed namespaces purpose')


class LayerError(Exception):
    pass


class Layering:
    """The layers of a tree: which layer holds a path, and what each may include."""

    def __init__(self, layers):
        self.names = [layer.name for layer in layers]
        self.below = {layer.name: layer.deps for layer in layers}
        self.sealed = {layer.name for layer in layers if layer.sealed}
        self.deep = {}  # directory -> layer, for the directory and everything below it
        self.flat = {}  # directory -> layer, for the files directly in it
        for layer in layers:
            name = layer.name
            for p in layer.paths:
                table, d = (self.flat, p[:-2]) if p.endswith('/*') else (self.deep, p.rstrip('/'))
                table[d] = name
        self.allowed = {name: self._reachable(name) for name in self.names}

    def _reachable(self, name):
        seen = {name}
        todo = [name]
        while todo:
            current = todo.pop()
            # A sealed layer is reached, but what lies below it is not handed on.
            if current != name and current in self.sealed:
                continue
            for lower in self.below[current]:
                if lower not in seen:
                    seen.add(lower)
                    todo.append(lower)
        return seen

    def layer_of(self, path):
        """The layer of a path relative to the tree root (with '/' separators), or None."""
        d = os.path.dirname(path)
        if d in self.flat:
            return self.flat[d]
        while d:
            if d in self.deep:
                return self.deep[d]
            d = os.path.dirname(d)
        return None


def parse_layers(text):
    """Reads a layers file; raises LayerError naming the line of the first fault."""
    layers = []
    seen_paths = {}
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split('#', 1)[0].strip()
        if not line:
            continue
        head, *notes = line.split('|')
        m = LAYER_RE.match(head.strip())
        if not m or not m.group(3) or len(notes) not in (0, 2):
            raise LayerError('line %d: expected "name: path... -> lower... | namespace... | purpose" but read %r'
                             % (number, raw))
        name, sealed, paths, deps = m.group(1), bool(m.group(2)), m.group(3).split(), (m.group(4) or '').split()
        namespaces, purpose = (notes[0].split(), notes[1].strip()) if notes else ([], '')
        if any(name == other.name for other in layers):
            raise LayerError('line %d: layer %s is declared twice' % (number, name))
        for p in paths:
            if not (p.endswith('/') or p.endswith('/*')):
                raise LayerError('line %d: path %s must end in "/" (the whole directory) or "/*" '
                                 '(the files directly in it)' % (number, p))
            if p in seen_paths:
                raise LayerError('line %d: path %s is already in layer %s' % (number, p, seen_paths[p]))
            seen_paths[p] = name
        layers.append(Layer(name, paths, deps, number, sealed, namespaces, purpose))
    names = {layer.name for layer in layers}
    for name, _, deps, number, _, _, _ in layers:
        for d in deps:
            if d not in names:
                raise LayerError('line %d: layer %s names an unknown layer %s' % (number, name, d))
            if d == name:
                raise LayerError('line %d: layer %s names itself' % (number, name))
    cycle = find_cycle({layer.name: layer.deps for layer in layers})
    if cycle:
        raise LayerError('the layers form a cycle: %s' % ' -> '.join(cycle))
    declared = set()
    for layer in layers:
        later = [d for d in layer.deps if d not in declared]
        if later:
            raise LayerError('line %d: layer %s names %s, declared on a later line; lines run from the bottom up'
                             % (layer.number, layer.name, ', '.join(later)))
        declared.add(layer.name)
    return layers


def find_cycle(graph):
    """A list of layer names that closes a cycle, or None (iterative depth-first search)."""
    state = {}  # name -> 1 while on the path, 2 when done
    for start in graph:
        if state.get(start):
            continue
        path = [start]
        iters = [iter(graph[start])]
        state[start] = 1
        while iters:
            nxt = next(iters[-1], None)
            if nxt is None:
                state[path.pop()] = 2
                iters.pop()
            elif state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt]
            elif not state.get(nxt):
                state[nxt] = 1
                path.append(nxt)
                iters.append(iter(graph[nxt]))
    return None


def source_files(root):
    src = os.path.join(root, 'src')
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        for f in sorted(filenames):
            if f.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(dirpath, f), root).replace(os.sep, '/')


def includes(root, rel):
    """(line number, target path relative to root, text as written) for each include of a src/ file."""
    here = os.path.dirname(rel)
    with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE_RE.match(line)
            if not m:
                continue
            quote, name = m.group(1), m.group(2).strip()
            beside = os.path.normpath(os.path.join(here, name)).replace(os.sep, '/')
            under_src = os.path.normpath(os.path.join('src', name)).replace(os.sep, '/')
            if quote == '"' and os.path.isfile(os.path.join(root, beside)):
                yield number, beside, name
            elif quote == '"' or os.path.isfile(os.path.join(root, under_src)):
                yield number, under_src, name


NAMESPACE_RE = re.compile(r'^\s*namespace\s+([A-Za-z_][\w:]*)\s*\{')


def namespaces_opened(root, rel):
    """(line number, qualified name) of each project namespace a file opens; nested openings on
    consecutive lines (`namespace quorlane {` then `namespace schema {`) read as one."""
    out = []
    prefix, prefix_line = None, 0
    with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            m = NAMESPACE_RE.match(line)
            if not m:
                if line.strip():
                    if prefix:
                        out.append((prefix_line, prefix))
                    prefix = None
                continue
            name = m.group(1)
            if prefix and not name.startswith(('quorlane', 'vernatic')):
                name = prefix + '::' + name
            elif not name.startswith(('quorlane', 'vernatic')):
                continue
            prefix, prefix_line = name, number
    if prefix:
        out.append((prefix_line, prefix))
    return out


def within(name, namespaces):
    # The project's root namespace holds only what is declared in it, not every namespace below.
    return any(name == n or (n != 'quorlane' and name.startswith(n + '::')) for n in namespaces)


def check(root, layers_text):
    """The faults of the tree at root as text lines, and the number of edges read."""
    try:
        layers = parse_layers(layers_text)
    except LayerError as e:
        return ['layers file: %s' % e], 0
    layering = Layering(layers)
    by_name = {layer.name: layer for layer in layers}
    faults = []
    for name, paths, _, number, _, _, _ in layers:
        for p in paths:
            d = p[:-2] if p.endswith('/*') else p.rstrip('/')
            if not os.path.isdir(os.path.join(root, d)):
                faults.append('layers file: line %d: %s of layer %s is not a directory' % (number, p, name))
    # An analysis names its namespaces after its room: a layer below src/engine/<room>/ declares
    # quorlane::<room> or namespaces within it; a layer that holds the root namespace is the
    # engines' common floor and is not checked.
    for layer in layers:
        rooms = {p[len('src/engine/'):].split('/')[0] for p in layer.paths if p.startswith('src/engine/')}
        if len(rooms) != 1 or len(layer.paths) != len([p for p in layer.paths if p.startswith('src/engine/')]):
            continue
        room = 'quorlane::' + rooms.pop()
        if room == 'quorlane::*' or 'quorlane' in layer.namespaces:
            continue
        for n in layer.namespaces:
            if not within(n, [room]):
                faults.append('layers file: line %d: layer %s names namespace %s, which is not %s or within it'
                              % (layer.number, layer.name, n, room))
    edges = 0
    for rel in source_files(root):
        layer = layering.layer_of(rel)
        if layer is None:
            faults.append('%s: belongs to no layer; add its directory to the layers file' % rel)
            continue
        for number, target, written in includes(root, rel):
            edges += 1
            to = layering.layer_of(target)
            if to is None:
                if target.startswith('src/'):
                    faults.append('%s:%d: includes "%s", which belongs to no layer' % (rel, number, written))
                continue
            if to not in layering.allowed[layer]:
                faults.append('%s:%d: %s may not include "%s" (layer %s)' % (rel, number, layer, written, to))
        # A file opens its own layer's namespaces, or those of a layer it may include (to declare
        # what it names from there); a row without namespaces is not checked.
        own = by_name[layer].namespaces
        if not own:
            continue
        reach = [n for lower in layering.allowed[layer] for n in by_name[lower].namespaces]
        for number, name in namespaces_opened(root, rel):
            if name in ('quorlane', 'vernatic') or within(name, reach):
                continue
            faults.append('%s:%d: opens namespace %s, which is not one of layer %s (%s)'
                          % (rel, number, name, layer, ' '.join(own)))
    return faults, edges


BEGIN, END = '<!-- layers: begin -->', '<!-- layers: end -->'


def layer_table(layers, strip=''):
    """The markdown table of the layers, directories shown below `strip`."""
    def dirs(layer):
        return ', '.join('`%s`' % (p[len(strip):] if p.startswith(strip) else p).replace('/*', '/ (files directly in it)')
                         for p in layer.paths)
    rows = ['| Layer | Directories | May include | Namespace | What it holds |', '|---|---|---|---|---|']
    for layer in layers:
        rows.append('| %s%s | %s | %s | %s | %s |' % (
            layer.name, ' (sealed)' if layer.sealed else '', dirs(layer), ', '.join(layer.deps) or 'nothing of the project',
            ', '.join('`%s`' % n for n in layer.namespaces), layer.purpose))
    return '\n'.join(rows)


def layer_docs(root, layers):
    """{README path: its text with the generated table} for the two maps of the tree."""
    engine = [layer for layer in layers if all(p.startswith('src/engine/') for p in layer.paths)]
    out = {}
    for rel, table in (('src/README.md', layer_table(layers, 'src/')),
                       ('src/engine/README.md', layer_table(engine, 'src/engine/'))):
        with open(os.path.join(root, rel), encoding='utf-8') as f:
            text = f.read()
        if BEGIN not in text or END not in text:
            raise LayerError('%s has no %s ... %s markers for the layer table' % (rel, BEGIN, END))
        start, end = text.index(BEGIN) + len(BEGIN), text.index(END)
        out[rel] = text[:start] + '\n' + table + '\n' + text[end:]
    return out


def write_docs(root, layers_text, check_only):
    layers = parse_layers(layers_text)
    missing = [layer.name for layer in layers if not layer.namespaces or not layer.purpose]
    if missing:
        print('layers without a namespace or purpose: %s' % ', '.join(missing))
        return 1
    stale = []
    for rel, text in layer_docs(root, layers).items():
        path = os.path.join(root, rel)
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                continue
        if check_only:
            stale.append(rel)
        else:
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
    if stale:
        print('stale layer tables: %s; refresh with: python3 tools/check_layers.py --doc' % ', '.join(stale))
        return 1
    return 0


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--root', default=os.path.dirname(here), help='the tree to check (holds src/)')
    ap.add_argument('--layers', default=os.path.join(here, 'layers.txt'), help='the allowed layering')
    ap.add_argument('--doc', action='store_true', help='write the layer tables of the READMEs')
    ap.add_argument('--check', action='store_true', help='with --doc: fail while a table is stale')
    args = ap.parse_args(argv)
    with open(args.layers, encoding='utf-8') as f:
        text = f.read()
    if args.doc:
        return write_docs(args.root, text, args.check)
    if not os.path.isdir(os.path.join(args.root, 'src')):
        print('%s has no src/ directory' % args.root, file=sys.stderr)
        return 2
    faults, edges = check(args.root, text)
    for line in faults:
        print(line)
    if faults:
        print('%d fault(s); the allowed layering is in %s' % (len(faults), args.layers))
        return 1
    print('%d includes read, all within the layering of %s' % (edges, os.path.basename(args.layers)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
