"""HTTPS on loopback for the suites that stand in for a download host: a test CA with a
certificate for one host, and a server of fixed files."""
import http.server
import ipaddress
import os
import ssl
import subprocess
import threading
import urllib.parse


def _openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def certificates(folder, host, ca_name="Tamsket test CA"):
    """A test CA and a certificate for host (a name or an address) signed by it: (ca.pem, cert.pem, key.pem)."""
    ca, ca_key = os.path.join(folder, "ca.pem"), os.path.join(folder, "ca-key.pem")
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "cert-key.pem")
    csr, ext = os.path.join(folder, "cert.csr"), os.path.join(folder, "ext.cnf")
    _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
             "-subj", f"/CN={ca_name}")
    _openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", f"/CN={host}")
    try:
        ipaddress.ip_address(host)
        alt = f"IP:{host}"
    except ValueError:
        alt = f"DNS:{host}"
    with open(ext, "w") as f:
        f.write(f"subjectAltName={alt}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    _openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert, "-days", "2",
             "-extfile", ext)
    return ca, cert, key


class FileServer:
    """HTTPS on 127.0.0.1:`port` (0: any free one): `routes` maps a request path to (content type or
    None, bytes); everything else is 404. Records the paths it was asked for."""

    def __init__(self, cert, key, routes, port=0):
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
                if kind:
                    self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.base = f"https://127.0.0.1:{self.httpd.server_address[1]}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
