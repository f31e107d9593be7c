#!/usr/bin/env python3
"""An HTTP/1.0 peer for the HTTP client's tests, on Python's http.server.

Listens on 127.0.0.1 at a port the system chooses, prints the port on a line
of its own and serves until it is stopped. Every answer is text/plain with
one "key=value" line per thing the server understood of the request, as
Python's own parsers (urllib.parse, email) read it:
  GET  any path   method, path, host, agent, auth, and q.<name>=<value> per query pair
  GET  /moved     302 with a Location header
  POST form       method, length, received, and f.<name>=<value> per field
  POST multipart  method, length, received, and
                  m.<name>=<filename>|<content type>|<bytes>|<hex of the bytes>
The POST body is read by its Content-Length: a length larger than what was
sent leaves the server waiting, so the client's test runs out of time.
"""
import email
import email.policy
import http.server
import sys
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, status, lines, headers=()):
        body = "".join(f"{k}={v}\n" for k, v in lines).encode("latin-1")
        self.send_response(status)
        for key, value in headers:
            self.send_header(key, value)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/moved":
            self.reply(302, [("moved", "yes")], [("Location", "http://127.0.0.1/elsewhere?x=1")])
            return
        lines = [
            ("method", "GET"),
            ("path", url.path),
            ("host", self.headers.get("Host", "")),
            ("agent", self.headers.get("User-Agent", "")),
            ("auth", self.headers.get("Authorization", "")),
        ]
        for key, value in urllib.parse.parse_qsl(url.query, keep_blank_values=True, encoding="latin-1"):
            lines.append(("q." + key, value))
        self.reply(200, lines)

    def do_POST(self):
        length = int(self.headers["Content-Length"])
        body = self.rfile.read(length)
        kind = self.headers.get("Content-Type", "")
        lines = [("method", "POST"), ("length", str(length)), ("received", str(len(body)))]
        if kind.startswith("application/x-www-form-urlencoded"):
            for key, value in urllib.parse.parse_qsl(body.decode("latin-1"), keep_blank_values=True,
                                                     encoding="latin-1"):
                lines.append(("f." + key, value))
        elif kind.startswith("multipart/form-data"):
            message = email.message_from_bytes(b"Content-Type: " + kind.encode() + b"\r\n\r\n" + body,
                                               policy=email.policy.HTTP)
            for part in message.iter_parts():
                name = part.get_param("name", header="content-disposition")
                filename = part.get_filename() or ""
                data = part.get_payload(decode=True)
                shown = part.get_content_type() if filename else ""
                lines.append(("m." + name, f"{filename}|{shown}|{len(data)}|{data.hex()}"))
        self.reply(200, lines)


def main():
    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
