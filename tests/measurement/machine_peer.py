#!/usr/bin/env python3
"""A stand-in for the measuring machine's controller on a serial line.

machine_peer.py PORT LOG

Logs every byte received to LOG (unbuffered) and answers each probe command
("... A,B" ended by CR) by its first angle A:
  0  "X" CR LF in three pieces
  1  CR LF alone, then "OK" CR LF 300 ms later
  2  nothing
  3  garbage without CR LF
  4  hangs up (closes the line and ends)
  5  "OK" CR LF 2.5 s late (reading nothing meanwhile)
  6  "OK" CR LF after 300 ms
  8  "OK" LF, without the CR
  other "OK" CR LF
and each point request (" GET_POINT" CR) by the first line of
LOG's folder/point_replies.txt, which it removes from the file:
  SPLIT text   text CR LF in three pieces
  SILENT       nothing
  LFONLY text  text LF, without the CR
  other        the line itself, CR LF
"""
import os
import sys
import time

import serial


def point_reply(line, script):
    """Answers one point request."""
    try:
        with open(script, "rb") as f:
            lines = f.read().split(b"\n")
    except OSError:
        lines = []
    reply = lines[0].rstrip(b"\r") if lines else b"SILENT"
    with open(script, "wb") as f:
        f.write(b"\n".join(lines[1:]))
    if reply == b"SILENT" or reply == b"":
        return True
    if reply.startswith(b"LFONLY "):
        line.write(reply[7:] + b"\n")
        line.flush()
        return True
    if reply.startswith(b"SPLIT "):
        text = reply[6:] + b"\r\n"
        third = max(1, len(text) // 3)
        for piece in (text[:third], text[third:2 * third], text[2 * third:]):
            line.write(piece)
            line.flush()
            time.sleep(0.05)
        return True
    line.write(reply + b"\r\n")
    line.flush()
    return True


def main():
    port, log = sys.argv[1], sys.argv[2]
    line = serial.Serial(port, 9600, timeout=0.02)
    pending = b""
    with open(log, "ab", buffering=0) as out:
        while True:
            data = line.read(256)
            if not data:
                continue
            out.write(data)
            pending += data
            while b"\r" in pending:
                command, pending = pending.split(b"\r", 1)
                if command.strip() == b"GET_POINT":
                    point_reply(line, os.path.join(os.path.dirname(log), "point_replies.txt"))
                    continue
                if b"," not in command:
                    continue  # a start-up command: no answer
                angle = command.rsplit(b" ", 1)[-1].split(b",")[0]
                try:
                    first = int(float(angle))
                except ValueError:
                    first = -1
                if first == 0:
                    for piece in (b"X", b"\r", b"\n"):
                        line.write(piece)
                        line.flush()
                        time.sleep(0.05)
                elif first == 1:
                    line.write(b"\r\n")
                    line.flush()
                    time.sleep(0.3)
                    line.write(b"OK\r\n")
                elif first == 2:
                    pass
                elif first == 3:
                    line.write(b"#@!garbage")
                elif first == 4:
                    line.close()
                    return
                elif first in (5, 6):
                    time.sleep(2.5 if first == 5 else 0.3)
                    line.write(b"OK\r\n")
                elif first == 8:
                    line.write(b"OK\n")
                else:
                    line.write(b"OK\r\n")
                line.flush()


if __name__ == "__main__":
    main()
