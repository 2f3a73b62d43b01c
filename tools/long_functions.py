#!/usr/bin/env python3
"""Lists the function bodies longer than a limit, longest first.

    tools/long_functions.py [FOLDER] [LIMIT]

FOLDER defaults to dadedor, LIMIT to 200 lines. A body is counted from the line of its opening
brace to the line of its closing one; comments, string and character literals are blanked
first, so braces inside them do not count. Lambdas and local classes count toward the function
that holds them. The scan is a brace-counting heuristic, not a parser: a function is an outermost
brace block whose header ends with a parameter list (and optional qualifiers or a constructor's
initialisers). Each line: length, name, file (relative to FOLDER) and first line. The count goes
to standard error.
"""
import os
import re
import sys

HEADER_END = re.compile(
    r'\)\s*(const\s*)?(noexcept\s*)?(override\s*)?(final\s*)?(->\s*[\w:<>]+\s*)?(:[^{]*)?$', re.S)
CONTROL = re.compile(r'\b(if|for|while|switch|catch)\s*\(')
NAME = re.compile(r'([\w:~]+(?:operator[^\s(]*)?)\s*\(')


def blank(text):
    """The text with comments and literals blanked, line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append('\n' * text.count('\n', i, j))
            i = j
        elif text[i] == '"' and i > 0 and text[i - 1] == 'R':
            m = re.match(r'"([^(]*)\(', text[i:])
            end = ')' + (m.group(1) if m else '') + '"'
            j = text.find(end, i)
            j = n if j < 0 else j + len(end)
            out.append('""' + '\n' * text.count('\n', i, j))
            i = j
        elif text[i] in '"\'':
            quote, j = text[i], i + 1
            while j < n and text[j] != quote and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(quote * 2)
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return ''.join(out)


def long_bodies(path, limit):
    text = blank(open(path, encoding='utf-8', errors='replace').read())
    found = []
    stack = []  # (name or None, first line, counted as a function)
    line = 1
    for m in re.finditer(r'[{}\n]', text):
        ch = m.group()
        if ch == '\n':
            line += 1
        elif ch == '{':
            head = text[max(0, m.start() - 400):m.start()]
            head = head[max(head.rfind(';'), head.rfind('}'), head.rfind('{')) + 1:]
            is_function = (HEADER_END.search(head) is not None and CONTROL.search(head) is None
                           and not re.search(r'[=\[]\s*[^)]*$', head.split('(')[0]))
            name = None
            if is_function:
                match = NAME.search(head)
                name = match.group(1) if match else '?'
            stack.append((name, line, is_function and not any(s[2] for s in stack)))
        elif stack:
            name, first, counted = stack.pop()
            if counted and line - first + 1 > limit:
                found.append((line - first + 1, name, first))
    return found


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else 'dadedor'
    limit = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    rows = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(('.cpp', '.h', '.inl')):
                path = os.path.join(root, name)
                for length, function, first in long_bodies(path, limit):
                    rows.append((length, function, os.path.relpath(path, folder), first))
    rows.sort(key=lambda r: (-r[0], r[2], r[3]))
    for length, function, path, first in rows:
        print(length, function, path, first)
    print(len(rows), 'functions over', limit, 'lines', file=sys.stderr)


if __name__ == '__main__':
    main()
