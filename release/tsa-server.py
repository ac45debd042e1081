#!/usr/bin/env python3
"""A time-stamp authority (RFC 3161) on the loopback address, for the signing check only.

    tsa-server.py CERT KEY CONFIG PORTFILE

Answers each POSTed time-stamp query with `openssl ts -reply`, signed by CERT/KEY, and
writes the port it listens on to PORTFILE. It stops when its parent ends it.
"""
import http.server
import subprocess
import sys
import tempfile
import os

cert, key, config, port_file = sys.argv[1:5]


class Authority(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with tempfile.TemporaryDirectory() as folder:
            asked = os.path.join(folder, "query.tsq")
            with open(asked, "wb") as out:
                out.write(query)
            answer = subprocess.run(
                ["openssl", "ts", "-reply", "-config", config, "-queryfile", asked,
                 "-signer", cert, "-inkey", key, "-out", "/dev/stdout"],
                capture_output=True, cwd=os.path.dirname(config))
        if answer.returncode != 0:
            self.send_error(500, answer.stderr.decode(errors="replace")[:200])
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(answer.stdout)))
        self.end_headers()
        self.wfile.write(answer.stdout)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Authority)
with open(port_file, "w") as out:
    out.write(str(server.server_address[1]))
server.serve_forever()
