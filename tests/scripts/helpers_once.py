#!/usr/bin/env python3
"""Fails when a whole-program check defines again a helper that lib/ holds,
or when two files of lib/ define one name: each helper has one definition
and one meaning, so a check that needs another behaviour names it otherwise."""
import glob
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
DEFINES = re.compile(r"^\s*(\w+)\(\)\s*\{", re.M)
# What lib/ offers: its helpers at the top level, not the waits they define inside.
TOP = re.compile(r"^(\w+)\(\)\s*\{", re.M)
owners = {}
problems = []
for path in sorted(glob.glob(os.path.join(here, "lib", "*.sh"))):
    for name in TOP.findall(open(path, encoding="utf-8").read()):
        if name in owners:
            problems.append(f"{name} is defined in both {owners[name]} and {os.path.basename(path)}")
        owners[name] = os.path.basename(path)
for path in sorted(glob.glob(os.path.join(here, "*.sh"))):
    text = open(path, encoding="utf-8").read()
    for match in DEFINES.finditer(text):
        if match.group(1) in owners:
            line = text.count("\n", 0, match.start()) + 1
            problems.append(f"{os.path.basename(path)}:{line}: defines {match.group(1)} again "
                            f"(lib/{owners[match.group(1)]} has it)")
for problem in problems:
    print(problem, file=sys.stderr)
sys.exit(1 if problems else 0)
