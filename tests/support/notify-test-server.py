#!/usr/bin/env python3
"""A real server that keeps what the alarm notifications send, for the tests.

http PORT [--status N]: an HTTP server; every request is one JSON line on
standard output (method, path, headers, body) and is answered with status N
(default 200).
smtp PORT --cert F --key F [--tls] [--user U --password P]: an SMTP server
(aiosmtpd) with STARTTLS, or TLS from the start with --tls, and a login that
is only taken over TLS; every message is one JSON line (from, to, login, data).
"""
import argparse
import json
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def record(entry):
    sys.stdout.write(json.dumps(entry) + "\n")
    sys.stdout.flush()


def serve_http(args):
    class Handler(BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            record({"kind": "http", "method": "POST", "path": self.path,
                    "headers": {k.lower(): v for k, v in self.headers.items()},
                    "body": body.decode("utf-8", "replace")})
            answer = b'{"id":"recorded"}'
            self.send_response(args.status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)

        def log_message(self, *args):
            pass

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    sys.stderr.write("listening\n")
    sys.stderr.flush()
    server.serve_forever()


def serve_smtp(args):
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            login = session.auth_data.login.decode() if session.auth_data else None
            record({"kind": "smtp", "from": envelope.mail_from, "to": envelope.rcpt_tos, "login": login,
                    "data": envelope.content.decode("utf-8", "replace")})
            return "250 OK"

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (auth_data.login.decode() == args.user and auth_data.password.decode() == args.password)
        # Not handled: aiosmtpd answers the refusal itself.
        return AuthResult(success=ok, handled=ok, auth_data=auth_data if ok else None)

    # With TLS from the start aiosmtpd does not count the line as TLS.
    smtp = {"auth_require_tls": not args.tls, "auth_required": bool(args.user)}
    if args.user:
        smtp["authenticator"] = authenticate
    if args.tls:
        controller = Controller(Handler(), hostname="127.0.0.1", port=args.port, ssl_context=context,
                                server_hostname="localhost", **smtp)
    else:
        controller = Controller(Handler(), hostname="127.0.0.1", port=args.port, tls_context=context,
                                require_starttls=True, **smtp)
    controller.start()
    sys.stderr.write("listening\n")
    sys.stderr.flush()
    threading.Event().wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["http", "smtp"])
    parser.add_argument("port", type=int)
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--tls", action="store_true")
    parser.add_argument("--user")
    parser.add_argument("--password")
    args = parser.parse_args()
    if args.kind == "http":
        serve_http(args)
    else:
        serve_smtp(args)


if __name__ == "__main__":
    main()
