#!/usr/bin/env python3
"""daybrook-report's exit statuses read the same in its --help, its manual page and the
README: the same statuses, each naming the same causes.
Usage: exit_status_docs_test.py DAYBROOK_REPORT SOURCE_ROOT"""
import re
import subprocess
import sys

# The words that each status's line names, in every one of the three.
CAUSES = {
    0: ["written"],
    2: ["bad options"],
    3: ["sign-on refused"],
    4: ["database", "not found", "module", "profile", "damaged page"],
    5: ["run failed", "table", "file", "write", "walk"],
    6: ["written", "records could not be read"],
}


def Statuses(text):
    """The status lines of a paragraph "0 ...; 2 ...; ...", by status."""
    text = " ".join(text.split())
    parts = re.split(r"(?:^|; )(\d) ", text)
    return {int(parts[i]): parts[i + 1] for i in range(1, len(parts) - 1, 2)}


def main():
    program, root = sys.argv[1], sys.argv[2]
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True).stdout
    from_help = Statuses(help_text.split("Exit status:", 1)[1].split("\n\n")[0])
    manual = open(f"{root}/resources/man/daybrook-report.1", encoding="utf-8").read()
    from_manual = Statuses(manual.split(".SH EXIT STATUS\n", 1)[1].split("\n.SH", 1)[0])
    readme = open(f"{root}/README.md", encoding="utf-8").read()
    batch = readme.split("## Batch reports", 1)[1].split("\n## ", 1)[0]
    from_readme = {int(n): t for n, t in re.findall(r"^\| (\d) \| (.*) \|$", batch, re.M)}
    failures = []
    for name, statuses in (("--help", from_help), ("the manual page", from_manual),
                           ("the README", from_readme)):
        if sorted(statuses) != sorted(CAUSES):
            failures.append(f"{name} has the statuses {sorted(statuses)}, not {sorted(CAUSES)}")
            continue
        for status, words in CAUSES.items():
            for word in words:
                if word not in statuses[status]:
                    failures.append(f"{name}: status {status} does not say '{word}': "
                                    f"{statuses[status]}")
    for failure in failures:
        print("exit_status_docs_test:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
