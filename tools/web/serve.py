#!/usr/bin/env python3
"""Serves the browser edition's page folder on 127.0.0.1 only.

  serve.py FOLDER [PORT]     PORT 0 (the default 8070 when free) picks one

Only regular files whose real path (every link followed) lies in FOLDER are
served, with the types the page needs (.wasm as application/wasm for
streaming compilation); a folder's address serves its index.html, no lists.
A file's compressed copy beside it (NAME.br, NAME.gz, made by the build)
goes to a client that takes that encoding, the plain file to any other.
"""
import functools
import http.server
import os
import re
import socket
import stat
import sys
import threading
import urllib.parse

# A client silent this long is dropped, and a whole request and answer must
# be done within the deadline however slowly it trickles: stuck or slow
# clients never pile up. Each connection has its own thread, so they do not
# hold up the others meanwhile.
IDLE_SECONDS = 10
REQUEST_SECONDS = 20
# Compressed copies, the best first.
ENCODINGS = ((b'br', b'.br'), (b'gzip', b'.gz'))


def taken_encodings(header):
    """The test whether a client takes an encoding, from its
    Accept-Encoding: those it names without q=0, and '*' for the rest."""
    named = {}
    for part in (header or '').lower().split(','):
        token, *params = [t.strip() for t in part.split(';')]
        if not token:
            continue
        q = next((m.group(1) for m in (re.fullmatch(r'q=([0-9.]+)', p) for p in params) if m), None)
        try:
            named[token] = q is None or float(q) > 0
        except ValueError:
            named[token] = False
    return lambda encoding: named.get(encoding, named.get('*', False))


class PageHandler(http.server.SimpleHTTPRequestHandler):
    timeout = IDLE_SECONDS
    extensions_map = {
        '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
        '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
        '.wasm': 'application/wasm', '.json': 'application/json', '.png': 'image/png',
        '.webmanifest': 'application/manifest+json',
        '.bin': 'application/octet-stream', '': 'application/octet-stream',
    }

    def handle_one_request(self):
        deadline = threading.Timer(REQUEST_SECONDS, self.cut_off)
        deadline.daemon = True  # Ctrl+C need not wait for it
        deadline.start()
        try:
            super().handle_one_request()
        finally:
            deadline.cancel()

    def cut_off(self):
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass  # already closed

    def send_head(self):
        raw = self.path.split('?', 1)[0].split('#', 1)[0].encode('latin-1')
        name = urllib.parse.unquote_to_bytes(raw)
        # A '%' without two hex digits, or a NUL that no file name holds.
        if re.search(rb'%(?![0-9A-Fa-f]{2})', raw) or b'\0' in name:
            self.send_error(400, 'Bad address')
            return None
        fd, st = -1, None
        try:
            found = self.locate(name)
            if found == 'folder':
                # As a browser expects: a folder's address ends in '/'.
                parts = urllib.parse.urlsplit(self.path)
                self.send_response(301)
                self.send_header('Location', urllib.parse.urlunsplit(parts._replace(path=parts.path + '/')))
                self.send_header('Content-Length', '0')
                self.end_headers()
                return None
            if found:
                # Opened without blocking and checked again: whatever took
                # the file's place since (a FIFO, say) never hangs the thread.
                fd = os.open(found[0], os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW)
                st = os.fstat(fd)
        except (OSError, ValueError):
            pass
        if st is None or not stat.S_ISREG(st.st_mode):
            if fd >= 0:
                os.close(fd)
            self.send_error(404, 'Not here')
            return None
        encoding, vary = None, False
        takes = taken_encodings(self.headers.get('Accept-Encoding'))
        for token, suffix in ENCODINGS:
            copy = self.open_copy(found[0] + suffix, st)
            if copy == 'none':
                continue
            vary = True
            if copy is None or not takes(token.decode()):
                if copy is not None:
                    os.close(copy[0])
                continue
            os.close(fd)
            fd, st, encoding = copy[0], copy[1], token.decode()
            break
        f = os.fdopen(fd, 'rb')
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(os.fsdecode(found[1])))
        self.send_header('Content-Length', str(st.st_size))
        if encoding:
            self.send_header('Content-Encoding', encoding)
        if vary:
            self.send_header('Vary', 'Accept-Encoding')
        self.end_headers()
        return f

    def open_copy(self, real, plain):
        """(fd, stat) of the compressed copy at `real` when it is a regular
        file inside the folder no older than the plain file; None for one
        that is there but not to be sent; 'none' when there is none."""
        root = os.path.realpath(os.fsencode(self.directory))
        try:
            copy = os.path.realpath(real)
            if os.path.commonpath([root, copy]) != root:
                return None
            fd = os.open(copy, os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW)
        except (OSError, ValueError):
            return 'none'
        st = os.fstat(fd)
        if stat.S_ISREG(st.st_mode) and st.st_mtime_ns >= plain.st_mtime_ns:
            return fd, st
        os.close(fd)
        return None

    def locate(self, name):
        """(real path, name) of the regular file the address `name` stands
        for, 'folder' for a folder's address without its '/', or None. The
        real path, every link followed, must lie in the folder's real path;
        a folder stands for its index.html, through the same check."""
        root = os.path.realpath(os.fsencode(self.directory))
        real = os.path.realpath(os.path.join(root, name.lstrip(b'/')))
        if os.path.commonpath([root, real]) != root:
            return None
        mode = os.stat(real).st_mode
        if stat.S_ISDIR(mode):
            if not name.endswith(b'/'):
                return 'folder'
            for index in (b'index.html', b'index.htm'):
                try:
                    found = self.locate(name + index)
                except OSError:
                    continue
                if isinstance(found, tuple):
                    return found
            return None
        return (real, name) if stat.S_ISREG(mode) else None

    def end_headers(self):
        # A rebuilt page is fetched anew, never half from an old cache.
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()


class PageServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A client that went away or was cut off is no fault of ours.
        if not isinstance(sys.exc_info()[1], OSError):
            super().handle_error(request, client_address)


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
    with PageServer(('127.0.0.1', port), handler) as server:
        print(f'The game is at http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C stops it)', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    main()
