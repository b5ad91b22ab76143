#!/usr/bin/env python3
"""Figures 1, 2, 3 (event-loop stalls, also while an owner stays silent) and 7 of docs/performance.md: the real program under an X
server, with clipboard owners made by xclip. bench/capture.sh sets up the private X server and the
environment and runs this script; run it through that script.

Times come from clocks on both sides of the program, all CLOCK_MONOTONIC:
  - the moment a new owner holds the clipboard: an idle witness process (tools/clipboard_witness)
    records the XFixes owner-change event;
  - the program's own events: the trace build (SARVENTO_TRACE) appends them to SARVENTO_TRACE_FILE;
  - the baselines: xclip -o reading the same content, QImage decoding the same PNG, and a minimal Qt
    Widgets program, each timed in the same run.
"""

import argparse
import os
import random
import signal
import statistics
import subprocess
import sys
import time

MONO = time.CLOCK_MONOTONIC
KIB = 1024
MIB = 1024 * 1024


def now_ns():
    return time.clock_gettime_ns(MONO)


def figure(number, what, measured, baseline, ratio, goal, met):
    """Prints a figure line and appends it to the run's figure file (bench/run-all prints the table)."""
    line = f"FIGURE {number} | {what} | {measured} | {baseline} | {ratio} | {goal} | {'met' if met else 'NOT met'}"
    print(line, flush=True)
    path = os.environ.get("SARVENTO_FIGURES")
    if path:
        with open(path, "a") as f:
            f.write(line + "\n")


class EventFile:
    """A file of "<ns> <event> [value]" lines that another process appends to."""

    def __init__(self, path):
        self.path = path
        self.pos = 0
        self.events = []
        open(path, "a").close()

    def poll(self):
        with open(self.path) as f:
            f.seek(self.pos)
            data = f.read()
            # Only whole lines; a line being written is read next time.
            cut = data.rfind("\n") + 1
            self.pos += len(data[:cut].encode())
        for line in data[:cut].splitlines():
            parts = line.split()
            if len(parts) >= 2:
                value = int(parts[2]) if len(parts) > 2 else -1
                self.events.append((int(parts[0]), parts[1], value))

    def mark(self):
        self.poll()
        return len(self.events)

    def wait(self, start, predicate, timeout, what, alive=None, context=None):
        """Waits for the first event from index start on that satisfies predicate; returns (index, event).
        Fails loudly, with what the program did last (context), rather than waiting on."""
        deadline = time.monotonic() + timeout
        while True:
            self.poll()
            for i in range(start, len(self.events)):
                if predicate(self.events[i]):
                    return i, self.events[i]
            if alive is not None and not alive():
                sys.exit(f"capture.py: the program ended while waiting for {what}")
            if time.monotonic() > deadline:
                last = f"; the program's last events: {context()}" if context is not None else ""
                sys.exit(f"capture.py: timed out after {timeout} s waiting for {what}{last}")
            time.sleep(0.005)


def rss_kib(pid, field="VmRSS"):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def reset_peak(pid):
    """Makes the process's peak resident size (VmHWM) its present one; False where that is refused."""
    try:
        with open(f"/proc/{pid}/clear_refs", "w") as f:
            f.write("5")
        return True
    except OSError:
        return False


def write_settings(config_dir):
    # A font name marks the first run as done, so that no About dialog comes before the window.
    with open(os.path.join(config_dir, "sarvento.ini"), "w") as f:
        f.write("[General]\nFontName=Courier New\n")


def start_traced(argv, trace_path, ticks=False):
    env = dict(os.environ, SARVENTO_TRACE_FILE=trace_path)
    env.pop("SARVENTO_TRACE_TICKS", None)
    if ticks:
        env["SARVENTO_TRACE_TICKS"] = "1"
    t0 = now_ns()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return t0, proc


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


# ---------------------------------------------------------------------------------------------------
# Figure 7: start-up


