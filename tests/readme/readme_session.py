#!/usr/bin/env python3
"""Runs the example session of README.md through the interpreter, from the
repository's root as a reader would, and compares what it prints with the
README's text, so that the two cannot drift apart.

usage: readme_session.py README.md path/to/sorvane
"""
import re
import subprocess
import sys


def example_session(readme):
    """The indented block after the line that introduces the example session."""
    lines = readme.splitlines()
    start = next(i for i, line in enumerate(lines) if "An example session" in line)
    block = []
    for line in lines[start + 1:]:
        if line.startswith("    "):
            block.append(line[4:])
        elif block and line.strip():
            break
    return block


def main():
    readme_path, sorvane = sys.argv[1], sys.argv[2]
    with open(readme_path, encoding="utf-8") as f:
        session = example_session(f.read())
    prompt = re.compile(r"^(\d*> )(.*)$")
    inputs = []
    expected = ""
    for line in session:
        match = prompt.match(line) or (re.match(r"^(\d*>)$", line) and prompt.match(line + " "))
        if match:
            # What the user typed is echoed by the terminal, not the interpreter.
            expected += match.group(1)
            if match.group(2):
                inputs.append(match.group(2))
        else:
            expected += line + "\n"
    run = subprocess.run([sorvane], input="".join(i + "\r\n" for i in inputs).encode(),
                         capture_output=True, timeout=60)
    printed = run.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    # The plot file is named after the interpreter's process.
    printed = re.sub(r"/sorvane-\d+-plot-", "/sorvane-4242-plot-", printed)
    printed = re.sub(r"/tmp/[^ ]*?/sorvane-4242", "/tmp/sorvane-4242", printed)
    if printed != expected:
        print("README.md's example session differs from what the interpreter prints.")
        print("--- README:\n" + expected + "\n--- interpreter:\n" + printed)
        return 1
    print("the README's example session: %d inputs, same output" % len(inputs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
