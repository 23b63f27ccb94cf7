#!/usr/bin/env python3
"""Checks that every #include in src/ stays inside the allowed layering.

Usage: check_layers.py [--root DIR] [--layers FILE]

The layers, the directories each one holds and the layers each one may include are kept
in one file (tools/layers.txt by default; its header explains the format). A file may
include files of its own layer and of every layer below it; any other include, a file
that belongs to no layer, or a layer graph that is not a DAG fails the check with one
line per fault (file:line: what is wrong) and exit status 1.

Quoted includes are read relative to the including file first, then relative to src/
(the include root of every target); an include in angle brackets counts only when it
names a file of src/. Generated headers need not exist: their path alone places them.
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = ('.cpp', '.hpp', '.h', '.cc', '.inc', '.def')
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LAYER_RE = re.compile(r'^([A-Za-z0-9_.]+)\s*:\s*([^>]*?)\s*(?:->\s*(.*))?$')


class LayerError(Exception):
    pass


class Layering:
    """The layers of a tree: which layer holds a path, and what each may include."""

    def __init__(self, layers):
        # layers: list of (name, [path patterns], [lower layer names], line number)
        self.names = [name for name, _, _, _ in layers]
        self.below = {name: deps for name, _, deps, _ in layers}
        self.deep = {}  # directory -> layer, for the directory and everything below it
        self.flat = {}  # directory -> layer, for the files directly in it
        for name, paths, _, _ in layers:
            for p in paths:
                table, d = (self.flat, p[:-2]) if p.endswith('/*') else (self.deep, p.rstrip('/'))
                table[d] = name
        self.allowed = {name: self._reachable(name) for name in self.names}

    def _reachable(self, name):
        seen = {name}
        todo = [name]
        while todo:
            for lower in self.below[todo.pop()]:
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
        m = LAYER_RE.match(line)
        if not m or not m.group(2):
            raise LayerError('line %d: expected "name: path... -> lower..." but read %r' % (number, raw))
        name, paths, deps = m.group(1), m.group(2).split(), (m.group(3) or '').split()
        if any(name == other for other, _, _, _ in layers):
            raise LayerError('line %d: layer %s is declared twice' % (number, name))
        for p in paths:
            if not (p.endswith('/') or p.endswith('/*')):
                raise LayerError('line %d: path %s must end in "/" (the whole directory) or "/*" '
                                 '(the files directly in it)' % (number, p))
            if p in seen_paths:
                raise LayerError('line %d: path %s is already in layer %s' % (number, p, seen_paths[p]))
            seen_paths[p] = name
        layers.append((name, paths, deps, number))
    names = {name for name, _, _, _ in layers}
    for name, _, deps, number in layers:
        for d in deps:
            if d not in names:
                raise LayerError('line %d: layer %s names an unknown layer %s' % (number, name, d))
            if d == name:
                raise LayerError('line %d: layer %s names itself' % (number, name))
    cycle = find_cycle({name: deps for name, _, deps, _ in layers})
    if cycle:
        raise LayerError('the layers form a cycle: %s' % ' -> '.join(cycle))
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


def check(root, layers_text):
    """The faults of the tree at root as text lines, and the number of edges read."""
    try:
        layers = parse_layers(layers_text)
    except LayerError as e:
        return ['layers file: %s' % e], 0
    layering = Layering(layers)
    faults = []
    for name, paths, _, number in layers:
        for p in paths:
            d = p[:-2] if p.endswith('/*') else p.rstrip('/')
            if not os.path.isdir(os.path.join(root, d)):
                faults.append('layers file: line %d: %s of layer %s is not a directory' % (number, p, name))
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
    return faults, edges


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--root', default=os.path.dirname(here), help='the tree to check (holds src/)')
    ap.add_argument('--layers', default=os.path.join(here, 'layers.txt'), help='the allowed layering')
    args = ap.parse_args(argv)
    with open(args.layers, encoding='utf-8') as f:
        text = f.read()
    if not os.path.isdir(os.path.join(args.root, 'src')):
        print('%s has no src/ directory' % args.root, file=sys.stderr)
        return 2
    faults, edges = check(args.root, text)
    for line in faults:
        print(line)
    if faults:
        print('%d include fault(s); the allowed layering is in %s' % (len(faults), args.layers))
        return 1
    print('%d includes read, all within the layering of %s' % (edges, os.path.basename(args.layers)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
