#!/usr/bin/env python3
"""Generates Fortran source for the whole-program benchmarks.

  gen_fortran.py tree DIR --files N --mb M [--fixed-only]
                                             a tree of N files of M MB in all,
                                             fixed form (.f) and free form (.f90),
                                             or fixed form only (as LAPACK is)
  gen_fortran.py file PATH --mb M [--labels K] [--free]
                                             one fixed-form (or free-form) file
                                             of M MB with K labels spread over it

The code is what maintained sources look like: subroutines with DO loops,
GO TO in its three forms, arithmetic and logical IF, FORMAT statements,
READ and WRITE with ERR= and END=, CALL, comments and continuation lines.
Labels are unique within a file (a file is one numbering space) and each
file of the tree stays well under 1000 labels.
"""
import argparse
import os
import random


class Labels:
    """Fresh label numbers, `limit` of them: step, 2*step, ... (or 1, 2, ...)."""

    def __init__(self, limit):
        self.step = 10 if limit * 10 <= 99999 else 1
        self.left = limit
        self.next = self.step

    def take(self, count):
        """`count` new labels, or Nones when fewer are left."""
        if self.left < count:
            return [None] * count
        taken = [self.next + i * self.step for i in range(count)]
        self.next += count * self.step
        self.left -= count
        return taken


NO_LABELS = Labels(0)


def fixed_unit(rng, unit, labels):
    """One fixed-form subroutine with six labels, or none when they ran out."""
    out = [
        "C",
        "C     SUBROUTINE U%d: GENERATED FOR THE BENCHMARK" % unit,
        "C",
        "      SUBROUTINE U%d (N, A, B, IERR)" % unit,
        "      INTEGER N, I, J, K, IERR",
        "      REAL A(N), B(N), S",
        "      S = 0.0",
    ]
    l1, l2, l3, l4, l5, l6 = labels.take(6)
    if l1 is None:
        # A unit without labels: plain statements only.
        for i in range(rng.randint(6, 14)):
            out.append("      A(%d) = B(%d) * %d.0 + S" % (i % 9 + 1, i % 7 + 1, i))
        out.append("      RETURN")
        out.append("      END")
        return out
    out += [
        "      DO %d I = 1, N" % l1,
        "         S = S + A(I) * B(I)",
        "         IF (S - 100.0) %d, %d, %d" % (l2, l3, l3),
        "%5d    A(I) = A(I) + 1.0" % l2,
        "%5d CONTINUE" % l1,
        "      IF (S .GT. 1.0E6) GO TO %d" % l4,
        "      K = MOD(N, 3) + 1",
        "      GO TO (%d, %d, %d), K" % (l3, l4, l5),
        "%5d WRITE (6, %d, ERR=%d) N, S," % (l3, l6, l5),
        "     &   A(1), B(1)",
        "      READ (5, *, ERR=%d, END=%d) J" % (l5, l4),
        "%5d CALL REPORT (N, S)" % l4,
        "%5d IERR = 0" % l5,
        "      RETURN",
        "%5d FORMAT (1X, 'N =', I6, ' S =', E14.6, 2F10.3)" % l6,
        "      END",
    ]
    return out


def free_unit(rng, unit, labels):
    l1, l2, l3, l4 = labels.take(4)
    out = [
        "! subroutine u%d: generated for the benchmark" % unit,
        "subroutine u%d (n, a, b, ierr)" % unit,
        "  integer :: n, i, k, ierr",
        "  real :: a(n), b(n), s",
        "  s = 0.0",
    ]
    if l1 is None:
        for i in range(rng.randint(6, 14)):
            out.append("  a(%d) = b(%d) * %d.0 + s" % (i % 9 + 1, i % 7 + 1, i))
        out += ["end subroutine u%d" % unit]
        return out
    out += [
        "  do %d i = 1, n" % l1,
        "    s = s + a(i) * b(i)",
        "    if (s > 100.0) go to %d" % l2,
        "%d continue" % l1,
        "  k = mod(n, 3) + 1",
        "  go to (%d, %d, %d), k" % (l2, l3, l4),
        "%d write (6, %d, err=%d) n, &" % (l2, l4, l3),
        "     s",
        "%d ierr = 0" % l3,
        "  return",
        "%d format (1x, 'n =', i6, ' s =', e14.6)" % l4,
        "end subroutine u%d" % unit,
    ]
    return out


def write_file(path, size, free, rng, max_labels, every=1, exact=False):
    """Writes units until the file reaches `size` bytes; every `every`-th unit has labels."""
    labels = Labels(max_labels)
    unit = 0
    written = 0
    with open(path, "w", newline="\n") as out:
        while written < size:
            unit += 1
            with_labels = unit % every == 0
            source = labels if with_labels else NO_LABELS
            lines = (free_unit if free else fixed_unit)(rng, unit, source)
            text = "\n".join(lines) + "\n"
            out.write(text)
            written += len(text)
        if exact and labels.left:
            # The labels still owed, each on a CONTINUE of a unit of their own.
            lines = (["subroutine rest", "  go to %d" % labels.next]
                     if free else ["      SUBROUTINE REST", "      GO TO %d" % labels.next])
            for n in labels.take(labels.left):
                lines.append(("%d continue" if free else "%5d CONTINUE") % n)
            lines.append("end subroutine rest" if free else "      END")
            text = "\n".join(lines) + "\n"
            out.write(text)
            written += len(text)
    return written


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["tree", "file"])
    parser.add_argument("path")
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--mb", type=float, default=50)
    parser.add_argument("--labels", type=int, default=0)
    parser.add_argument("--fixed-only", action="store_true")
    parser.add_argument("--free", action="store_true")
    args = parser.parse_args()
    rng = random.Random(20261220)
    size = int(args.mb * 1024 * 1024)
    if args.what == "tree":
        per_file = size // args.files
        total = 0
        for i in range(args.files):
            folder = os.path.join(args.path, "d%02d" % (i // 100))
            os.makedirs(folder, exist_ok=True)
            free = i % 3 == 2 and not args.fixed_only
            name = "src%04d%s" % (i, ".f90" if free else ".f")
            # Files of varied size around the mean, at most ~400 labels each.
            target = int(per_file * rng.uniform(0.5, 1.5))
            total += write_file(os.path.join(folder, name), target, free, rng, 400)
        print("%d files, %.1f MB" % (args.files, total / 1048576))
    else:
        os.makedirs(os.path.dirname(os.path.abspath(args.path)), exist_ok=True)
        labels = args.labels
        # Spread the labels: one unit in `every` carries six of them.
        units = max(1, size // 700)
        every = max(1, units * 6 // max(1, labels)) if labels else 1
        total = write_file(args.path, size, args.free, rng, labels or 99999, every, exact=True)
        print("%s: %.1f MB" % (args.path, total / 1048576))


if __name__ == "__main__":
    main()
