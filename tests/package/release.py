"""The packaging tests' release server: a minisign key made with openssl (Ed25519; the package
signed prehashed with BLAKE2b-512, as the release pipeline signs), a test CA with a certificate
for the update endpoint's host, and an HTTPS server on loopback port 443 answering the
manifest and the package as the object-storage host does.
  python3 tests/package/release.py keygen FOLDER   makes FOLDER/key.pem, prints the public key
                                                   as the configuration carries it"""
import base64
import hashlib
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import urllib.parse


def _openssl(*args, data=None):
    return subprocess.run(["openssl", *args], input=data, capture_output=True, check=True).stdout


class Key:
    def __init__(self, folder):
        self.pem = os.path.join(folder, "key.pem")
        if not os.path.exists(self.pem):
            os.makedirs(folder, exist_ok=True)
            _openssl("genpkey", "-algorithm", "ed25519", "-out", self.pem)
        der = _openssl("pkey", "-in", self.pem, "-pubout", "-outform", "DER")
        self.raw_public = der[-32:]
        self.key_id = hashlib.sha256(self.raw_public).digest()[:8]

    def public_key(self):
        line = base64.b64encode(b"Ed" + self.key_id + self.raw_public).decode()
        text = f"untrusted comment: minisign public key {self.key_id[::-1].hex().upper()}\n{line}\n"
        return base64.b64encode(text.encode()).decode()

    def _raw_sign(self, message):
        folder = os.path.dirname(self.pem)
        path = os.path.join(folder, "message")
        with open(path, "wb") as f:
            f.write(message)
        try:
            return _openssl("pkeyutl", "-sign", "-inkey", self.pem, "-rawin", "-in", path)
        finally:
            os.unlink(path)

    def sign(self, data, trusted_comment="timestamp:1765800000\tfile:tamsket.deb"):
        sig = self._raw_sign(hashlib.blake2b(data, digest_size=64).digest())
        global_sig = self._raw_sign(sig + trusted_comment.encode())
        text = ("untrusted comment: signature from minisign secret key\n"
                + base64.b64encode(b"ED" + self.key_id + sig).decode() + "\n"
                + f"trusted comment: {trusted_comment}\n"
                + base64.b64encode(global_sig).decode() + "\n")
        return base64.b64encode(text.encode()).decode()


def certificates(folder, host):
    """A test CA and a certificate for host signed by it: (ca.pem, cert.pem, key.pem)."""
    ca, ca_key = os.path.join(folder, "ca.pem"), os.path.join(folder, "ca-key.pem")
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "cert-key.pem")
    csr, ext = os.path.join(folder, "cert.csr"), os.path.join(folder, "ext.cnf")
    _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
             "-subj", "/CN=Tamsket packaging tests CA")
    _openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", f"/CN={host}")
    with open(ext, "w") as f:
        f.write(f"subjectAltName=DNS:{host}\nextendedKeyUsage=serverAuth\n")
    _openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert, "-days", "2",
             "-extfile", ext)
    return ca, cert, key


class ReleaseServer:
    """HTTPS on 127.0.0.1:443: `routes` maps a path to (content type, bytes); everything else 404."""

    def __init__(self, cert, key, routes):
        self.routes = routes
        self.requests = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                outer.requests.append(path)
                if path not in outer.routes:
                    self.send_error(404)
                    return
                kind, body = outer.routes[path]
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 443), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def manifest(version, url, signature, notes="Test update"):
    return json.dumps({"version": version, "notes": notes, "pub_date": "2026-12-17T00:00:00Z",
                       "platforms": {"linux-x86_64": {"url": url, "signature": signature}}}).encode()


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "keygen":
        print(Key(sys.argv[2]).public_key())
    else:
        sys.exit(__doc__)
