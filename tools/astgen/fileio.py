"""Reading the schema and the sources the generators look at."""
import re


def read_text(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def blocks(path, header, name, parse_step, error):
    """The `name ... {` blocks of the schema whose header line matches `header` (a regex ending in
    `\\{$`), each as (the header's match, its steps, 'path:line' of the header). A step is one line
    of the block, read by parse_step(text, 'path:line', error); '#' starts a comment."""
    found = []
    lines = read_text(path).split('\n')
    i = 0
    while i < len(lines):
        line = lines[i].split('#', 1)[0].strip()
        n = i + 1
        i += 1
        m = re.match(header, line)
        if not m:
            continue
        steps = []
        while True:
            if i >= len(lines):
                error('%s:%d: unterminated %s' % (path, n, name))
            sl = lines[i].split('#', 1)[0].strip()
            i += 1
            if not sl:
                continue
            if sl == '}':
                break
            steps.append(parse_step(sl, '%s:%d' % (path, i), error))
        found.append((m, steps, '%s:%d' % (path, n)))
    return found
