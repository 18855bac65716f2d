#!/usr/bin/python3
"""A proxy of the test's own in front of the test server: it passes the traffic both
ways, but holds the server's answer to each statement for a few seconds, as a slow
server would. It counts in a file the connections on which the client spoke: a search's
look at the server's greeting alone, which sends nothing, is no login. With EVENTS_FILE
it also writes there, a line each, "held STATEMENT" as it holds the answer to a
statement and "closed" when a client ends its connection.

usage: holding_proxy.py LISTEN_PORT SERVER_SOCKET HOLD_SECONDS COUNT_FILE [EVENTS_FILE]
"""
import socket
import sys
import threading
import time

COM_QUERY = 3


def pump(source, sink, on_data=None, on_end=None):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            if on_data:
                on_data(data)
            sink.sendall(data)
    except OSError:
        pass
    finally:
        if on_end:
            on_end()
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(client, server_socket, hold, count_login, tell):
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.connect(server_socket)
    queried = threading.Event()
    spoke = threading.Event()

    def watch_client(data):
        if not spoke.is_set():
            spoke.set()
            count_login()
        # A client packet: 3 bytes of length, 1 of sequence, then the command byte.
        if len(data) > 4 and data[4] == COM_QUERY:
            statement[0] = data[5:].decode("utf-8", "replace").replace("\n", " ")
            queried.set()

    def hold_answer(data):
        if queried.is_set():
            tell("held " + statement[0])
            time.sleep(hold)
            queried.clear()

    statement = [""]
    threading.Thread(target=pump, args=(client, server, watch_client, lambda: tell("closed")),
                     daemon=True).start()
    threading.Thread(target=pump, args=(server, client, hold_answer), daemon=True).start()


def main():
    port, server_socket, hold, count_file = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
    events_file = sys.argv[5] if len(sys.argv) > 5 else None
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", int(port)))
    listener.listen(8)
    logins = [0]
    lock = threading.Lock()

    def write_count():
        with open(count_file, "w") as f:
            f.write("%d\n" % logins[0])

    def count_login():
        with lock:
            logins[0] += 1
            write_count()

    def tell(event):
        if events_file:
            with lock, open(events_file, "a") as f:
                f.write(event + "\n")

    write_count()
    while True:
        client, _ = listener.accept()
        serve(client, server_socket, hold, count_login, tell)


if __name__ == "__main__":
    main()
