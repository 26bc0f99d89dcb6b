#!/usr/bin/env python3
"""A stand-in for the render server's Wine run, speaking the server's side of
render/protocol/RenderProtocol.h on stdin and stdout, so that the front end's
handling of a server that goes wrong after it started can be pinned without
Wine. FAKE_SERVER says how it goes wrong:

  echo            greets, answers every job with its own pixels, exits 0
  fail-greeting   sends FAIL instead of HELO, exits 1
  exit-silently   says something on stderr and exits 3 before greeting
  other-size      greets, answers the first job with a picture one pixel wider
  fail-code       greets, answers each job with FAIL and the plug-in's -108
  exit-after-all  like echo, but exits 5 once every job is answered
  one-dies        like echo, but the first fake of the command to make the
                  folder FAKE_SERVER_MARK exits 9 when its second job comes
"""
import os
import struct
import sys

MAX_IMAGE_BYTES = 768 << 20
HELO, JOB, DONE, FAIL, BYE = (t.encode() for t in ("HELO", "JOB_", "DONE", "FAIL", "BYE_"))

inp, out = sys.stdin.buffer, sys.stdout.buffer
mode = os.environ.get("FAKE_SERVER", "echo")


def read(n):
    data = b""
    while len(data) < n:
        chunk = inp.read(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def send(*parts):
    for part in parts:
        out.write(part)
    out.flush()


def fail(code, text):
    data = text.encode()
    send(FAIL, struct.pack("<iI", code, len(data)), data)


if mode == "fail-greeting":
    fail(0, "the plug-in cannot be used: no plug-in here")
    sys.exit(1)
if mode == "exit-silently":
    sys.stderr.write("fake server: gave up before greeting\n")
    sys.exit(3)

dies = False
if mode == "one-dies":
    try:
        os.mkdir(os.environ["FAKE_SERVER_MARK"])
        dies = True
    except FileExistsError:
        pass

send(HELO, struct.pack("<IIQ", 2, 0, MAX_IMAGE_BYTES))
answered = 0
while True:
    tag = read(4)
    if tag is None or tag == BYE:
        break
    width, height, planes, amount, size, flags, pattern = struct.unpack("<IIIiiII", read(28))
    if dies and answered == 1:
        sys.stderr.write("fake server: died at its second job\n")
        sys.exit(9)
    pixels = read(width * height * planes)
    answered += 1
    if mode == "fail-code":
        fail(-108, "the plug-in's Start call ran out of memory")
        continue
    if mode == "other-size":
        width += 1
        pixels = bytes(width * height * planes)
    send(DONE, struct.pack("<IIIiiIddd", width, height, planes, amount or 40, size or 20, 0, 12.5, 10.0, 0.0), pixels)
sys.exit(5 if mode == "exit-after-all" else 0)
