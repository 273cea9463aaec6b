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
  other "OK" CR LF
"""
import sys
import time

import serial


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
                else:
                    line.write(b"OK\r\n")
                line.flush()


if __name__ == "__main__":
    main()
