# Opens Tecplot point files with VTK's Tecplot reader and checks them against
# a manifest of the cells each file must hold (Windows-1252 text, tab-separated):
#   file <path> <I> <J> <K>      then   names <name>...   and one   row <value>...
# per point in file order. A zone of more than one row of points must read as one
# structured block of I x J x K points whose arrays (I fastest) and z coordinates
# equal the rows; for every file the reader's variable names are written to the
# names file ("<path>\t<name>\t..."). Exit 0 when every check holds.
import sys

from vtkmodules.vtkIOGeometry import vtkTecplotReader


def text(name):
    return name.decode("cp1252") if isinstance(name, bytes) else name


def close(a, e):
    return abs(a - e) <= 1e-5 * max(abs(a), abs(e)) + 1e-30


def read_manifest(path):
    files = []
    with open(path, "rb") as f:
        for line in f.read().decode("cp1252").splitlines():
            parts = line.split("\t")
            if parts[0] == "file":
                files.append({"path": parts[1], "dims": tuple(int(p) for p in parts[2:5]),
                              "names": [], "rows": []})
            elif parts[0] == "names":
                files[-1]["names"] = parts[1:]
            elif parts[0] == "row":
                files[-1]["rows"].append([float(p) for p in parts[1:]])
    return files


def check_block(entry, reader, fail):
    out = reader.GetOutput()
    if out.GetNumberOfBlocks() != 1 or out.GetBlock(0) is None:
        return fail("not one block")
    block = out.GetBlock(0)
    if block.GetClassName() != "vtkStructuredGrid":
        return fail("block is a " + block.GetClassName())
    if tuple(block.GetDimensions()) != entry["dims"]:
        return fail("dimensions %s, declared %s" % (block.GetDimensions(), entry["dims"]))
    rows = entry["rows"]
    if block.GetNumberOfPoints() != len(rows):
        return fail("%d points for %d rows" % (block.GetNumberOfPoints(), len(rows)))
    names = [n.replace("/", "_") for n in entry["names"]]
    coords = [n for n in names if n in ("X", "Y", "Z")]
    # The reader leaves the first len(coords) variables out of its arrays.
    arrays = [(c, n) for c, n in enumerate(names) if c >= len(coords) and n not in ("X", "Y", "Z")]
    data = block.GetPointData()
    got = [text(data.GetArray(a).GetName()).strip() for a in range(data.GetNumberOfArrays())]
    if got != [n for _, n in arrays]:
        return fail("arrays %s, expected %s" % (got, [n for _, n in arrays]))
    for p, row in enumerate(rows):
        for a, (c, n) in enumerate(arrays):
            v = data.GetArray(a).GetValue(p)
            if not close(v, row[c]):
                return fail("point %d: %s = %r, expected %r" % (p, n, v, row[c]))
        point = block.GetPoint(p)
        for axis, n in enumerate(("X", "Y", "Z")):
            if n in names and not close(point[axis], row[names.index(n)]):
                return fail("point %d: %s coordinate %r, expected %r" % (p, n, point[axis], row[names.index(n)]))


def main():
    manifest, names_out = sys.argv[1], sys.argv[2]
    failures = 0
    lines = []
    for entry in read_manifest(manifest):
        def fail(message, path=entry["path"]):
            nonlocal failures
            failures += 1
            print("%s: %s" % (path, message), file=sys.stderr)
        reader = vtkTecplotReader()
        reader.SetFileName(entry["path"])
        reader.Update()
        names = [text(reader.GetDataArrayName(i)).strip() for i in range(reader.GetNumberOfDataArrays())]
        lines.append("\t".join([entry["path"]] + names))
        if entry["dims"][1] > 1 or entry["dims"][2] > 1:
            check_block(entry, reader, fail)
    with open(names_out, "wb") as f:
        f.write(("\n".join(lines) + "\n").encode("cp1252"))
    print("%d file(s) read, %d failure(s)" % (len(lines), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
