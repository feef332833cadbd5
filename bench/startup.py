#!/usr/bin/python3
"""Start-up of the program to its main window, several times, with its time and resident memory.

Each run starts the program in a fresh temporary working tree (the run tree's entries linked in,
the agreement already accepted), waits until the main window "Tesmorak" is mapped on the X
server, lets it settle and reads its resident memory and thread count; then ends it. With
--baseline the given program runs in turn with this one (A B A B ...), so that both see the same
machine, and the ratios are printed.

    bench/startup.py                                   # build/bin/Tesmorak in build/run
    bench/startup.py --baseline ../old/build/bin/Tesmorak:../old/build/run --runs 10

Runs under Xvfb (started through xvfb-run when there is no display).
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def working_tree(run_dir):
    """A temporary working tree: the run tree's entries linked, LICENSE copied with the agreement."""
    tree = tempfile.mkdtemp(prefix="tesmorak-start-")
    for name in os.listdir(run_dir):
        if name in ("LICENSE", "Log"):
            continue
        os.symlink(os.path.join(run_dir, name), os.path.join(tree, name))
    licence = os.path.join(tree, "LICENSE")
    if os.path.isdir(os.path.join(run_dir, "LICENSE")):
        shutil.copytree(os.path.join(run_dir, "LICENSE"), licence)
    else:
        os.mkdir(licence)
    with open(os.path.join(licence, "agreement_accepted.txt"), "w") as f:
        f.write("accepted")
    return tree


def window_mapped(title):
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    return any(f'"{title}"' in line for line in out.splitlines())


def proc_status(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            values[key] = value.strip()
    return int(values["VmRSS"].split()[0]) / 1024.0, int(values["Threads"])


def one_run(program, run_dir, settle, timeout):
    tree = working_tree(run_dir)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    try:
        start = time.monotonic()
        proc = subprocess.Popen([program], cwd=tree, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            while not window_mapped("Tesmorak"):
                if proc.poll() is not None:
                    raise RuntimeError(f"{program} ended with status {proc.returncode} before its window")
                if time.monotonic() - start > timeout:
                    raise RuntimeError(f"{program}: no main window after {timeout} s")
                time.sleep(0.005)
            shown = time.monotonic() - start
            time.sleep(settle)
            rss, threads = proc_status(proc.pid)
        finally:
            os.killpg(proc.pid, signal.SIGTERM)
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        return shown, rss, threads
    finally:
        shutil.rmtree(tree, ignore_errors=True)


def summary(name, runs):
    times = [r[0] for r in runs]
    rss = [r[1] for r in runs]
    threads = [r[2] for r in runs]
    print(f"{name}: start {statistics.median(times):.3f} s (min {min(times):.3f}, max {max(times):.3f}), "
          f"idle RSS {statistics.median(rss):.1f} MiB (min {min(rss):.1f}, max {max(rss):.1f}), "
          f"threads {statistics.median(threads):.0f}")
    return statistics.median(times), statistics.median(rss)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(ROOT, "build/bin/Tesmorak"))
    parser.add_argument("--run-dir", default=os.path.join(ROOT, "build/run"))
    parser.add_argument("--baseline", help="PROGRAM:RUN_DIR of the program to compare with")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--settle", type=float, default=1.0, help="seconds idle before memory is read")
    parser.add_argument("--timeout", type=float, default=30.0)
    args = parser.parse_args()

    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x900x24", sys.executable] + sys.argv)

    candidates = [("this build", os.path.abspath(args.program), os.path.abspath(args.run_dir))]
    if args.baseline:
        program, _, run_dir = args.baseline.partition(":")
        candidates.append(("baseline", os.path.abspath(program), os.path.abspath(run_dir)))
    results = {name: [] for name, _, _ in candidates}
    for i in range(args.warmup + args.runs):
        for name, program, run_dir in candidates:
            r = one_run(program, run_dir, args.settle, args.timeout)
            if i >= args.warmup:
                results[name].append(r)
    medians = {name: summary(name, results[name]) for name, _, _ in candidates}
    if args.baseline:
        ratios = [a[0] / b[0] for a, b in zip(results["this build"], results["baseline"])]
        print(f"start-up ratio (pair by pair) {statistics.median(ratios):.2f}, "
              f"memory ratio {medians['this build'][1] / medians['baseline'][1]:.2f}")


if __name__ == "__main__":
    main()
