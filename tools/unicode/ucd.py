"""What the Unicode table generators share: code-point ranges of a property."""


def ranges(pred, first=0):
    """The (first, last) ranges of the code points from `first` on for which pred holds."""
    out, start = [], None
    for cp in range(first, 0x110000):
        if pred(cp):
            if start is None:
                start = cp
        elif start is not None:
            out.append((start, cp - 1))
            start = None
    if start is not None:
        out.append((start, 0x10FFFF))
    return out
