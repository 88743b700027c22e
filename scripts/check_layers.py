#!/usr/bin/env python3
"""The directions of the source folders: each folder includes only folders of a lower layer, so
no two folders can form a circle; and the windows and the command line open no engine
transaction of their own (every change of a budget file is a command of app/).

    scripts/check_layers.py [SRC]      check the tree (default: src beside this script)
    scripts/check_layers.py --self-test  show that a wrong include and a transaction are caught
Exit status 1 when a rule is broken, with every breach printed."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Lower numbers lie below. Folders of one layer do not include each other.
LAYERS = {
    "shell": 0,
    "i18n": 1,
    "store": 2,
    "update": 2,
    "ledger": 3,
    "import": 4,
    "recurring": 4,
    "data": 5,
    "app": 6,
    "reports": 7,
    "ui": 8,
    "cli": 8,
}
# Folders whose code never opens an engine transaction.
NO_TRANSACTIONS = ("ui", "cli")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')
TRANSACTION = re.compile(r'\bTSqlTransaction\b|"\s*(BEGIN|COMMIT|ROLLBACK|SAVEPOINT)\b')


def sources(folder):
    for dirpath, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.join(dirpath, name)


def check(src):
    breaches = []
    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    for folder in folders:
        if folder not in LAYERS:
            breaches.append(f"{folder}/: a folder with no layer (add it to {__file__})")
            continue
        for path in sources(os.path.join(src, folder)):
            shown = os.path.relpath(path, src)
            with open(path, errors="replace") as text:
                for number, line in enumerate(text, 1):
                    m = INCLUDE.match(line)
                    if m and m.group(1) in LAYERS and m.group(1) != folder:
                        other = m.group(1)
                        if LAYERS[other] >= LAYERS[folder]:
                            breaches.append(f"{shown}:{number}: {folder}/ includes {other}/, "
                                            "which does not lie below it")
                    if folder in NO_TRANSACTIONS and TRANSACTION.search(line):
                        breaches.append(f"{shown}:{number}: {folder}/ opens an engine "
                                        "transaction; make the change a command of app/")
    return breaches


def self_test():
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as work:
        src = os.path.join(work, "src")
        shutil.copytree(os.path.join(here, "..", "src"), src)
        with open(os.path.join(src, "ledger", "business_model.h"), "a") as f:
            f.write('\n#include "ui/main.h"\n')
        with open(os.path.join(src, "cli", "cmd_add.cpp"), "a") as f:
            f.write("\n// TSqlTransaction work(dm.Connection());\n")
        said = subprocess.run([sys.executable, __file__, src], capture_output=True, text=True)
        if (said.returncode == 1 and "ledger/ includes ui/" in said.stdout
                and "cli/ opens an engine transaction" in said.stdout):
            print("Layer check: it catches a folder that includes one above it and a "
                  "transaction opened in cli/")
            return 0
        print("Layer check failed to notice a breach:\n" + said.stdout, file=sys.stderr)
        return 1


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src")
    breaches = check(src)
    for b in breaches:
        print(b)
    print(f"Layers: {len(breaches)} breaches")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
