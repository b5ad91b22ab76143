#!/usr/bin/env python3
"""Figure 9 of docs/performance.md: a large text copied with wl-copy in a Wayland session, captured by
the program through data-control and painted. bench/wayland_capture.sh sets up the private sway and
runs this script in it; run it through that script.

The time runs from the selection's announcement, as the program's data-control client receives it
(trace event selection-offered), to the program's paint of the label with the captured text
(label-paint), both from the trace (SARVENTO_TRACE); the time from wl-copy's start (which includes
wl-copy's own start and its copy of the text into its temporary file) is printed beside it. The
baseline is wl-paste reading the same selection, timed in the same run, from its start to its end.
Stalls are the longest gaps of a 10 ms timer in the program from the announcement to half a second
after the paint, less the program's own copy of the text (read-start to read-end).

wl-paste writes what it reads to /dev/null through one small buffer, while the program keeps the text
in memory it has to make: the baseline leaves out that cost, and includes wl-paste's own start.

Before the captures, the start-up: exec to first paint (trace event first-paint) while wl-copy holds a
small text: answering at once, never sending it (its `cat` keeps the pipe open and silent), and never
ending it (its `cat` is `yes`).
"""

import argparse
import os
import random
import signal
import statistics
import subprocess
import time

from capture import MIB, EventFile, figure, longest_gap, make_text, now_ns, size_name, start_traced, stop, \
    text_block, transfer_in_program, write_settings


