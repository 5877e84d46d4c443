#!/usr/bin/env python3
"""Serves the browser edition's page folder on 127.0.0.1 only.

  serve.py FOLDER [PORT]     PORT 0 (the default 8070 when free) picks one

Only files under FOLDER are served, with the types the page needs
(.wasm as application/wasm for streaming compilation); no folder lists.
"""
import functools
import http.server
import os
import socket
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
        '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
        '.wasm': 'application/wasm', '.json': 'application/json', '.png': 'image/png',
        '.bin': 'application/octet-stream', '': 'application/octet-stream',
    }

    def list_directory(self, path):
        self.send_error(404, 'No folder lists here')
        return None

    def end_headers(self):
        # A rebuilt page is fetched anew, never half from an old cache.
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()


def free(port):
    with socket.socket() as s:
        try:
            s.bind(('127.0.0.1', port))
            return True
        except OSError:
            return False


def main():
    if len(sys.argv) < 2 or not os.path.isfile(os.path.join(sys.argv[1], 'index.html')):
        sys.exit('usage: serve.py FOLDER [PORT]  (FOLDER holds index.html)')
    folder = os.path.abspath(sys.argv[1])
    port = int(sys.argv[2]) if len(sys.argv) > 2 else (8070 if free(8070) else 0)
    handler = functools.partial(PageHandler, directory=folder)
    with http.server.ThreadingHTTPServer(('127.0.0.1', port), handler) as server:
        print(f'The game is at http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C stops it)', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    main()
