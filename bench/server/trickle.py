#!/usr/bin/env python3
"""Holds N connections to a server, each sending a request one byte a second (slowloris).
A connection the server closes is opened again at once, so N stay open. Prints "ready" once
all are connected, and on SIGTERM a summary: connections open, reopened, bytes sent.
    trickle.py PORT N
"""
import asyncio
import signal
import sys

REQUEST = (b"POST /tiara/app_getDataListTiara.php HTTP/1.1\r\nHost: bench\r\n"
           b"Content-Type: application/x-www-form-urlencoded\r\n" + b"X-Slow: " + b"a" * 4000 + b"\r\n")

stats = {"open": 0, "reopened": 0, "bytes": 0}


async def trickler(port, ready):
    first = True
    while True:
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
        except OSError:
            await asyncio.sleep(0.1)
            continue
        stats["open"] += 1
        if first:
            ready.release()
            first = False
        else:
            stats["reopened"] += 1
        # Whatever the server answers (a 408 at its deadline) ends in its close.
        closed = asyncio.create_task(reader.read())
        try:
            for i in range(len(REQUEST)):
                writer.write(REQUEST[i:i + 1])
                await writer.drain()
                stats["bytes"] += 1
                await asyncio.wait([closed], timeout=1.0)
                if closed.done():
                    break
        except (ConnectionError, OSError):
            pass
        closed.cancel()
        stats["open"] -= 1
        writer.close()


async def main(port, n):
    ready = asyncio.Semaphore(0)
    tasks = [asyncio.create_task(trickler(port, ready)) for _ in range(n)]
    for _ in range(n):
        await ready.acquire()
    print("ready", flush=True)
    stop = asyncio.Event()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
    await stop.wait()
    print("trickle: %d open, %d reopened after the server closed them, %d bytes sent"
          % (stats["open"], stats["reopened"], stats["bytes"]), flush=True)
    for t in tasks:
        t.cancel()


if __name__ == "__main__":
    asyncio.run(main(int(sys.argv[1]), int(sys.argv[2])))
