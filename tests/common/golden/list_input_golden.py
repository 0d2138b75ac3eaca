#!/usr/bin/env python3
"""Writes list_input_golden.txt: what gfortran's list-directed READ gets from
each case of list_input_cases.txt.

For every case the input bytes go to a file of their own; a generated Fortran
program opens it and runs the case's READ statements (one per ';' group) with
IOSTAT, then prints the iostat class of each read and every target's value:
integers in decimal, reals as their 64 bits in hex (lossless, shows -0, NaN and
Infinity), logicals as T/F, texts between brackets.  Run it after changing the
cases:  python3 list_input_golden.py   (needs gfortran; the test itself does not).
"""
import ast
import pathlib
import struct
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
CASES = HERE / "list_input_cases.txt"
GOLDEN = HERE / "list_input_golden.txt"

FORTRAN_TYPE = {"i": "integer", "k": "integer(8)", "r": "real(8)", "l": "logical"}
INITIAL = {"i": "-7", "k": "-7_8", "r": "-7.25d0", "l": ".false."}


def read_cases():
    cases = []
    for line in CASES.read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        name, targets, text = (part.strip() for part in line.split("|", 2))
        groups = [g.split() for g in targets.split(";")]
        data = ast.literal_eval(text).encode("latin-1")
        cases.append((name, targets, groups, data))
    return cases


def escape(data: bytes) -> str:
    out = []
    for b in data:
        c = chr(b)
        if c == "\\":
            out.append("\\\\")
        elif c == "\n":
            out.append("\\n")
        elif c == "\r":
            out.append("\\r")
        elif c == "\t":
            out.append("\\t")
        elif 32 <= b < 127:
            out.append(c)
        else:
            out.append("\\x%02X" % b)
    return "".join(out)


def fortran_case(index, groups, path):
    lines = [f"subroutine case_{index}()", "  implicit none", "  integer :: ios"]
    names = []
    for g, group in enumerate(groups):
        for t, kind in enumerate(group):
            name = f"v{g}_{t}"
            names.append((name, kind))
            if kind.startswith("c"):
                lines.append(f"  character(len={int(kind[1:])}) :: {name}")
            else:
                lines.append(f"  {FORTRAN_TYPE[kind]} :: {name}")
    for name, kind in names:
        lines.append(f"  {name} = " + ("'init'" if kind.startswith("c") else INITIAL[kind]))
    lines.append(f"  open(10, file='{path}', status='old', action='read')")
    for g, group in enumerate(groups):
        items = ", ".join(f"v{g}_{t}" for t in range(len(group)))
        lines.append(f"  read(10, *, iostat=ios) {items}")
        lines.append("  call put_status(ios)")
    lines.append("  close(10)")
    for name, kind in names:
        if kind.startswith("c"):
            lines.append(f"  call put_text({name})")
        elif kind == "r":
            lines.append(f"  call put_real({name})")
        elif kind == "l":
            lines.append(f"  call put_logical({name})")
        else:
            lines.append(f"  call put_int(int({name}, 8))")
    lines.append("  write(*, '(A)') ''")
    lines.append(f"end subroutine case_{index}")
    return "\n".join(lines)


HELPERS = """
subroutine put_status(ios)
  integer, intent(in) :: ios
  if (ios == 0) then
    write(*, '(A)', advance='no') 'OK '
  else if (ios < 0) then
    write(*, '(A)', advance='no') 'END '
  else
    write(*, '(A)', advance='no') 'ERROR '
  end if
end subroutine
subroutine put_int(v)
  integer(8), intent(in) :: v
  write(*, '(A,I0)', advance='no') achar(9), v
end subroutine
subroutine put_real(v)
  real(8), intent(in) :: v
  write(*, '(A,Z16.16)', advance='no') achar(9), transfer(v, 0_8)
end subroutine
subroutine put_logical(v)
  logical, intent(in) :: v
  write(*, '(A,L1)', advance='no') achar(9), v
end subroutine
subroutine put_text(v)
  character(len=*), intent(in) :: v
  write(*, '(A)', advance='no') achar(9) // '[' // v // ']'
end subroutine
"""


def main():
    cases = read_cases()
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        units = []
        for n, (_, _, groups, data) in enumerate(cases):
            path = tmp / f"case_{n}.txt"
            path.write_bytes(data)
            units.append(fortran_case(n, groups, path))
        calls = "\n".join(f"  call case_{n}()" for n in range(len(cases)))
        source = "program list_input_golden\n" + calls + "\nend program\n" + HELPERS
        source += "\n".join(units) + "\n"
        (tmp / "golden.f90").write_text(source)
        subprocess.run(["gfortran", "-ffree-line-length-none", "-o", str(tmp / "golden"),
                        str(tmp / "golden.f90")], check=True)
        result = subprocess.run([str(tmp / "golden")], check=True, capture_output=True)
        version = subprocess.run(["gfortran", "--version"], capture_output=True,
                                 text=True).stdout.splitlines()[0]
    rows = result.stdout.decode("latin-1").split("\n")
    out = [
        f"# List-directed READ results from {version}; made by list_input_golden.py",
        "# from list_input_cases.txt. Do not edit by hand.",
        "# name<TAB>targets<TAB>input<TAB>status per READ<TAB>value per target...",
        "# reals: IEEE bits in hex, then the value for reading; texts between brackets.",
    ]
    for (name, targets, groups, data), row in zip(cases, rows):
        status, *values = row.split("\t")
        kinds = [k for g in groups for k in g]
        shown = []
        for kind, value in zip(kinds, values):
            if kind == "r":
                x = struct.unpack(">d", bytes.fromhex(value))[0]
                shown.append(f"{value}={x!r}")
            elif kind.startswith("c"):
                shown.append(escape(value.encode("latin-1")))
            else:
                shown.append(value)
        out.append("\t".join([name, " ".join(targets.split()), escape(data),
                              ",".join(status.split())] + shown))
    GOLDEN.write_text("\n".join(out) + "\n", encoding="latin-1")
    print(f"wrote {len(cases)} cases to {GOLDEN}")


if __name__ == "__main__":
    sys.exit(main())
