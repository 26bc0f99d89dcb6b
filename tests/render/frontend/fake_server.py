#!/usr/bin/env python3
"""A stand-in for the render server's Wine run, speaking the server's side of
render/protocol/RenderProtocol.h on stdin and stdout, so that the front end's
handling of a server that goes wrong after it started can be pinned without
Wine. FAKE_SERVER says how it goes wrong:

  echo            greets, answers every job with its own pixels, exits 0
  fail-greeting   sends FAIL instead of HELO, exits 1
  exit-silently   says something on stderr and exits 3 before greeting
  other-size      greets, answers the first job with a picture one pixel wider,
                  then waits to be stopped
  fail-code       greets, answers each job with FAIL and the plug-in's -108
  exit-after-all  like echo, but exits 5 once every job is answered
  slow            like echo, but answers each job 3.5 s after its pixels
  one-dies        like echo, but the first fake of the command to make the
                  folder FAKE_SERVER_MARK exits 9 when its second job comes
  exit-reading    greets, reads half of the first job's pixels, says so on stderr and exits 3
  exit-answering  greets, answers the first job with DONE and half its pixels, says so and exits 4
  killed          greets, and dies of a signal (SIGUSR1) when its first job comes

A job the front end withdraws (DROP after its pixels) is answered with FAIL
in every mode; FAKE_SERVER_VERDICTS, when set, names a file that gets the tag
after each job's pixels, one a line, and FAKE_SERVER_JOBS one that gets each
job's amount, size and pattern as the front end sent them.
"""
import os
import signal
import struct
import sys
import time

PROTOCOL_VERSION, MAX_IMAGE_BYTES = 4, 768 << 20
PICKED_PATTERN = 1 << 1  # PICK and its pick in place of KEEP
HELO, JOB, DONE, FAIL, BYE, DROP, PICK = (t.encode() for t in ("HELO", "JOB_", "DONE", "FAIL", "BYE_", "DROP", "PICK"))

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


def done(width, height, planes, amount, size, pixels):
    """DONE with its header as the protocol has it, then `pixels`."""
    send(DONE, struct.pack("<IIIiiIddd", width, height, planes, amount, size, 1, 12.5, 10.0, 0.0), pixels)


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


def last_word(text, status):
    sys.stderr.write("fake server: %s\n" % text)
    sys.exit(status)


send(HELO, struct.pack("<IIQ", PROTOCOL_VERSION, 0, MAX_IMAGE_BYTES))
answered = 0
while True:
    tag = read(4)
    if tag is None or tag == BYE:
        break
    width, height, planes, amount, size, flags, pattern = struct.unpack("<IIIiiII", read(28))
    if os.environ.get("FAKE_SERVER_JOBS"):
        with open(os.environ["FAKE_SERVER_JOBS"], "a") as log:
            log.write("amount %d size %d pattern %d\n" % (amount, size, pattern))
    if mode == "killed":
        os.kill(os.getpid(), signal.SIGUSR1)
    if dies and answered == 1:
        last_word("died at its second job", 9)
    if mode == "exit-reading":
        read(width * height * planes // 2)
        last_word("gone while reading", 3)
    pixels = read(width * height * planes)
    verdict = read(4)
    if verdict == PICK and flags & PICKED_PATTERN:
        read(8)
    if os.environ.get("FAKE_SERVER_VERDICTS"):
        with open(os.environ["FAKE_SERVER_VERDICTS"], "a") as log:
            log.write(verdict.decode() + "\n")
    if verdict == DROP:
        fail(0, "the front end withdrew the picture")
        continue
    if mode == "exit-answering":
        done(width, height, planes, 40, 20, pixels[: len(pixels) // 2])
        last_word("gone while answering", 4)
    answered += 1
    if mode == "fail-code":
        fail(-108, "the plug-in's Start call ran out of memory")
        continue
    if mode == "other-size":
        # One wrong answer, then it stays (as a broken server may) until
        # the front end stops it: its own exit is no part of the case.
        width += 1
        done(width, height, planes, 40, 20, bytes(width * height * planes))
        time.sleep(60)
        sys.exit(0)
    if mode == "slow":
        time.sleep(3.5)
    done(width, height, planes, amount or 40, size or 20, pixels)
sys.exit(5 if mode == "exit-after-all" else 0)
