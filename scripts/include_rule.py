#!/usr/bin/env python3
"""Checks every #include under src/ against the include rule in include_rule.txt (the README's
Layout section as data) and names each one that breaks it: file, line, what it reaches and what the
rule lets that file include. Also fails when the README's list of src/ folders and the rule's
folders differ. Usage: include_rule.py [repository folder]."""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cc", ".cpp", ".in"}


def read_rule(path):
    parts, allowed = {}, {}
    for number, raw in enumerate(path.read_text().splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        if words[0] == "part" and len(words) >= 3:
            for pattern in words[2:]:
                parts[pattern] = words[1]
        elif words[0].endswith(":"):
            allowed[words[0][:-1]] = set(words[1:])
        else:
            sys.exit(f"{path}:{number}: neither a part nor a list of what a part may include: {raw}")
    names = set(parts.values())
    for name, others in allowed.items():
        for other in others | {name}:
            if other not in names:
                sys.exit(f"{path}: '{other}' is not a part")
    return parts, allowed


def part_of(target, parts):
    """The part of the longest pattern that starts `target`, or None."""
    best = None
    for pattern, name in parts.items():
        if target.startswith(pattern) and (best is None or len(pattern) > len(best[0])):
            best = (pattern, name)
    return best[1] if best else None


def included_target(source_rel, kind, name, src):
    """What an include names, as the rule spells it: a path under src/ or '<' and the header."""
    if kind == "<":
        return "<" + name
    if "/" not in name and (src / source_rel).parent.joinpath(name).exists():
        return str(pathlib.PurePosixPath(source_rel).parent / name)
    return name


def readme_folders(readme):
    layout = readme.read_text().split("## Layout", 1)[-1]
    return set(re.findall(r"^    src/([a-z_]+)\s", layout, re.M))


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    rule_file, src = top / "include_rule.txt", top / "src"
    parts, allowed = read_rule(rule_file)
    faults = []
    rule_folders = {p.rstrip("/") for p in parts if p.endswith("/") and not p.startswith("<")}
    if readme_folders(top / "README.md") != rule_folders:
        faults.append(f"README.md and include_rule.txt list different src/ folders: README "
                      f"{sorted(readme_folders(top / 'README.md'))}, rule {sorted(rule_folders)}")
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        rel = path.relative_to(src).as_posix()
        own = part_of(rel, parts)
        if own is None:
            faults.append(f"src/{rel}: in no part of include_rule.txt")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = included_target(rel, match.group(1), match.group(2), src)
            other = part_of(target, parts)
            if other is None and match.group(1) == '"':
                faults.append(f"src/{rel}:{number}: includes \"{match.group(2)}\", which is in no part of include_rule.txt")
            elif other is not None and other != own and other not in allowed.get(own, set()):
                may = ", ".join(sorted(allowed.get(own, set())))
                spelled = line.split("include", 1)[1].strip()
                faults.append(f"src/{rel}:{number}: includes {spelled} ({other}), but the include rule lets {own} "
                              + (f"include only {may}" if may else "include nothing beyond itself"))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the include rule (include_rule.txt, the README's Layout section)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
