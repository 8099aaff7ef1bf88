"""The local sites the whole-program checks serve to the app under test."""
import http.server
import os


def serve(handler, portfile):
    """Serves `handler` on a free port of 127.0.0.1 until the process ends.

    The port is written to `portfile` under another name first and renamed
    into place, so the script waiting for it never reads half a number.
    """
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    with open(portfile + ".tmp", "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(portfile + ".tmp", portfile)
    server.serve_forever()