def startup(args, tmp):
    programs = {"sarvento": [args.program], "minimal": [os.path.join(args.tools, "minimal_qt")]}
    times = {name: [] for name in programs}
    rss = {name: [] for name in programs}
    for rep in range(args.startup_reps):
        order = list(programs) if rep % 2 == 0 else list(reversed(list(programs)))
        for name in order:
            write_settings(args.config)
            trace = os.path.join(tmp, f"startup-{name}-{rep}.trace")
            t0, proc = start_traced(programs[name], trace)
            events = EventFile(trace)
            _, event = events.wait(0, lambda e: e[1] == "first-paint", 60, f"{name} to paint",
                                   lambda: proc.poll() is None)
            times[name].append((event[0] - t0) / 1e6)
            # Idle: no input, no clipboard change; let start-up work that runs late settle first.
            time.sleep(args.idle_seconds)
            rss[name].append(rss_kib(proc.pid))
            stop(proc)
    t_prog, t_min = statistics.median(times["sarvento"]), statistics.median(times["minimal"])
    r_prog, r_min = statistics.median(rss["sarvento"]), statistics.median(rss["minimal"])
    print(f"start-up, exec to first painted window, ms: sarvento {sorted(times['sarvento'])}, "
          f"minimal {sorted(times['minimal'])}")
    print(f"idle resident memory, KiB: sarvento {sorted(rss['sarvento'])}, minimal {sorted(rss['minimal'])}")
    figure("7", f"start-up: exec to first painted window (median of {args.startup_reps})", f"{t_prog:.1f} ms",
           f"minimal Qt {t_min:.1f} ms", f"{t_prog / t_min:.2f} x", "<= 1.3 x", t_prog <= 1.3 * t_min)
    figure("7", "idle resident memory", f"{r_prog / 1024:.1f} MiB", f"minimal Qt {r_min / 1024:.1f} MiB",
           f"{r_prog / r_min:.2f} x", "<= 1.3 x", r_prog <= 1.3 * r_min)

    # The same start while the clipboard's owner never sends its text: the start-up read of the content
    # already there may hold the first paint back by 100 ms at most.
    offered = os.path.join(tmp, "silent-at-start.txt")
    with open(offered, "w") as f:
        f.write("never served")
    held = []
    for rep in range(min(args.startup_reps, 3)):
        owner = subprocess.Popen([os.path.join(args.tools, "clipboard_peer"), "own", "--timeout", "60", "--data",
                                  "silent", "--text", offered], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 text=True)
        try:
            if owner.stdout.readline().strip() != "owned":
                raise SystemExit("capture.py: the silent owner did not take the clipboard")
            write_settings(args.config)
            trace = os.path.join(tmp, f"startup-silent-{rep}.trace")
            t0, proc = start_traced([args.program], trace)
            _, event = EventFile(trace).wait(0, lambda e: e[1] == "first-paint", 60, "sarvento to paint",
                                             lambda: proc.poll() is None)
            held.append((event[0] - t0) / 1e6)
            stop(proc)
        finally:
            owner.kill()
            owner.wait()
    t_held = statistics.median(held)
    print(f"start-up with a silent owner holding the clipboard, ms: {sorted(round(x, 1) for x in held)}")
    figure("7", f"start-up with a silent owner holding the clipboard (median of {len(held)})", f"{t_held:.1f} ms",
           f"with none {t_prog:.1f} ms", f"+{t_held - t_prog:.1f} ms", "<= +100 ms", t_held <= t_prog + 100)


# ---------------------------------------------------------------------------------------------------
# Figures 1, 2 and 3: capture to screen


WORDS = ("error info warn debug the clipboard window value 0x1F3A deadbeef 4096 returned bytes from "
         "queue id Sarvento request done failed retry user session cache 127.0.0.1 GET /index.html").split()


def text_block(rng, size):
    lines = []
    total = 0
    while total < size:
        line = f"2026-12-15 21:{rng.randrange(60):02d}:{rng.randrange(60):02d}.{rng.randrange(1000):03d} " + " ".join(
            rng.choice(WORDS) for _ in range(rng.randrange(4, 16)))
        lines.append(line)
        total += len(line) + 1
    return ("\n".join(lines) + "\n").encode()[:size]


def make_text(path, size, seed, block):
    """A log-like text of exactly size bytes, different for every seed."""
    head = f"capture {seed} of {size} bytes\n".encode()
    with open(path, "wb") as f:
        f.write(head)
        left = size - len(head)
        while left > 0:
            chunk = block[:left]
            f.write(chunk)
            left -= len(chunk)


