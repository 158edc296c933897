#!/usr/bin/env python3
"""A null-modem cable of two pseudo-terminals, for serial tests of the Windows
programs under Wine: prints "pty A B" (the two device paths) and passes every
byte written to one out of the other until it is stopped. Each end starts raw;
a program that opens it sets it as it wants."""
import os
import pty
import select
import sys
import tty

ends = [pty.openpty() for _ in range(2)]
for _, follower in ends:
    tty.setraw(follower)
print("pty", *(os.ttyname(follower) for _, follower in ends), flush=True)
leaders = [leader for leader, _ in ends]
while True:
    ready, _, _ = select.select(leaders, [], [])
    for k, leader in enumerate(leaders):
        if leader in ready:
            os.write(leaders[1 - k], os.read(leader, 4096))
