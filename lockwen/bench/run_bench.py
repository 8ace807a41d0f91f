#!/usr/bin/env python3
"""Times lockwen against `qpdf --encrypt` on the inputs of make_inputs.py, side by side in one run:
both with the same passwords and AES-256 (revision 6). For every input it prints the wall time and
the peak memory (maximum resident set) of both, and lockwen's share of qpdf's; then the in-process
loop of payslip encryptions. Every output of lockwen is checked with qpdf: it must open with the user
password, pass --check and keep the page count.

  run_bench.py [--bin BUILD/bin] [--inputs FOLDER] [--loop N] [--max-ratio R] [--max-memory-ratio M]
               [--markdown]

--max-ratio and --max-memory-ratio make it fail when lockwen needs more than R times qpdf's time, or
M times its memory, on an input (the labelled CTest run bounds the time generously, so a busy machine
does not make it fail).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
INPUTS = ["payslip", "paylist_200", "text_2000", "jpeg_20", "objstm_100k", "text_2000_noxref", "text_2000_garbage"]
USER, OWNER = "user", "owner"


def measure(command, work):
    """Wall seconds and peak resident kilobytes of one run of the command, and its exit code. GNU time
    reports them, so the numbers hold the command alone, not the Python process forked for it."""
    report = os.path.join(work, "time.txt")
    result = subprocess.run(["/usr/bin/time", "-o", report, "-f", "%e %M"] + command,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as f:
        last = f.read().strip().splitlines()[-1].split()
    return float(last[0]), int(last[1]), result.returncode


def pages(path, password=None):
    command = ["qpdf"] + (["--password=" + password] if password else []) + ["--show-npages", path]
    result = subprocess.run(command, capture_output=True, text=True)
    return int(result.stdout.strip()) if result.stdout.strip().isdigit() else None


def checked(path):
    result = subprocess.run(["qpdf", "--password=" + USER, "--check", path], capture_output=True, text=True)
    return result.returncode == 0 and "R = 6" in result.stdout and "method: AESv3" in result.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=os.path.join(HERE, "..", "..", "build", "bin"))
    parser.add_argument("--inputs", help="a folder that holds the inputs already (else they are made)")
    parser.add_argument("--loop", type=int, default=500)
    parser.add_argument("--max-ratio", type=float, default=0)
    parser.add_argument("--max-memory-ratio", type=float, default=0)
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()
    tool = os.path.join(args.bin, "lockwen-encrypt")
    library = os.path.join(args.bin, "liblockwen.so")
    loop = os.path.join(args.bin, "lockwen-bench-loop")
    for needed in (tool, library, loop):
        if not os.path.exists(needed):
            sys.exit("missing %s: build the targets lockwen, lockwen-encrypt and lockwen-bench-loop" % needed)
    if not shutil.which("qpdf") or not os.path.exists("/usr/bin/time"):
        sys.exit("qpdf and GNU time (/usr/bin/time) must be installed")

    work = tempfile.mkdtemp(prefix="lockwen-bench-")
    try:
        inputs = args.inputs
        if not inputs:
            inputs = os.path.join(work, "in")
            subprocess.run([sys.executable, os.path.join(HERE, "make_inputs.py"), inputs], check=True)
        rows, failures = [], []
        for name in INPUTS:
            source = os.path.join(inputs, name + ".pdf")
            ours, theirs = os.path.join(work, name + "-lockwen.pdf"), os.path.join(work, name + "-qpdf.pdf")
            lt, lm, lrc = measure([tool, "--library", library, "-u", USER, "-o", OWNER, "-a", "aes", source, ours], work)
            # qpdf says 3 when it repaired the input on the way.
            qt, qm, qrc = measure(["qpdf", "--encrypt", USER, OWNER, "256", "--", source, theirs], work)
            expected = pages(source)
            if lrc != 0:
                failures.append("%s: lockwen failed (exit %d)" % (name, lrc))
            elif not checked(ours) or pages(ours, USER) != expected:
                failures.append("%s: lockwen's output does not check or lost pages" % name)
            if qrc not in (0, 3):
                failures.append("%s: qpdf failed (exit %d)" % (name, qrc))
            rows.append((name, os.path.getsize(source), lt, qt, lm, qm))
            # GNU time counts in hundredths: below that both count as equal.
            if args.max_ratio and lt > args.max_ratio * max(qt, 0.01):
                failures.append("%s: more than %.1f times qpdf's time" % (name, args.max_ratio))
            if args.max_memory_ratio and lm > args.max_memory_ratio * qm:
                failures.append("%s: more than %.1f times qpdf's memory" % (name, args.max_memory_ratio))

        result = subprocess.run([loop, library, os.path.join(inputs, "payslip.pdf"), str(args.loop)],
                                capture_output=True, text=True)
        loop_line = result.stdout.strip() or result.stderr.strip()
        if result.returncode != 0:
            failures.append("payslip loop: " + loop_line)
        # qpdf has no library call here: its time per payslip is a process per file, measured the same.
        qpdf_calls = 20
        start = time.perf_counter()
        for _ in range(qpdf_calls):
            subprocess.run(["qpdf", "--encrypt", USER, OWNER, "256", "--", os.path.join(inputs, "payslip.pdf"),
                            os.path.join(work, "loop-qpdf.pdf")], check=True)
        qpdf_per_call = (time.perf_counter() - start) * 1000.0 / qpdf_calls

        if args.markdown:
            print("| input | size | lockwen s | qpdf s | time lockwen/qpdf | lockwen MB | qpdf MB | memory lockwen/qpdf |")
            print("|---|---:|---:|---:|---:|---:|---:|---:|")
            for name, size, lt, qt, lm, qm in rows:
                print("| %s | %.1f MB | %.3f | %.3f | %.2f | %.1f | %.1f | %.2f |" %
                      (name, size / 1e6, lt, qt, lt / max(qt, 0.01), lm / 1024, qm / 1024, lm / qm))
        else:
            print("%-20s %10s %10s %10s %7s %10s %10s %7s" %
                  ("input", "bytes", "lockwen s", "qpdf s", "ratio", "lockwen MB", "qpdf MB", "ratio"))
            for name, size, lt, qt, lm, qm in rows:
                print("%-20s %10d %10.3f %10.3f %7.2f %10.1f %10.1f %7.2f" %
                      (name, size, lt, qt, lt / max(qt, 0.01), lm / 1024, qm / 1024, lm / qm))
        print("in-process payslip loop: %s" % loop_line)
        print("qpdf, one process per payslip: %.3f ms per call (%d calls)" % (qpdf_per_call, qpdf_calls))
        for f in failures:
            print("FAILED: " + f)
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