def xclip_in(path, mime=None):
    argv = ["xclip", "-quiet", "-selection", "clipboard"]
    if mime:
        argv += ["-t", mime]
    return subprocess.Popen(argv + ["-i", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def xclip_out_ms(mime=None, reps=3):
    argv = ["xclip", "-o", "-selection", "clipboard"]
    if mime:
        argv += ["-t", mime]
    times = []
    for _ in range(reps):
        t0 = now_ns()
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        times.append((now_ns() - t0) / 1e6)
    return statistics.median(times)


class Session:
    """The program running with its trace and the owner-change witness."""

    def __init__(self, args, tmp):
        self.args = args
        write_settings(args.config)
        # Each session starts from empty files: a line left by the session before (its witness's
        # "ready", its program's "first-paint") would be taken for this one's, and the script would go
        # on before the new witness watches the clipboard, then wait in vain for an owner change.
        for name in ("witness.log", "capture.trace"):
            open(os.path.join(tmp, name), "w").close()
        self.witness_log = EventFile(os.path.join(tmp, "witness.log"))
        self.witness = subprocess.Popen([os.path.join(args.tools, "clipboard_witness"), self.witness_log.path],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.witness_log.wait(0, lambda e: e[1] == "ready", 30, "the witness to start")
        trace_path = os.path.join(tmp, "capture.trace")
        _, self.proc = start_traced([args.program], trace_path, ticks=True)
        self.trace = EventFile(trace_path)
        self.trace.wait(0, lambda e: e[1] == "first-paint", 60, "the program's window", self.alive)
        self.owners = []
        self.last_peak_kib = None
        self.rss_before_kib = None

    def alive(self):
        return self.proc.poll() is None

    def capture(self, path, paint_event, paint_value=None, mime=None, timeout=120):
        """Makes path the clipboard content; returns (owner time, paint time, program's own transfer, events)."""
        w_mark = self.witness_log.mark()
        t_mark = self.trace.mark()
        # The resident size before, and (once painted) the peak the capture took it to.
        measured_peak = reset_peak(self.proc.pid)
        rss_before = rss_kib(self.proc.pid)
        owner = xclip_in(path, mime)
        self.owners.append(owner)
        _, (t_own, _, _) = self.witness_log.wait(w_mark, lambda e: e[1] == "owner-changed", 60,
                                                 "xclip to own the clipboard")
        # The capture is the first one traced after the mark, taken before xclip started: nothing else
        # changes the clipboard meanwhile. Its time is not compared with the witness's: the witness is
        # a process of its own, and on a loaded machine it may be scheduled only after the program has
        # read a small text and captured it. (Requiring the capture to come after the witness's time
        # once made the benchmark wait its whole timeout for a capture that had long happened.)
        i_end, (t_end, _, _) = self.trace.wait(t_mark, lambda e: e[1] == "capture-end", timeout,
                                               "the capture", self.alive, self.recent)
        _, (t_paint, _, _) = self.trace.wait(
            i_end, lambda e: e[1] == paint_event and (paint_value is None or e[2] == paint_value), timeout,
            f"{paint_event} after the capture", self.alive, self.recent)
        events = self.trace.events[t_mark:]
        self.last_peak_kib = rss_kib(self.proc.pid, "VmHWM") - rss_before if measured_peak else None
        self.rss_before_kib = rss_before if measured_peak else None
        # A witness that woke after the program had painted tells nothing of the owner change: the
        # earliest of its time and the program's first event of this change stands for it.
        first = min((e[0] for e in events if e[1] in ("clipboard-changed", "capture-start")), default=t_own)
        return min(t_own, first), t_paint, events

    def recent(self):
        """The program's last traced events, for a failure's message."""
        return " ".join(f"{e[1]}({e[2]})" for e in self.trace.events[-12:] if e[1] != "tick-gap")

    def close(self):
        stop(self.proc)
        for p in self.owners + [self.witness]:
            if p.poll() is None:
                p.kill()
                p.wait()


def transfer_in_program(events, start_name, end_name):
    start = [e[0] for e in events if e[1] == start_name]
    end = [e[0] for e in events if e[1] == end_name]
    return (end[0] - start[0]) / 1e6 if start and end else 0.0


def longest_gap(events, t_from, t_to):
    """The longest tick gap (ms) that ended within [t_from, t_to]."""
    gaps = [e[2] / 1e6 for e in events if e[1] == "tick-gap" and t_from <= e[0] <= t_to]
    return max(gaps, default=0.0)


def size_name(size):
    return f"{size // MIB} MiB" if size >= MIB else f"{size // KIB} KiB"


def captures(args, tmp):
    rng = random.Random(5)
    block = text_block(rng, MIB)
    session = Session(args, tmp)
    seed = 0
    worst_stall = (0.0, "")
    try:
        for size in args.sizes:
            measured, baseline, in_program, peaks, settled_peaks = [], [], [], [], []
            for _ in range(args.reps):
                seed += 1
                path = os.path.join(tmp, "text.txt")
                make_text(path, size, seed, block)
                t_own, t_paint, events = session.capture(path, "label-paint", size)
                measured.append((t_paint - t_own) / 1e6)
                transfer = transfer_in_program(events, "read-start", "read-end")
                in_program.append(transfer)
                if session.last_peak_kib is not None:
                    peaks.append(session.last_peak_kib)
                baseline.append(xclip_out_ms())
                # Stalls: the longest gap between the ticks of the 10 ms timer from the owner change to
                # half a second after the paint, less the program's transfer of the text.
                time.sleep(0.5)
                if session.rss_before_kib is not None:
                    # The peak once the capture's work is over, the log's compressed copy of the text made.
                    settled_peaks.append(rss_kib(session.proc.pid, "VmHWM") - session.rss_before_kib)
                session.trace.poll()
                gap = longest_gap(session.trace.events, t_own, t_paint + 500_000_000)
                stall = max(0.0, gap - transfer)
                if stall > worst_stall[0]:
                    worst_stall = (stall, f"{size_name(size)}: gap {gap:.0f} ms, transfer {transfer:.0f} ms")
            m, b = statistics.median(measured), statistics.median(baseline)
            print(f"text {size_name(size)}: capture to screen {sorted(round(x, 1) for x in measured)} ms, "
                  f"xclip -o {sorted(round(x, 1) for x in baseline)} ms, "
                  f"the program's own transfer {sorted(round(x, 1) for x in in_program)} ms")
            figure("1", f"text {size_name(size)}: owner change to painted label (median of {args.reps})",
                   f"{m:.1f} ms", f"xclip -o {b:.1f} ms", f"{m / b:.2f} x", "<= 1.2 x transfer",
                   m <= 1.2 * b)
            if peaks and size >= MIB:
                # The most the resident size rose above where it was before the capture (VmHWM).
                p = statistics.median(peaks) * KIB
                figure("1", f"text {size_name(size)}: peak resident size above the one before (median of "
                            f"{len(peaks)})", f"{p / MIB:.1f} MiB", f"text {size_name(size)}", f"{p / size:.2f} x",
                       "<= 1.15 x", p <= 1.15 * size)
                p = statistics.median(settled_peaks) * KIB
                figure("1", f"text {size_name(size)}: the same, half a second after the paint (median of "
                            f"{len(settled_peaks)})", f"{p / MIB:.1f} MiB", f"text {size_name(size)}",
                       f"{p / size:.2f} x", "<= 1.15 x", p <= 1.15 * size)

        if args.history_captures > 0:
            # The history filled with many captures of 1 MiB, then one more capture of the largest size.
            for i in range(args.history_captures):
                seed += 1
                path = os.path.join(tmp, "text.txt")
                make_text(path, MIB, seed, block)
                session.capture(path, "label-paint", MIB)
            seed += 1
            size = max(args.sizes)
            path = os.path.join(tmp, "text.txt")
            make_text(path, size, seed, block)
            t_own, t_paint, events = session.capture(path, "label-paint", size)
            transfer = transfer_in_program(events, "read-start", "read-end")
            time.sleep(0.5)
            session.trace.poll()
            gap = longest_gap(session.trace.events, t_own, t_paint + 500_000_000)
            print(f"after {args.history_captures} captures of 1 MiB: {size_name(size)} capture to screen "
                  f"{(t_paint - t_own) / 1e6:.1f} ms, longest tick gap {gap:.1f} ms, transfer {transfer:.1f} ms")
            stall = max(0.0, gap - transfer)
            if stall > worst_stall[0]:
                worst_stall = (stall, f"history of {args.history_captures} captures + {size_name(size)}: "
                                      f"gap {gap:.0f} ms, transfer {transfer:.0f} ms")

        figure("3", "longest event-loop stall outside the transfer (10 ms timer)", f"{worst_stall[0]:.1f} ms",
               worst_stall[1] or "no gap over 20 ms", "-", "<= 50 ms", worst_stall[0] <= 50)

        # Figure 2: a screenshot-like PNG.
        measured, transfers, decodes = [], [], []
        for rep in range(args.reps):
            path = os.path.join(tmp, f"shot{rep}.png")
            subprocess.run([os.path.join(args.tools, "picture_tool"), "make", path, str(1000 + rep)], check=True,
                           stderr=subprocess.DEVNULL)
            t_own, t_paint, events = session.capture(path, "image-paint", 3840, mime="image/png")
            measured.append((t_paint - t_own) / 1e6)
            transfers.append(xclip_out_ms("image/png"))
            out = subprocess.run([os.path.join(args.tools, "picture_tool"), "decode", path, "3"], check=True,
                                 capture_output=True, text=True).stdout.split()
            decodes.append(float(out[1]))
        m, t, d = statistics.median(measured), statistics.median(transfers), statistics.median(decodes)
        png_kib = os.path.getsize(os.path.join(tmp, "shot0.png")) / KIB
        print(f"picture 3840x2160 PNG ({png_kib:.0f} KiB): capture to screen {sorted(round(x, 1) for x in measured)} ms, "
              f"xclip -o {sorted(round(x, 1) for x in transfers)} ms, decode {sorted(round(x, 1) for x in decodes)} ms")
        figure("2", f"3840x2160 PNG: owner change to painted image (median of {args.reps})", f"{m:.1f} ms",
               f"decode {d:.1f} ms + transfer {t:.1f} ms", f"{m / (d + t):.2f} x", "<= 1.3 x decode + transfer",
               m <= 1.3 * (d + t))
    finally:
        session.close()


def silent_owners(args, tmp):
    """Figure 3, silent owners: the longest gap between the program's 10 ms ticks while the clipboard's
    owner leaves the program's requests unanswered (the list of types, or the data) for as long as the
    program waits for it, then the capture of a text that follows."""
    session = Session(args, tmp)
    peer = os.path.join(args.tools, "clipboard_peer")
    offered = os.path.join(tmp, "silent.txt")
    with open(offered, "w") as f:
        f.write("never served")
    after = os.path.join(tmp, "after-silent.txt")
    worst = (0.0, "")
    try:
        for rep in range(args.reps):
            for what, options in (("TARGETS", ["--targets", "silent"]), ("data", ["--data", "silent"])):
                w_mark = session.witness_log.mark()
                owner = subprocess.Popen([peer, "own", "--timeout", "60", *options, "--text", offered],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                session.owners.append(owner)
                _, (t_own, _, _) = session.witness_log.wait(w_mark, lambda e: e[1] == "owner-changed", 60,
                                                             "the silent owner to own the clipboard")
                # The whole wait for the owner, and a little after it.
                time.sleep(args.silent_seconds)
                session.trace.poll()
                gap = longest_gap(session.trace.events, t_own, now_ns())
                # The window goes on: the next text is captured and painted.
                with open(after, "w") as f:
                    f.write(f"after silent {what} {rep}")
                t_next, t_paint, _ = session.capture(after, "label-paint")
                print(f"owner silent on {what}: longest tick gap {gap:.1f} ms over {args.silent_seconds:.1f} s; "
                      f"the next text painted {(t_paint - t_next) / 1e6:.1f} ms after its owner change")
                if gap >= worst[0]:
                    worst = (gap, f"silent on {what}")
        figure("3", f"longest event-loop stall while the owner stays silent for {args.silent_seconds:.1f} s "
                    f"(10 ms timer, {args.reps} x TARGETS and data)", f"{worst[0]:.1f} ms",
               worst[1] or "no gap over 20 ms", "-", "<= 100 ms",
               worst[0] <= 100)
    finally:
        session.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--tmp", required=True)
    parser.add_argument("--sizes", default="1024,1048576,10485760,104857600")
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--startup-reps", type=int, default=7)
    parser.add_argument("--idle-seconds", type=float, default=2.0)
    parser.add_argument("--history-captures", type=int, default=200)
    parser.add_argument("--silent-seconds", type=float, default=5.5)
    parser.add_argument("--only", choices=["startup", "capture", "silent"])
    args = parser.parse_args()
    args.sizes = [int(s) for s in args.sizes.split(",")]
    if args.only in (None, "startup"):
        startup(args, args.tmp)
    if args.only in (None, "capture"):
        captures(args, args.tmp)
    if args.only in (None, "silent"):
        silent_owners(args, args.tmp)


if __name__ == "__main__":
    main()
