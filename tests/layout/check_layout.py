#!/usr/bin/env python3
"""The source tree's layout holds: the model includes nothing of the UI or
the program and no widget header, the UI nothing of the program, nothing
outside the program includes the main window, and no two folders include
each other (directly or through others)."""
import os
import re
import sys

src = os.path.join(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..'), 'src')
src = os.path.normpath(src)
# Each library's include roots, in the order the compiler searches them.
roots = {
    'model': [os.path.join(src, 'model')],
    'ui': [os.path.join(src, 'ui'), os.path.join(src, 'model')],
    'app': [src, os.path.join(src, 'ui'), os.path.join(src, 'model')],
}
# Qt's widget-side modules: none of their headers in the model.
widget_modules = ('QtWidgets', 'QtPrintSupport', 'QtMultimediaWidgets', 'QtSvg', 'QtSvgWidgets', 'QtMultimedia')
qt_dirs = ['/usr/include/x86_64-linux-gnu/qt6', '/usr/include/qt6', '/usr/include/aarch64-linux-gnu/qt6']
widget_headers = set()
for base in qt_dirs:
    for module in widget_modules:
        folder = os.path.join(base, module)
        if os.path.isdir(folder):
            widget_headers.update(f for f in os.listdir(folder) if f.startswith('Q') and '.' not in f)

include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
problems = []
edges = {}


def library_of(path):
    rel = os.path.relpath(path, src).split(os.sep)
    return rel[0] if rel[0] in roots else None


def folder_of(path):
    return os.path.relpath(os.path.dirname(path), src)


for top in roots:
    for dirpath, _, files in os.walk(os.path.join(src, top)):
        for name in files:
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src)
            with open(path, encoding='utf-8') as f:
                text = f.read()
            for kind, target in include.findall(text):
                if kind == '<':
                    module = target.split('/')[0]
                    if top == 'model' and (target in widget_headers or module in widget_modules):
                        problems.append(f'{rel}: the model includes the widget header <{target}>')
                    continue
                if target == 'app/mainform.h' and top != 'app':
                    problems.append(f'{rel}: includes the main window')
                found = None
                for root in roots[top]:
                    candidate = os.path.normpath(os.path.join(root, target))
                    if os.path.isfile(candidate):
                        found = candidate
                        break
                if not found:
                    # Beyond this library's reach: the compiler refuses it;
                    # said here with whose header it is.
                    for other in ('ui', 'app'):
                        for root in roots[other]:
                            if os.path.isfile(os.path.join(root, target)) and top != other:
                                found = found or os.path.normpath(os.path.join(root, target))
                    if not found:
                        # Generated headers (version.h, moc, protocol code).
                        continue
                there = library_of(found)
                if (top, there) in (('model', 'ui'), ('model', 'app'), ('ui', 'app')):
                    problems.append(f'{rel}: the {top} includes "{target}" of the {there}')
                a, b = folder_of(path), folder_of(found)
                if a != b:
                    edges.setdefault(a, set()).add(b)

# Folders that reach each other through their includes.
def reach(start):
    seen, todo = set(), [start]
    while todo:
        for nxt in edges.get(todo.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return seen

for a in sorted(edges):
    for b in sorted(reach(a)):
        if a < b and a in reach(b):
            problems.append(f'the folders {a} and {b} include each other')

for p in problems:
    print(p)
print(f'{len(edges)} folders checked, {len(problems)} problems')
sys.exit(1 if problems else 0)
