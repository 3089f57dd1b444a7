#!/usr/bin/env python3
"""Builds the HTML manual from the Markdown chapters in docs/<language>/.

    build_manual.py --cmark cmark-gfm --source docs --out build/bin/manual --version 0.1.0

Each language folder holds index.md, whose links to other .md files give the chapters and their order.
Every page becomes <out>/<language>/<name>.html with the shared style sheet, a line to the contents and
to the previous and next chapter; docs/images/ is copied to <out>/images/. Links between chapters are
written as .md (so the Markdown reads on its own as well) and become .html. A link to a chapter, an
image or a heading that does not exist stops the build, and so does an image in docs/images/<language>/
that no page of that language shows.
"""

import argparse
import html
import re
import shutil
import subprocess
import sys
from pathlib import Path
from urllib.parse import unquote

LANGUAGES = {
    "en": {"manual": "Vemra manual", "contents": "Contents", "previous": "Previous", "next": "Next"},
    "de": {"manual": "Vemra-Handbuch", "contents": "Inhalt", "previous": "Zurück", "next": "Weiter"},
}

PAGE = """<!DOCTYPE html>
<html lang="{lang}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title} – {manual}</title>
<link rel="stylesheet" href="../manual.css">
</head>
<body>
<nav>{nav}</nav>
<main>
{body}
</main>
<nav>{nav}</nav>
<footer>Vemra {version}</footer>
</body>
</html>
"""


def fail(message):
    sys.exit(f"build_manual.py: {message}")


def slug(text):
    """The anchor of a heading, as Markdown renderers on the web make it: lower case, words joined by "-"."""
    text = re.sub(r"<[^>]+>", "", html.unescape(text)).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def to_html(cmark, markdown_file):
    result = subprocess.run([cmark, "--extension", "table", "--extension", "autolink", "--to", "html",
                             str(markdown_file)], capture_output=True, text=True, check=False)
    if result.returncode != 0:
        fail(f"{cmark} failed on {markdown_file}: {result.stderr}")
    body = result.stdout
    body = re.sub(r"<(h[1-4])>(.*?)</\1>", lambda m: f'<{m[1]} id="{slug(m[2])}">{m[2]}</{m[1]}>', body)
    return body


def check_links(page, body, folder, chapters):
    for target in re.findall(r'(?:href|src)="([^"#:]+)(?:#[^"]*)?"', body):
        if target.endswith(".md") and target not in chapters:
            fail(f"{page}: link to {target}, which is not a chapter in index.md")
        if not (folder / target).exists():
            fail(f"{page}: link to {target}, which does not exist")


def build_language(cmark, source, out, lang, version):
    words = LANGUAGES[lang]
    folder = source / lang
    index = folder / "index.md"
    if not index.exists():
        fail(f"{index} is missing")
    chapters = []
    for target in re.findall(r"\]\(([^)#]+\.md)\)", index.read_text(encoding="utf-8")):
        if target not in chapters:
            chapters.append(target)
    pages = ["index.md"] + chapters
    for md in sorted(p.name for p in folder.glob("*.md")):
        if md not in pages:
            fail(f"{folder / md} is not linked from index.md")
    (out / lang).mkdir(parents=True)
    anchors = {}  # page -> the ids of its headings
    links = []  # (page, target page, anchor)
    shown = set()  # the images the pages show, resolved
    for i, md in enumerate(pages):
        body = to_html(cmark, folder / md)
        check_links(folder / md, body, folder, chapters)
        shown.update((folder / src).resolve() for src in re.findall(r'<img src="([^"]+)"', body))
        body = re.sub(r'href="([^"#:]+)\.md(#[^"]*)?"', r'href="\1.html\2"', body)
        anchors[md] = set(re.findall(r'<h[1-4] id="([^"]+)"', body))
        for target, anchor in re.findall(r'href="([^"#:]*)#([^"]+)"', body):
            links.append((md, target[:-5] + ".md" if target else md, unquote(anchor)))
        title = re.search(r"<h1[^>]*>(.*?)</h1>", body)
        if not title:
            fail(f"{folder / md} has no title (a first-level heading)")
        nav = [f'<a href="index.html">{words["contents"]}</a>']
        if i > 1:
            nav.append(f'<a href="{pages[i - 1][:-3]}.html" rel="prev">← {words["previous"]}</a>')
        if i < len(pages) - 1:
            nav.append(f'<a href="{pages[i + 1][:-3]}.html" rel="next">{words["next"]} →</a>')
        text = PAGE.format(lang=lang, title=re.sub(r"<[^>]+>", "", title[1]), manual=words["manual"],
                           nav=" · ".join(nav), body=body, version=html.escape(version))
        (out / lang / (md[:-3] + ".html")).write_text(text, encoding="utf-8")
    for page, target, anchor in links:
        if anchor not in anchors.get(target, set()):
            fail(f"{folder / page}: link to {target}#{anchor}, a heading that is not there")
    # A screenshot no page shows is one nobody keeps current.
    for image in sorted((source / "images" / lang).glob("*")):
        if image.resolve() not in shown:
            fail(f"{image} is shown by no page of the {lang} manual")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cmark", required=True)
    ap.add_argument("--source", required=True, type=Path)
    ap.add_argument("--out", required=True, type=Path)
    ap.add_argument("--version", required=True)
    args = ap.parse_args()
    if args.out.exists():
        shutil.rmtree(args.out)  # no page of a removed chapter stays behind
    args.out.mkdir(parents=True)
    shutil.copy(args.source / "manual.css", args.out / "manual.css")
    if (args.source / "images").is_dir():
        shutil.copytree(args.source / "images", args.out / "images")
    for lang in LANGUAGES:
        build_language(args.cmark, args.source, args.out, lang, args.version)


if __name__ == "__main__":
    main()
