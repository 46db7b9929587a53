#!/usr/bin/env bash
# PDF benchmark: makes a 300-page exam PDF and times, in the same run and on the
# same file, our pdftohtml against Debian's `pdftohtml -c -noframes` and
# against `pdftotext`, and (when orvanec is built) the whole orvanec
# PDF import against `pdftotext`. Prints the best of several runs, the ratios
# and the peak memory of each tool.
#
#   bench/pdf/run.sh [BUILD_DIR]     (default: build; PAGES=N and RUNS=N change the
#                                    page count and the runs per tool)
#
# Goals: our pdftohtml at most 0.5 x Debian's pdftohtml; orvanec PDF to text
# at most 1.5 x pdftotext.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build}
tool=$build/bin/pdftohtml
orvanec=$build/bin/orvanec
if [ ! -x "$tool" ]; then
  echo "bench/pdf: $tool not found; build first: cmake --build $build --target pdftohtml" >&2
  exit 1
fi
for peer in /usr/bin/pdftohtml /usr/bin/pdftotext; do
  if [ ! -x "$peer" ]; then
    echo "bench/pdf: $peer not found (Debian package poppler-utils)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Debian's reportlab lives with the system Python, whatever python3 is first on PATH.
/usr/bin/python3 - "$work" "$tool" "$orvanec" "${RUNS:-3}" <<'EOF'
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join("bench", "pdf"))
from exam_pdf import make_exam

work, tool, orvanec, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
PAGES = int(os.environ.get("PAGES", "300"))


TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None


def measure(command, env=None):
    """Wall time and peak resident memory (MB) of one run of the command."""
    # A child forked from this Python process starts out as large as it, so the peak memory comes
    # from /usr/bin/time when it is there; getrusage of the child is the fallback.
    memory_file = os.path.join(work, "peak.txt")
    if TIME:
        command = [TIME, "-f", "%M", "-o", memory_file] + command
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    errors = process.stderr.read().decode(errors="replace")
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.stderr.close()
    peak_kb = usage.ru_maxrss
    if TIME:
        with open(memory_file) as f:
            peak_kb = int(f.read().split()[-1])
    return elapsed, peak_kb / 1024.0, os.waitstatus_to_exitcode(status), errors


def best_of(name, make_command, env_for_run=None):
    """Best time of several runs, each into a fresh folder."""
    times, peak = [], 0.0
    for run in range(runs):
        folder = os.path.join(work, "%s-%d" % (name, run))
        os.makedirs(folder)
        env = env_for_run(folder) if env_for_run else None
        elapsed, memory, code, errors = measure(make_command(folder), env)
        if code != 0:
            print("%s failed (exit %d): %s" % (name, code, errors.strip()[:300]))
            return None
        times.append(elapsed)
        peak = max(peak, memory)
    return min(times), peak


pdf = os.path.join(work, "exam.pdf")
make_exam(pdf, PAGES)
print("exam PDF: %d pages, %.0f KB; best of %d runs; peak memory from %s"
      % (PAGES, os.path.getsize(pdf) / 1024.0, runs, TIME or "getrusage (includes the Python parent)"))

results = {}
results["ours"] = best_of("ours", lambda d: [tool, "-noframes", "-c", pdf, os.path.join(d, "exam.html")])
results["poppler"] = best_of("poppler", lambda d: ["/usr/bin/pdftohtml", "-q", "-c", "-noframes", pdf,
                                                   os.path.join(d, "exam.html")])
results["pdftotext"] = best_of("pdftotext", lambda d: ["/usr/bin/pdftotext", pdf, os.path.join(d, "exam.txt")])

# --- Whole import: orvanec PDF to text against pdftotext -------------------------------------
# Each run gets a work folder of its own, so that no run reuses the text an earlier one kept.
if os.access(orvanec, os.X_OK):
    def private_temp(folder):
        env = dict(os.environ)
        for name in ("temp", "TEMP", "TMPDIR"):
            env[name] = folder
        return env
    results["orvanec"] = best_of("orvanec", lambda d: [orvanec, pdf, os.path.join(d, "exam.txt")], private_temp)
else:
    print("orvanec not built: the whole-import measurement is skipped")
# ----------------------------------------------------------------------------------------------

labels = {"ours": "our pdftohtml", "poppler": "Debian pdftohtml -c -noframes",
          "pdftotext": "pdftotext", "orvanec": "orvanec PDF to text"}
print("%-32s %9s %10s" % ("", "best s", "peak MB"))
for key, label in labels.items():
    if results.get(key):
        print("%-32s %9.3f %10.1f" % (label, results[key][0], results[key][1]))


def ratio(a, b, goal=None):
    if results.get(a) and results.get(b):
        line = "%s / %s: %.2f" % (labels[a], labels[b], results[a][0] / results[b][0])
        if goal is not None:
            line += " (goal at most %.1f: %s)" % (goal, "met" if results[a][0] / results[b][0] <= goal else "NOT met")
        print(line)


ratio("ours", "poppler", 0.5)
ratio("ours", "pdftotext")
ratio("orvanec", "pdftotext", 1.5)
EOF