def wl_paste_ms(reps=3):
    times = []
    for _ in range(reps):
        t0 = now_ns()
        subprocess.run(["wl-paste", "--no-newline"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        times.append((now_ns() - t0) / 1e6)
    return statistics.median(times)


def process_tree(pid):
    """The pid and every descendant of it, parents first."""
    pids = [pid]
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                for child in f.read().split():
                    pids += process_tree(int(child))
    except OSError:
        pass
    return pids


def end_tree(proc):
    for pid in process_tree(proc.pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    proc.wait()


def hold_clipboard(tmp, kind):
    """wl-copy holding a small text, which it sends at once ("answering"); or it hands it over through
    a `cat` that never writes ("silent") or never stops writing ("endless")."""
    path = os.path.join(tmp, "start.txt")
    with open(path, "w") as f:
        f.write("there at the start")
    env = dict(os.environ)
    if kind != "answering":
        shims = os.path.join(tmp, f"{kind}-bin")
        os.makedirs(shims, exist_ok=True)
        served = os.path.join(tmp, f"{kind}-served")
        serve = "exec sleep 600" if kind == "silent" else 'exec yes "a line of a text without end"'
        with open(os.path.join(shims, "cat"), "w") as f:
            # The first `cat` takes the text in; every reader after it gets the shim's answer.
            f.write(f'#!/bin/sh\necho served >>"{served}"\n'
                    f'[ "$(wc -l <"{served}")" -le 1 ] && exec /bin/cat "$@"\n{serve}\n')
        os.chmod(os.path.join(shims, "cat"), 0o755)
        if os.path.exists(served):
            os.remove(served)
        env["PATH"] = shims + ":" + env["PATH"]
    with open(path, "rb") as text:
        owner = subprocess.Popen(["wl-copy", "--foreground"], stdin=text, env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    while b"text/plain" not in subprocess.run(["wl-paste", "--list-types"], capture_output=True).stdout:
        if time.monotonic() > deadline:
            raise SystemExit("wayland_capture.py: wl-copy did not take the clipboard")
        time.sleep(0.02)
    return owner


def startup(args):
    """Exec to first paint while an owner that answers at once holds the clipboard, and while one that
    never sends its text does, or one that never stops sending it: the start-up read may hold the first
    paint back by 100 ms at most."""
    kinds = ("answering", "silent", "endless")
    times = {kind: [] for kind in kinds}
    for rep in range(args.startup_reps):
        for kind in kinds if rep % 2 == 0 else reversed(kinds):
            owner = hold_clipboard(args.tmp, kind)
            try:
                write_settings(args.config)
                trace = os.path.join(args.tmp, f"startup-{rep}-{kind}.trace")
                t0, proc = start_traced([args.program], trace)
                _, event = EventFile(trace).wait(0, lambda e: e[1] == "first-paint", 60, "the program to paint",
                                                 lambda: proc.poll() is None)
                times[kind].append((event[0] - t0) / 1e6)
                stop(proc)
            finally:
                end_tree(owner)
    print("Wayland start-up, exec to first paint, ms: " +
          ", ".join(f"owner {kind} {sorted(round(x, 1) for x in times[kind])}" for kind in kinds))
    answering = statistics.median(times["answering"])
    for kind in kinds[1:]:
        held = statistics.median(times[kind])
        figure("9", f"Wayland start-up with an owner {'silent' if kind == 'silent' else 'sending without end'} "
               f"holding the clipboard (median of {args.startup_reps})", f"{held:.1f} ms",
               f"owner answering {answering:.1f} ms", f"+{held - answering:.1f} ms", "<= +100 ms",
               held <= answering + 100)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--tmp", required=True)
    parser.add_argument("--size", type=int, default=10 * MIB)
    parser.add_argument("--reps", type=int, default=5)
    parser.add_argument("--startup-reps", type=int, default=4, help="0: no start-up figure")
    parser.add_argument("--verbose", action="store_true", help="print each capture's trace, in ms from wl-copy's start (a tick gap: its length)")
    args = parser.parse_args()

    if args.startup_reps > 0:
        startup(args)
    write_settings(args.config)
    trace_path = os.path.join(args.tmp, "wayland.trace")
    _, proc = start_traced([args.program], trace_path, ticks=True)
    trace = EventFile(trace_path)
    alive = lambda: proc.poll() is None  # noqa: E731
    trace.wait(0, lambda e: e[1] == "first-paint", 60, "the program's window", alive)
    block = text_block(random.Random(8), MIB)
    owners = []
    measured, from_start, baseline, in_program, stalls = [], [], [], [], []
    try:
        for rep in range(args.reps):
            path = os.path.join(args.tmp, "text.txt")
            make_text(path, args.size, 100 + rep, block)
            mark = trace.mark()
            t0 = now_ns()
            with open(path, "rb") as text:
                owners.append(subprocess.Popen(["wl-copy", "--foreground"], stdin=text, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
            i_end, _ = trace.wait(mark, lambda e: e[1] == "capture-end", 120, "the capture", alive)
            _, (t_paint, _, _) = trace.wait(i_end, lambda e: e[1] == "label-paint" and e[2] == args.size, 120,
                                            "the paint of the captured text", alive)
            events = trace.events[mark:]
            t_offer = [e[0] for e in events if e[1] == "selection-offered"][-1]
            measured.append((t_paint - t_offer) / 1e6)
            from_start.append((t_paint - t0) / 1e6)
            if args.verbose:
                print("  " + ", ".join(f"{e[1]} {(e[0] - t0) / 1e6:.1f}" + (f" ({e[2] / 1e6:.0f})" if e[1] == "tick-gap" else "")
                                       for e in events))
            transfer = transfer_in_program(events, "read-start", "read-end")
            in_program.append(transfer)
            baseline.append(wl_paste_ms())
            time.sleep(0.5)
            trace.poll()
            stalls.append(max(0.0, longest_gap(trace.events, t_offer, t_paint + 500_000_000) - transfer))
    finally:
        stop(proc)
        for owner in owners:
            if owner.poll() is None:
                owner.kill()
                owner.wait()
    m, b = statistics.median(measured), statistics.median(baseline)
    print(f"Wayland text {size_name(args.size)}: announcement to screen {sorted(round(x, 1) for x in measured)} ms, "
          f"wl-copy's start to screen {sorted(round(x, 1) for x in from_start)} ms, "
          f"wl-paste {sorted(round(x, 1) for x in baseline)} ms, "
          f"the program's own read {sorted(round(x, 1) for x in in_program)} ms, "
          f"stalls {sorted(round(x, 1) for x in stalls)} ms")
    figure("9", f"Wayland text {size_name(args.size)}: announced selection to painted label (median of {args.reps})",
           f"{m:.1f} ms", f"wl-paste {b:.1f} ms", f"{m / b:.2f} x", "<= 1.5 x wl-paste + 10 ms", m <= 1.5 * b + 10)
    figure("9", "Wayland: longest event-loop stall outside the read (10 ms timer)", f"{max(stalls):.1f} ms", "-",
           "-", "<= 50 ms", max(stalls) <= 50)


if __name__ == "__main__":
    main()
