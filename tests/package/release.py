"""The packaging tests' release: a minisign key made with openssl (Ed25519; the package signed
prehashed with BLAKE2b-512, as the release pipeline signs) and the update manifest. The HTTPS
server answering them on loopback port 443, as the object-storage host does, is
tests/e2e/loopback_https.py's.
  python3 tests/package/release.py keygen FOLDER   makes FOLDER/key.pem, prints the public key
                                                   as the configuration carries it"""
import base64
import hashlib
import json
import os
import subprocess
import sys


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


def manifest(version, url, signature, notes="Test update"):
    return json.dumps({"version": version, "notes": notes, "pub_date": "2026-12-17T00:00:00Z",
                       "platforms": {"linux-x86_64": {"url": url, "signature": signature}}}).encode()


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "keygen":
        print(Key(sys.argv[2]).public_key())
    else:
        sys.exit(__doc__)
