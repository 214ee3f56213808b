"""Breaks the statements of a Fortran source anew at random points: each
statement's text, its continuation lines joined, is cut into continuation
lines at points chosen by a seeded random generator, never inside a number
(no cut next to a digit), a character constant or a Hollerith field.  The
program stays the same: fixed form ignores where a line ends outside
constants, and free form continues with "&" at the end and at the start of
the next line (a cut between two tokens may leave the second "&" out).

Statements that cannot be joined with certainty are left as they are: those
with a TAB, text past column 72, a "!" comment, a comment, debug,
preprocessor or conditional line among their lines, a constant that goes on
past a line's end, an INCLUDE line, and free-form lines longer than 132;
a file with a preprocessor line is left whole.

rebreak(text, fixed, random) -> (new text, statements broken anew)
"""

import re

FIXED_FIELD = 66  # columns 7 to 72
FREE_PIECE = 90  # characters of statement text on one free-form line
MAX_PIECES = 39  # continuation lines a compiler takes without complaint
NAME_CHAR = re.compile(r"[A-Za-z0-9_$]")
INCLUDE = re.compile(r"\s*include\b", re.IGNORECASE)


def protected(text):
    """The indexes of `text` that a cut may not go before (a cut at i splits
    text[i-1] from text[i]), and whether a constant is left open at its end."""
    keep = [False] * (len(text) + 1)
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c in "'\"":
            j = i + 1
            while j < n:
                if text[j] == c:
                    if j + 1 < n and text[j + 1] == c:
                        j += 2
                        continue
                    break
                j += 1
            if j >= n:
                return keep, True
            for k in range(i + 1, j + 1):
                keep[k] = True
            i = j + 1
            continue
        if c.isdigit() and (i == 0 or not NAME_CHAR.match(text[i - 1])):
            j = i
            while j < n and text[j].isdigit():
                j += 1
            # A Hollerith field: its count, the H and the characters it counts.
            h = j
            while h < n and text[h] == " ":
                h += 1
            if h < n and text[h] in "Hh":
                count = int(text[i:j])
                end = h + 1 + count
                if end > n:
                    return keep, True
                for k in range(i + 1, end):
                    keep[k] = True
                i = end
                continue
        i += 1
    for k in range(1, n):
        if text[k - 1].isdigit() or text[k].isdigit():
            keep[k] = True
    return keep, False


def cut_points(text, keep, width, random, chance):
    """Where to cut `text` into pieces of at most `width` characters: random
    allowed points, and the last allowed one before a piece grows too long.
    None when no such cutting exists."""
    cuts = []
    start = 0
    last_allowed = None
    i = 1
    while i < len(text):
        if not keep[i]:
            if random.random() < chance and i > start:
                cuts.append(i)
                start = i
                last_allowed = None
                i += 1
                continue
            last_allowed = i
        if i - start >= width:
            if last_allowed is None or last_allowed <= start:
                return None
            cuts.append(last_allowed)
            start = last_allowed
            last_allowed = None
            i = start + 1
            continue
        i += 1
    if len(text) - start > width:
        return None
    return cuts


def pieces_of(text, cuts, fixed):
    """The pieces between the cuts, none of them blanks only (such a piece
    goes with the next); in fixed form no piece after the first begins a
    statement after a ";" (gfortran takes no statement that begins on a
    continuation line)."""
    pieces = []
    bounds = [0] + cuts + [len(text)]
    for a, b in zip(bounds, bounds[1:]):
        piece = text[a:b]
        if pieces and (not pieces[-1].strip() or
                       (fixed and pieces[-1].rstrip().endswith(";"))):
            pieces[-1] += piece
        else:
            pieces.append(piece)
    if len(pieces) > 1 and not pieces[-1].strip():
        pieces[-2] += pieces.pop()
    return pieces


def fixed_kind(line):
    if line.strip() == "" or line[:1] in "cC*!dD#":
        return "other"
    if "\t" in line or "!" in line[:6]:
        return "other"
    if len(line) >= 6 and line[5] not in " 0":
        return "continuation"
    return "initial"


def take_statement(out, group, new):
    """Appends a statement's new lines to out, or its own lines when it is
    left as it is (new is None); gives 1 when it was broken anew, else 0."""
    if new is None:
        out.extend(group)
        return 0
    out.extend(new)
    return 1


def rebreak_fixed(lines, random):
    out = []
    broken = 0
    i = 0
    while i < len(lines):
        if fixed_kind(lines[i]) != "initial":
            out.append(lines[i])
            i += 1
            continue
        j = i + 1
        while j < len(lines) and fixed_kind(lines[j]) == "continuation":
            j += 1
        group = lines[i:j]
        i = j
        broken += take_statement(out, group, rebreak_fixed_statement(group, random))
    return out, broken


