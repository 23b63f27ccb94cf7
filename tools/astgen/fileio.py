"""Reading the schema and the sources the generators look at."""


def read_text(path):
    with open(path, encoding='utf-8') as f:
        return f.read()
