#!/usr/bin/env python3
# Checks that the includes of the programs point downward only. Every
# include of brisol/, calvex/, bhe-analytic/ and common/ is read: an
# include of a folder higher in its program's order, of another program, or
# of a program from common/ fails, as does a cycle between folders and a
# static library whose CMake dependencies differ from the folders its
# sources include. Prints file and line of each fault; exit status 1 on any.
import os
import re
import sys

# Each program's folders from the bottom up; "" is the program's own top
# folder (main.cpp), above all of them. common/ lies below every program.
ORDER = {
    "brisol": ["model", "properties", "input", "flowpackages", "transport", "flowsolution",
               "output", "control", ""],
    "calvex": ["model", "jobinput", "probeheat", "utube", "ringpipe", "control", ""],
    "bhe-analytic": [""],
}
COMMON = "common"
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
# "..." includes, and <...> includes that name a folder of the tree.
INCLUDE = re.compile(r'^\s*#\s*include\s*'
                     r'(?:"([^"]+)"|<((?:brisol|calvex|bhe-analytic|common)/[^>]+)>)')


def folder_name(folder):
    program, sub = folder
    return program + "/" + sub if sub else program + "/"


def order_text(program):
    return program + "/: " + " < ".join(f or "main" for f in ORDER[program])


def folder_of(rel):
    """(program, folder) of a path relative to the root; None outside the checked trees."""
    parts = rel.split("/")
    if parts[0] == COMMON:
        return (COMMON, "")
    if parts[0] in ORDER:
        return (parts[0], parts[1] if len(parts) > 2 else "")
    return None


def rank(folder):
    program, sub = folder
    if program == COMMON:
        return -1
    return ORDER[program].index(sub)


def sources(root):
    for top in [COMMON] + list(ORDER):
        for d, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(d, f), root).replace(os.sep, "/")


def resolve(root, rel, target):
    """The included file relative to the root: from the root first, then beside the includer."""
    if os.path.isfile(os.path.join(root, target)):
        return os.path.normpath(target).replace(os.sep, "/")
    beside = os.path.normpath(os.path.join(os.path.dirname(rel), target)).replace(os.sep, "/")
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    return None


def read_includes(root, rel):
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1) or m.group(2)


def check_includes(root, faults):
    """Checks every include; returns the folder graph {(from, to): first 'file:line'}."""
    edges = {}
    for rel in sources(root):
        src = folder_of(rel)
        if src[0] != COMMON and src[1] not in ORDER[src[0]]:
            faults.append(f"{rel}:1: folder {folder_name(src)} is not in the order of "
                          f"{src[0]}/; add it to ORDER in tests/layering/check_layering.py")
            continue
        for number, target in read_includes(root, rel):
            where = f"{rel}:{number}"
            path = resolve(root, rel, target)
            if path is None:
                faults.append(f'{where}: #include "{target}" names no file of the tree')
                continue
            dst = folder_of(path)
            if dst is None:
                faults.append(f'{where}: #include "{target}" lies outside brisol/, calvex/, '
                              f"bhe-analytic/ and common/")
                continue
            if dst == src:
                continue
            edges.setdefault((src, dst), where)
            if src[0] == COMMON:
                faults.append(f'{where}: #include "{target}": common/ includes the program '
                              f"{dst[0]}/; common/ includes only common/")
            elif dst[0] == COMMON:
                continue
            elif dst[0] != src[0]:
                faults.append(f'{where}: #include "{target}": {src[0]}/ includes a folder of '
                              f"another program ({folder_name(dst)}); programs share only common/")
            elif dst[1] not in ORDER[dst[0]]:
                faults.append(f'{where}: #include "{target}": folder {folder_name(dst)} is not '
                              f"in the order of {dst[0]}/")
            elif rank(dst) > rank(src):
                faults.append(f'{where}: #include "{target}" points up the order: '
                              f"{folder_name(dst)} lies above {folder_name(src)} "
                              f"({order_text(src[0])})")
    return edges


def check_cycles(edges, faults):
    """Every cycle of the folder graph, reported once with an include of each step."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, []).append(b)
        graph.setdefault(b, [])
    index, low, stack, on_stack, counter = {}, {}, [], set(), [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                members = set(component)
                steps = [f"{folder_name(a)} -> {folder_name(b)} ({edges[(a, b)]})"
                         for (a, b) in sorted(edges) if a in members and b in members]
                faults.append("cycle between folders " +
                              ", ".join(sorted(folder_name(c) for c in component)) + ": " +
                              "; ".join(steps))

    for v in sorted(graph):
        if v not in index:
            visit(v)


def cmake_calls(text, command):
    """The argument lists of every call of `command` in a CMake file."""
    for m in re.finditer(r"\b" + command + r"\s*\(([^)]*)\)", text):
        body = re.sub(r"#[^\n]*", "", m.group(1))
        yield body.split()


def check_cmake(root, edges, faults):
    """Each folder's libraries link exactly the folders its sources include."""
    libraries = {}  # name -> (folder, CMakeLists path, linked names)
    for top in [COMMON] + list(ORDER):
        for d, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            if "CMakeLists.txt" not in files:
                continue
            path = os.path.join(d, "CMakeLists.txt")
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            folder = folder_of(rel)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for args in cmake_calls(text, "suite_add_library"):
                deps = args[args.index("DEPS") + 1:] if "DEPS" in args else []
                libraries[args[0]] = (folder, rel, deps)
            for args in cmake_calls(text, "add_library"):
                if args[0] not in libraries and "INTERFACE" in args[1:2]:
                    libraries[args[0]] = (folder, rel, [])
            for args in cmake_calls(text, "target_link_libraries"):
                if args[0] in libraries and libraries[args[0]][0] == folder:
                    libraries[args[0]][2].extend(
                        a for a in args[1:] if a not in ("PUBLIC", "PRIVATE", "INTERFACE"))
    for name, (folder, rel, deps) in sorted(libraries.items()):
        linked = {libraries[d][0] for d in deps if d in libraries} - {folder}
        included = {b for (a, b) in edges if a == folder}
        for other in sorted(linked - included, key=folder_name):
            kind = "above it" if other[0] == folder[0] and rank(other) > rank(folder) else \
                "whose headers none of its sources include"
            faults.append(f"{rel}: {name} links {folder_name(other)}, {kind}")
        for other in sorted(included - linked, key=folder_name):
            faults.append(f"{rel}: {name} does not link {folder_name(other)}, which its "
                          f"sources include ({edges[(folder, other)]})")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    root = os.path.abspath(root)
    faults = []
    edges = check_includes(root, faults)
    check_cycles(edges, faults)
    check_cmake(root, edges, faults)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layering: {len(faults)} fault(s); includes must point down the folder order")
        return 1
    print("layering: every include points down the folder order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