def rebreak_fixed_statement(group, random):
    if any(len(line.rstrip()) > 72 for line in group):
        return None
    text = ""
    for line in group:
        piece = line[6:72]
        _, open_at_end = protected(text)
        if open_at_end:
            return None
        text += piece
        if "!" in piece:
            return None
    text = text.rstrip()
    if not text or INCLUDE.match(text):
        return None
    keep, open_at_end = protected(text)
    if open_at_end:
        return None
    cuts = cut_points(text, keep, FIXED_FIELD, random, random.choice([0.03, 0.08, 0.2]))
    if cuts is None:
        return None
    pieces = pieces_of(text, cuts, True)
    if len(pieces) > MAX_PIECES or any(len(piece) > FIXED_FIELD for piece in pieces):
        return None
    label = group[0][:6]
    new = [label + pieces[0]]
    for piece in pieces[1:]:
        new.append("     &" + piece)
    return [line.rstrip() if not line.strip() == "&" else line for line in new]


def free_code_end(line):
    """The end of a free-form line's code (before a "!" comment outside
    constants), or None when a constant is left open at the line's end."""
    quote = None
    for k, c in enumerate(line):
        if quote:
            if c == quote:
                quote = None  # a doubled quote closes and opens again
        elif c in "'\"":
            quote = c
        elif c == "!":
            return k, True
    return (len(line), False) if quote is None else (None, False)


def free_line_is_plain(line):
    stripped = line.strip()
    return bool(stripped) and stripped[0] not in "!#" and "\t" not in line and len(line) <= 132


def rebreak_free(lines, random):
    out = []
    broken = 0
    i = 0
    while i < len(lines):
        if not free_line_is_plain(lines[i]):
            out.append(lines[i])
            i += 1
            continue
        # The statement's lines: up to one whose code does not end in "&",
        # comment lines between them included (which leave it as it is).
        group = []
        ok = True
        while i < len(lines):
            line = lines[i]
            group.append(line)
            i += 1
            if not free_line_is_plain(line):
                ok = False
                continue
            end, comment = free_code_end(line)
            if end is None or comment:
                ok = False
            code = line[:end] if end is not None else line
            if not code.rstrip().endswith("&"):
                break
        new = rebreak_free_statement(group, random) if ok else None
        broken += take_statement(out, group, new)
    return out, broken


def rebreak_free_statement(group, random):
    text = ""
    for k, line in enumerate(group):
        code = line.rstrip()
        if k > 0:
            body = code.lstrip()
            if body.startswith("&"):
                body = body[1:]
            elif text and not text.endswith(" "):
                body = " " + body
            code = body
        if k < len(group) - 1:
            code = code[:-1]  # the trailing "&"
        text += code
    indent = len(group[0]) - len(group[0].lstrip())
    text = text.strip()
    if not text or INCLUDE.match(text) or text.endswith("&"):
        return None
    # The label stays in front of the first piece.
    label = re.match(r"(\d+\s+)", text)
    head = ""
    if label:
        head = label.group(1)
        text = text[len(head):]
    keep, open_at_end = protected(text)
    if open_at_end:
        return None
    cuts = cut_points(text, keep, FREE_PIECE, random, random.choice([0.03, 0.08, 0.2]))
    if cuts is None:
        return None
    pieces = pieces_of(text, cuts, False)
    if len(pieces) > MAX_PIECES or any(len(piece) > FREE_PIECE + 30 for piece in pieces):
        return None
    pad = " " * indent
    new = []
    for k, piece in enumerate(pieces):
        line = (pad + head + piece) if k == 0 else (pad + "  ")
        if k > 0:
            # Between two tokens the leading "&" may be left out.
            between = pieces[k - 1][-1:] == " " or piece[:1] == " "
            line += piece if between and random.random() < 0.5 else "&" + piece
        if k < len(pieces) - 1:
            line += "&"
        new.append(line)
    return new


def rebreak(text, fixed, random):
    ends_with_newline = text.endswith("\n")
    lines = text.split("\n")
    if ends_with_newline:
        lines = lines[:-1]
    # A preprocessed file's macros may span the lines a cut would join.
    if any("\r" in line or line.lstrip().startswith("#") for line in lines):
        return text, 0
    out, broken = (rebreak_fixed if fixed else rebreak_free)(lines, random)
    return "\n".join(out) + ("\n" if ends_with_newline else ""), broken
