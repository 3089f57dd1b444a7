#!/usr/bin/env python3
"""Writes a manual page (roff) from a program's own --help, so the page cannot drift from the program.

    manpage.py --program build/bin/vemra-cli --name vemra-cli --summary "..." --source "Vemra 0.1.0" \
               --see-also "vemra(1)" --out vemra-cli.1

The help is read in the layout both programs print: a description line, "Usage: ...", then sections
that start with "Title:" at the left margin and hold entries ("  term   text", the text possibly on the
following, further indented lines). "Subcommands" entries are followed: each command's own --help
becomes a subsection of COMMANDS. Sections the top level shares with its commands (a footer such as
"Exit status") are written once.
"""

import argparse
import os
import re
import subprocess
import sys

SECTION_NAMES = {
    "Options": "OPTIONS",
    "Positionals": "ARGUMENTS",
    "Subcommands": "COMMANDS",
    "Exit status": "EXIT STATUS",
    "Environment": "ENVIRONMENT",
    "Files": "FILES",
}
SUBSECTION_TITLES = {"Positionals": "Arguments", "Subcommands": "Commands"}
# Where the sections go in the page: the usual order of manual pages.
PAGE_ORDER = ["ARGUMENTS", "OPTIONS", "COMMANDS", "EXIT STATUS", "ENVIRONMENT", "FILES"]


class Help:
    def __init__(self):
        self.description = ""
        self.usage = ""
        self.sections = []  # [(title, [(term, text)])]
        self.notes = []  # lines of text outside any section, after the sections


def run_help(program, path):
    """The --help text of `program path...`, run without a display so a window program cannot open one."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["LC_ALL"] = "C.UTF-8"
    result = subprocess.run([program, *path, "--help"], capture_output=True, text=True, env=env, check=False)
    if result.returncode != 0:
        sys.exit(f"manpage.py: {' '.join([program, *path])} --help exited with {result.returncode}:\n{result.stderr}")
    return result.stdout


def parse_help(text):
    h = Help()
    lines = text.splitlines()
    i = 0
    description = []
    while i < len(lines) and not lines[i].startswith("Usage: "):
        if lines[i].strip():
            description.append(lines[i].strip())
        i += 1
    if i == len(lines):
        sys.exit("manpage.py: the help has no \"Usage:\" line")
    h.description = " ".join(description)
    h.usage = lines[i][len("Usage: "):].strip()
    i += 1
    entries = None
    for line in lines[i:]:
        if not line.strip():
            continue
        if re.match(r"^\S.*:$", line):
            entries = []
            h.sections.append((line[:-1], entries))
        elif line.startswith("  ") and entries is not None:
            body = line[2:]
            if body.startswith(" ") and entries:  # continuation of the previous entry's text
                term, old = entries[-1]
                entries[-1] = (term, (old + " " + body.strip()).strip())
            else:
                parts = re.split(r"\s{2,}", body.strip(), maxsplit=1)
                entries.append((parts[0], parts[1] if len(parts) > 1 else ""))
        else:
            entries = None
            h.notes.append(line.strip())
    return h


def escape(text):
    """Roff text: backslashes kept, a leading dot or quote defused, a hyphen that starts an option as minus."""
    text = text.replace("\\", "\\e")
    text = re.sub(r"(^|[\s,(\[/|=])-", r"\1\\-", text)
    text = re.sub(r"(\\-)-", r"\1\\-", text)
    text = re.sub(r"([,|])(?=\S)", r"\1\\:", text)  # long lists of choices may break after "," or "|"
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def entries_roff(entries, skip_help):
    out = []
    for term, text in entries:
        if skip_help and term == "-h,--help":
            continue
        out += [".TP", "\\fB" + escape(term.replace(",-", ", -")) + "\\fR", escape(text)]
    return out


def command_roff(program, name, path, top, out):
    """Subsections for the command at `path` and, below it, its own commands."""
    h = parse_help(run_help(program, path))
    # "Usage: ./vemra-cli room analyze [OPTIONS] IR...": the words after the command's own.
    usage = h.usage.split()[1 + len(path):]
    out += [f'.SS "{escape(" ".join([name, *path]))}"', escape(h.description), ".PP",
            "\\fB" + escape(" ".join([name, *path])) + "\\fR " + escape(" ".join(usage))]
    shared = {title for title, _ in top.sections if title not in ("Options", "Subcommands", "Positionals")}
    for title, entries in h.sections:
        if title in shared:
            continue
        listed = [e for e in entries if e[0] != "-h,--help"]
        if listed:
            out += [".PP", escape(SUBSECTION_TITLES.get(title, title)) + ":", ".RS 4"] + entries_roff(listed, True) + [".RE"]
    for title, entries in h.sections:
        if title == "Subcommands":
            for sub, _ in entries:
                command_roff(program, name, [*path, sub], top, out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--program", required=True)
    ap.add_argument("--name", required=True)
    ap.add_argument("--summary", required=True, help="the NAME line's text after the dash")
    ap.add_argument("--source", required=True, help='e.g. "Vemra 0.1.0"')
    ap.add_argument("--see-also", default="")
    ap.add_argument("--out", required=True)
    args = ap.parse_args()

    top = parse_help(run_help(args.program, []))
    usage = top.usage.split(None, 1)
    page = [
        f'.TH {args.name.upper()} 1 "" "{escape(args.source)}" "User Commands"',
        ".nh",  # no hyphenation and a ragged right margin: option names and values stay whole
        ".ad l",
        ".SH NAME",
        f"{escape(args.name)} \\- {escape(args.summary)}",
        ".SH SYNOPSIS",
        f"\\fB{escape(args.name)}\\fR {escape(usage[1] if len(usage) > 1 else '')}",
        ".SH DESCRIPTION",
        escape(top.description),
    ]
    for note in top.notes:
        page += [".PP", escape(note)]
    sections = {SECTION_NAMES.get(title, title.upper()): entries for title, entries in top.sections}
    for heading in PAGE_ORDER + [s for s in sections if s not in PAGE_ORDER]:
        if heading not in sections:
            continue
        page.append(f".SH {heading}")
        if heading == "COMMANDS":
            for name, _ in sections[heading]:
                command_roff(args.program, args.name, [name], top, page)
        else:
            page += entries_roff(sections[heading], False)
    if args.see_also:
        pages = [re.fullmatch(r"(.+)\((\d)\)", p.strip()) for p in args.see_also.split(",")]
        page += [".SH SEE ALSO", ", ".join(f"\\fB{escape(m[1])}\\fR({m[2]})" for m in pages)]
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()
