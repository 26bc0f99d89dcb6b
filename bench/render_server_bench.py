#!/usr/bin/env python3
"""Figures of the render server as its front end meets it: how fast pixels
move each way through the pipes into and out of Wine, and the fixed cost of a
job (a fresh plug-in load and unload, the parameters dialog). Prints figures
only.

    render_server_bench.py WINE_RUN SERVER_EXE LAYOUT [MEBIBYTES]

LAYOUT is the protocol's layout as render_protocol_layout prints it from
render/protocol/RenderProtocol.h, so nothing of it is typed here. Needs a
display and a Wine prefix (./bench.sh --server runs it in a session)."""
import fcntl
import json
import struct
import subprocess
import sys
import time

with open(sys.argv[3]) as layout_file:
    LAYOUT = json.load(layout_file)
TAGS = {name: text.encode("latin-1") for name, text in LAYOUT["tags"].items()}
HELLO, JOB, DONE, FAIL, BYE, KEEP = (TAGS[t] for t in ("helloTag", "jobTag", "doneTag", "failTag", "byeTag", "keepTag"))
HEADERS = LAYOUT["headers"]
HELLO_HEADER, JOB_HEADER, DONE_HEADER, FAIL_HEADER = (
    struct.Struct(HEADERS[h]["format"]) for h in ("HelloHeader", "JobHeader", "DoneHeader", "FailHeader"))
JOB_FIELDS, DONE_FIELDS = HEADERS["JobHeader"]["fields"], HEADERS["DoneHeader"]["fields"]
START_MS, RENDER_MS = DONE_FIELDS.index("startMilliseconds"), DONE_FIELDS.index("renderMilliseconds")
F_SETPIPE_SZ = 1031  # Linux: a pipe's capacity


def read_into(stream, view):
    got = 0
    while got < len(view):
        part = stream.readinto(view[got:])
        if not part:
            raise EOFError(f"the server stopped with {len(view) - got} bytes unsent")
        got += part


def read_exactly(stream, n):
    data = bytearray(n)
    read_into(stream, memoryview(data))
    return bytes(data)


class Server:
    def __init__(self, wine_run, exe, pipe_bytes):
        self.process = subprocess.Popen([wine_run, exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        if pipe_bytes:
            for end in (self.process.stdin, self.process.stdout):
                fcntl.fcntl(end.fileno(), F_SETPIPE_SZ, pipe_bytes)
        tag = read_exactly(self.process.stdout, 4)
        if tag != HELLO:
            raise RuntimeError(f"the server said {tag!r} instead of HELO")
        self.max_image_bytes = HELLO_HEADER.unpack(read_exactly(self.process.stdout, HELLO_HEADER.size))[
            HEADERS["HelloHeader"]["fields"].index("maxImageBytes")]

    def job(self, width, height, planes, pixels, rendered):
        """Renders `pixels` into `rendered` (a buffer already touched, so the
        figures are the pipe's and the server's, not this reader's page
        faults). Returns the DONE header and the seconds spent sending,
        waiting for the answer and receiving."""
        t0 = time.perf_counter()
        job = dict.fromkeys(JOB_FIELDS, 0)
        job.update(width=width, height=height, planes=planes, pattern=1)
        self.process.stdin.write(JOB + JOB_HEADER.pack(*(job[f] for f in JOB_FIELDS)))
        self.process.stdin.write(pixels)
        self.process.stdin.write(KEEP)
        t1 = time.perf_counter()
        tag = read_exactly(self.process.stdout, 4)
        if tag == FAIL:
            code, length = FAIL_HEADER.unpack(read_exactly(self.process.stdout, FAIL_HEADER.size))
            raise RuntimeError(f"FAIL {code}: {read_exactly(self.process.stdout, length).decode()}")
        header = DONE_HEADER.unpack(read_exactly(self.process.stdout, DONE_HEADER.size))
        t2 = time.perf_counter()
        read_into(self.process.stdout, memoryview(rendered))
        t3 = time.perf_counter()
        return header, (t1 - t0, t2 - t1, t3 - t2)

    def peak_resident_mib(self):
        """The server's peak resident memory (Linux's VmHWM of the process
        that wine-run and wine end up as, by exec, under the same id)."""
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        return float("nan")

    def close(self):
        self.process.stdin.write(BYE)
        self.process.stdin.close()
        return self.process.wait()


def touched(n):
    buffer = bytearray(n)
    for i in range(0, n, 4096):
        buffer[i] = 1
    return buffer


def main():
    wine_run, exe = sys.argv[1], sys.argv[2]
    mebibytes = int(sys.argv[4]) if len(sys.argv) > 4 else 72
    width = 4096
    height = mebibytes * (1 << 20) // (width * 3)
    big = bytes(range(256)) * (width * height * 3 // 256)
    big_out = touched(len(big))
    small = bytes(range(256)) * 48  # 64 x 64 RGB
    small_out = bytearray(len(small))

    for pipe_bytes in (0, 1 << 20):
        pipe = f"{pipe_bytes >> 10} KiB pipes" if pipe_bytes else "default pipes"
        t0 = time.perf_counter()
        server = Server(wine_run, exe, pipe_bytes)
        print(f"[{pipe}] server start to HELO {1000 * (time.perf_counter() - t0):.0f} ms; "
              f"maxImageBytes {server.max_image_bytes} ({server.max_image_bytes / 4e6:.0f} megapixels RGBA, "
              f"{server.max_image_bytes / 3e6:.0f} RGB)")

        # Fixed cost: a tiny picture, so the round trip is load, dialog, unload.
        rounds = []
        for _ in range(7):
            t = time.perf_counter()
            header, _ = server.job(64, 64, 3, small, small_out)
            rounds.append((time.perf_counter() - t, header[START_MS] / 1000, header[RENDER_MS] / 1000))
        total, start, render = sorted(rounds[2:])[2]
        print(f"[{pipe}] per job, 64 x 64 RGB (median of 5): round trip {1000 * total:.1f} ms = "
              f"Start {1000 * start:.1f} ms (dialog {1000 * (start - render):.1f} ms) + "
              f"load, unload, messages {1000 * (total - start):.1f} ms")

        mib = len(big) / (1 << 20)
        for _ in range(2):
            header, (send, answer, receive) = server.job(width, height, 3, big, big_out)
            print(f"[{pipe}] {width} x {height} RGB ({mib:.0f} MiB): in {1000 * send:.0f} ms ({mib / send:.0f} MiB/s), "
                  f"answer after {1000 * answer:.0f} ms (Start {header[START_MS]:.0f} ms, rendering {header[RENDER_MS]:.0f} ms), "
                  f"out {1000 * receive:.0f} ms ({mib / receive:.0f} MiB/s)")
        print(f"[{pipe}] the server's peak resident memory {server.peak_resident_mib():.0f} MiB "
              f"(a picture of {mib:.0f} MiB, held twice during Start)")
        status = server.close()
        if status:
            print(f"[{pipe}] server exit status {status}")


if __name__ == "__main__":
    main()
